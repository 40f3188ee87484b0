/*
 * Builds the --passes table by chaining onto a pass's handlers. Each beacon's reception time is
 * parsed, paired with the current log index and, when an orbit is given, an elevation, and added
 * to the grouper. Write then drains the grouper once into a header and one line per pass.
 */
#include "cli/HeardPassesOutput.h"

#include <utility>

namespace velmira {

HeardPassesOutput::HeardPassesOutput(ByteSink& sink, std::string_view decimalSeparator,
                                     double gapSeconds, ElevationAt elevationAt)
    : sink_(sink),
      separator_(decimalSeparator),
      elevationAt_(std::move(elevationAt)),
      grouper_({.gapSeconds = gapSeconds}) {}

void HeardPassesOutput::Attach(PassOutputs& outputs) {
    // Each handler takes the one it replaces by move and calls it first, so handlers attached
    // earlier still run, and run before this one.
    outputs.onBeacon = [this, before = std::move(outputs.onBeacon)](std::uint64_t record,
                                                                    std::string_view rxTime,
                                                                    const std::uint8_t* beacon) {
        if (before) before(record, rxTime, beacon);
        OnBeacon(rxTime);
    };
    outputs.onLogStart = [this, before = std::move(outputs.onLogStart)](std::size_t log) {
        if (before) before(log);
        log_ = log;
    };
    outputs.onMoreLogs =
        [this, before = std::move(outputs.onMoreLogs)](std::span<const std::uint32_t> logs) {
            if (before) before(logs);
            // Under merge, each other log that also held the beacon is credited to it.
            for (const std::uint32_t log : logs) grouper_.AlsoHeardBy(log);
        };
}

void HeardPassesOutput::OnBeacon(std::string_view rxTime) {
    // The reception time as the CSV writes it: its start and end cells are the CSV's texts.
    const std::optional<double> t = readTime_(rxTime);
    std::optional<double> elevation;
    // A time that cannot be parsed still reaches the grouper as nullopt, without an elevation.
    if (t && elevationAt_) elevation = elevationAt_(*t);
    grouper_.Add(t, log_, elevation, rxTime);
}

void HeardPassesOutput::Write() {
    std::string text(kHeardPassesHeader);
    // Lines end in CRLF.
    text.append("\r\n");
    const bool withOrbit = static_cast<bool>(elevationAt_);
    // Finish is called only here, so Write should run once.
    for (const HeardPass& pass : grouper_.Finish())
        AppendHeardPassLine(text, pass, separator_, withOrbit);
    sink_.Write(text);
}

}  // namespace velmira
