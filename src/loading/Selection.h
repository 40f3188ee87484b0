#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// Orders paths for reading: ascending by full path with letter case disregarded;
// paths that differ only in case keep their given order.
void SortForReading(std::vector<std::string>& paths);

// Orders log paths (UTF-8) as given on a command line as SortForReading orders full paths, by
// each one's absolute path: a relative one is taken from the current folder, "." and ".."
// are taken out and folders are parted by "/" on every platform, as the window's paths are.
// The paths stay as given; "-" (standard input) sorts as itself.
void SortByFullPath(std::vector<std::string>& paths);

// The file dialog's result form: one full path alone, or the folder followed by each
// file name, separated by NUL characters.
std::string BuildDialogResult(const std::vector<std::string>& paths, char separator);

// Splits a dialog result back into full paths: folder + separator + name for each name
// (empty names are skipped), or the result itself when it holds no NUL.
std::vector<std::string> ParseDialogResult(std::string_view result, char separator);

}  // namespace velmira
