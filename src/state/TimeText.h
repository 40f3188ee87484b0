#pragma once

// Reception times that do not arrive as text: the binary timestamp frames of gr-satellites'
// KISS output, and the clock of a live stream that sends no timestamps of its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmira {

// gr-satellites writes before each frame one of 9 bytes: the command byte 0x09, then the
// reception time as milliseconds since 1970-01-01 UTC, unsigned 64-bit big-endian.
inline constexpr std::uint8_t kBinaryTimeCommand = 0x09;
inline constexpr std::size_t kBinaryTimeFrameLength = 9;
// 10000-01-01 00:00:00 UTC in milliseconds: times from here on have no four-digit year.
inline constexpr std::uint64_t kBinaryTimeLimitMs = 253402300800000ULL;

// "YYYY-MM-DD HH:MM:SS.mmm", the time text of a binary timestamp frame.
struct MillisecondTimeText {
    static constexpr std::size_t kLength = 23;
    std::array<char, kLength> chars{};
    std::string_view View() const { return {chars.data(), chars.size()}; }
};

// True for a binary timestamp frame: exactly 9 bytes, command byte 0x09, and a time before
// the year 10000.
inline bool IsBinaryTimestampFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() != kBinaryTimeFrameLength || frame[0] != kBinaryTimeCommand) return false;
    std::uint64_t ms = 0;
    for (std::size_t i = 1; i < kBinaryTimeFrameLength; ++i) ms = ms << 8 | frame[i];
    return ms < kBinaryTimeLimitMs;
}

// The UTC text of ms milliseconds since 1970-01-01, which must lie before the year 10000:
// "YYYY-MM-DD HH:MM:SS.mmm".
MillisecondTimeText UtcMillisecondText(std::uint64_t ms);

// The time text of a binary timestamp frame (IsBinaryTimestampFrame must hold).
MillisecondTimeText BinaryTimeText(std::span<const std::uint8_t> frame);

// "YYYY-MM-DD HH:MM:SS" in UTC for ms milliseconds since 1970 (before the year 10000): the
// text of the timestamp frames that stamp a live stream's frames with their arrival.
std::array<char, 19> UtcSecondText(std::uint64_t ms);

}  // namespace velmira
