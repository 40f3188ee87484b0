#include "cli/CliCommon.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define fileno _fileno
#else
#include <sys/stat.h>
#endif

#include "decoding/Beacon.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

// Takes an output path; returns whether it names the file that standard output is (such as
// /dev/stdout, or the file standard output was sent to). False when either cannot be looked
// at. Windows has no inode numbers in stat, but a file's volume and index say the same.
bool IsStandardOutput(const std::string& path) {
#ifdef _WIN32
    const auto out = reinterpret_cast<HANDLE>(::_get_osfhandle(fileno(stdout)));
    BY_HANDLE_FILE_INFORMATION outInfo{};
    if (out == INVALID_HANDLE_VALUE || ::GetFileType(out) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(out, &outInfo))
        return false;
    const HANDLE named = ::CreateFileW(ToFsPath(path).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    const bool same = ::GetFileInformationByHandle(named, &namedInfo) &&
                      namedInfo.dwVolumeSerialNumber == outInfo.dwVolumeSerialNumber &&
                      namedInfo.nFileIndexHigh == outInfo.nFileIndexHigh &&
                      namedInfo.nFileIndexLow == outInfo.nFileIndexLow;
    ::CloseHandle(named);
    return same;
#else
    struct stat out {};
    struct stat named {};
    return ::fstat(fileno(stdout), &out) == 0 && ::stat(path.c_str(), &named) == 0 &&
           out.st_dev == named.st_dev && out.st_ino == named.st_ino;
#endif
}

// Takes a path; returns it absolute, with its existing part's links resolved and "." and
// ".." removed, so that two spellings of a file not yet made compare equal.
std::filesystem::path Normalised(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    if (ec) absolute = p;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    return (ec ? absolute : canonical).lexically_normal();
}

}  // namespace

bool SameOutput(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return a == b || IsStandardOutput(a == "-" ? b : a);
    const std::filesystem::path pa = ToFsPath(a);
    const std::filesystem::path pb = ToFsPath(b);
    std::error_code ec;
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec)) {
        const bool same = std::filesystem::equivalent(pa, pb, ec);
        if (!ec) return same;
    }
    return Normalised(pa) == Normalised(pb);
}

std::string ExportSeparatorFromEnvironment() {
    // LC_ALL, LC_NUMERIC and LANG decide, as for any C program; only LC_NUMERIC is taken.
    std::string sep = ".";
    if (std::setlocale(LC_NUMERIC, "") == nullptr) return ExportDecimalSeparator(sep);
    const std::lconv* conv = std::localeconv();
    if (conv != nullptr && conv->decimal_point != nullptr && *conv->decimal_point != '\0')
        sep = conv->decimal_point;
    std::setlocale(LC_NUMERIC, "C");
    return ExportDecimalSeparator(sep);
}

void Note(const std::string& text) {
    std::fprintf(stderr, "velmira-cli: %s\n", text.c_str());
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "velmira-cli: %s\nTry 'velmira-cli --help' for more information.\n",
                 message.c_str());
    return kExitUsage;
}

int Fail(const Error& e) {
    Note(e.Message());
    return kExitIo;
}

std::unique_ptr<AtomicOutputFile> OpenOutput(const std::string& path, Status& error) {
    if (path == "-") return AtomicOutputFile::StandardOutput();
    return AtomicOutputFile::Open(path, error);
}

}  // namespace velmira
