#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "state/Error.h"

namespace velmira {

// One log opened for reading in large blocks: a regular file, or (when streams are accepted)
// standard input, a pipe or a device, read once from start to end.
class LogInput {
  public:
    ~LogInput();
    LogInput(const LogInput&) = delete;
    LogInput& operator=(const LogInput&) = delete;

    // Opens the log at path (UTF-8). With acceptStreams, "-" is standard input and a path
    // that is not a regular file (a FIFO, a device) is read as a stream; without, both are
    // refused as "not a regular file", since such a read could block or never end. Fails,
    // setting error, when the path is missing, a directory, or cannot be opened.
    static std::unique_ptr<LogInput> Open(const std::string& path, bool acceptStreams,
                                          Status& error);

    // Reads up to buffer.size() bytes into buffer; returns the bytes read, 0 at the end.
    // A failed read sets error (naming the path) and returns 0.
    std::size_t Read(std::span<std::uint8_t> buffer, Status& error);

    // True for standard input, pipes and devices, which can be read only once.
    bool IsStream() const { return size_ == kUnknownSize; }
    // The file's size for progress; 0 for a stream.
    std::uint64_t Size() const { return IsStream() ? 0 : size_; }
    // Starts a regular file again from its first byte. Fails on a stream.
    Status Rewind();
    const std::string& Path() const { return path_; }

  private:
    static constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};
    LogInput() = default;

    std::string path_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = true;
    std::uint64_t size_ = kUnknownSize;
};

// The size of the blocks logs are read in: large enough that a read costs little per byte,
// small enough to stay in the cache while the frames in it are handled.
inline constexpr std::size_t kReadBlockSize = std::size_t{1} << 20;

// Called after each piece read with the bytes read so far and the file's size.
using ReadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Called with each block as it is read.
using BlockHandler = std::function<void(std::span<const std::uint8_t> block)>;

// Reads in to its end in blocks of kReadBlockSize, handing each to onBlock and calling
// progress (when set) with the bytes read and in's size after each. Returns the read error,
// naming the path, when a read fails part-way.
Status ReadBlocks(LogInput& in, const BlockHandler& onBlock, const ReadProgress& progress = {});

}  // namespace velmira
