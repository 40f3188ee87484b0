#pragma once

// Element sets in the two-line format (TLE) of NORAD and CelesTrak: reading files of any
// number of sets of any satellites, choosing one satellite, and the set nearest a time.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/Error.h"

namespace velmira {

using FsPath = std::filesystem::path;

// One element set as the two lines give it, in the lines' own units.
struct ElementSet {
    std::string name;       // the name line, trimmed, without a leading "0 "; may be empty
    int catalogNumber = 0;  // NORAD catalogue number
    double epochDays = 0;   // epoch, UTC days since 1949-12-31 00:00 (the model's epoch)
    double ndot = 0;        // first derivative of mean motion / 2, rev/day^2
    double nddot = 0;       // second derivative of mean motion / 6, rev/day^3
    double bstar = 0;       // drag term, 1/earth radii
    double inclinationDeg = 0;
    double raanDeg = 0;  // right ascension of the ascending node
    double eccentricity = 0;
    double argPerigeeDeg = 0;
    double meanAnomalyDeg = 0;
    double meanMotion = 0;  // rev/day (Kozai mean motion)
    int line = 0;           // 1-based line of the file where line 1 of the set stands

    // Returns the epoch as a Julian date (UTC).
    double EpochJulianDate() const { return epochDays + 2433281.5; }
    // Returns the epoch as seconds since 1970-01-01 00:00 UTC.
    double EpochUnixSeconds() const { return (epochDays - 7306.0) * 86400.0; }
};

// One line of a TLE file that was skipped.
struct TleFinding {
    std::string file;  // the path as given, UTF-8
    int line = 0;      // 1-based
    std::string reason;
    // Returns "FILE:LINE: reason".
    std::string Message() const;
};

struct TleFile {
    std::vector<ElementSet> sets;  // in file order
    std::vector<TleFinding> findings;
};

// Takes the text of a TLE file (two-line sets, each perhaps after a name line) and the name
// to report under; returns its sets. Never fails: a line with a bad length, checksum or
// column becomes a finding and its set is skipped; reading goes on with the next set.
TleFile ParseTle(std::string_view text, std::string_view fileName);

// Reads and parses the TLE file at path into out. Fails with an Error naming the path when
// the file cannot be read; out is then empty.
Status LoadTleFile(const FsPath& path, TleFile& out);

// Takes a parsed file, the satellite as a NORAD number or a name (case-insensitive, blanks
// around it ignored; empty when the file should hold one satellite) and the file's name;
// returns that satellite's sets in file order. Fails (status set, result empty) when no set
// matches, or when satellite is empty and the file holds several satellites.
std::vector<ElementSet> SetsOfSatellite(const TleFile& file, std::string_view satellite,
                                        std::string_view fileName, Status& status);

// Takes the sets of one satellite (not empty) and a time in Unix seconds (UTC); returns the
// set whose epoch is nearest to it (the earlier of two equally near).
const ElementSet& NearestSet(std::span<const ElementSet> sets, double unixSeconds);

}  // namespace velmira
