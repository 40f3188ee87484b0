/*
 * Handles the orbit options and the geometry columns of a batch run's exports. TakeOrbitValue
 * checks each orbit option into an OrbitOptions while the arguments are read. SettleOrbit later
 * lays those values over the keys read from the conf.ini files and refuses a run whose options
 * need a TLE file or a station that neither source gives. LoadRunOrbit loads the settled TLE file,
 * and GeometryColumns samples the orbit into four extra export values, or five when a frequency is
 * known.
 */
#include "cli/OrbitOptions.h"

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "cli/CliCommon.h"
#include "cli/LimitsOptions.h"
#include "cli/Options.h"
#include "state/FileText.h"
#include "state/TimeIndex.h"

namespace velmira {

namespace {

// A conf.ini larger than 1 << 20 bytes (1 MiB) is refused as not a settings file.
constexpr std::size_t kMaxConfBytes = std::size_t{1} << 20;
// A prediction reaches at most ten years ahead: past that no element set means anything.
constexpr double kMaxPredictHours = 24 * 3660;

// GeometryColumns::At fills its values in this same order, and Columns drops only the last entry,
// doppler_hz, when no frequency is given.
constexpr std::array<ExtraColumn, 5> kGeometryColumns{{
    {"elevation_deg", 3},
    {"azimuth_deg", 3},
    {"range_km", 3},
    {"range_rate_km_s", 3},
    {"doppler_hz", 0},
}};

// Reads the orbit keys of the conf.ini files the window reads, telling each bad value.
OrbitSettings ConfOrbitSettings(std::string_view argv0) {
    OrbitSettings settings;
    for (const std::string& path : DefaultSettingsPaths(argv0, "conf.ini")) {
        std::string text;
        bool missing = false;
        if (const Status s = ReadFileText(
                path, kMaxConfBytes, "larger than 1 MiB: not a settings file", text, &missing)) {
            // A file that is simply absent is passed over without a note. One that exists but
            // cannot be read is noted, and the remaining paths are still tried.
            if (!missing) Note(s->Message());
            continue;
        }
        std::vector<SettingProblem> problems;
        // Each file's text is applied over the settings built so far from the earlier files.
        settings = ApplyOrbitSettings(std::move(settings), text, path, problems);
        // Bad values are noted but do not end the run.
        for (const SettingProblem& p : problems) Note(p.Message());
    }
    return settings;
}

}  // namespace

// Each name here has a branch in TakeOrbitValue, and through TakesValue every one takes a value.
bool IsOrbitOption(const std::string& arg) {
    return arg == "--tle" || arg == "--satellite" || arg == "--station" || arg == "--frequency" ||
           arg == "--predict" || arg == "--from";
}

std::optional<int> TakeOrbitValue(const std::string& arg, const char* value,
                                  OrbitOptions& options) {
    const std::string_view v = value;
    if (arg == "--tle") {
        // Only an empty name is refused here; whether the file can be read is left to loading.
        if (v.empty()) return UsageError("--tle needs a file");
        options.tle = value;
    } else if (arg == "--satellite") {
        // A satellite made only of spaces and tabs is refused; any other value is kept as given.
        if (v.find_first_not_of(" \t") == std::string_view::npos)
            return UsageError("--satellite needs a NORAD number or a name");
        options.satellite = value;
    } else if (arg == "--station") {
        Station station;
        // ParseStation and ParseFrequencyMHz report a refusal as a non-empty reason, which is
        // quoted after the value.
        if (const std::string why = ParseStation(v, station); !why.empty())
            return UsageError("--station " + std::string(v) + ": " + why);
        options.station = station;
    } else if (arg == "--frequency") {
        double mhz = 0;
        if (const std::string why = ParseFrequencyMHz(v, mhz); !why.empty())
            return UsageError("--frequency " + std::string(v) + ": " + why);
        options.frequencyMHz = mhz;
    } else if (arg == "--predict") {
        char* end = nullptr;
        // Example: "48" is 48 hours, while "0", "-1", "nan" and "2h" fail. The cap is 24 * 3660 =
        // 87840 hours. An empty value is tested separately, because strtod of "" leaves end on the
        // NUL.
        const double hours = std::strtod(value, &end);
        if (v.empty() || *end != '\0' || !(hours > 0) || hours > kMaxPredictHours)
            return UsageError("--predict " + std::string(v) +
                              ": not a number of hours above 0 and up to 87840");
        options.predictHours = hours;
    } else if (arg == "--from") {
        const std::optional<double> t = ParseRxTime(v);
        // The length test also refuses any text that is not exactly the 19 characters of
        // YYYY-MM-DD HH:MM:SS, whatever ParseRxTime makes of it.
        if (v.size() != 19 || !t)
            return UsageError("--from " + std::string(v) + ": not a UTC time YYYY-MM-DD HH:MM:SS");
        options.predictFromUnix = t;
    }
    return std::nullopt;
}

std::optional<int> SettleOrbit(const OrbitOptions& given, CliRun& run) {
    // conf.ini's values come first and each option given replaces its key, so the command line
    // wins.
    OrbitSettings s = ConfOrbitSettings(run.programPath);
    if (given.tle) s.tlePath = *given.tle;
    if (given.satellite) s.satellite = *given.satellite;
    if (given.station) s.station = given.station;
    if (given.frequencyMHz) s.frequencyMHz = given.frequencyMHz;
    run.orbit = std::move(s);
    // Checked here rather than while reading, because --from may come before --predict on the
    // command line.
    if (given.predictFromUnix && !given.predictHours) return UsageError("--from needs --predict");
    const bool predict = given.predictHours.has_value();
    // Only orbit options given on the command line call for these checks. A TLE= in conf.ini alone
    // asks for nothing, so a batch run without orbit options is never refused for a missing
    // station.
    if ((predict || given.Any()) && run.orbit.tlePath.empty())
        return UsageError(std::string(predict ? "--predict"
                                              : "--satellite, --station and "
                                                "--frequency") +
                          " need a TLE file: --tle FILE or TLE= in conf.ini");
    if ((predict || given.Any()) && !run.orbit.station)
        return UsageError(std::string(predict ? "--predict" : "--tle") +
                          " needs a station: --station LAT,LON[,HEIGHT_M] or STATION= in conf.ini");
    run.predictHours = given.predictHours;
    // Without --from, the prediction starts at the current time, read once here.
    run.predictFromUnix = given.predictFromUnix.value_or(static_cast<double>(std::time(nullptr)));
    return std::nullopt;
}

bool WantsGeometry(const CliRun& run) {
    // Geometry needs both a TLE path and a station, from the options or from conf.ini.
    return !run.orbit.tlePath.empty() && run.orbit.station.has_value();
}

std::optional<int> LoadRunOrbit(const CliRun& run, std::optional<SatelliteOrbit>& out) {
    std::vector<TleFinding> findings;
    const Status s = LoadSatelliteOrbit(run.orbit.tlePath, run.orbit.satellite, out, findings);
    // Findings are told even when loading succeeds, and a failure becomes an exit status through
    // Fail.
    for (const TleFinding& f : findings) Note(f.Message());
    if (s) return Fail(*s);
    return std::nullopt;
}

GeometryColumns::GeometryColumns(const SatelliteOrbit& orbit, const Station& station,
                                 std::optional<double> frequencyMHz)
    : sampler_(orbit, station, frequencyMHz), doppler_(frequencyMHz.has_value()) {}

std::span<const ExtraColumn> GeometryColumns::Columns() const {
    return std::span<const ExtraColumn>(kGeometryColumns).first(doppler_ ? 5 : 4);
}

bool GeometryColumns::At(double unixSeconds, std::span<double> values) {
    RecordGeometry g;
    // A propagation error yields no sample, and values is left unwritten.
    if (sampler_.At(unixSeconds, g) != Sgp4Error::None) return false;
    const double all[] = {g.elevationDeg, g.azimuthDeg, g.rangeKm, g.rangeRateKmS, g.dopplerHz};
    // Fills at most values.size() entries in column order, so a caller with four slots gets no
    // Doppler value.
    for (std::size_t i = 0; i < values.size() && i < std::size(all); ++i) {
        // The negated test also catches NaN. One value out of range makes the whole sample false,
        // even though the entries before it have already been written.
        if (!(std::abs(all[i]) <= kMaxExtraValue)) return false;
        values[i] = all[i];
    }
    return true;
}

}  // namespace velmira
