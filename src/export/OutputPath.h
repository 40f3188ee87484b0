#pragma once

// Where the exports and the snapshot go: their paths follow from the log's.

#include <cstddef>
#include <string>
#include <string_view>

namespace velmira {

// Where the file name begins in path: after its last "/" or "\\" (a path may come from
// either platform), 0 when it has neither.
std::size_t FileNameStart(std::string_view path);

// The path of an export beside a log: the file name's extension (its part from its last
// ".") replaced by newExtension (".csv"); a name without one gets it appended. Folder
// names are never cut. Returns "" for an empty logPath.
std::string OutputPathFor(std::string_view logPath, std::string_view newExtension);

}  // namespace velmira
