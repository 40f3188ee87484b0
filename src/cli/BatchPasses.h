#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/BatchLogs.h"
#include "cli/Options.h"
#include "loading/KissReader.h"
#include "state/ByteSink.h"
#include "state/TelemetryRecord.h"
#include "streaming/StreamingExport.h"

// The passes of a batch run over its logs, which read them one after another or, with
// --merge, as several stations' logs of the same passes (MergeMode.cpp).

namespace velmira {

// What a first pass found: the number of records, and the record asked for when it is one.
struct RecordCount {
    std::uint64_t records = 0;
    std::optional<TelemetryRecord> shown;
};

// Where the pass that writes sends what it decodes; a null output or an empty handler is
// none.
struct PassOutputs {
    ByteSink* csv = nullptr;
    ByteSink* rawFrameLog = nullptr;  // the report's raw frame log
    std::string_view decimalSeparator = ".";
    BeaconExtras* csvExtras = nullptr;  // the columns the CSV gains after all others
    StreamingExport::BeaconHandler onBeacon{};
    StreamingExport::BeaconHandler onBeaconWholeTime{};
    std::function<void(std::size_t log)> onLogStart{};  // before a log's beacons, by its index
    // Under --merge, after a merged beacon's handlers: the other logs that held it.
    std::function<void(std::span<const std::uint32_t> logs)> onMoreLogs{};
};

// What the pass that writes found, for the summary and the notes.
struct PassResult {
    ReadStats stats;
    std::uint64_t longFrames = 0;  // frames over StreamingExport::kFrameLimit, skipped
    std::string firstRxTime;
    std::string lastRxTime;
    std::optional<std::uint64_t> duplicates;  // the duplicate beacons merged, under --merge
    std::string unmergedHint;                 // what a merge that dropped nothing should say of it
};

// Reads the merged logs once, keeping record capture (1-based; 0 for none), into count.
// Fails with the first log that cannot be read.
Status CountMerged(const CliRun& run, BatchLogs& logs, std::size_t capture, RecordCount& count);

// Reads the merged logs into outputs: the CSV of the merged beacons, then the raw frame log
// of every frame as read, log after log, duplicates included. Fails with the first log that
// cannot be read.
Status WriteMerged(const CliRun& run, BatchLogs& logs, const PassOutputs& outputs,
                   PassResult& result);

}  // namespace velmira
