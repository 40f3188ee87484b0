#pragma once

// Builders for small KISS logs used by the tests.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "state/FieldTable.h"

namespace velmira::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

inline Bytes Text(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

inline Bytes Escape(const Bytes& frame) {
    Bytes out;
    for (std::uint8_t b : frame) {
        if (b == 0xC0) {
            out.push_back(0xDB);
            out.push_back(0xDC);
        } else if (b == 0xDB) {
            out.push_back(0xDB);
            out.push_back(0xDD);
        } else {
            out.push_back(b);
        }
    }
    return out;
}

// C0 escaped(frame) C0, as ground stations write each frame.
inline Bytes Kiss(const Bytes& frame) {
    Bytes out{0xC0};
    const Bytes e = Escape(frame);
    out.insert(out.end(), e.begin(), e.end());
    out.push_back(0xC0);
    return out;
}

inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A timestamp frame: command byte 0 and the text.
inline Bytes TimeFrame(std::string_view text) {
    Bytes f(text.size() + 1, 0x00);
    std::copy(text.begin(), text.end(), f.begin() + 1);
    return f;
}

// A gr-satellites reception-time frame: 0x09, then ms since 1970 as 8 bytes big-endian.
inline Bytes BinaryTimeFrame(std::uint64_t ms) {
    Bytes f(9, 0x09);
    for (int i = 0; i < 8; ++i)
        f[8 - static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ms >> (8 * i));
    return f;
}

// Where a beacon's payload begins, after the AX.25 header, and its length: the fields' bytes.
inline constexpr std::size_t kPayloadStart = 21;
inline constexpr std::size_t kPayloadLength = kBeaconLength - kPayloadStart;

// A beacon of kBeaconLength bytes with the given address calls and payload bytes from
// kPayloadStart on (payload[0] is position 21). Missing payload bytes are 0.
inline Bytes Beacon(std::string_view dest, std::string_view src, const Bytes& payload) {
    Bytes f(kBeaconLength, 0);
    for (std::size_t k = 0; k < 6; ++k) {
        f[1 + k] = static_cast<std::uint8_t>((k < dest.size() ? dest[k] : ' ') << 1);
        f[8 + k] = static_cast<std::uint8_t>((k < src.size() ? src[k] : ' ') << 1);
    }
    f[7] = 0x60;
    f[14] = 0x61;
    f[15] = 0x03;
    f[16] = 0xF0;
    for (std::size_t i = 0; i < payload.size() && i < kPayloadLength; ++i)
        f[kPayloadStart + i] = payload[i];
    return f;
}

}  // namespace velmira::test
