/*
 * Builds an export's path from a log's path by cutting the file name's extension and appending a
 * new one.
 */
#include "export/OutputPath.h"

namespace velmira {

std::size_t FileNameStart(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? 0 : slash + 1;
}

std::string OutputPathFor(std::string_view logPath, std::string_view newExtension) {
    if (logPath.empty()) return {};
    const std::size_t nameStart = FileNameStart(logPath);
    const std::size_t dot = logPath.rfind('.');
    // A dot before nameStart is in a folder name, so "dir.v1/log" becomes "dir.v1/log.csv".
    std::string out(logPath.substr(
        0, dot != std::string_view::npos && dot >= nameStart ? dot : logPath.size()));
    out.append(newExtension);
    return out;
}

}  // namespace velmira
