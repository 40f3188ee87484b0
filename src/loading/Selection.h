#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmira {

// Orders paths for reading: ascending by full path with letter case disregarded;
// paths that differ only in case keep their given order.
void SortForReading(std::vector<std::string>& paths);

// The file dialog's result form: one full path alone, or the folder followed by each
// file name, separated by NUL characters.
std::string BuildDialogResult(const std::vector<std::string>& paths, char separator);

// Splits a dialog result back into full paths: folder + separator + name for each name
// (empty names are skipped), or the result itself when it holds no NUL.
std::vector<std::string> ParseDialogResult(std::string_view result, char separator);

}  // namespace velmira
