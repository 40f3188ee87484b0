#include "live/FileFollower.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>

#include "state/FsPath.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace velmira {

namespace {

constexpr std::size_t kReadSize = std::size_t{1} << 16;
// Bytes before the read position compared at each poll: a file cut and written again
// beyond its old length before the poll differs from the old one within a page, and one
// cached page is cheap to read every poll.
constexpr std::size_t kTailSize = 4096;

// Which file a name or an open file is: its device and file number. Windows' stat has none,
// so there every file is the same one and a replacement is seen only as a truncation.
#ifdef _WIN32
std::optional<FileFollower::Identity> IdentityOfPath(const std::string&) {
    return FileFollower::Identity{};
}
FileFollower::Identity IdentityOfFile(std::FILE*) {
    return {};
}
#else
FileFollower::Identity IdentityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}
std::optional<FileFollower::Identity> IdentityOfPath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    return IdentityOf(st);
}
FileFollower::Identity IdentityOfFile(std::FILE* file) {
    struct stat st {};
    return ::fstat(::fileno(file), &st) == 0 ? IdentityOf(st) : FileFollower::Identity{};
}
#endif

// Reads go straight to the file: a stream's buffer would serve the bytes of a file as it was
// before being cut and written again, since a seek back into the buffer keeps it.
void Unbuffer(std::FILE* file) {
    std::setvbuf(file, nullptr, _IONBF, 0);
}

}  // namespace

std::unique_ptr<FileFollower> FileFollower::Open(const std::string& path, Status& error) {
    std::error_code ec;
    if (std::filesystem::is_directory(ToFsPath(path), ec)) {
        error = Error{path, "cannot read", "Is a directory"};
        return nullptr;
    }
    FilePtr file(OpenFile(path, "rb"));
    if (!file) {
        error = Error{path, "cannot open", std::strerror(errno)};
        return nullptr;
    }
    return std::make_unique<FileFollower>(path, std::move(file));
}

FileFollower::FileFollower(std::string path, FilePtr file)
    : path_(std::move(path)), file_(std::move(file)), buffer_(kReadSize) {
    Unbuffer(file_.get());
    identity_ = IdentityOfFile(file_.get());
}

void FileFollower::MarkRead(std::uint64_t bytes) {
    position_ = bytes;
    tail_.clear();
    // The bytes another reader took are not seen here: the tail comes from the file. A file
    // already shorter keeps none, and the next poll sees the truncation by its size.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(bytes, kTailSize));
    if (n == 0 || !SeekTo(file_.get(), bytes - n)) return;
    if (std::fread(buffer_.data(), 1, n, file_.get()) == n) KeepTail({buffer_.data(), n});
    std::clearerr(file_.get());
}

void FileFollower::KeepTail(std::span<const std::uint8_t> bytes) {
    if (bytes.size() >= kTailSize) {
        tail_.assign(bytes.end() - static_cast<std::ptrdiff_t>(kTailSize), bytes.end());
        return;
    }
    tail_.insert(tail_.end(), bytes.begin(), bytes.end());
    if (tail_.size() > kTailSize)
        tail_.erase(tail_.begin(), tail_.end() - static_cast<std::ptrdiff_t>(kTailSize));
}

bool FileFollower::RewrittenInPlace() {
    if (tail_.empty()) return false;
    const std::size_t n = tail_.size();
    if (!SeekTo(file_.get(), position_ - n)) return false;
    const std::size_t got = std::fread(buffer_.data(), 1, n, file_.get());
    std::clearerr(file_.get());
    return got != n || !std::equal(tail_.begin(), tail_.end(), buffer_.begin());
}

void FileFollower::ReadOn(const BytesHandler& onBytes, PollResult& result) {
    // Reading on from where the last read ended: the stream's end-of-file mark and any
    // buffered state are dropped by the seek.
    if (!SeekTo(file_.get(), position_)) {
        result.error = Error{path_, "cannot read", std::strerror(errno)};
        return;
    }
    for (;;) {
        const std::size_t n = std::fread(buffer_.data(), 1, buffer_.size(), file_.get());
        if (n > 0) {
            const std::span<const std::uint8_t> bytes(buffer_.data(), n);
            position_ += n;
            result.bytes += n;
            KeepTail(bytes);
            onBytes(bytes);
        }
        if (n < buffer_.size()) break;
    }
    if (std::ferror(file_.get()) != 0) {
        result.error = Error{path_, "cannot read", std::strerror(errno)};
        std::clearerr(file_.get());
    }
}

FileFollower::PollResult FileFollower::Poll(const BytesHandler& onBytes,
                                            const ChangeHandler& onChange) {
    PollResult result;
    const std::optional<Identity> now = IdentityOfPath(path_);
    if (!now) {
        // Gone for the moment (a logger that renamed it away and is about to make it again):
        // what was appended to it is still read through the file held open.
        result.error = Error{path_, "cannot read", std::strerror(errno)};
        PollResult rest;
        ReadOn(onBytes, rest);
        result.bytes = rest.bytes;
        return result;
    }
    if (*now != identity_) {
        // What the logger wrote to the old file before the new one was made comes first.
        ReadOn(onBytes, result);
        FilePtr file(OpenFile(path_, "rb"));
        if (!file) {
            result.error = Error{path_, "cannot open", std::strerror(errno)};
            return result;
        }
        Unbuffer(file.get());
        file_ = std::move(file);
        identity_ = IdentityOfFile(file_.get());
        position_ = 0;
        tail_.clear();
        result.change = Change::Replaced;
    } else {
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(ToFsPath(path_), ec);
        // A file cut and written again past the read position before this poll is only told
        // from one that grew by its bytes before that position.
        if ((!ec && size < position_) || RewrittenInPlace()) {
            position_ = 0;
            tail_.clear();
            result.change = Change::Truncated;
        }
    }
    if (result.change != Change::None && onChange) onChange(result.change);
    ReadOn(onBytes, result);
    return result;
}

}  // namespace velmira
