#pragma once

// Where the station stands and which orbit to look at, as conf.ini, the command line and the
// window's dialog set it: one reading of each value, so that all three take the same texts.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/Geometry.h"

namespace velmira {

// The orbit and station settings of a run or of the window.
struct OrbitSettings {
    std::string tlePath;    // UTF-8; empty when no element set file is named
    std::string satellite;  // NORAD number or name; empty: the file's only satellite
    std::optional<Station> station;
    std::optional<double> frequencyMHz;  // the satellite's transmit frequency
    double passGapSeconds = 600;         // a larger gap between receptions starts a new pass
    double elevationMaskDeg = 0;         // predicted passes rise above it
};

// A conf.ini line whose value was refused and ignored.
struct SettingProblem {
    std::string file;  // UTF-8 path of the settings file
    std::string key;   // as the settings know it, e.g. "STATION"
    std::string value;
    std::string reason;
    // Returns "FILE: KEY=VALUE: reason".
    std::string Message() const;
};

// Reads "LAT,LON[,HEIGHT_M]" (degrees, decimal point, blanks allowed around each number;
// latitude within [-90, 90], longitude within [-180, 360), height within [-500, 10000] m,
// 0 when left out) into out. Returns an empty text, or why the text is no station.
std::string ParseStation(std::string_view text, Station& out);
// Reads a frequency in MHz (above 0, below 300000) into out. Returns an empty text, or why
// the text is no frequency.
std::string ParseFrequencyMHz(std::string_view text, double& out);
// Reads a gap between passes in seconds (above 0) into out. Returns an empty text or why not.
std::string ParsePassGapSeconds(std::string_view text, double& out);
// Reads an elevation mask in degrees (within [-10, 90)) into out. Returns an empty text or
// why not.
std::string ParseElevationMaskDeg(std::string_view text, double& out);
// Returns the station as "LAT,LON,HEIGHT_M", which ParseStation reads back to the same
// station (shortest round-trip decimals, decimal point).
std::string StationText(const Station& station);

// Takes settings and the text of one conf.ini at confPath; returns the settings with what the
// text sets replacing them: TLE, SATELLITE, STATION, FREQUENCY, PASS_GAP, ELEVATION_MASK (the
// last line of a key wins; an empty value clears TLE, SATELLITE, STATION and FREQUENCY). A
// relative TLE path is taken from the folder of confPath. A bad value is added to problems and
// leaves the setting as it was.
OrbitSettings ApplyOrbitSettings(OrbitSettings settings, std::string_view confText,
                                 std::string_view confPath, std::vector<SettingProblem>& problems);

}  // namespace velmira
