#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "cli/BatchPasses.h"
#include "orbit/HeardPasses.h"
#include "state/ByteSink.h"
#include "state/TimeIndex.h"

// The --passes output of a batch run: the beacons of the stream written (one log after
// another, or merged), cut into the passes heard.

namespace velmira {

class HeardPassesOutput {
  public:
    // The satellite's elevation in degrees at a time in Unix seconds, nullopt when the model
    // cannot say; an empty function when the run has no orbit.
    using ElevationAt = std::function<std::optional<double>(double unixSeconds)>;

    // Takes the output (which must outlive this), the CSV's decimal separator, the pass gap
    // in seconds and the elevation, when the run has an orbit.
    HeardPassesOutput(ByteSink& sink, std::string_view decimalSeparator, double gapSeconds,
                      ElevationAt elevationAt);
    HeardPassesOutput(const HeardPassesOutput&) = delete;
    HeardPassesOutput& operator=(const HeardPassesOutput&) = delete;

    // Sets the handlers of outputs that feed the passes, each calling the one it replaces
    // first. This must outlive the pass that writes.
    void Attach(PassOutputs& outputs);
    // Writes the header and one row per pass heard to the sink; call it once, after the pass
    // that writes.
    void Write();

  private:
    void OnBeacon(std::string_view rxTime);

    ByteSink& sink_;
    std::string separator_;
    ElevationAt elevationAt_;
    HeardPassGrouper grouper_;
    RxTimeReader readTime_;
    std::size_t log_ = 0;  // the log the beacons come from, as the reading last said
};

}  // namespace velmira
