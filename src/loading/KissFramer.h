#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define VELMIRA_SSE2_SCAN 1
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// AVX2 code is compiled beside the SSE2 baseline and chosen at run time.
#define VELMIRA_AVX2_SCAN 1
#endif
#endif

namespace velmira {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// Returns the first FEND or FESC in [p, end), or end. One pass for both bytes, where two
// memchr calls would each pay their start-up cost on every 20- to 80-byte frame.
inline const std::uint8_t* FindFendOrFesc(const std::uint8_t* p, const std::uint8_t* end) {
#ifdef VELMIRA_SSE2_SCAN
    const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
    while (end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask =
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, fend), _mm_cmpeq_epi8(v, fesc)));
        if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && *p != kFend && *p != kFesc) ++p;
    return p;
}

// Splits a KISS byte stream fed in pieces of any size into frames and un-escapes them.
// Every FEND closes the frame in progress and opens the next; bytes before the first FEND
// are ignored and empty frames are dropped. Each frame goes to onFrame, a callable taking
// std::span<const std::uint8_t>; the span is good only for the call. A template, so that the
// per-frame call inlines: frames are 20 to 80 bytes, and the call would cost as much as them.
template <typename OnFrame>
class KissFramer {
  public:
    explicit KissFramer(OnFrame onFrame) : onFrame_(std::move(onFrame)) {}

    // Consumes the next piece of the stream.
    void Feed(std::span<const std::uint8_t> bytes);
    // Ends the stream: a frame left open by the end of the data is handed on. The framer
    // can then take a new stream.
    void Finish();
    // Drops the frame in progress, if any: what follows is ignored up to the next FEND, as
    // at the start of a stream.
    void Discard() {
        frame_.clear();
        inFrame_ = false;
        pendingEscape_ = false;
    }

  private:
    // Hands on each escape-free frame that begins at p and ends in [p, end); returns where
    // the first frame that is not such begins.
    const std::uint8_t* HandWholeFrames(const std::uint8_t* p, const std::uint8_t* end);
    // Hands on the frames whose closing FENDs mask marks among the 64 bytes from base (bit
    // i: base[i] is FEND or FESC); p is where the frame in progress begins and moves past
    // each frame handed on. False at an escape: p then begins the frame that has it.
    bool HandMaskedFrames(std::uint64_t mask, const std::uint8_t* base, const std::uint8_t*& p) {
        while (mask != 0) {
            const std::uint8_t* const hit = base + __builtin_ctzll(mask);
            mask &= mask - 1;
            if (*hit != kFend) return false;
            if (hit != p) onFrame_(std::span<const std::uint8_t>(p, hit));
            p = hit + 1;
        }
        return true;
    }
    // The same for the last bytes, fewer than 64, scanned from base; returns where the
    // first frame that is not escape-free and whole begins.
    const std::uint8_t* HandLastFrames(const std::uint8_t* p, const std::uint8_t* base,
                                       const std::uint8_t* end) {
        for (;;) {
            const std::uint8_t* const hit = FindFendOrFesc(base, end);
            if (hit == end || *hit != kFend) return p;
            if (hit != p) onFrame_(std::span<const std::uint8_t>(p, hit));
            p = hit + 1;
            base = p;
        }
    }
#ifdef VELMIRA_AVX2_SCAN
    // The same with AVX2 masks; only where the processor has AVX2.
    __attribute__((target("avx2"))) const std::uint8_t* HandWholeFramesAvx2(
        const std::uint8_t* p, const std::uint8_t* end);
#endif

    void EndFrame() {
        if (!frame_.empty()) onFrame_(std::span<const std::uint8_t>(frame_));
        frame_.clear();
    }

    OnFrame onFrame_;
    std::vector<std::uint8_t> frame_;  // a frame that spans pieces or holds escapes
    bool inFrame_ = false;
    bool pendingEscape_ = false;
};

template <typename OnFrame>
void KissFramer<OnFrame>::Feed(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;  // an empty span may have no data pointer, which memchr must not get
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    if (!inFrame_) {
        const auto* first = static_cast<const std::uint8_t*>(std::memchr(p, kFend, bytes.size()));
        if (first == nullptr) return;
        inFrame_ = true;
        p = first + 1;
    }
    while (p < end) {
        if (pendingEscape_) {
            // The previous piece ended in FESC; its pair decides now.
            pendingEscape_ = false;
            if (*p == kTfend) {
                frame_.push_back(kFend);
                ++p;
            } else if (*p == kTfesc) {
                frame_.push_back(kFesc);
                ++p;
            } else {
                frame_.push_back(kFesc);
            }
            continue;
        }
        if (frame_.empty()) {
            // The common case: whole frames without escapes in this piece, handed on where
            // they lie, without a copy. What is left begins a frame with an escape or one
            // that the piece does not finish.
            p = HandWholeFrames(p, end);
            if (p == end) break;
        }
        const auto* fendAt = static_cast<const std::uint8_t*>(
            std::memchr(p, kFend, static_cast<std::size_t>(end - p)));
        const std::uint8_t* const segEnd = fendAt != nullptr ? fendAt : end;
        const auto* esc = static_cast<const std::uint8_t*>(
            std::memchr(p, kFesc, static_cast<std::size_t>(segEnd - p)));
        while (p < segEnd) {
            if (esc == nullptr) {
                frame_.insert(frame_.end(), p, segEnd);
                p = segEnd;
                break;
            }
            frame_.insert(frame_.end(), p, esc);
            if (esc + 1 < segEnd) {
                if (esc[1] == kTfend) {
                    frame_.push_back(kFend);
                    p = esc + 2;
                } else if (esc[1] == kTfesc) {
                    frame_.push_back(kFesc);
                    p = esc + 2;
                } else {
                    frame_.push_back(kFesc);  // a lone FESC stays; the next byte counts alone
                    p = esc + 1;
                }
            } else if (fendAt != nullptr) {
                frame_.push_back(kFesc);  // FESC as the frame's last byte is kept
                p = segEnd;
            } else {
                pendingEscape_ = true;
                p = segEnd;
            }
            esc = p < segEnd ? static_cast<const std::uint8_t*>(
                                   std::memchr(p, kFesc, static_cast<std::size_t>(segEnd - p)))
                             : nullptr;
        }
        if (fendAt != nullptr) {
            EndFrame();
            p = fendAt + 1;
        }
    }
}

#ifdef VELMIRA_SSE2_SCAN
// Bit i is set when base[i], of the 64 bytes from base, is FEND or FESC.
inline std::uint64_t FendOrFescMask64(const std::uint8_t* base) {
    const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
        const auto bits = static_cast<std::uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, fend), _mm_cmpeq_epi8(v, fesc))));
        mask |= std::uint64_t{bits} << (16 * i);
    }
    return mask;
}
#endif

#ifdef VELMIRA_AVX2_SCAN
__attribute__((target("avx2"))) inline std::uint64_t FendOrFescMask64Avx2(
    const std::uint8_t* base) {
    const __m256i fend = _mm256_set1_epi8(static_cast<char>(kFend));
    const __m256i fesc = _mm256_set1_epi8(static_cast<char>(kFesc));
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 32));
    const auto loBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(lo, fend), _mm256_cmpeq_epi8(lo, fesc))));
    const auto hiBits = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(hi, fend), _mm256_cmpeq_epi8(hi, fesc))));
    return (std::uint64_t{hiBits} << 32) | loBits;
}

// Whether framers use their AVX2 scan: asked once, where the processor has AVX2. Tests
// set it to false to run the SSE2 baseline on such a processor too.
inline bool& Avx2ScanEnabled() {
    static bool enabled = __builtin_cpu_supports("avx2") != 0;
    return enabled;
}

template <typename OnFrame>
const std::uint8_t* KissFramer<OnFrame>::HandWholeFramesAvx2(const std::uint8_t* p,
                                                             const std::uint8_t* end) {
    // As HandWholeFrames, with the mask of 64 bytes from two loads instead of four.
    const std::uint8_t* base = p;
    for (; end - base >= 64; base += 64) {
        if (!HandMaskedFrames(FendOrFescMask64Avx2(base), base, p)) return p;
    }
    return HandLastFrames(p, base, end);
}
#endif

template <typename OnFrame>
const std::uint8_t* KissFramer<OnFrame>::HandWholeFrames(const std::uint8_t* p,
                                                         const std::uint8_t* end) {
#ifdef VELMIRA_AVX2_SCAN
    if (Avx2ScanEnabled()) return HandWholeFramesAvx2(p, end);
#endif
    // Frames are 20 to 80 bytes, so the cost per frame, not per byte, sets the speed: one
    // mask per 64 bytes marks every FEND and FESC in them, and each frame then costs one
    // bit scan. base never lies past p's frame start plus what has been scanned.
    const std::uint8_t* base = p;
#ifdef VELMIRA_SSE2_SCAN
    for (; end - base >= 64; base += 64) {
        // At an escape the general path takes the frame.
        if (!HandMaskedFrames(FendOrFescMask64(base), base, p)) return p;
    }
#endif
    return HandLastFrames(p, base, end);
}

template <typename OnFrame>
void KissFramer<OnFrame>::Finish() {
    if (pendingEscape_) {
        frame_.push_back(kFesc);
        pendingEscape_ = false;
    }
    if (inFrame_) EndFrame();
    frame_.clear();
    inFrame_ = false;
}

}  // namespace velmira
