#include "streaming/StreamingExport.h"

#include <algorithm>
#include <cstring>

#include "export/RawFrameLogText.h"
#include "state/FieldTable.h"

namespace velmira {

namespace {

// Large writes for the sink, in a buffer that stays in the cache.
constexpr std::size_t kRawTextFlushAt = std::size_t{1} << 18;

}  // namespace

StreamingExport::StreamingExport(const Outputs& outputs)
    : rawFrameLog_(outputs.rawFrameLog),
      captureRecord_(outputs.captureRecord),
      onBeacon_(outputs.onBeacon) {
    if (outputs.csv != nullptr) {
        csv_ = std::make_unique<CsvWriter>(*outputs.csv, outputs.decimalSeparator);
        csv_->WriteHeader(DefaultFieldNames());
    }
    if (rawFrameLog_ != nullptr) rawText_.reserve(kRawTextFlushAt * 2);
}

void StreamingExport::OnFrame(std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    if (const TimestampKind kind = TimestampKindOf(frame); kind != TimestampKind::None) {
        MillisecondTimeText binaryText;
        const std::string_view text = TimeTextOf(frame, kind, binaryText);
        const std::size_t kept = std::min(text.size(), rxTime_.chars.size());
        if (kept == rxTime_.chars.size()) {
            // The usual "YYYY-MM-DD HH:MM:SS": a copy of a size known here, without a call.
            std::memcpy(rxTime_.chars.data(), text.data(), rxTime_.chars.size());
        } else {
            std::memcpy(rxTime_.chars.data(), text.data(), kept);
        }
        rxTime_.length = static_cast<std::uint8_t>(kept);
        if (rawFrameLog_ != nullptr) timeText_.assign(text);
        ++stats_.timestamps;
    }
    ++stats_.frames;
    if (rawFrameLog_ != nullptr) {
        AppendRawFrameLine(rawText_, timeText_, frame);
        if (rawText_.size() >= kRawTextFlushAt) {
            rawFrameLog_->Write(rawText_);
            rawText_.clear();
        }
    }
    if (n != kBeaconLength) return;
    ++stats_.beacons;
    lastRxTime_ = rxTime_;
    if (stats_.beacons == 1) firstRxTime_ = rxTime_;
    const std::string_view rxTime = rxTime_.View();
    if (csv_ != nullptr) csv_->WriteBeacon(rxTime, frame.data());
    if (onBeacon_) onBeacon_(stats_.beacons, rxTime, frame.data());
    if (stats_.beacons == captureRecord_) {
        TelemetryRecord& r = captured_.emplace();
        FieldValues(frame.data(), r.Values);
        r.rxTimeLength = rxTime_.length;
        r.rxTimeChars = rxTime_.chars;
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
