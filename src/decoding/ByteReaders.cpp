#include "decoding/ByteReaders.h"

#include <array>
#include <bit>
#include <cstring>
#include <utility>

namespace velmira {

namespace {

constexpr std::int32_t kInt16Max = 32767;
constexpr std::int32_t kFirstEntry = 1;
constexpr std::int32_t kLastEntry = 512;

// Fills a work buffer numbered 1..N from the entries a..a+N-1. A little-endian reader puts
// entry a+k at position k+1, a big-endian one at N-k. Returns false when an entry cannot
// be read; strict readers fail then, lenient (floating-point) ones keep a 0 byte.
template <std::size_t N>
bool FillBuffer(const FrameBytes& fb, std::int16_t a, bool bigEndian, bool lenient,
                std::array<std::uint8_t, N>& buffer) {
    buffer.fill(0);
    for (std::size_t k = 0; k < N; ++k) {
        const std::int32_t entry = std::int32_t{a} + static_cast<std::int32_t>(k);
        const bool readable = entry <= kInt16Max && entry >= kFirstEntry && entry <= kLastEntry;
        if (!readable) {
            if (lenient) continue;
            return false;
        }
        const std::size_t slot = bigEndian ? N - 1 - k : k;
        buffer[slot] = fb[static_cast<std::size_t>(entry)];
    }
    return true;
}

template <std::size_t N>
std::optional<double> ReadInteger(const FrameBytes& fb, std::int16_t a, bool bigEndian,
                                  bool isUnsigned) {
    std::array<std::uint8_t, N> buffer{};
    if (!FillBuffer(fb, a, bigEndian, false, buffer)) return std::nullopt;
    std::int32_t end = static_cast<std::int32_t>(N);
    return AssembleLE(ByteArrayRef{buffer, 1}, 1, end, isUnsigned ? -1 : 0);
}

template <typename Float>
Float ReadFloat(const FrameBytes& fb, std::int16_t a, bool bigEndian) {
    std::array<std::uint8_t, sizeof(Float)> buffer{};
    FillBuffer(fb, a, bigEndian, true, buffer);
    // The buffer's first position is the least significant byte, as the processor stores
    // numbers; lay it into the value byte by byte whatever the host's byte order.
    std::array<std::uint8_t, sizeof(Float)> storage{};
    if constexpr (std::endian::native == std::endian::little) {
        storage = buffer;
    } else {
        for (std::size_t i = 0; i < buffer.size(); ++i) storage[i] = buffer[buffer.size() - 1 - i];
    }
    Float value;
    std::memcpy(&value, storage.data(), sizeof value);
    return value;
}

// The program-wide receiver of the range message, for readers called without one.
RangeMessageHandler& InstalledHandler() {
    static RangeMessageHandler handler;
    return handler;
}

}  // namespace

RangeMessageHandler SetRangeMessageHandler(RangeMessageHandler handler) {
    RangeMessageHandler previous = std::move(InstalledHandler());
    InstalledHandler() = std::move(handler);
    return previous;
}

double AssembleLE(ByteArrayRef arr, std::int32_t start, std::int32_t& end,
                  std::int16_t unsignedFlag, const RangeMessageHandler& onMessage) {
    if (end <= 0) {
        if (arr.bytes.empty()) return 0;  // an array without elements has no upper bound
        end = arr.UpperBound();
    }
    if (start > end || start < 0) {
        if (onMessage) {
            onMessage(kAssembleRangeMessage);
        } else if (InstalledHandler()) {
            InstalledHandler()(kAssembleRangeMessage);
        }
        return -1;
    }
    auto inside = [&](std::int32_t pos) {
        return pos >= arr.lowerBound && pos <= arr.UpperBound();
    };
    auto byteAt = [&](std::int32_t pos) {
        return static_cast<double>(arr.bytes[static_cast<std::size_t>(pos - arr.lowerBound)]);
    };
    if (!inside(start)) return 0;
    // The loop position is a 16-bit integer: it overflows on its first value above 32767,
    // which includes the step past an end of 32767.
    if (start + 1 > kInt16Max || (start + 1 <= end && end >= kInt16Max)) return 0;

    double result = byteAt(start);
    double factor = 1;
    for (std::int32_t i = start + 1; i <= end; ++i) {
        if (!inside(i)) return 0;
        factor *= 256;
        const double b = byteAt(i);
        if (i == end && b > 127 && unsignedFlag == 0)
            result += (b - 256) * factor;
        else
            result += b * factor;
    }
    return result;
}

std::optional<std::uint8_t> GetU8(const FrameBytes& fb, std::int16_t a) {
    if (a < kFirstEntry || a > kLastEntry) return std::nullopt;
    return fb[static_cast<std::size_t>(a)];
}

std::optional<std::int16_t> GetS8(const FrameBytes& fb, std::int16_t a) {
    const auto e = GetU8(fb, a);
    if (!e) return std::nullopt;
    return static_cast<std::int16_t>(*e > 127 ? *e - 256 : *e);
}

std::optional<double> GetU16LE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<2>(fb, a, false, true);
}
std::optional<double> GetU16BE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<2>(fb, a, true, true);
}
std::optional<double> GetS16LE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<2>(fb, a, false, false);
}
std::optional<double> GetS16BE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<2>(fb, a, true, false);
}
std::optional<double> GetU32LE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<4>(fb, a, false, true);
}
std::optional<double> GetU32BE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<4>(fb, a, true, true);
}
std::optional<double> GetS32LE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<4>(fb, a, false, false);
}
std::optional<double> GetS32BE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<4>(fb, a, true, false);
}
std::optional<double> GetU64LE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<8>(fb, a, false, true);
}
std::optional<double> GetU64BE(const FrameBytes& fb, std::int16_t a) {
    return ReadInteger<8>(fb, a, true, true);
}
float GetF32LE(const FrameBytes& fb, std::int16_t a) {
    return ReadFloat<float>(fb, a, false);
}
float GetF32BE(const FrameBytes& fb, std::int16_t a) {
    return ReadFloat<float>(fb, a, true);
}
double GetF64LE(const FrameBytes& fb, std::int16_t a) {
    return ReadFloat<double>(fb, a, false);
}
double GetF64BE(const FrameBytes& fb, std::int16_t a) {
    return ReadFloat<double>(fb, a, true);
}

}  // namespace velmira
