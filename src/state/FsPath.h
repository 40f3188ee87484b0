#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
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

// Opens the file at a UTF-8 path with an fopen mode ("rb", "ab", "wbx"...), through the
// wide API on Windows so that non-ASCII names work there too. Returns nullptr with errno set
// when it cannot be opened.
inline std::FILE* OpenFile(std::string_view utf8Path, const char* mode) {
#ifdef _WIN32
    std::wstring wideMode;
    for (const char* m = mode; *m != '\0'; ++m) wideMode.push_back(static_cast<wchar_t>(*m));
    return ::_wfopen(ToFsPath(utf8Path).c_str(), wideMode.c_str());
#else
    return std::fopen(std::string(utf8Path).c_str(), mode);
#endif
}

// An open file that closes itself.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Moves file to offset bytes from its start, beyond 2 GiB too (long is 32 bits on Windows).
// False when the stream cannot seek there.
inline bool SeekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return ::_fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace velmira
