#include "live/FileFollower.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "state/FsPath.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace velmira {

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;

std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
    return ::_wfopen(ToFsPath(path).c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

// The device and file number of the file at path, or of an open file; zeros where the
// system has none (Windows' stat), which leaves replacement to be seen as truncation.
bool IdentityOfPath(const std::string& path, std::uint64_t (&id)[2]) {
#ifdef _WIN32
    (void)path;
    id[0] = id[1] = 0;
    return true;
#else
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    id[0] = static_cast<std::uint64_t>(st.st_dev);
    id[1] = static_cast<std::uint64_t>(st.st_ino);
    return true;
#endif
}

bool IdentityOfFile(std::FILE* file, std::uint64_t (&id)[2]) {
#ifdef _WIN32
    (void)file;
    id[0] = id[1] = 0;
    return true;
#else
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0) return false;
    id[0] = static_cast<std::uint64_t>(st.st_dev);
    id[1] = static_cast<std::uint64_t>(st.st_ino);
    return true;
#endif
}

bool SeekTo(std::FILE* file, std::uint64_t offset) {
#ifdef _WIN32
    return ::_fseeki64(file, static_cast<long long>(offset), SEEK_SET) == 0;
#else
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

}  // namespace

std::unique_ptr<FileFollower> FileFollower::Open(const std::string& path, Status& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(ToFsPath(path), ec)) {
        error = Error{path, "cannot read", "Is a directory"};
        return nullptr;
    }
    FilePtr file(OpenForReading(path));
    if (!file) {
        error = Error{path, "cannot open", std::strerror(errno)};
        return nullptr;
    }
    return std::make_unique<FileFollower>(path, std::move(file));
}

FileFollower::FileFollower(std::string path, FilePtr file)
    : path_(std::move(path)), file_(std::move(file)), buffer_(kReadSize) {
    IdentityOfFile(file_.get(), identity_);
}

FileFollower::PollResult FileFollower::Poll(const BytesHandler& onBytes,
                                            const ChangeHandler& onChange) {
    PollResult result;
    std::uint64_t now[2] = {0, 0};
    if (!IdentityOfPath(path_, now)) {
        // Gone for the moment (a logger about to make it again): nothing to read.
        result.error = Error{path_, "cannot read", std::strerror(errno)};
        return result;
    }
    if (now[0] != identity_[0] || now[1] != identity_[1]) {
        FilePtr file(OpenForReading(path_));
        if (!file) {
            result.error = Error{path_, "cannot open", std::strerror(errno)};
            return result;
        }
        file_ = std::move(file);
        IdentityOfFile(file_.get(), identity_);
        position_ = 0;
        result.change = Change::Replaced;
    } else {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(ToFsPath(path_), ec);
        if (!ec && size < position_) {
            position_ = 0;
            result.change = Change::Truncated;
        }
    }
    if (result.change != Change::None && onChange) onChange(result.change);
    // Reading on from where the last read ended: the stream's end-of-file mark and any
    // buffered state are dropped by the seek.
    if (!SeekTo(file_.get(), position_)) {
        result.error = Error{path_, "cannot read", std::strerror(errno)};
        return result;
    }
    for (;;) {
        const std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
        if (n > 0) {
            position_ += n;
            result.bytes += n;
            onBytes(std::span<const std::uint8_t>(buffer_.data(), n));
        }
        if (n < buffer_.size()) break;
    }
    if (std::ferror(file_.get()) != 0) {
        result.error = Error{path_, "cannot read", std::strerror(errno)};
        std::clearerr(file_.get());
    }
    return result;
}

}  // namespace velmira
