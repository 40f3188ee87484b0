#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/BatchPasses.h"
#include "cli/Options.h"
#include "export/AtomicOutputFile.h"
#include "limits/Limits.h"
#include "state/Error.h"
#include "streaming/TimeSeries.h"
#include "streaming/Violations.h"

namespace velmira {

// The output files of a batch run, each opened only when the run asks for it.
struct OutputFiles {
    std::unique_ptr<AtomicOutputFile> csv;
    std::unique_ptr<AtomicOutputFile> report;
    std::unique_ptr<AtomicOutputFile> violations;
    std::unique_ptr<AtomicOutputFile> jsonl;
    std::unique_ptr<AtomicOutputFile> influx;
    std::unique_ptr<AtomicOutputFile> passes;

    // Opens every output run asks for before any is written, so that a bad path leaves
    // nothing written. Fails with the first that cannot be made.
    Status Open(const CliRun& run);

    // Writes every open output to its place. Fails with the first that cannot be written.
    Status Commit() const;
};

// The writers a batch run hands each beacon to besides the CSV and the report: the
// violations of the limits (counted even without their CSV), the JSON lines and the line
// protocol points. They write to files, which must outlive them.
class BeaconWriters {
  public:
    BeaconWriters(const LimitSet& limits, const OutputFiles& files,
                  std::string_view decimalSeparator);
    BeaconWriters(const BeaconWriters&) = delete;
    BeaconWriters& operator=(const BeaconWriters&) = delete;

    // Sets the handlers of outputs that feed these writers, those of the logs at paths (in
    // the order read); none where no writer needs them. The writers must outlive the pass.
    void Attach(PassOutputs& outputs, const std::vector<std::string>& paths);
    // Takes values that JSON Lines and the line protocol add to each beacon (none when null;
    // they must outlive the writers).
    void SetExtras(BeaconExtras* extras);
    // Hands what the writers buffer to their files; call it before the files are committed.
    void Flush();

    const LimitSet& Limits() const { return limits_; }
    const ViolationsWriter& Violations() const { return violations_; }
    // The beacons the line protocol left out for want of a usable reception time.
    std::uint64_t PointsLeftOut() const { return points_ ? points_->LeftOut() : 0; }

  private:
    const LimitSet& limits_;
    ViolationsWriter violations_;
    std::optional<JsonLinesWriter> jsonLines_;
    std::optional<LineProtocolWriter> points_;
};

}  // namespace velmira
