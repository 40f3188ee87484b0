#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "state/Error.h"
#include "state/FsPath.h"

namespace velmira {

// Appends the frames of a live stream to a KISS log, each KISS-escaped between its own
// FENDs and written at once, so that a crash loses at most the frame being written. An
// existing file is appended to, never truncated, and a frame whose write fails is cut off
// again: the file ends with a whole frame.
class FrameRecorder {
  public:
    // Opens path for appending, making it when missing; nullptr and error set when that fails.
    static std::unique_ptr<FrameRecorder> Open(const std::string& path, Status& error);

    // Takes an open file; use Open.
    FrameRecorder(std::string path, FilePtr file)
        : path_(std::move(path)), file_(std::move(file)) {}
    FrameRecorder(const FrameRecorder&) = delete;
    FrameRecorder& operator=(const FrameRecorder&) = delete;

    // Appends one un-escaped frame (KISS command byte first), written through at once.
    // Returns the failure of the write, after cutting a regular file back to its size
    // before it.
    Status Write(std::span<const std::uint8_t> frame);
    // Appends a text timestamp frame: command byte 0x00 and the text.
    Status WriteTimeText(std::string_view text);

    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    FilePtr file_;
    std::vector<std::uint8_t> wire_;
};

// The KISS wire form of a frame: FEND, the frame with FEND and FESC escaped, FEND.
std::vector<std::uint8_t> KissWireFrame(std::span<const std::uint8_t> frame);

}  // namespace velmira
