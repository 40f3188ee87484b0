#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "state/ByteSink.h"

namespace genkiss {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// Writes frames to a KISS log: escapes FEND and FESC and puts FENDs around each frame.
class KissWriter {
  public:
    // With sharedFends, one FEND both closes a frame and opens the next (C0 f1 C0 f2 C0);
    // otherwise each frame gets its own pair (C0 f1 C0 C0 f2 C0), as most ground stations
    // write them.
    KissWriter(velmira::ByteSink& out, bool sharedFends) : out_(out), sharedFends_(sharedFends) {}

    // Writes one frame, KISS command byte first. An empty frame is written as adjacent FENDs.
    void Write(std::span<const std::uint8_t> frame);

    // Bytes written so far; --size-mb stops on it.
    std::uint64_t Size() const { return size_; }

  private:
    velmira::ByteSink& out_;
    bool sharedFends_;
    bool opened_ = false;
    std::uint64_t size_ = 0;
    std::string escaped_;  // kept between frames so that its memory is reused
};

}  // namespace genkiss
