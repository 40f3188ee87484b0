#include "streaming/StreamingExport.h"

#include <algorithm>
#include <cstring>

#include "export/RawFrameLogText.h"
#include "loading/TimestampFrame.h"
#include "state/FieldTable.h"

namespace velmira {

namespace {

// Large writes for the sink, in a buffer that stays in the cache. It grows as lines come,
// so that a short log takes no large buffer.
constexpr std::size_t kRawTextFlushAt = std::size_t{1} << 18;

}  // namespace

StreamingExport::StreamingExport(const Outputs& outputs)
    : rawFrameLog_(outputs.rawFrameLog),
      captureRecord_(outputs.captureRecord),
      onBeacon_(outputs.onBeacon),
      onBeaconWholeTime_(outputs.onBeaconWholeTime),
      sourceFilter_(outputs.sourceFilter),
      framer_(ToExport{this}, rawFrameLog_ != nullptr ? kNoFrameLimit : kFrameLimit) {
    countOnly_ = outputs.csv == nullptr && rawFrameLog_ == nullptr && !onBeacon_ &&
                 !onBeaconWholeTime_ && captureRecord_ == 0;
    if (outputs.csv != nullptr) {
        csv_ =
            std::make_unique<CsvWriter>(*outputs.csv, outputs.decimalSeparator, outputs.csvExtras);
        csv_->WriteHeader(DefaultFieldNames());
    }
    // Counting needs a frame's bytes only where it may be a timestamp, so frames with
    // escapes, which a noisy channel has at every other beacon, are not un-escaped.
    framer_.HandEscapedFrames(countOnly_);
}

void StreamingExport::OnFrame(std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    if (n > kFrameLimit) [[unlikely]] {
        // Only the raw frame log gets it: the outputs are the same with or without it.
        ++longFrames_;
        ++stats_.frames;
        if (rawFrameLog_ != nullptr) LogRawFrame(frame);
        return;
    }
    if (countOnly_) {
        CountFrame(frame);
        return;
    }
    if (const TimestampKind kind = TimestampKindOf(frame); kind != TimestampKind::None) {
        MillisecondTimeText binaryText;
        const std::string_view text = TimeTextOf(frame, kind, binaryText);
        TakeTimeText(text);
        if (rawFrameLog_ != nullptr) timeText_.assign(text);
    }
    ++stats_.frames;
    if (rawFrameLog_ != nullptr) LogRawFrame(frame);
    if (n != kBeaconLength) return;
    if (sourceFilter_ && !SourceMatches(*sourceFilter_, frame)) {
        ++stats_.otherSources;
        return;
    }
    ++stats_.beacons;
    lastRxTime_ = rxTime_;
    if (stats_.beacons == 1) firstRxTime_ = rxTime_;
    const std::string_view rxTime = rxTime_.View();
    if (csv_ != nullptr) csv_->WriteBeacon(rxTime, frame.data());
    if (onBeacon_) onBeacon_(stats_.beacons, rxTime, frame.data());
    if (onBeaconWholeTime_) {
        onBeaconWholeTime_(stats_.beacons, {wholeTime_.data(), wholeTimeLength_}, frame.data());
    }
    if (stats_.beacons == captureRecord_) {
        TelemetryRecord& r = captured_.emplace();
        FieldValues(frame.data(), r.Values);
        r.rxTimeLength = rxTime_.length;
        r.rxTimeChars = rxTime_.chars;
    }
}

namespace {

// True when the frame's first bytes after the command byte are "YYYY-MM-DD", as
// IsTextTimestampFrame asks first; without a branch per byte, which random radio bytes
// would make unforeseeable.
bool HasDatePrefix(std::span<const std::uint8_t> frame) {
#ifdef VELMIRA_SSE2_PRINTABLE
    if (frame.size() >= 17) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.data() + 1));
        const __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
        const __m128i dash = _mm_cmpeq_epi8(v, _mm_set1_epi8('-'));
        constexpr int kDigits = 0x36F;  // YYYY-MM-DD: the digits' places
        constexpr int kDashes = 0x090;
        const int digits = _mm_movemask_epi8(digit) & kDigits;
        const int dashes = _mm_movemask_epi8(dash) & kDashes;
        return ((digits ^ kDigits) | (dashes ^ kDashes)) == 0;
    }
#endif
    return IsTextTimestampFrame(frame);
}

// Un-escapes frame, read with its FESC pairs, into out, which holds exactly its length
// un-escaped.
void Unescape(std::span<const std::uint8_t> frame, std::span<std::uint8_t> out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < frame.size() && n < out.size(); ++i) {
        const std::uint8_t next = i + 1 < frame.size() ? frame[i + 1] : 0;
        if (frame[i] == kFesc && (next == kTfend || next == kTfesc)) {
            out[n++] = next == kTfend ? kFend : kFesc;
            ++i;
        } else {
            out[n++] = frame[i];
        }
    }
}

}  // namespace

void StreamingExport::CountFrame(std::span<const std::uint8_t> frame, std::size_t pairs) {
    const std::size_t n = frame.size() - pairs;
    // Only a date-like text costs a branch that follows the frames' order; a beacon's
    // count and time are taken without asking. A frame with a pair is never text: the
    // pair's FESC is among its bytes as read.
    if (HasDatePrefix(frame) && detail::AllPrintable(frame.data() + 1, frame.size() - 1)) {
        TakeTimeText({reinterpret_cast<const char*>(frame.data() + 1), n - 1});
    } else if (n == kBinaryTimeFrameLength) [[unlikely]] {
        std::array<std::uint8_t, kBinaryTimeFrameLength> bytes{};
        Unescape(frame, bytes);
        if (IsBinaryTimestampFrame(bytes)) {
            MillisecondTimeText binaryText = BinaryTimeText(bytes);
            TakeTimeText(binaryText.View());
        }
    }
    bool beacon = n == kBeaconLength;
    if (beacon && sourceFilter_) [[unlikely]] {
        beacon = SourceMatches(*sourceFilter_, frame);
        stats_.otherSources += static_cast<std::uint64_t>(!beacon);
    }
    ++stats_.frames;
    stats_.beacons += static_cast<std::uint64_t>(beacon);
    RxText& last = beacon ? lastRxTime_ : spareRxTime_;
    last = rxTime_;
    if (stats_.beacons == 1 && beacon) [[unlikely]]
        firstRxTime_ = rxTime_;
}

void StreamingExport::TakeTimeText(std::string_view text) {
    const std::size_t kept = std::min(text.size(), rxTime_.chars.size());
    if (kept == rxTime_.chars.size()) {
        // The usual "YYYY-MM-DD HH:MM:SS": a copy of a size known here, without a call.
        std::memcpy(rxTime_.chars.data(), text.data(), rxTime_.chars.size());
    } else {
        std::memcpy(rxTime_.chars.data(), text.data(), kept);
    }
    rxTime_.length = static_cast<std::uint8_t>(kept);
    if (onBeaconWholeTime_) {
        const std::size_t whole = std::min(text.size(), wholeTime_.size());
        std::memcpy(wholeTime_.data(), text.data(), whole);
        wholeTimeLength_ = static_cast<std::uint8_t>(whole);
    }
    ++stats_.timestamps;
}

void StreamingExport::LogRawFrame(std::span<const std::uint8_t> frame) {
    AppendRawFrameLine(rawText_, timeText_, frame);
    if (rawText_.size() >= kRawTextFlushAt) {
        rawFrameLog_->Write(rawText_);
        rawText_.clear();
    }
}

void StreamingExport::Flush() {
    if (csv_ != nullptr) csv_->Flush();
    if (rawFrameLog_ != nullptr && !rawText_.empty()) {
        rawFrameLog_->Write(rawText_);
        rawText_.clear();
    }
}

}  // namespace velmira
