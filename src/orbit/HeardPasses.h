#pragma once

// The passes a station heard: its records, in the order of the stream read (one log after
// another, or the merge of several stations' logs), cut wherever the reception time jumps by
// more than a gap. With the satellite's elevation at each record, the records heard while it
// was below the horizon are counted: a station clock or an element set that is wrong.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/Passes.h"
#include "orbit/SatelliteOrbit.h"

namespace velmira {

// Returns whether a record received at this elevation of the satellite was heard below the
// horizon (elevation under 0°), as the passes count and the window marks them.
inline bool BelowHorizon(double elevationDeg) {
    return elevationDeg < 0;
}

// One pass heard. Record indexes count the records added to the grouper, from 0.
struct HeardPass {
    std::size_t number = 0;         // from 1, in the order of the stream
    std::uint64_t firstRecord = 0;  // its first record in the stream's order
    std::uint64_t endRecord = 0;    // one past its last record in the stream's order
    // The earliest and the latest reception time among its records (a station clock that
    // steps back a little inside a pass leaves them apart from the first and last record's),
    // the records that have them, and their time texts as they were added.
    double startUnix = 0;
    double endUnix = 0;
    std::uint64_t startRecord = 0;
    std::uint64_t endTimeRecord = 0;
    std::string startText;
    std::string endText;
    std::uint64_t beacons = 0;   // its records, untimed ones included
    std::uint32_t stations = 0;  // the number of distinct logs its records came from
    // The greatest elevation among its records that were given one; nullopt when none was.
    std::optional<double> maxElevationDeg;
    std::uint64_t belowHorizon = 0;  // its records given an elevation under 0°
    // Those records, in order, when the grouper was asked to keep them.
    std::vector<std::uint64_t> belowHorizonRecords;
    // The predicted pass (above 0°) that holds the most of it, once MatchPredictedPasses
    // found one.
    std::optional<PredictedPass> predicted;

    double DurationSeconds() const { return endUnix - startUnix; }
};

// Cuts a stream of records into heard passes as they are added, keeping only the pass under
// way: a record costs a comparison or two and no allocation.
//
// A timed record starts a new pass when its time lies more than the gap after or before the
// time of the timed record before it: a station clock that jumps (or a log of another day
// read next) starts a pass, a few seconds out of order within a pass do not. A record
// without a usable reception time joins the pass under way, where the stream put it; before
// the first timed record there is none, and such records are only counted (Unplaced).
class HeardPassGrouper {
  public:
    struct Options {
        double gapSeconds = 600;               // a larger jump in reception time starts a pass
        bool keepBelowHorizonRecords = false;  // fill HeardPass::belowHorizonRecords
    };

    explicit HeardPassGrouper(Options options) : options_(options) {}

    // Adds the next record: its reception time in Unix seconds (nullopt when it has no
    // usable one), the log it came from (its index from 0), the satellite's
    // elevation in degrees then (nullopt when not known) and its time text, which start and
    // end texts copy (at most kTextMax characters of it).
    void Add(std::optional<double> unixSeconds, std::size_t log, std::optional<double> elevationDeg,
             std::string_view timeText = {});
    // Adds another log that held the record added last (a duplicate merged into it), so that
    // its pass counts that station too.
    void AlsoHeardBy(std::size_t log);
    // Ends the pass under way; returns every pass not taken by TakeClosed, in order,
    // numbered from 1, and leaves the grouper empty.
    std::vector<HeardPass> Finish();
    // Returns the passes ended so far and not taken before, in order, and keeps the pass
    // under way open: a view that follows a growing stream takes each pass once.
    std::vector<HeardPass> TakeClosed();
    // A copy of the pass under way as Finish would end it now (its texts filled in); nullopt
    // before the first timed record. The grouper goes on unchanged.
    std::optional<HeardPass> Current() const;
    // The records added so far, unplaced ones included.
    std::uint64_t Records() const { return records_; }

    // The records so far that came before any timed record and so belong to no pass.
    std::uint64_t Unplaced() const { return unplaced_; }

    static constexpr std::size_t kTextMax = 23;  // "YYYY-MM-DD HH:MM:SS.mmm"

  private:
    struct Text {
        std::array<char, kTextMax> chars{};
        std::uint8_t length = 0;
        void Assign(std::string_view text);
        std::string String() const { return {chars.data(), length}; }
    };

    void StartPass(double t, std::uint64_t record, std::string_view timeText);
    void CloseOpenPass();
    void CountLog(std::size_t log);

    Options options_;
    std::vector<HeardPass> passes_;
    std::optional<HeardPass> open_;
    Text startText_;
    Text endText_;
    double lastTime_ = 0;
    std::uint64_t records_ = 0;
    std::uint64_t unplaced_ = 0;
    std::size_t closed_ = 0;  // passes ended so far, taken or not: the next one's number - 1
    // The number of the pass that last counted each log: a log is counted once per pass
    // without a set to clear between passes.
    std::vector<std::size_t> logSeenInPass_;
};

// The header of the passes heard as CSV, without its line end.
inline constexpr std::string_view kHeardPassesHeader =
    "pass;start;end;duration_s;beacons;stations;max_elevation_deg;below_horizon";

// Returns the cells of a pass's CSV row, in the header's order: its number, start and end
// texts, duration in seconds (up to 3 decimals, no trailing zeros), beacons, stations, the
// greatest elevation with 3 decimals and the records below the horizon. Numbers take
// decimalSeparator for the point. Without an orbit (withOrbit false) the last two are empty,
// as the greatest elevation is when no record was given an elevation.
std::array<std::string, 8> HeardPassCells(const HeardPass& pass, std::string_view decimalSeparator,
                                          bool withOrbit);
// Appends a pass's CSV row to out: its cells, each but the last followed by ";", then CR LF.
void AppendHeardPassLine(std::string& out, const HeardPass& pass, std::string_view decimalSeparator,
                         bool withOrbit);

// Takes heard passes, the satellite's orbit and the station; sets each pass's predicted pass
// to the pass above the horizon that overlaps most of its time span (nullopt when none does),
// predicted with the set nearest the middle of the span. Returns Sgp4Error::None, or the
// first failure of the model, in which case the passes it failed on have none.
Sgp4Error MatchPredictedPasses(std::span<HeardPass> passes, const SatelliteOrbit& orbit,
                               const Station& station);

}  // namespace velmira
