#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "state/TelemetryState.h"

namespace velmira {

// A byte array together with the number of its first position, so that arrays numbered
// from 1 (the readers' work buffers) and from 0 can both be assembled.
struct ByteArrayRef {
    std::span<const std::uint8_t> bytes;
    std::int32_t lowerBound = 1;
    std::int32_t UpperBound() const {
        return lowerBound + static_cast<std::int32_t>(bytes.size()) - 1;
    }
};

// Receives the range message of AssembleLE; the window shows it in a message box.
using RangeMessageHandler = std::function<void(std::string_view message)>;

inline constexpr std::string_view kAssembleRangeMessage =
    "Start record can not be greater then End record...!";

// Installs the receiver of AssembleLE's range message for calls that pass none (the
// readers pass none); the window installs one that shows a message box. An empty handler
// drops the message. Returns the handler installed before. Not thread-safe: set it once,
// from the thread that reads.
RangeMessageHandler SetRangeMessageHandler(RangeMessageHandler handler);

// Assembles positions start..end of arr as a little-endian integer (start holds the least
// significant byte). unsignedFlag 0 means signed: the sign comes from the byte at end.
// An end of 0 or less is replaced by the array's upper bound and written back to end.
// Returns -1 and passes kAssembleRangeMessage to onMessage (or, without one, to the
// installed handler) when start > end or start < 0.
// Returns 0 when a position lies outside the array, the array is empty, or the 16-bit loop
// position would overflow (end of 32767 or more).
double AssembleLE(ByteArrayRef arr, std::int32_t start, std::int32_t& end,
                  std::int16_t unsignedFlag, const RangeMessageHandler& onMessage = {});

// Readers over the frame byte table. Position a is the frame position of the field's first
// byte (KISS command byte = 0); further positions are formed in 16-bit arithmetic.
// The integer readers return nullopt when an entry lies outside 1..512 or a position
// overflows. The floating-point readers take 0 for each byte they cannot read.
std::optional<std::uint8_t> GetU8(const FrameBytes& fb, std::int16_t a);
std::optional<std::int16_t> GetS8(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetU16LE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetU16BE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetS16LE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetS16BE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetU32LE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetU32BE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetS32LE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetS32BE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetU64LE(const FrameBytes& fb, std::int16_t a);
std::optional<double> GetU64BE(const FrameBytes& fb, std::int16_t a);
float GetF32LE(const FrameBytes& fb, std::int16_t a);
float GetF32BE(const FrameBytes& fb, std::int16_t a);
double GetF64LE(const FrameBytes& fb, std::int16_t a);
double GetF64BE(const FrameBytes& fb, std::int16_t a);

}  // namespace velmira
