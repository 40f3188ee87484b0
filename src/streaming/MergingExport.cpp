/*
 * Merges several stations' logs: each log gets its own StreamingExport, whose beacons go into the
 * StationMerge tagged with the log's index. Drain takes the settled merged beacons out of the
 * merge, and Write numbers them and tracks the first and last times. Write also reports a change
 * of log, writes the CSV and calls the handlers, and keeps the one record asked for. The read
 * counts are summed over the readers.
 */
#include "streaming/MergingExport.h"

#include <algorithm>

#include "decoding/Beacon.h"

namespace velmira {

MergingExport::MergingExport(std::size_t logs, const Outputs& outputs)
    : outputs_(outputs), merge_(logs, outputs.windowSeconds) {
    for (std::size_t i = 0; i < logs; ++i) {
        StreamingExport::Outputs in;
        in.sourceFilter = outputs.sourceFilter;
        // The whole time text, so that a binary stamp's milliseconds order the stations.
        in.onBeaconWholeTime = [this, i](std::uint64_t, std::string_view timeText,
                                         const std::uint8_t* beacon) {
            // i becomes the beacon's tag, which Write reads back as its log. The reader's own
            // record number is ignored, since Write numbers the merged beacons.
            merge_.Push(i, MergeBeacon::Of(beacon, timeText, i));
        };
        // The reader's position equals its log's index, as Feed, EndLog and the lookups by log
        // expect.
        readers_.push_back(std::make_unique<StreamingExport>(in));
    }
    if (outputs.csv != nullptr) {
        csv_ =
            std::make_unique<CsvWriter>(*outputs.csv, outputs.decimalSeparator, outputs.csvExtras);
        // The header is written before any beacon, so a merge with no beacons still has it.
        csv_->WriteMergedHeader(DefaultFieldNames());
    }
}

MergingExport::~MergingExport() = default;

Status MergingExport::EndLog(std::size_t log) {
    const Status failed = readers_[log]->EndLog();
    // The merge learns of the log's end even when the reader fails, so Done() can still become
    // true.
    merge_.EndLog(log);
    return failed;
}

void MergingExport::Drain() {
    merge_.Drain([this](const MergeBeacon& b, std::uint32_t stations,
                        std::span<const std::uint32_t> moreLogs) {
        Write(b, stations);
        if (outputs_.onMoreLogs && !moreLogs.empty()) outputs_.onMoreLogs(moreLogs);
    });
}

void MergingExport::Write(const MergeBeacon& b, std::uint32_t stations) {
    ++records_;
    const std::string_view timeText = b.TimeText();
    // The cut time goes to the CSV, onBeacon, the first and last times and the captured record.
    // Only onBeaconWholeTime gets the longer text.
    const std::string_view rxTime = timeText.substr(0, TelemetryRecord::kRxTimeMax);
    if (records_ == 1) firstRxTime_.assign(rxTime);
    lastRxTime_.assign(rxTime);
    const std::size_t log = b.tag;  // the tag is the log the beacon was pushed from
    // lastLog_ starts at the largest size_t, so the first merged beacon always calls onLog.
    if (log != lastLog_) {
        lastLog_ = log;
        if (outputs_.onLog) outputs_.onLog(log);
    }
    if (csv_ != nullptr) csv_->WriteBeacon(rxTime, b.bytes.data(), stations);
    if (outputs_.onBeacon) outputs_.onBeacon(records_, rxTime, b.bytes.data());
    if (outputs_.onBeaconWholeTime) {
        outputs_.onBeaconWholeTime(records_, timeText.substr(0, StreamingExport::kWholeTimeMax),
                                   b.bytes.data());
    }
    // records_ is at least 1 here, so a captureRecord of 0 never matches.
    if (records_ == outputs_.captureRecord) {
        TelemetryRecord& r = captured_.emplace();
        FieldValues(b.bytes.data(), r.Values);
        std::copy(rxTime.begin(), rxTime.end(), r.rxTimeChars.begin());
        r.rxTimeLength = static_cast<std::uint8_t>(rxTime.size());
    }
}

void MergingExport::Flush() {
    if (csv_ != nullptr) csv_->Flush();
}

ReadStats MergingExport::Stats() const {
    ReadStats stats;
    // The stats are summed over the readers, so a beacon heard by three logs counts three times.
    for (const auto& r : readers_) stats += r->Stats();
    return stats;
}

std::uint64_t MergingExport::LongFrames() const {
    std::uint64_t n = 0;
    for (const auto& r : readers_) n += r->LongFrames();
    return n;
}

}  // namespace velmira
