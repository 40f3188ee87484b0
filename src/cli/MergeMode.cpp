/*
 * Runs a --merge batch run's reading passes through MergingExport. CountMerged makes a first pass
 * that only counts the merged records and keeps the one numbered capture. WriteMerged reads the
 * logs again with the run's outputs attached and copies the export's statistics into the pass
 * result. When a raw frame log is wanted, it reads them once more, unmerged, into a
 * StreamingExport. Both passes take the window from the run or from kDefaultMergeWindowSeconds, so
 * they group beacons alike.
 */
#include "cli/BatchPasses.h"
#include "state/StationMerge.h"
#include "streaming/MergingExport.h"

namespace velmira {

// On a read failure the status is returned and count is left untouched, because the assignments
// come after the read.
Status CountMerged(const CliRun& run, BatchLogs& logs, std::size_t capture, RecordCount& count) {
    MergingExport counter(logs.Size(),
                          {.captureRecord = capture,
                           .windowSeconds = run.mergeWindow.value_or(kDefaultMergeWindowSeconds),
                           .sourceFilter = run.sourceFilter});
    // The counting pass has no output attached, so it writes nothing.
    if (const Status s = logs.ReadMerged(counter, BatchLogs::Pass::First)) return s;
    count.records = counter.Records();
    count.shown = counter.CapturedRecord();
    return std::nullopt;
}

Status WriteMerged(const CliRun& run, BatchLogs& logs, const PassOutputs& outputs,
                   PassResult& result) {
    // The same window is passed to UnmergedHint below, so the hint speaks of the window the
    // beacons were merged by.
    const double window = run.mergeWindow.value_or(kDefaultMergeWindowSeconds);
    MergingExport merged(logs.Size(), {.csv = outputs.csv,
                                       .csvExtras = outputs.csvExtras,
                                       .decimalSeparator = outputs.decimalSeparator,
                                       .windowSeconds = window,
                                       .onBeacon = outputs.onBeacon,
                                       .onBeaconWholeTime = outputs.onBeaconWholeTime,
                                       .onLog = outputs.onLogStart,
                                       .onMoreLogs = outputs.onMoreLogs,
                                       .sourceFilter = run.sourceFilter});
    if (const Status s = logs.ReadMerged(merged, BatchLogs::Pass::Writing)) return s;
    // Flushes what the export still holds before its figures are read.
    merged.Flush();
    result.stats = merged.Stats();
    result.longFrames = merged.LongFrames();
    result.firstRxTime = merged.FirstRxTime();
    result.lastRxTime = merged.LastRxTime();
    result.duplicates = merged.DuplicatesMerged();
    result.unmergedHint = UnmergedHint({*result.duplicates, merged.NearestUnmerged()}, window);
    // Without a raw frame log the merged outputs are complete. Otherwise the logs are rewound,
    // because the writing pass has read them through, and then read a third time.
    if (outputs.rawFrameLog == nullptr) return std::nullopt;
    // The raw frame log is every frame as read, log after log, duplicates included.
    if (const Status s = logs.Rewind()) return s;
    StreamingExport rawLog({.rawFrameLog = outputs.rawFrameLog});
    if (const Status s = logs.ReadAll(rawLog, BatchLogs::Pass::Again)) return s;
    rawLog.Flush();
    return std::nullopt;
}

}  // namespace velmira
