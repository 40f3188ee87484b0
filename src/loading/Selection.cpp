/*
 * Sorts log paths into reading order and turns a list of paths into and out of a file dialog's
 * NUL-separated result. Both sorts compare with FoldedLess under a stable sort, so paths equal but
 * for ASCII case keep their given order. SortByFullPath compares normalized absolute paths but
 * returns the paths as given. BuildDialogResult writes the first path's folder and then each
 * path's last part; ParseDialogResult joins that folder back onto each name.
 */
#include "loading/Selection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "state/FsPath.h"

namespace velmira {

namespace {

// Lowers only ASCII A-Z. Other bytes, UTF-8 ones included, stay as they are and, compared
// unsigned, sort above every ASCII character.
unsigned char Fold(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

bool FoldedLess(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
}

// The full path SortByFullPath orders path by.
std::string FullPath(const std::string& path) {
    if (path == "-") return path;
    std::error_code ec;
    // When this fails, the path as given becomes the key, so a path that cannot be made absolute
    // still sorts.
    const std::filesystem::path absolute = std::filesystem::absolute(ToFsPath(path), ec);
    if (ec) return path;
    // generic_u8string parts folders with '/', and its bytes are copied unchanged into a
    // std::string.
    const std::u8string text = absolute.lexically_normal().generic_u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

void SortForReading(std::vector<std::string>& paths) {
    std::stable_sort(paths.begin(), paths.end(), FoldedLess);
}

void SortByFullPath(std::vector<std::string>& paths) {
    std::vector<std::pair<std::string, std::string>> keyed;  // full path, path as given
    keyed.reserve(paths.size());
    // Each path is moved into its pair, and the sorted pairs move the paths back.
    for (std::string& p : paths) keyed.emplace_back(FullPath(p), std::move(p));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return FoldedLess(a.first, b.first); });
    for (std::size_t i = 0; i < paths.size(); ++i) paths[i] = std::move(keyed[i].second);
}

std::string BuildDialogResult(const std::vector<std::string>& paths, char separator) {
    if (paths.empty()) return {};
    if (paths.size() == 1) return paths.front();
    const std::string& first = paths.front();
    // The folder comes from the first path alone; every other path adds only what follows its last
    // separator.
    const std::size_t cut = first.rfind(separator);
    std::string folder = cut == std::string::npos ? std::string() : first.substr(0, cut);
    // A root folder keeps its separator, as the dialog gives it ("/" or "C:\").
    if (cut != std::string::npos && folder.find(separator) == std::string::npos &&
        (folder.empty() || folder.back() == ':'))
        folder += separator;
    // E.g. {"/d/a.kss", "/d/b.kss"} with '/' give "/d\0a.kss\0b.kss".
    std::string result = folder;
    for (const std::string& p : paths) {
        const std::size_t at = p.rfind(separator);
        result += '\0';
        result += at == std::string::npos ? p : p.substr(at + 1);
    }
    return result;
}

std::vector<std::string> ParseDialogResult(std::string_view result, char separator) {
    std::vector<std::string> paths;
    if (result.find('\0') == std::string_view::npos) {
        if (!result.empty()) paths.emplace_back(result);
        return paths;
    }
    // Everything before the first NUL is the folder. An empty name, as after a trailing NUL, adds
    // no path.
    std::size_t at = result.find('\0');
    const std::string folder(result.substr(0, at));
    while (at != std::string_view::npos) {
        const std::size_t from = at + 1;
        at = result.find('\0', from);
        const std::string_view name =
            result.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (!name.empty()) paths.push_back(folder + separator + std::string(name));
    }
    return paths;
}

}  // namespace velmira
