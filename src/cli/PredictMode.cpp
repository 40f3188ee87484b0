/*
 * Writes the predicted passes of the run's satellite over its station as semicolon-separated rows
 * on standard output. RunPredict loads the orbit, cuts the prediction window into stretches, each
 * served by the element set nearest in epoch, and predicts passes with that set's model. It then
 * writes one row per pass, with UTC times and three-decimal angles. A model failure ends the loop
 * early, but the passes found so far are still written, followed by a note.
 */
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/Modes.h"
#include "cli/OrbitOptions.h"
#include "export/BeaconExtras.h"
#include "orbit/Passes.h"
#include "state/TimeText.h"

namespace velmira {

namespace {

// The UTC text "YYYY-MM-DD HH:MM:SS" of a time, to the nearest second.
std::string TimeOf(double unixSeconds) {
    // Rounds to the nearest second in milliseconds; a negative time is clamped to 0 so the
    // unsigned conversion cannot wrap.
    const double ms = std::floor(unixSeconds + 0.5) * 1000;
    const std::array<char, 19> text = UtcSecondText(static_cast<std::uint64_t>(ms < 0 ? 0 : ms));
    return std::string(text.data(), text.size());
}

std::string Fixed(double value, const std::string& separator) {
    char text[kMaxExtraTextSize + 16];
    return std::string(text, WriteFixed(text, value, 3, separator));
}

}  // namespace

int RunPredict(const CliRun& run) {
    std::optional<SatelliteOrbit> orbit;
    if (const std::optional<int> status = LoadRunOrbit(run, orbit)) return *status;
    const std::string sep = ExportSeparatorFromEnvironment();
    const double from = run.predictFromUnix;
    const double to = from + *run.predictHours * 3600;
    // Each set serves the times nearest its epoch: the window is cut where the nearest set
    // changes, and a pass is the set's whose stretch holds its AOS.
    const std::vector<ElementSet>& sets = orbit->Sets();
    std::vector<PredictedPass> passes;
    Sgp4Error error = Sgp4Error::None;
    double start = from;
    for (std::size_t i = 0; i < sets.size() && start <= to && error == Sgp4Error::None; ++i) {
        // The cut is the midpoint of neighbouring epochs: sets at 100 s and 300 s give a cut at
        // 200 s. The last set serves until the window's end.
        const double end = i + 1 < sets.size()
                               ? (sets[i].EpochUnixSeconds() + sets[i + 1].EpochUnixSeconds()) / 2
                               : to;
        // Skips a set whose stretch ends before the window's current start.
        if (end < start) continue;
        const double stop = end < to ? end : to;
        for (const PredictedPass& p :
             PredictPasses(orbit->ModelAt((start + stop) / 2), *run.orbit.station, start, stop,
                           run.orbit.elevationMaskDeg, error)) {
            // Keeps a pass with AOS before this stretch only when none is kept yet or it begins
            // after the last kept pass's LOS, so a pass seen by two sets is written once.
            if (p.aosUnix >= start || passes.empty() || p.aosUnix > passes.back().losUnix)
                passes.push_back(p);
        }
        start = stop;
    }
    std::string out = "aos;tca;los;max_elevation_deg;aos_azimuth_deg;los_azimuth_deg\r\n";
    for (const PredictedPass& p : passes) {
        out += TimeOf(p.aosUnix) + ';' + TimeOf(p.tcaUnix) + ';' + TimeOf(p.losUnix) + ';' +
               Fixed(p.maxElevationDeg, sep) + ';' + Fixed(p.aosAzimuthDeg, sep) + ';' +
               Fixed(p.losAzimuthDeg, sep) + "\r\n";
    }
    // The write and the flush are both checked, so a failed write gives an error exit instead of
    // silently losing rows.
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0)
        return Fail(Error{"-", "cannot write", std::strerror(errno)});
    if (error != Sgp4Error::None) {
        Note(run.orbit.tlePath +
             ": the passes end where the model fails: " + std::string(Sgp4ErrorText(error)));
    }
    return kExitOk;
}

}  // namespace velmira
