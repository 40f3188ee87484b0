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

// The value of the last line "key=value" of a settings text (conf.ini): the key matched in any
// case, blanks around key and value removed, the value kept as written; lines that are empty,
// start with "#" or hold no "=" are skipped. Returns defaultValue when no line sets the key.
std::string SettingFromText(std::string_view settingsText, std::string_view key,
                            std::string defaultValue);

}  // namespace velmira
