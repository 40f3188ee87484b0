// A second, deliberately plain reading of a KISS log for the fuzz harness to compare the
// decoder against: one byte at a time, no pieces, no fast paths, nothing kept but copies.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decoding/Beacon.h"

namespace velmira::fuzz {

struct ReferenceFrame {
    std::vector<std::uint8_t> bytes;  // un-escaped, KISS command byte first
    std::string timeText;             // the time text in force once the frame is read
    bool isTimestamp = false;
};

// The frames of a whole log: every FEND closes the frame in progress, bytes before the
// first FEND are ignored, empty frames dropped; FESC TFEND is FEND, FESC TFESC is FESC,
// any other FESC stays as it is and the byte after it counts alone.
std::vector<ReferenceFrame> ReferenceFrames(std::span<const std::uint8_t> log);

// The raw frame log text of the frames: time text, " | ", upper-case hex, CR LF.
std::string ReferenceRawLog(const std::vector<ReferenceFrame>& frames);

// The value of a field of a beacon (kBeaconLength bytes), read by its table row.
double ReferenceFieldValue(const std::vector<std::uint8_t>& beacon, const FieldSpec& field);

// The address path of a beacon: each call byte halved, a half rounded to even.
std::string ReferencePath(const std::vector<std::uint8_t>& beacon);

}  // namespace velmira::fuzz
