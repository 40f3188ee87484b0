// A second, deliberately plain reading of a KISS log for the fuzz harness to compare the
// decoder against: one byte at a time, no pieces, no fast paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/Beacon.h"

namespace velmira::fuzz {

struct ReferenceFrame {
    std::span<const std::uint8_t> bytes;  // un-escaped, KISS command byte first
    std::string_view timeText;            // the time text in force once the frame is read
    bool isTimestamp = false;
};

// The frames of a whole log: every FEND closes the frame in progress, bytes before the
// first FEND are ignored, empty frames dropped; FESC TFEND is FEND, FESC TFESC is FESC,
// any other FESC stays as it is and the byte after it counts alone. The frames' bytes and
// time texts are kept in two buffers of the object rather than in a vector and a string
// each, as the fuzzer reads every input this way and ASan makes each allocation dear.
class ReferenceLog {
  public:
    // Reads the whole log.
    explicit ReferenceLog(std::span<const std::uint8_t> log);
    ReferenceLog(const ReferenceLog&) = delete;
    ReferenceLog& operator=(const ReferenceLog&) = delete;

    // The frames in the order of the log; they point into this object.
    const std::vector<ReferenceFrame>& Frames() const { return frames_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::string times_;
    std::vector<ReferenceFrame> frames_;
};

// The raw frame log text of the frames: time text, " | ", upper-case hex, CR LF.
std::string ReferenceRawLog(const std::vector<ReferenceFrame>& frames);

// The value of a field of a beacon (kBeaconLength bytes), read by its table row.
double ReferenceFieldValue(std::span<const std::uint8_t> beacon, const FieldSpec& field);

// The address path of a beacon: each call byte halved, a half rounded to even.
std::string ReferencePath(std::span<const std::uint8_t> beacon);

}  // namespace velmira::fuzz
