#include "streaming/StreamingExport.h"

#include <algorithm>

#include "export/RawFrameLogText.h"
#include "state/FieldTable.h"

namespace velmira {

namespace {

// Large writes for the sink, in a buffer that stays in the cache.
constexpr std::size_t kRawTextFlushAt = std::size_t{1} << 18;

}  // namespace

StreamingExport::StreamingExport(const Outputs& outputs)
    : rawFrameLog_(outputs.rawFrameLog), captureRecord_(outputs.captureRecord) {
    if (outputs.csv != nullptr) {
        csv_ = std::make_unique<CsvWriter>(*outputs.csv, outputs.decimalSeparator);
        csv_->WriteHeader(DefaultFieldNames());
    }
    if (rawFrameLog_ != nullptr) rawText_.reserve(kRawTextFlushAt * 2);
}

void StreamingExport::OnFrame(std::span<const std::uint8_t> frame) {
    const std::size_t n = frame.size();
    if (IsTimestampFrame(frame)) {
        timeText_.assign(reinterpret_cast<const char*>(frame.data() + 1), n - 1);
        lastRxTimeStale_ = true;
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
    const std::string_view rxTime =
        std::string_view(timeText_).substr(0, TelemetryRecord::kRxTimeMax);
    if (lastRxTimeStale_) {
        lastRxTime_.assign(rxTime);
        lastRxTimeStale_ = false;
    }
    if (stats_.beacons == 1) firstRxTime_.assign(rxTime);
    if (csv_ != nullptr) {
        FieldValues(frame.data(), values_);
        csv_->WriteRecord(rxTime, values_);
    }
    if (stats_.beacons == captureRecord_) {
        TelemetryRecord& r = captured_.emplace();
        FieldValues(frame.data(), r.Values);
        r.rxTimeLength = static_cast<std::uint8_t>(rxTime.size());
        std::copy(rxTime.begin(), rxTime.end(), r.rxTimeChars.begin());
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
