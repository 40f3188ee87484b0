/*
 * Opens a log for reading in raw blocks: a named file, or standard input when streams are accepted
 * and the path is "-". Open checks the path's status before opening, so a missing path, a
 * directory and (without streams) a file that is not regular each get their own error. The size is
 * set only for regular files. Read, and ReadBlocks on top of it, pull bytes until a read gives
 * none. Rewind starts a file over but refuses standard input.
 */
#include "loading/LogInput.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "state/FsPath.h"

namespace velmira {

namespace {

// An errno of 0 means the failing call set none, so the given text is used instead of strerror(0).
std::string ErrnoText(int err, const char* otherwise) {
    return err != 0 ? std::strerror(err) : otherwise;
}

}  // namespace

std::unique_ptr<LogInput> LogInput::Open(const std::string& path, bool acceptStreams,
                                         Status& error) {
    error.reset();
    std::unique_ptr<LogInput> in(new LogInput());
    in->path_ = path;
    if (acceptStreams && path == "-") {
#ifdef _WIN32
        // Standard input on Windows is in text mode, which would change line ends and stop at
        // Ctrl-Z; binary mode keeps the bytes as sent.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        in->file_ = stdin;
        // Keeps the destructor from closing stdin.
        in->ownsFile_ = false;
    } else {
        const std::filesystem::path fsPath = ToFsPath(path);
        std::error_code ec;
        const auto status = std::filesystem::status(fsPath, ec);
        if (!std::filesystem::exists(status)) {
            error = Error{path, "cannot open", ec ? ec.message() : "No such file or directory"};
            return nullptr;
        }
        if (std::filesystem::is_directory(status)) {
            error = Error{path, "cannot read", "is a directory"};
            return nullptr;
        }
        const bool regular = std::filesystem::is_regular_file(status);
        if (!regular && !acceptStreams) {
            error = Error{path, "cannot read", "not a regular file"};
            return nullptr;
        }
        // Cleared so that a value left by an earlier call is not reported as this open's failure.
        errno = 0;
        in->file_ = OpenFile(path, "rb");
        if (in->file_ == nullptr) {
            error = Error{path, "cannot open", ErrnoText(errno, "Permission denied")};
            return nullptr;
        }
        if (regular) {
            const std::uint64_t size = std::filesystem::file_size(fsPath, ec);
            // A size that cannot be read counts as 0.
            in->size_ = ec ? 0 : size;
        }
    }
    // Reads are large blocks; stdio's own buffer would only add a copy.
    std::setvbuf(in->file_, nullptr, _IONBF, 0);
    return in;
}

LogInput::~LogInput() {
    if (file_ != nullptr && ownsFile_) std::fclose(file_);
}

std::size_t LogInput::Read(std::span<std::uint8_t> buffer, Status& error) {
    error.reset();
    errno = 0;
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), file_);
    // Zero bytes without the error flag is the end of the file, not a failure.
    if (got == 0 && std::ferror(file_)) {
        error = Error{path_, "read failed", ErrnoText(errno, std::strerror(EIO))};
    }
    return got;
}

Status LogInput::Rewind() {
    if (IsStream()) return Error{path_, "cannot read", "a stream cannot be read twice"};
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        return Error{path_, "cannot read", ErrnoText(errno, std::strerror(EIO))};
    // Clears the end-of-file and error flags, so the next Read starts clean.
    std::clearerr(file_);
    return std::nullopt;
}

Status ReadBlocks(LogInput& in, const BlockHandler& onBlock, const ReadProgress& progress) {
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlockSize);
    std::uint64_t done = 0;
    Status error;
    while (true) {
        const std::size_t got = in.Read(std::span(buffer.get(), kReadBlockSize), error);
        // Returns at the first empty read: no error at a clean end, or the failure Read set.
        if (got == 0) return error;
        onBlock(std::span<const std::uint8_t>(buffer.get(), got));
        done += got;
        if (progress) progress(done, in.Size());
    }
}

}  // namespace velmira
