/*
 * Opens the outputs a batch run asks for and later commits them, and builds the writers that turn
 * each beacon into violations, JSON lines and line protocol points. The expected order is Open,
 * then BeaconWriters over the opened files, Attach on the writing pass's outputs, the pass itself,
 * Flush, and last Commit. BeaconWriters holds raw pointers into OutputFiles, so the files must
 * stay alive until Flush.
 */
#include "cli/BatchOutputs.h"

#include <array>
#include <utility>

#include "cli/CliCommon.h"

namespace velmira {

Status OutputFiles::Open(const CliRun& run) {
    using Wanted = std::pair<const std::optional<std::string>*, std::unique_ptr<AtomicOutputFile>*>;
    // Each optional path is paired with the slot it fills, so one loop opens them all in this
    // order.
    const std::array<Wanted, 6> wanted{{{&run.csvPath, &csv},
                                        {&run.reportPath, &report},
                                        {&run.violationsPath, &violations},
                                        {&run.jsonlPath, &jsonl},
                                        {&run.influxPath, &influx},
                                        {&run.passesPath, &passes}}};
    for (const auto& [path, file] : wanted) {
        Status error;
        // An absent path leaves its slot null. The first failed open returns at once, and files
        // opened before it stay in their slots uncommitted.
        if (*path && !(*file = OpenOutput(**path, error))) return error;
    }
    return std::nullopt;
}

Status OutputFiles::Commit() const {
    for (AtomicOutputFile* out :
         {csv.get(), report.get(), violations.get(), jsonl.get(), influx.get(), passes.get()}) {
        // Null slots are outputs the run never asked for.
        if (out == nullptr) continue;
        // The first failure stops the loop, so the outputs listed after it are left uncommitted.
        if (const Status s = out->Commit()) return s;
    }
    return std::nullopt;
}

BeaconWriters::BeaconWriters(const LimitSet& limits, const OutputFiles& files,
                             std::string_view decimalSeparator)
    : limits_(limits), violations_(limits, files.violations.get(), decimalSeparator) {
    if (files.jsonl) jsonLines_.emplace(*files.jsonl);
    if (files.influx) points_.emplace(*files.influx);
}

void BeaconWriters::Attach(PassOutputs& outputs, const std::vector<std::string>& paths) {
    // Without limits no record is looked at twice.
    if (limits_.Any()) {
        // The violations writer only sees beacons when some limit is set.
        outputs.onBeacon = [this](std::uint64_t record, std::string_view rxTime,
                                  const std::uint8_t* beacon) {
            violations_.OnBeacon(record, rxTime, beacon);
        };
    }
    // With neither JSON lines nor points open, the whole-time and log-start handlers stay empty.
    if (!jsonLines_ && !points_) return;
    outputs.onBeaconWholeTime = [this](std::uint64_t record, std::string_view timeText,
                                       const std::uint8_t* beacon) {
        if (jsonLines_) jsonLines_->OnBeacon(record, timeText, beacon);
        if (points_) points_->OnBeacon(timeText, beacon);
    };
    // The names are built once here and captured by copy, and the log index the pass gives selects
    // one of them.
    outputs.onLogStart = [this, names = LogNames(paths)](std::size_t i) {
        if (jsonLines_) jsonLines_->StartLog(names[i]);
        if (points_) points_->StartLog(names[i]);
    };
}

void BeaconWriters::SetExtras(BeaconExtras* extras) {
    if (jsonLines_) jsonLines_->SetExtras(extras);
    if (points_) points_->SetExtras(extras);
}

void BeaconWriters::Flush() {
    // This must run before OutputFiles::Commit, or buffered text misses the committed files.
    violations_.Flush();
    if (jsonLines_) jsonLines_->Flush();
    if (points_) points_->Flush();
}

}  // namespace velmira
