#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/BatchLogs.h"
#include "cli/BatchOutputs.h"
#include "cli/BatchPasses.h"
#include "cli/CliCommon.h"
#include "cli/HeardPassesOutput.h"
#include "cli/LimitsOptions.h"
#include "cli/Modes.h"
#include "cli/OrbitOptions.h"
#include "export/Exports.h"
#include "loading/LogFramer.h"
#include "loading/Selection.h"
#include "orbit/RecordGeometry.h"

namespace velmira {

namespace {

// Reads the logs one after another once, keeping record capture (1-based; 0 for none), into
// count. Fails with the first log that cannot be read.
Status CountPlain(const CliRun& run, BatchLogs& logs, std::size_t capture, RecordCount& count) {
    StreamingExport counter({.captureRecord = capture, .sourceFilter = run.sourceFilter});
    if (const Status s = logs.ReadAll(counter, BatchLogs::Pass::First)) return s;
    count.records = counter.Stats().beacons;
    count.shown = counter.CapturedRecord();
    return std::nullopt;
}

// Reads the logs one after another into outputs. Fails with the first log that cannot be read.
Status WritePlain(const CliRun& run, BatchLogs& logs, const PassOutputs& outputs,
                  PassResult& result) {
    StreamingExport exporter({.csv = outputs.csv,
                              .rawFrameLog = outputs.rawFrameLog,
                              .csvExtras = outputs.csvExtras,
                              .decimalSeparator = outputs.decimalSeparator,
                              .onBeacon = outputs.onBeacon,
                              .onBeaconWholeTime = outputs.onBeaconWholeTime,
                              .sourceFilter = run.sourceFilter});
    if (const Status s = logs.ReadAll(exporter, BatchLogs::Pass::Writing, outputs.onLogStart))
        return s;
    exporter.Flush();
    result.stats = exporter.Stats();
    result.longFrames = exporter.LongFrames();
    result.firstRxTime = exporter.FirstRxTime();
    result.lastRxTime = exporter.LastRxTime();
    return std::nullopt;
}

// The report needs record N before the raw frame log, and a record number outside the
// records must be refused before any output is written: both take a first pass that counts,
// which leaves record N in shown. Returns an exit status when the run ends here (told).
std::optional<int> CountRecords(const CliRun& run, BatchLogs& logs,
                                std::optional<TelemetryRecord>& shown) {
    const std::size_t capture = run.record >= 1 ? static_cast<std::size_t>(run.record) : 0;
    RecordCount count;
    if (const Status s = run.merge ? CountMerged(run, logs, capture, count)
                                   : CountPlain(run, logs, capture, count))
        return Fail(*s);
    shown = count.shown;
    if (run.record != 1 &&
        (run.record < 1 || static_cast<unsigned long long>(run.record) > count.records))
        return UsageError("record " + std::to_string(run.record) +
                          (count.records == 0
                               ? " is outside the records: the logs hold none"
                               : " is outside 1 to " + std::to_string(count.records)));
    if (const Status s = logs.Rewind()) return Fail(*s);
    return std::nullopt;
}

// A file that gave no frame is no log, or not one this tool reads: said, where an empty log
// is not. Returns whether no log gave one, when nothing was read and no output is written.
bool TellFrameless(const BatchLogs& logs) {
    std::size_t framelessLogs = 0;
    for (std::size_t i = 0; i < logs.Size(); ++i) {
        if (!logs.Frameless(i)) continue;
        ++framelessLogs;
        Note(logs.Path(i) + ": " + std::string(kNoFrameText));
    }
    return framelessLogs == logs.Size();
}

// Tells on standard error what the run left out or could not do, once its outputs are
// written: the beacons the line protocol left out and, without the summary that says it, why
// a merge merged nothing (a station clock that is off).
void TellNotes(const CliRun& run, const BeaconWriters& writers, const PassResult& result) {
    if (writers.PointsLeftOut() > 0)
        Note("--influx " + *run.influxPath +
             ": beacons left out for want of a usable reception time: " +
             std::to_string(writers.PointsLeftOut()));
    if (!result.unmergedHint.empty() && !run.summary) Note("--merge: " + result.unmergedHint);
}

// Prints the summary of the logs read (paths, in the order read) on standard output, with
// the violations per field and state when a limit is set. Returns the exit status: 1 when
// standard output cannot be written (told).
int PrintSummary(const std::vector<std::string>& paths, const CliRun& run, const BatchLogs& logs,
                 const PassResult& result, const BeaconWriters& writers) {
    std::printf("Files read: %zu\n", paths.size());
    for (const std::string& log : paths) std::printf("  %s\n", log.c_str());
    std::printf("Frames: %llu\nBeacons: %llu\nTimestamp frames: %llu\n",
                static_cast<unsigned long long>(result.stats.frames),
                static_cast<unsigned long long>(result.stats.beacons),
                static_cast<unsigned long long>(result.stats.timestamps));
    if (result.longFrames > 0)
        std::printf("Frames longer than %zu KiB, skipped: %llu\n",
                    StreamingExport::kFrameLimit >> 10,
                    static_cast<unsigned long long>(result.longFrames));
    for (const auto& [path, bad] : logs.BadLinesByLog())
        std::printf("%s: %s\n", path.c_str(), BadLinesText(bad).c_str());
    if (run.sourceFilter)
        std::printf("Frames from other sources, skipped: %llu\n",
                    static_cast<unsigned long long>(result.stats.otherSources));
    if (result.duplicates)
        std::printf("Duplicate beacons merged: %llu\n",
                    static_cast<unsigned long long>(*result.duplicates));
    if (!result.unmergedHint.empty()) std::printf("%s\n", result.unmergedHint.c_str());
    std::printf("First reception time: %s\nLast reception time: %s\n", result.firstRxTime.c_str(),
                result.lastRxTime.c_str());
    if (writers.Limits().Any()) PrintViolationSummary(writers.Limits(), writers.Violations());
    if (std::fflush(stdout) != 0) return Fail(Error{"-", "cannot write", std::strerror(errno)});
    return kExitOk;
}

}  // namespace

int RunBatch(const CliRun& run) {
    const std::string sep = ExportSeparatorFromEnvironment();
    // Only the outputs that show violations read the default limits, so that a bad limits file
    // does not speak up in a plain CSV run. A file named on the command line that cannot be read
    // ends the run before anything is written.
    LimitSet limits;
    if (run.limitsPath || run.violationsPath || run.summary) {
        if (const Status failed = LoadRunLimits(run.limitsPath, run.programPath, limits))
            return Fail(*failed);
    }
    // The orbit, too, before any output: a TLE file that cannot be read ends the run.
    std::optional<SatelliteOrbit> orbit;
    std::optional<GeometryColumns> geometry;
    if (WantsGeometry(run)) {
        if (const std::optional<int> status = LoadRunOrbit(run, orbit)) return *status;
        geometry.emplace(*orbit, *run.orbit.station, run.orbit.frequencyMHz);
    }
    std::vector<std::string> paths = run.logs;
    SortByFullPath(paths);
    // Every log is opened before anything is written, so that a missing or unreadable one
    // leaves no output behind, standard output included.
    BatchLogs logs;
    if (const Status s = logs.Open(paths)) return Fail(*s);
    // Record 1 is never refused (with no records it is the record of zeros the window shows),
    // so a CSV or summary alone reads once.
    std::optional<TelemetryRecord> shown;
    if (run.reportPath || run.record != 1)
        if (const std::optional<int> status = CountRecords(run, logs, shown)) return *status;

    OutputFiles files;
    if (const Status s = files.Open(run)) return Fail(*s);
    // With no records the report shows the window's record of zeros.
    if (files.report)
        WriteReportHead(ViewOfRecord(shown.value_or(TelemetryRecord{}), sep), *files.report);
    BeaconWriters writers(limits, files, sep);
    PassOutputs outputs{.csv = files.csv.get(),
                        .rawFrameLog = files.report.get(),
                        .decimalSeparator = sep,
                        .csvExtras = geometry ? &*geometry : nullptr};
    writers.SetExtras(outputs.csvExtras);
    writers.Attach(outputs, paths);
    // The passes' elevations come through the columns' sampler, which answers a record's time
    // the CSV has just looked at from its last look.
    HeardPassesOutput::ElevationAt elevationAt;
    if (geometry) {
        elevationAt = [&sampler = geometry->Sampler()](double t) -> std::optional<double> {
            RecordGeometry g;
            if (sampler.At(t, g) != Sgp4Error::None) return std::nullopt;
            return g.elevationDeg;
        };
    }
    std::optional<HeardPassesOutput> passes;
    if (files.passes) {
        passes.emplace(*files.passes, sep, run.orbit.passGapSeconds, std::move(elevationAt));
        passes->Attach(outputs);
    }
    PassResult result;
    if (const Status s = run.merge ? WriteMerged(run, logs, outputs, result)
                                   : WritePlain(run, logs, outputs, result))
        return Fail(*s);
    if (TellFrameless(logs)) return kExitIo;
    writers.Flush();
    if (passes) passes->Write();
    if (files.report) WriteReportTail(*files.report);
    if (const Status s = files.Commit()) return Fail(*s);
    TellNotes(run, writers, result);
    return run.summary ? PrintSummary(paths, run, logs, result, writers) : kExitOk;
}

}  // namespace velmira
