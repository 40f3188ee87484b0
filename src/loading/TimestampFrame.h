#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "state/TimeText.h"

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define VELMIRA_SSE2_PRINTABLE 1
#endif

namespace velmira {

namespace detail {

inline bool IsDigitByte(std::uint8_t b) {
    return b >= '0' && b <= '9';
}

inline bool IsPrintableByte(std::uint8_t b) {
    return b >= 0x20 && b <= 0x7E;
}

// True when every byte of [p, p + n) is printable ASCII (0x20..0x7E).
inline bool AllPrintable(const std::uint8_t* p, std::size_t n) {
#ifdef VELMIRA_SSE2_PRINTABLE
    if (n >= 16) {
        // Moves 0x20..0x7E to -128..-34, so that one signed compare tells the range.
        const __m128i shift = _mm_set1_epi8(static_cast<char>(0x80 - 0x20));
        const __m128i limit = _mm_set1_epi8(static_cast<char>(-33));
        const auto block = [&](const std::uint8_t* at) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            return _mm_movemask_epi8(_mm_cmplt_epi8(_mm_add_epi8(v, shift), limit)) == 0xFFFF;
        };
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            if (!block(p + i)) return false;
        }
        // The last block overlaps the one before: each byte is still looked at.
        return i == n || block(p + n - 16);
    }
#endif
    for (std::size_t i = 0; i < n; ++i) {
        if (!IsPrintableByte(p[i])) return false;
    }
    return true;
}

}  // namespace detail

// True when the frame's content after the command byte is printable ASCII text that
// begins with a date written YYYY-MM-DD. Inline: every frame of a log is asked, and nearly
// every radio frame is turned away at its first byte.
inline bool IsTextTimestampFrame(std::span<const std::uint8_t> frame) {
    using detail::IsDigitByte;
    if (frame.size() < 11) return false;
    const std::uint8_t* d = frame.data() + 1;
    if (!(IsDigitByte(d[0]) && IsDigitByte(d[1]) && IsDigitByte(d[2]) && IsDigitByte(d[3]) &&
          d[4] == '-' && IsDigitByte(d[5]) && IsDigitByte(d[6]) && d[7] == '-' &&
          IsDigitByte(d[8]) && IsDigitByte(d[9])))
        return false;
    return detail::AllPrintable(d, frame.size() - 1);
}

enum class TimestampKind : std::uint8_t { None, Text, Binary };

// Whether a frame is a timestamp frame, and of which kind: a text one, or a binary one as
// gr-satellites writes (IsBinaryTimestampFrame). Asked once per frame; the answer then
// serves every later step.
inline TimestampKind TimestampKindOf(std::span<const std::uint8_t> frame) {
    if (IsTextTimestampFrame(frame)) return TimestampKind::Text;
    return IsBinaryTimestampFrame(frame) ? TimestampKind::Binary : TimestampKind::None;
}

// True for a timestamp frame of either kind.
inline bool IsTimestampFrame(std::span<const std::uint8_t> frame) {
    return TimestampKindOf(frame) != TimestampKind::None;
}

// The time text of a timestamp frame of kind Text or Binary: a text frame's bytes after its
// command byte, or the "YYYY-MM-DD HH:MM:SS.mmm" of a binary frame's time, written into
// binaryText, which must outlive the view.
inline std::string_view TimeTextOf(std::span<const std::uint8_t> frame, TimestampKind kind,
                                   MillisecondTimeText& binaryText) {
    if (kind == TimestampKind::Binary) {
        binaryText = BinaryTimeText(frame);
        return binaryText.View();
    }
    return {reinterpret_cast<const char*>(frame.data() + 1), frame.size() - 1};
}

}  // namespace velmira
