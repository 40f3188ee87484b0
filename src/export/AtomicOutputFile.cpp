#include "export/AtomicOutputFile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "state/FsPath.h"

namespace velmira {

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 18;
constexpr std::size_t kDirectWrite = std::size_t{1} << 16;

// Whether path is something other than a file to replace: a terminal, a pipe, a device.
// Windows' devices (NUL, CON, named pipes) are outside the file system, where status() finds
// nothing, so there the type of an open handle tells.
bool IsSpecialFile(const std::string& path, const std::filesystem::file_status& status) {
    if (std::filesystem::exists(status)) return !std::filesystem::is_regular_file(status);
#ifdef _WIN32
    const HANDLE h = ::CreateFileW(ToFsPath(path).c_str(), 0,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool device = ::GetFileType(h) != FILE_TYPE_DISK;
    ::CloseHandle(h);
    return device;
#else
    (void)path;
    return false;
#endif
}

std::string ErrnoText(int err) {
    return std::strerror(err != 0 ? err : EIO);
}

}  // namespace

std::unique_ptr<AtomicOutputFile> AtomicOutputFile::Open(const std::string& path, Status& error) {
    error.reset();
    std::unique_ptr<AtomicOutputFile> out(new AtomicOutputFile());
    out->path_ = path;
    out->buffer_.reserve(kBufferSize);
    std::error_code ec;
    const auto status = std::filesystem::status(ToFsPath(path), ec);
    if (std::filesystem::is_directory(status)) {
        error = Error{path, "cannot write", "is a directory"};
        return nullptr;
    }
    if (IsSpecialFile(path, status)) {
        errno = 0;
        out->file_ = OpenFile(path, "wb");
        if (out->file_ == nullptr) {
            error = Error{path, "cannot write", ErrnoText(errno)};
            return nullptr;
        }
        return out;
    }
    // A link names the file it points to: that file is replaced, and the link stays.
    out->target_ = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(ToFsPath(path), ec))) {
        const std::filesystem::path resolved =
            std::filesystem::weakly_canonical(ToFsPath(path), ec);
        if (!ec) out->target_ = FromFsPath(resolved);
    }
#ifdef _WIN32
    // Windows will not rename over a read-only file; find that out now, before anything is
    // written, rather than at Commit after the other outputs.
    const DWORD attributes = ::GetFileAttributesW(ToFsPath(out->target_).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        error = Error{path, "cannot write", ErrnoText(EACCES)};
        return nullptr;
    }
#endif
    // The temporary name must not collide with another writer's; try a few random ones.
    std::random_device rd;
    std::mt19937_64 gen(rd());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".tmp%08llx",
                      static_cast<unsigned long long>(gen() & 0xFFFFFFFFu));
        out->tempPath_ = out->target_ + suffix;
        errno = 0;
        out->file_ = OpenFile(out->tempPath_, "wbx");
        if (out->file_ != nullptr) return out;
        if (errno != EEXIST) break;
    }
    error = Error{path, "cannot write", ErrnoText(errno)};
    out->tempPath_.clear();
    return nullptr;
}

std::unique_ptr<AtomicOutputFile> AtomicOutputFile::StandardOutput() {
    std::unique_ptr<AtomicOutputFile> out(new AtomicOutputFile());
    out->path_.assign(1, '-');  // not = "-": GCC 12 warns falsely (-Wrestrict) on that
    out->file_ = stdout;
    out->ownsFile_ = false;
    out->buffer_.reserve(kBufferSize);
    return out;
}

AtomicOutputFile::~AtomicOutputFile() {
    Discard();
}

void AtomicOutputFile::Discard() {
    if (file_ != nullptr && ownsFile_) std::fclose(file_);
    file_ = nullptr;
    if (!tempPath_.empty()) {
        std::error_code ec;
        std::filesystem::remove(ToFsPath(tempPath_), ec);
        tempPath_.clear();
    }
}

void AtomicOutputFile::Write(std::string_view bytes) {
    if (writeError_ != 0 || file_ == nullptr) return;
    // Writers that buffer for themselves hand over large pieces: those go out as they are,
    // since copying them into this buffer first would only move every byte once more.
    if (buffer_.empty() && bytes.size() >= kDirectWrite) {
        errno = 0;
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            writeError_ = errno != 0 ? errno : EIO;
        return;
    }
    if (buffer_.size() + bytes.size() <= kBufferSize) {
        buffer_.append(bytes);
        return;
    }
    errno = 0;
    if (!buffer_.empty() &&
        std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
        writeError_ = errno != 0 ? errno : EIO;
        return;
    }
    buffer_.clear();
    if (bytes.size() >= kBufferSize) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
            writeError_ = errno != 0 ? errno : EIO;
    } else {
        buffer_.append(bytes);
    }
}

Status AtomicOutputFile::Fail(const char* action, int err) {
    Status s = Error{path_, action, ErrnoText(err)};
    Discard();
    return s;
}

Status AtomicOutputFile::Commit() {
    if (file_ == nullptr) return Error{path_, "cannot write", "output already closed"};
    if (writeError_ == 0 && !buffer_.empty()) {
        errno = 0;
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
            writeError_ = errno != 0 ? errno : EIO;
        buffer_.clear();
    }
    if (writeError_ != 0) return Fail("cannot write", writeError_);
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_)) return Fail("cannot write", errno);
    if (ownsFile_) {
        std::FILE* f = file_;
        file_ = nullptr;
        errno = 0;
        if (std::fclose(f) != 0) return Fail("cannot write", errno);
    } else {
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        std::error_code ec;
        std::filesystem::rename(ToFsPath(tempPath_), ToFsPath(target_), ec);
        if (ec) {
            Status s = Error{path_, "cannot write", ec.message()};
            Discard();
            return s;
        }
        tempPath_.clear();
    }
    return std::nullopt;
}

}  // namespace velmira
