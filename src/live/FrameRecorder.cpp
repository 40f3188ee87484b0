#include "live/FrameRecorder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "loading/KissFramer.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

void AppendWire(std::vector<std::uint8_t>& wire, std::span<const std::uint8_t> frame) {
    wire.push_back(kFend);
    for (const std::uint8_t b : frame) {
        if (b == kFend) {
            wire.push_back(kFesc);
            wire.push_back(kTfend);
        } else if (b == kFesc) {
            wire.push_back(kFesc);
            wire.push_back(kTfesc);
        } else {
            wire.push_back(b);
        }
    }
    wire.push_back(kFend);
}

// Takes an open file; returns its size in bytes, or nullopt when it has none (a device, a
// pipe) or cannot be looked at.
std::optional<std::uint64_t> RegularFileSize(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 st {};
    if (::_fstat64(::_fileno(file), &st) != 0 || (st.st_mode & _S_IFREG) == 0) return std::nullopt;
#else
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
#endif
    return static_cast<std::uint64_t>(st.st_size);
}

// Writes bytes whole past the buffer of the stream, so that after a failure nothing of the
// frame waits in a buffer to reach the file after it has been cut back. Returns false with
// errno set when a write fails.
bool WriteWhole(std::FILE* file, std::span<const std::uint8_t> bytes) {
#ifdef _WIN32
    const int fd = ::_fileno(file);
#else
    const int fd = ::fileno(file);
#endif
    while (!bytes.empty()) {
#ifdef _WIN32
        const int n = ::_write(
            fd, bytes.data(), static_cast<unsigned>(std::min<std::size_t>(bytes.size(), 1U << 30)));
#else
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
#endif
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return true;
}

// Takes a file and its size before a write; cuts off what the write left of a frame.
void CutBack(std::FILE* file, std::uint64_t size) {
#ifdef _WIN32
    (void)::_chsize_s(::_fileno(file), static_cast<long long>(size));
#else
    (void)::ftruncate(::fileno(file), static_cast<off_t>(size));
#endif
}

}  // namespace

std::vector<std::uint8_t> KissWireFrame(std::span<const std::uint8_t> frame) {
    std::vector<std::uint8_t> wire;
    AppendWire(wire, frame);
    return wire;
}

std::unique_ptr<FrameRecorder> FrameRecorder::Open(const std::string& path, Status& error) {
    FilePtr file(OpenFile(path, "ab"));
    if (!file) {
        error = Error{path, "cannot open", std::strerror(errno)};
        return nullptr;
    }
    return std::make_unique<FrameRecorder>(path, std::move(file));
}

Status FrameRecorder::Write(std::span<const std::uint8_t> frame) {
    wire_.clear();
    AppendWire(wire_, frame);
    const std::optional<std::uint64_t> before = RegularFileSize(file_.get());
    if (WriteWhole(file_.get(), wire_)) return std::nullopt;
    const int errorNumber = errno;
    // A full disk or a size limit stops a frame part-way: without its end the next reading
    // would join it to whatever is appended later.
    if (before) CutBack(file_.get(), *before);
    return Error{path_, "cannot write", std::strerror(errorNumber)};
}

Status FrameRecorder::WriteTimeText(std::string_view text) {
    std::vector<std::uint8_t> frame(1 + text.size(), 0x00);
    std::memcpy(frame.data() + 1, text.data(), text.size());
    return Write(frame);
}

}  // namespace velmira
