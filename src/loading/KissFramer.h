#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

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

namespace detail {

// The frame a framer collects: bytes with room to spare at the end, so that a run can be
// appended in whole moves of kSlack bytes (AppendWide) rather than by a call that sorts out
// its length first: on a noisy channel that call came once or twice a frame.
class FrameBuffer {
  public:
    static constexpr std::size_t kSlack = 96;

    bool Empty() const { return size_ == 0; }
    std::size_t Size() const { return size_; }
    std::size_t Capacity() const { return capacity_; }
    std::span<const std::uint8_t> Bytes() const { return {data_.get(), size_}; }
    void Clear() { size_ = 0; }
    // Appends [p, p + n).
    void Append(const std::uint8_t* p, std::size_t n) {
        Reserve(n);
        if (n != 0) std::memcpy(data_.get() + size_, p, n);
        size_ += n;
    }
    // Appends [p, p + n), reading up to kSlack bytes past p + n: they must be readable. A
    // run of a beacon's length or shorter is one fixed move without a loop, whose end the
    // random run lengths of a noisy channel would make unforeseeable.
    void AppendWide(const std::uint8_t* p, std::size_t n) {
        Reserve(n);
        std::uint8_t* const out = data_.get() + size_;
        std::memcpy(out, p, kSlack);
        for (std::size_t i = kSlack; i < n; i += kSlack) std::memcpy(out + i, p + i, kSlack);
        size_ += n;
    }
    void Push(std::uint8_t b) {
        Reserve(1);
        data_[size_++] = b;
    }

  private:
    void Reserve(std::size_t more) {
        if (size_ + more + kSlack > capacity_) Grow(size_ + more + kSlack);
    }
    void Grow(std::size_t need) {
        const std::size_t capacity = std::max({need, 2 * capacity_, std::size_t{256}});
        auto data = std::make_unique_for_overwrite<std::uint8_t[]>(capacity);
        if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
        data_ = std::move(data);
        capacity_ = capacity;
    }

    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

}  // namespace detail

// Bit i of each: byte i of a 64-byte block is FEND, or FESC.
struct BlockMasks {
    std::uint64_t fend;
    std::uint64_t fesc;
};

// No limit on a frame's length: every frame is handed on, however long.
inline constexpr std::size_t kNoFrameLimit = SIZE_MAX;

// Splits a KISS byte stream fed in pieces of any size into frames and un-escapes them.
// Every FEND closes the frame in progress and opens the next; bytes before the first FEND
// are ignored and empty frames are dropped. Each frame goes to onFrame, a callable taking
// std::span<const std::uint8_t>; the span is good only for the call. A template, so that the
// per-frame call inlines: frames are 20 to 80 bytes, and the call would cost as much as them.
// A frame longer than frameLimit after un-escaping is counted and not handed on, and no more
// of it is kept than one piece holds: a log whose FENDs are missing cannot fill memory.
template <typename OnFrame>
class KissFramer {
  public:
    explicit KissFramer(OnFrame onFrame, std::size_t frameLimit = kNoFrameLimit)
        : onFrame_(std::move(onFrame)), frameLimit_(frameLimit) {}

    // Consumes the next piece of the stream.
    void Feed(std::span<const std::uint8_t> bytes);
    // Ends the stream: a frame left open by the end of the data is handed on. The framer
    // can then take a new stream.
    void Finish();
    // Drops the frame in progress, if any: what follows is ignored up to the next FEND, as
    // at the start of a stream.
    void Discard() {
        frame_.Clear();
        inFrame_ = false;
        pendingEscape_ = false;
        skipping_ = false;
    }
    // From now on, hands a frame with escapes in it on as it was read, where onFrame can
    // take that: as onFrame(frame, pairs), frame holding pairs FESC pairs, so that its
    // length un-escaped is frame.size() - pairs. Its bytes are the frame's only where pairs
    // is 0, and a frame in which a pair stood for a FEND or FESC is no text: for a caller
    // that wants only lengths and text, for whom un-escaping cost more than all the rest.
    void HandEscapedFrames(bool on) requires
        std::is_invocable_v<OnFrame&, std::span<const std::uint8_t>, std::size_t> {
        escapedFrames_ = on;
    }
    // Frames longer than the limit so far, each counted once it has ended.
    std::uint64_t LongFrames() const { return longFrames_; }
    // Bytes of memory held for frames in progress.
    std::size_t HeldBytes() const { return frame_.Capacity(); }

  private:
    // Takes every FEND and FESC in [p, end), where p begins the frame in progress (its
    // earlier bytes, if any, are in frame_): hands on each frame that ends there and
    // un-escapes into frame_. Returns where the untaken bytes of the open frame begin; end
    // when the piece ended in a FESC.
    const std::uint8_t* Scan(const std::uint8_t* p, const std::uint8_t* end);
    // Takes the FENDs and FESCs that masks mark among the 64 bytes from base; p as for
    // Scan, moved on. At least kWideRoom bytes lie from base to the piece's end, so that
    // every run can be copied wide and every FESC has its pair in the piece.
    void TakeMasked(BlockMasks masks, const std::uint8_t* base, const std::uint8_t*& p) {
        if (masks.fesc == 0) {
            // Most blocks: FENDs alone, with no question of kind at each.
            for (std::uint64_t fend = masks.fend; fend != 0; fend &= fend - 1) {
                const std::uint8_t* const hit = base + __builtin_ctzll(fend);
                EndFrame<true>(p, hit);
                p = hit + 1;
            }
            return;
        }
        for (std::uint64_t mask = masks.fend | masks.fesc; mask != 0; mask &= mask - 1)
            Take<true>(base + __builtin_ctzll(mask), p, nullptr);
    }
    static constexpr std::ptrdiff_t kWideRoom = 64 + detail::FrameBuffer::kSlack;
    static constexpr bool kCanHandEscaped =
        std::is_invocable_v<OnFrame&, std::span<const std::uint8_t>, std::size_t>;
    // Takes the FENDs that fend marks among the 64 bytes from base, escapes and all, where
    // pairs marks the FESCs that begin a pair; p as for Scan. Whether a block or a frame
    // holds an escape is as random as the bytes on a noisy channel, and a branch on it was
    // mispredicted at nearly every other block: here no branch asks.
    void TakeEscaped(std::uint64_t fend, std::uint64_t pairs, const std::uint8_t* base,
                     const std::uint8_t*& p) {
        if constexpr (kCanHandEscaped) {
            for (; fend != 0; fend &= fend - 1) {
                const int at = __builtin_ctzll(fend);
                const std::uint64_t before = pairs & ((std::uint64_t{1} << at) - 1);
                pairs ^= before;
                const std::size_t held =
                    pairsHeld_ + static_cast<std::size_t>(__builtin_popcountll(before));
                pairsHeld_ = 0;
                const std::uint8_t* const hit = base + at;
                if (frame_.Empty()) [[likely]] {
                    const auto n = static_cast<std::size_t>(hit - p);
                    if (n - held > frameLimit_) {
                        ++longFrames_;
                    } else if (n != 0) {
                        onFrame_(std::span<const std::uint8_t>(p, n), held);
                    }
                } else {
                    // Begun in an earlier piece, and so un-escaped already.
                    AppendUnescaped(p, hit);
                    HandCollected();
                }
                p = hit + 1;
            }
            pairsHeld_ += static_cast<std::size_t>(__builtin_popcountll(pairs));
        }
    }
    // Appends [from, to) un-escaped to frame_, taking the byte at to as well when a pair
    // begins at to - 1 (it must be readable); returns where the untaken bytes begin.
    const std::uint8_t* AppendUnescaped(const std::uint8_t* from, const std::uint8_t* to) {
        while (from < to) {
            const std::uint8_t* const fesc = FindFendOrFesc(from, to);
            AppendRun<false>(from, fesc);
            if (fesc == to) return to;
            from = fesc + 1 + Unescape(fesc[1]);
        }
        return from;
    }
    // The same for the last bytes, fewer than 64, scanned from base.
    const std::uint8_t* ScanRest(const std::uint8_t* p, const std::uint8_t* base,
                                 const std::uint8_t* end) {
        for (;;) {
            const std::uint8_t* const hit = FindFendOrFesc(base, end);
            if (hit == end) return p;
            if (!Take<false>(hit, p, end)) return end;
            base = p;
        }
    }
#ifdef VELMIRA_AVX2_SCAN
    // Scan with AVX2 masks; only where the processor has AVX2.
    __attribute__((target("avx2"))) const std::uint8_t* ScanAvx2(const std::uint8_t* p,
                                                                 const std::uint8_t* end);
#endif

    // Ends the blocks taken by TakeEscaped, the next from base: the open frame's bytes before
    // base go un-escaped into frame_, where the rest of the scan expects them; returns p.
    const std::uint8_t* EndEscaped(const std::uint8_t* p, const std::uint8_t* base) {
        pairsHeld_ = 0;
        return p < base ? AppendUnescaped(p, base) : p;
    }
    // Takes the FEND or FESC at hit. False when hit is a FESC that ends the piece. kWide:
    // the bytes from hit on are readable for a wide copy and hold hit's pair; end unused.
    template <bool kWide>
    bool Take(const std::uint8_t* hit, const std::uint8_t*& p, const std::uint8_t* end) {
        if (*hit == kFend) {
            EndFrame<kWide>(p, hit);
            p = hit + 1;
            return true;
        }
        // Escapes are handled here rather than by a slower path: on a noisy channel nearly
        // every other frame has one, and leaving the scan for each cost more than the frame.
        AppendRun<kWide>(p, hit);
        if (!kWide && hit + 1 == end) {
            pendingEscape_ = true;  // the next piece's first byte decides
            p = end;
            return false;
        }
        p = hit + 1 + Unescape(hit[1]);
        return true;
    }
    // Appends what a FESC followed by next stands for; returns 1 when next was consumed
    // with it, 0 when the FESC stays as it is and next counts on its own.
    std::size_t Unescape(std::uint8_t next) {
        // Selects rather than branches: TFEND and TFESC follow a FESC about equally often.
        frame_.Push(next == kTfend ? kFend : kFesc);
        return static_cast<std::size_t>(next == kTfend) | static_cast<std::size_t>(next == kTfesc);
    }
    template <bool kWide>
    void AppendRun(const std::uint8_t* p, const std::uint8_t* hit) {
        const auto n = static_cast<std::size_t>(hit - p);
        if (kWide) {
            frame_.AppendWide(p, n);
        } else {
            frame_.Append(p, n);
        }
    }
    // Ends the frame whose last bytes are [p, hit).
    template <bool kWide>
    void EndFrame(const std::uint8_t* p, const std::uint8_t* hit) {
        if (frame_.Empty()) {
            // The common case: a frame without escapes in one piece, handed on where it
            // lies, without a copy.
            const auto n = static_cast<std::size_t>(hit - p);
            if (n > frameLimit_) {
                ++longFrames_;
            } else if (n != 0) {
                onFrame_(std::span<const std::uint8_t>(p, n));
            }
            return;
        }
        AppendRun<kWide>(p, hit);
        HandCollected();
    }
    // Hands on the frame collected in frame_, or counts it when it is too long.
    void HandCollected() {
        if (frame_.Size() > frameLimit_) {
            ++longFrames_;
        } else if (!frame_.Empty()) {
            onFrame_(frame_.Bytes());
        }
        frame_.Clear();
    }

    OnFrame onFrame_;
    std::size_t frameLimit_;
    detail::FrameBuffer frame_;  // a frame that spans pieces or holds escapes
    std::uint64_t longFrames_ = 0;
    bool inFrame_ = false;
    bool pendingEscape_ = false;
    bool skipping_ = false;  // in a frame already longer than the limit
    bool escapedFrames_ = false;  // HandEscapedFrames
    std::size_t pairsHeld_ = 0;   // pairs in the frame in progress, from blocks before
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
    if (skipping_) {
        // The rest of a frame too long to keep: nothing of it is looked at.
        const auto* fend = static_cast<const std::uint8_t*>(
            std::memchr(p, kFend, static_cast<std::size_t>(end - p)));
        if (fend == nullptr) return;
        skipping_ = false;
        ++longFrames_;
        p = fend + 1;
    }
    if (pendingEscape_ && p < end) {
        // The previous piece ended in FESC; its pair decides now.
        pendingEscape_ = false;
        p += Unescape(*p);
    }
    p = Scan(p, end);
    // What is left opens a frame that a later piece ends.
    frame_.Append(p, static_cast<std::size_t>(end - p));
    if (frame_.Size() > frameLimit_) {
        frame_.Clear();
        pendingEscape_ = false;
        skipping_ = true;
    }
}

#ifdef VELMIRA_SSE2_SCAN
// The FENDs and the FESCs among the 64 bytes from base.
inline BlockMasks BlockMasks64(const std::uint8_t* base) {
    const __m128i fend = _mm_set1_epi8(static_cast<char>(kFend));
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
    BlockMasks masks{0, 0};
    for (std::size_t i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * i));
        const auto fends = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, fend)));
        const auto fescs = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, fesc)));
        masks.fend |= std::uint64_t{fends} << (16 * i);
        masks.fesc |= std::uint64_t{fescs} << (16 * i);
    }
    return masks;
}

// The FESCs among the 64 bytes from base that begin a pair: a TFEND or TFESC follows. Reads
// base[64].
inline std::uint64_t PairMask64(const std::uint8_t* base) {
    const __m128i fesc = _mm_set1_epi8(static_cast<char>(kFesc));
    const __m128i tfend = _mm_set1_epi8(static_cast<char>(kTfend));
    const __m128i lowBitOff = _mm_set1_epi8(static_cast<char>(0xFE));  // TFESC to TFEND
    std::uint64_t pairs = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const auto* at = base + 16 * i;
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i pair = _mm_and_si128(_mm_cmpeq_epi8(v, fesc),
                                           _mm_cmpeq_epi8(_mm_and_si128(next, lowBitOff), tfend));
        pairs |= std::uint64_t{static_cast<std::uint32_t>(_mm_movemask_epi8(pair))} << (16 * i);
    }
    return pairs;
}
#endif

#ifdef VELMIRA_AVX2_SCAN
__attribute__((target("avx2"))) inline BlockMasks BlockMasks64Avx2(const std::uint8_t* base) {
    const __m256i fend = _mm256_set1_epi8(static_cast<char>(kFend));
    const __m256i fesc = _mm256_set1_epi8(static_cast<char>(kFesc));
    const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 32));
    const auto bits = [](__m256i v, __m256i byte) __attribute__((target("avx2"))) {
        return std::uint64_t{
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, byte)))};
    };
    return {bits(lo, fend) | bits(hi, fend) << 32, bits(lo, fesc) | bits(hi, fesc) << 32};
}

__attribute__((target("avx2"))) inline std::uint64_t PairMask64Avx2(const std::uint8_t* base) {
    const __m256i fesc = _mm256_set1_epi8(static_cast<char>(kFesc));
    const __m256i tfend = _mm256_set1_epi8(static_cast<char>(kTfend));
    const __m256i lowBitOff = _mm256_set1_epi8(static_cast<char>(0xFE));
    std::uint64_t pairs = 0;
    for (std::size_t i = 0; i < 2; ++i) {
        const auto* at = base + 32 * i;
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
        const __m256i pair =
            _mm256_and_si256(_mm256_cmpeq_epi8(v, fesc),
                             _mm256_cmpeq_epi8(_mm256_and_si256(next, lowBitOff), tfend));
        pairs |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(pair))} << (32 * i);
    }
    return pairs;
}

// Whether framers use their AVX2 scan: asked once, where the processor has AVX2. Tests
// set it to false to run the SSE2 baseline on such a processor too.
inline bool& Avx2ScanEnabled() {
    static bool enabled = __builtin_cpu_supports("avx2") != 0;
    return enabled;
}

template <typename OnFrame>
const std::uint8_t* KissFramer<OnFrame>::ScanAvx2(const std::uint8_t* p, const std::uint8_t* end) {
    // As Scan, with the mask of 64 bytes from two loads instead of four.
    const std::uint8_t* base = p;
    if (kCanHandEscaped && escapedFrames_) {
        for (; end - base >= kWideRoom; base += 64)
            TakeEscaped(BlockMasks64Avx2(base).fend, PairMask64Avx2(base), base, p);
        return ScanRest(EndEscaped(p, base), base, end);
    }
    for (; end - base >= kWideRoom; base += 64) TakeMasked(BlockMasks64Avx2(base), base, p);
    return ScanRest(p, base, end);
}
#endif

template <typename OnFrame>
const std::uint8_t* KissFramer<OnFrame>::Scan(const std::uint8_t* p, const std::uint8_t* end) {
#ifdef VELMIRA_AVX2_SCAN
    if (Avx2ScanEnabled()) return ScanAvx2(p, end);
#endif
    // Frames are 20 to 80 bytes, so the cost per frame, not per byte, sets the speed: one
    // mask per 64 bytes marks every FEND and FESC in them, and each frame then costs one
    // bit scan. p may run one byte past a block's end (a FESC pair across it); the byte
    // it skips is no FEND or FESC, so the next block's mask has no bit before p.
    const std::uint8_t* base = p;
#ifdef VELMIRA_SSE2_SCAN
    if (kCanHandEscaped && escapedFrames_) {
        for (; end - base >= kWideRoom; base += 64)
            TakeEscaped(BlockMasks64(base).fend, PairMask64(base), base, p);
        return ScanRest(EndEscaped(p, base), base, end);
    }
    for (; end - base >= kWideRoom; base += 64) TakeMasked(BlockMasks64(base), base, p);
#endif
    return ScanRest(p, base, end);
}

template <typename OnFrame>
void KissFramer<OnFrame>::Finish() {
    if (pendingEscape_) {
        frame_.Push(kFesc);  // FESC as the frame's last byte is kept
        pendingEscape_ = false;
    }
    if (skipping_) {
        ++longFrames_;
    } else if (inFrame_) {
        HandCollected();
    }
    frame_.Clear();
    inFrame_ = false;
    skipping_ = false;
}

}  // namespace velmira
