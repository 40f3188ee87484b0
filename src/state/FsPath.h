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

}  // namespace velmira
