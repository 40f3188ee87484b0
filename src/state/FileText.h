#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "state/Error.h"

namespace velmira {

// Reads the whole file at a UTF-8 path into text, for the small text files the programs are
// set up with (limits.ini, TLE files). Fails with an Error naming the path: "cannot read: is a
// folder", "cannot open: <system's reason>", "cannot read: <tooLarge>" past maxBytes, or a
// read error. When missing is given it is set to whether the failure was a missing file, so a
// caller for whom that is no failure can tell.
Status ReadFileText(std::string_view utf8Path, std::size_t maxBytes, std::string_view tooLarge,
                    std::string& text, bool* missing = nullptr);

}  // namespace velmira
