#pragma once

// The satellite's orbit in a run of velmira-cli: the options that name it and the station,
// conf.ini's keys under them, and the columns of geometry the exports gain.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "export/BeaconExtras.h"
#include "orbit/OrbitSettings.h"
#include "orbit/RecordGeometry.h"

namespace velmira {

struct CliRun;

// The orbit options as the command line gives them, before conf.ini fills what they leave
// out.
struct OrbitOptions {
    std::optional<std::string> tle, satellite;
    std::optional<Station> station;
    std::optional<double> frequencyMHz;
    std::optional<double> predictHours;
    std::optional<double> predictFromUnix;
    // Returns whether any orbit option was given.
    bool Any() const {
        return tle || satellite || station || frequencyMHz || predictHours || predictFromUnix;
    }
};

// Returns whether arg is an orbit option (each takes a value).
bool IsOrbitOption(const std::string& arg);

// Takes an orbit option and its value; keeps it in options. Returns an exit status when the
// value is none the option takes (told as bad usage), else nullopt.
std::optional<int> TakeOrbitValue(const std::string& arg, const char* value, OrbitOptions& options);

// Sets run.orbit (and the prediction's hours and start) from conf.ini beside the program and
// then in the user's configuration folder, the command line's options over both; a bad
// conf.ini value is told on standard error and ignored. Returns an exit status (bad usage,
// told) when the options ask for what the settings cannot give: an orbit option without a
// TLE file or a station, --predict without both; else nullopt.
std::optional<int> SettleOrbit(const OrbitOptions& given, CliRun& run);

// Returns whether the run's exports gain the geometry columns: a TLE file and a station.
bool WantsGeometry(const CliRun& run);

// Loads the run's orbit from its TLE file into out, telling each skipped line of the file as
// a note. Returns an exit status when the run ends here: 1 (told, naming the file) when the
// file cannot be read or holds no set of the satellite.
std::optional<int> LoadRunOrbit(const CliRun& run, std::optional<SatelliteOrbit>& out);

// The geometry columns: elevation_deg, azimuth_deg, range_km, range_rate_km_s with 3
// decimals, and doppler_hz in whole hertz with a frequency.
class GeometryColumns : public BeaconExtras {
  public:
    // orbit must outlive the columns.
    GeometryColumns(const SatelliteOrbit& orbit, const Station& station,
                    std::optional<double> frequencyMHz);
    std::span<const ExtraColumn> Columns() const override;
    bool At(double unixSeconds, std::span<double> values) override;
    // The sampler the columns look through, for others that look at the same records.
    OrbitSampler& Sampler() { return sampler_; }

  private:
    OrbitSampler sampler_;
    bool doppler_;
};

}  // namespace velmira
