#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velmira {

// Paths cross the core as UTF-8 text; this makes the native path from it, so that
// non-ASCII names work on Windows too.
inline std::filesystem::path ToFsPath(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The UTF-8 text of a native path; the inverse of ToFsPath.
inline std::string FromFsPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace velmira
