#include "cli/HeardPassesOutput.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/LimitsOptions.h"
#include "orbit/OrbitSettings.h"
#include "state/FileText.h"

namespace velmira {

HeardPassesOutput::HeardPassesOutput(ByteSink& sink, std::string_view decimalSeparator,
                                     double gapSeconds, ElevationAt elevationAt)
    : sink_(sink),
      separator_(decimalSeparator),
      elevationAt_(std::move(elevationAt)),
      grouper_({.gapSeconds = gapSeconds}) {}

void HeardPassesOutput::Attach(PassOutputs& outputs) {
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
            for (const std::uint32_t log : logs) grouper_.AlsoHeardBy(log);
        };
}

void HeardPassesOutput::OnBeacon(std::string_view rxTime) {
    // The reception time as the CSV writes it: its start and end cells are the CSV's texts.
    const std::optional<double> t = readTime_(rxTime);
    std::optional<double> elevation;
    if (t && elevationAt_) elevation = elevationAt_(*t);
    grouper_.Add(t, log_, elevation, rxTime);
}

void HeardPassesOutput::Write() {
    std::string text(kHeardPassesHeader);
    text.append("\r\n");
    const bool withOrbit = static_cast<bool>(elevationAt_);
    for (const HeardPass& pass : grouper_.Finish())
        AppendHeardPassLine(text, pass, separator_, withOrbit);
    sink_.Write(text);
}

double LoadRunPassGap(std::string_view argv0) {
    OrbitSettings settings;
    for (const std::string& path : RunSettingsPaths(argv0, "conf.ini")) {
        std::string text;
        bool missing = false;
        if (const Status s = ReadFileText(path, std::size_t{1} << 20, "too large for conf.ini",
                                          text, &missing)) {
            if (!missing) Note(s->Message());
            continue;
        }
        std::vector<SettingProblem> problems;
        settings = ApplyOrbitSettings(std::move(settings), text, path, problems);
        // Only the gap: the other orbit settings are the orbit options' to read and tell.
        for (const SettingProblem& p : problems)
            if (p.key == "PASS_GAP") Note(p.Message());
    }
    return settings.passGapSeconds;
}

}  // namespace velmira
