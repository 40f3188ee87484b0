#include "state/FileText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "state/FsPath.h"

namespace velmira {

Status ReadFileText(std::string_view utf8Path, std::size_t maxBytes, std::string_view tooLarge,
                    std::string& text, bool* missing) {
    text.clear();
    if (missing != nullptr) *missing = false;
    const std::string name(utf8Path);
    std::error_code ec;
    if (std::filesystem::is_directory(ToFsPath(utf8Path), ec)) {
        return Error{name, "cannot read", "is a folder"};
    }
    const FilePtr file(OpenFile(name, "rb"));
    if (!file) {
        if (missing != nullptr) *missing = errno == ENOENT;
        return Error{name, "cannot open", std::strerror(errno)};
    }
    char buffer[4096];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, n);
        if (text.size() > maxBytes) {
            text.clear();
            return Error{name, "cannot read", std::string(tooLarge)};
        }
        if (n < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return Error{name, "cannot read", std::strerror(errno)};
    return std::nullopt;
}

}  // namespace velmira
