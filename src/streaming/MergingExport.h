#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "export/Exports.h"
#include "loading/KissReader.h"
#include "loading/SatnogsLog.h"
#include "state/ByteSink.h"
#include "state/Error.h"
#include "state/SourceFilter.h"
#include "state/StationMerge.h"
#include "state/TelemetryRecord.h"
#include "streaming/StreamingExport.h"

namespace velmira {

// Several stations' logs read at once and written as one merged stream (StationMerge): the
// beacons in reception-time order, a beacon heard more than once within the window written
// once, with the number of logs that held it in the CSV's last column. Each log has a
// reader of its own, and so a time text of its own, which starts empty.
//
// The caller feeds each log for which Wants() holds and calls Drain() in between; so each log
// has at most one piece of beacons waiting, and the merge holds one window of merged
// beacons: memory does not grow with the logs.
class MergingExport {
  public:
    struct Outputs {
        ByteSink* csv = nullptr;  // the CSV export with the stations column; none when null
        // Columns the CSV gains after the stations column (CsvWriter); none when null. Must
        // outlive the export.
        BeaconExtras* csvExtras = nullptr;
        std::string_view decimalSeparator = ".";
        std::size_t captureRecord = 0;  // the merged record (1-based) to keep; 0 for none
        double windowSeconds = kDefaultMergeWindowSeconds;
        // Called with each merged beacon: its merged record number (1-based), reception
        // time (at most 19 characters) and bytes; none when empty.
        StreamingExport::BeaconHandler onBeacon{};
        // As onBeacon, with the time text up to StreamingExport::kWholeTimeMax characters.
        StreamingExport::BeaconHandler onBeaconWholeTime{};
        // Called before the merged beacons that come from another log than the one before:
        // the log (its index) that held the beacon first.
        std::function<void(std::size_t log)> onLog{};
        // Called after the handlers above with the other logs that held the merged beacon (its
        // duplicates' logs, each once), when there are any.
        std::function<void(std::span<const std::uint32_t> logs)> onMoreLogs{};
        std::optional<SourceFilter> sourceFilter{};
    };

    // Takes the number of logs; writes the CSV header at once when there is a CSV output.
    MergingExport(std::size_t logs, const Outputs& outputs);
    MergingExport(const MergingExport&) = delete;
    MergingExport& operator=(const MergingExport&) = delete;
    ~MergingExport();

    // True when the merge needs more of log (log is not ended and has no beacon waiting).
    bool Wants(std::size_t log) const { return merge_.Waiting(log); }
    // Frames the next piece of log's bytes.
    void Feed(std::size_t log, std::span<const std::uint8_t> bytes) { readers_[log]->Feed(bytes); }
    // Ends log. Fails (path left empty) as StreamingExport::EndLog does.
    Status EndLog(std::size_t log);
    // The bad lines of log, once ended, when it was a SatNOGS export.
    const BadLines& BadLinesOf(std::size_t log) const { return readers_[log]->LastBadLines(); }
    // What log held besides its frames, once ended.
    const LogFindings& FindingsOf(std::size_t log) const { return readers_[log]->LastLog(); }
    // Writes every merged beacon that is settled.
    void Drain();
    // True when every log has ended and every beacon has been written.
    bool Done() const { return merge_.Done(); }
    // Hands the buffered text to the sink; call it before the sink is closed.
    void Flush();

    // The counts of all logs as read, duplicates included.
    ReadStats Stats() const;
    std::uint64_t LongFrames() const;
    // The merged records written so far, and the duplicates dropped.
    std::uint64_t Records() const { return records_; }
    std::uint64_t DuplicatesMerged() const { return merge_.DuplicatesMerged(); }
    // The nearest equal beacons left apart so far (StationMerge::NearestUnmerged).
    std::optional<double> NearestUnmerged() const { return merge_.NearestUnmerged(); }
    // Reception times of the first and last merged record; empty when there is none.
    std::string_view FirstRxTime() const { return firstRxTime_; }
    std::string_view LastRxTime() const { return lastRxTime_; }
    // The merged record asked for as captureRecord, once written; else nullopt.
    const std::optional<TelemetryRecord>& CapturedRecord() const { return captured_; }

  private:
    void Write(const MergeBeacon& beacon, std::uint32_t stations);

    Outputs outputs_;
    StationMerge merge_;
    std::vector<std::unique_ptr<StreamingExport>> readers_;
    std::unique_ptr<CsvWriter> csv_;
    std::uint64_t records_ = 0;
    std::size_t lastLog_ = ~std::size_t{0};
    std::string firstRxTime_;
    std::string lastRxTime_;
    std::optional<TelemetryRecord> captured_;
};

}  // namespace velmira
