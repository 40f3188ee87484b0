/*
 * Loads small text files whole and looks up key=value settings in such text. ReadFileText returns
 * the file's bytes or an Error naming the path, and SettingFromText scans text line by line, with
 * the last matching line deciding the value.
 */
#include "state/FileText.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "state/FsPath.h"

namespace velmira {

namespace {

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

}  // namespace

Status ReadFileText(std::string_view utf8Path, std::size_t maxBytes, std::string_view tooLarge,
                    std::string& text, bool* missing) {
    text.clear();
    if (missing != nullptr) *missing = false;
    const std::string name(utf8Path);
    std::error_code ec;
    // The error code is ignored: a path whose status cannot be read is simply tried with OpenFile
    // below.
    if (std::filesystem::is_directory(ToFsPath(utf8Path), ec)) {
        return Error{name, "cannot read", "is a folder"};
    }
    const FilePtr file(OpenFile(name, "rb"));
    if (!file) {
        // errno is read before strerror so that both describe the same failed open.
        if (missing != nullptr) *missing = errno == ENOENT;
        return Error{name, "cannot open", std::strerror(errno)};
    }
    char buffer[4096];
    for (;;) {
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
        text.append(buffer, n);
        // The size is checked after each chunk, so a file of maxBytes + 1 bytes fails, and text
        // briefly holds at most one chunk past the limit.
        if (text.size() > maxBytes) {
            text.clear();
            return Error{name, "cannot read", std::string(tooLarge)};
        }
        // A short read means end of file or an error. For example, an 8192-byte file reads 4096,
        // 4096 and then 0, and ferror below tells the two cases apart.
        if (n < sizeof buffer) break;
    }
    if (std::ferror(file.get())) return Error{name, "cannot read", std::strerror(errno)};
    return std::nullopt;
}

std::string SettingFromText(std::string_view text, std::string_view key, std::string defaultValue) {
    std::string value = std::move(defaultValue);
    while (!text.empty()) {
        // A line ends at LF, CR LF or a lone CR.
        const std::size_t eol = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, eol);
        if (eol == std::string_view::npos) {
            text = {};
        } else {
            // A CR counts as one line end with an LF right after it, so CR LF never produces an
            // extra empty line.
            const bool crlf = text[eol] == '\r' && eol + 1 < text.size() && text[eol + 1] == '\n';
            text.remove_prefix(eol + (crlf ? 2 : 1));
        }
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        // Case is folded for ASCII letters only, and only spaces are trimmed. The value starts
        // after the first "=", so "a = b=c" gives "b=c". Later lines overwrite earlier ones.
        if (EqualsIgnoringCase(TrimBlanks(line.substr(0, eq)), key))
            value = std::string(TrimBlanks(line.substr(eq + 1)));
    }
    return value;
}

}  // namespace velmira
