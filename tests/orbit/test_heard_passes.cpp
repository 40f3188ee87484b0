/*
 * Checks HeardPassGrouper, which takes received records in stream order, each with an optional
 * reception time, a log index, an optional elevation and a time text, and cuts them into numbered
 * passes. A record whose time jumps more than the gap away from the pass under way, forward or
 * back, starts a new pass. Untimed records go to the open pass, or to none if no timed record has
 * come yet. Finish returns every pass and resets the grouper, while TakeClosed and Current let a
 * caller read passes as the stream still arrives. Later tests cover CSV rows, stations heard and
 * matching with SGP4-predicted passes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "orbit/HeardPasses.h"

namespace velmira {
namespace {

// One record as a test adds it.
struct Rec {
    // Reception time in Unix seconds, empty for a record without one.
    std::optional<double> t;
    // Index of the log the record came from; the distinct logs in a pass make its station count.
    std::size_t log = 0;
    std::optional<double> elevation = std::nullopt;
};

// What a test expects of one pass.
struct Expected {
    // Stream indices of the pass's first record and one past its last, untimed records included;
    // {0, 1} is a pass of record 0 alone.
    std::uint64_t firstRecord;
    std::uint64_t endRecord;
    // Earliest and latest reception times in the pass, which need not be those of its first and
    // last records.
    double start;
    double end;
    // Records in the pass, untimed ones included; stations counts the distinct logs among them.
    std::uint64_t beacons;
    std::uint32_t stations;
};

// The 600 s default is what the cutting cases below are built around: 1600 - 1000 stays in one
// pass, 1600.5 - 1000 does not.
std::vector<HeardPass> Group(const std::vector<Rec>& records, double gap = 600) {
    HeardPassGrouper grouper({.gapSeconds = gap});
    for (const Rec& r : records) {
        // Each record's whole seconds become its text, so startText and endText can be checked
        // from the expected times; untimed records get an empty text.
        grouper.Add(r.t, r.log, r.elevation, r.t ? std::to_string(static_cast<long>(*r.t)) : "");
    }
    return grouper.Finish();
}

TEST(HeardPasses, CutWhereTheReceptionTimeJumpsBeyondTheGap) {
    const std::optional<double> none;
    const struct {
        const char* what;
        std::vector<Rec> records;
        std::vector<Expected> passes;
    } cases[] = {
        {"no record", {}, {}},
        {"one record", {{1000.0}}, {{0, 1, 1000, 1000, 1, 1}}},
        {"a gap just under the gap", {{1000.0}, {1599.0}}, {{0, 2, 1000, 1599, 2, 1}}},
        {"a gap of exactly the gap", {{1000.0}, {1600.0}}, {{0, 2, 1000, 1600, 2, 1}}},
        {"a gap just over the gap",
         {{1000.0}, {1600.5}},
         {{0, 1, 1000, 1000, 1, 1}, {1, 2, 1600.5, 1600.5, 1, 1}}},
        {"gaps under the gap add up beyond it",
         {{0.0}, {500.0}, {1000.0}, {1500.0}},
         {{0, 4, 0, 1500, 4, 1}}},
        {"a small step back stays in the pass; start and end are the earliest and latest",
         {{1000.0}, {1010.0}, {1005.0}, {990.0}, {1020.0}},
         {{0, 5, 990, 1020, 5, 1}}},
        {"a clock that jumps back a day starts a pass",
         {{90000.0}, {90010.0}, {3600.0}, {3610.0}},
         {{0, 2, 90000, 90010, 2, 1}, {2, 4, 3600, 3610, 2, 1}}},
        {"untimed records join the pass under way",
         {{1000.0}, {none}, {1010.0}, {none}, {5000.0}, {none}},
         {{0, 4, 1000, 1010, 4, 1}, {4, 6, 5000, 5000, 2, 1}}},
        {"untimed records before any timed one belong to no pass",
         {{none}, {none}, {1000.0}},
         {{2, 3, 1000, 1000, 1, 1}}},
        {"no timed record, no pass", {{none}, {none}}, {}},
        {"a merged stream of two logs",
         {{1000.0, 0}, {1001.0, 1}, {1030.0, 0}, {9000.0, 1}},
         {{0, 3, 1000, 1030, 3, 2}, {3, 4, 9000, 9000, 1, 1}}},
        {"logs read one after another, each its own day",
         {{1000.0, 0}, {1060.0, 0}, {87400.0, 1}, {87460.0, 1}, {87500.0, 2}},
         {{0, 2, 1000, 1060, 2, 1}, {2, 5, 87400, 87500, 3, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<HeardPass> passes = Group(c.records);
        // ASSERT stops a case whose pass count is wrong before both vectors are indexed by the
        // same i.
        ASSERT_EQ(passes.size(), c.passes.size());
        for (std::size_t i = 0; i < passes.size(); ++i) {
            SCOPED_TRACE("pass " + std::to_string(i + 1));
            const HeardPass& p = passes[i];
            const Expected& e = c.passes[i];
            // Passes are numbered from 1 in stream order.
            EXPECT_EQ(p.number, i + 1);
            EXPECT_EQ(p.firstRecord, e.firstRecord);
            EXPECT_EQ(p.endRecord, e.endRecord);
            EXPECT_EQ(p.startUnix, e.start);
            EXPECT_EQ(p.endUnix, e.end);
            // DurationSeconds is the latest minus the earliest time, so the step-back case, 990 to
            // 1020, gives 30.
            EXPECT_EQ(p.DurationSeconds(), e.end - e.start);
            EXPECT_EQ(p.startText, std::to_string(static_cast<long>(e.start)));
            EXPECT_EQ(p.endText, std::to_string(static_cast<long>(e.end)));
            EXPECT_EQ(p.beacons, e.beacons);
            EXPECT_EQ(p.stations, e.stations);
            // Group gives no elevations, so no pass has a greatest elevation or anything below the
            // horizon.
            EXPECT_FALSE(p.maxElevationDeg) << "no elevation was given";
            EXPECT_EQ(p.belowHorizon, 0u);
        }
    }
}

TEST(HeardPasses, StartAndEndTextsAreThoseOfTheEarliestAndLatestRecords) {
    // Default settings; all four records lie within the gap and make one pass.
    HeardPassGrouper grouper({});
    grouper.Add(100, 0, std::nullopt, "2026-01-01 00:01:40");
    grouper.Add(90, 0, std::nullopt, "2026-01-01 00:01:30");
    grouper.Add(130, 0, std::nullopt, "2026-01-01 00:02:10.250 and more than kept");
    grouper.Add(130, 0, std::nullopt, "2026-01-01 00:02:10.750");
    const std::vector<HeardPass> passes = grouper.Finish();
    ASSERT_EQ(passes.size(), 1u);
    EXPECT_EQ(passes[0].startText, "2026-01-01 00:01:30");
    // startRecord is the stream index of the record with the earliest time, here the second one,
    // at 90.
    EXPECT_EQ(passes[0].startRecord, 1u);
    // Equal times: the later record is the end; the text is cut to kTextMax characters.
    EXPECT_EQ(passes[0].endText, "2026-01-01 00:02:10.750");
    EXPECT_EQ(passes[0].endTimeRecord, 3u);
}

// AlsoHeardBy adds a log to the stations of the record just added without adding a beacon. Pass 1
// holds logs 0 and 2 with two beacons; in pass 2, log 1 named twice counts once.
TEST(HeardPasses, MergedDuplicatesCountTheirStations) {
    HeardPassGrouper grouper({});
    grouper.Add(1000, 0, std::nullopt);
    grouper.AlsoHeardBy(2);  // the same beacon, also in log 2
    grouper.Add(1010, 0, std::nullopt);
    grouper.Add(5000, 1, std::nullopt);
    grouper.AlsoHeardBy(1);  // the record's own log again counts once
    const std::vector<HeardPass> passes = grouper.Finish();
    ASSERT_EQ(passes.size(), 2u);
    EXPECT_EQ(passes[0].stations, 2u);
    EXPECT_EQ(passes[0].beacons, 2u);
    EXPECT_EQ(passes[1].stations, 1u);
}

// With keepBelowHorizonRecords set, the grouper also lists the stream indices of records below the
// horizon. An elevation of exactly 0 is not below while -0.001 is. The greatest elevation is kept
// even when it is negative, and an absent elevation counts toward neither.
TEST(HeardPasses, CountRecordsBelowTheHorizon) {
    const std::optional<double> none;
    const struct {
        const char* what;
        std::vector<Rec> records;
        std::optional<double> maxElevation;
        std::uint64_t below;
        std::vector<std::uint64_t> belowRecords;
    } cases[] = {
        {"all above", {{0.0, 0, 5.0}, {10.0, 0, 42.5}, {20.0, 0, 3.0}}, 42.5, 0, {}},
        {"a pass heard early: its first records below",
         {{0.0, 0, -2.0}, {10.0, 0, -0.001}, {20.0, 0, 0.0}, {30.0, 0, 12.0}},
         12.0,
         2,
         {0, 1}},
        {"all below: the greatest elevation is negative",
         {{0.0, 0, -30.0}, {10.0, 0, -20.0}},
         -20.0,
         2,
         {0, 1}},
        {"records without an elevation are left out of both",
         {{0.0, 0, none}, {10.0, 0, -1.0}, {20.0, 0, none}, {30.0, 0, 7.0}},
         7.0,
         1,
         {1}},
        {"no elevation at all", {{0.0}, {10.0}}, none, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HeardPassGrouper grouper({.keepBelowHorizonRecords = true});
        for (const Rec& r : c.records) grouper.Add(r.t, r.log, r.elevation);
        const std::vector<HeardPass> passes = grouper.Finish();
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_EQ(passes[0].maxElevationDeg, c.maxElevation);
        EXPECT_EQ(passes[0].belowHorizon, c.below);
        EXPECT_EQ(passes[0].belowHorizonRecords, c.belowRecords);
        // Each listed record must itself satisfy BelowHorizon, tying the list to the rule the
        // count uses.
        for (const std::uint64_t k : c.belowRecords)
            EXPECT_TRUE(BelowHorizon(*c.records[k].elevation));
    }
}

// The untimed record before any timed one is counted by Unplaced rather than placed in a pass, and
// Finish clears that count.
TEST(HeardPasses, FinishStartsOver) {
    HeardPassGrouper grouper({});
    grouper.Add(std::nullopt, 0, std::nullopt);
    grouper.Add(1000, 3, std::nullopt);
    EXPECT_EQ(grouper.Unplaced(), 1u);
    EXPECT_EQ(grouper.Finish().size(), 1u);
    EXPECT_EQ(grouper.Unplaced(), 0u);
    grouper.Add(2000, 3, std::nullopt);
    const std::vector<HeardPass> again = grouper.Finish();
    ASSERT_EQ(again.size(), 1u);
    // After Finish, numbering, record indices and stations start again: the record at 2000 is pass
    // 1, from record 0, with one station.
    EXPECT_EQ(again[0].number, 1u);
    EXPECT_EQ(again[0].firstRecord, 0u);
    EXPECT_EQ(again[0].stations, 1u);
}

// A pass as a row of the CSV, with where its records lie: what a view of it shows.
std::string RowOf(const HeardPass& p) {
    std::string row;
    AppendHeardPassLine(row, p, ".", true);
    return row + std::to_string(p.firstRecord) + ".." + std::to_string(p.endRecord);
}

// The stream is fed in parts of every size from 1 to its length, taking closed passes after each
// part, and the rows must equal those of one Finish. The untimed first record falls in no pass,
// and the jumps 1020 to 9000, 9010 to 20000 and 20000 to 30000 exceed the gap, giving four passes.
TEST(HeardPasses, AStreamTakenInPartsGivesThePassesOfOneFinish) {
    const std::optional<double> none;
    // Passes of two logs with elevations, a step back, untimed records and a pass of one.
    const std::vector<Rec> stream = {
        {none},          {1000.0, 0, 5.0}, {1010.0, 1, 12.5}, {none, 1},          {1005.0, 0, 3.0},
        {1020.0, 0, -1}, {9000.0, 1, 40},  {9010.0, 0, 41.5}, {20000.0, 0, -3},   {30000.0, 1, 7},
        {none, 0},       {30030.0, 2, 8},  {29990.0, 0, 6.5}, {30040.0, 2, none},
    };
    const auto text = [](const Rec& r) {
        return r.t ? std::to_string(static_cast<long>(*r.t)) : std::string();
    };
    std::vector<std::string> whole;
    {
        HeardPassGrouper grouper({});
        for (const Rec& r : stream) grouper.Add(r.t, r.log, r.elevation, text(r));
        for (const HeardPass& p : grouper.Finish()) whole.push_back(RowOf(p));
    }
    ASSERT_EQ(whole.size(), 4u);
    // Every size of part: the passes taken, then the one under way, are those of one Finish.
    for (std::size_t part = 1; part <= stream.size(); ++part) {
        SCOPED_TRACE("parts of " + std::to_string(part));
        HeardPassGrouper grouper({});
        std::vector<std::string> taken;
        for (std::size_t from = 0; from < stream.size(); from += part) {
            for (std::size_t i = from; i < std::min(from + part, stream.size()); ++i)
                grouper.Add(stream[i].t, stream[i].log, stream[i].elevation, text(stream[i]));
            for (const HeardPass& p : grouper.TakeClosed()) taken.push_back(RowOf(p));
            // Records counts every record added so far, untimed ones included.
            EXPECT_EQ(grouper.Records(), std::min(from + part, stream.size()));
        }
        // The pass starting at 30000 is still open after the whole stream, because no later record
        // jumps beyond the gap.
        const std::optional<HeardPass> current = grouper.Current();
        ASSERT_TRUE(current);
        taken.push_back(RowOf(*current));
        EXPECT_EQ(taken, whole);
        // Looking at the pass under way leaves it open: Finish ends it as it was.
        const std::vector<HeardPass> rest = grouper.Finish();
        ASSERT_EQ(rest.size(), 1u);
        EXPECT_EQ(RowOf(rest[0]), whole.back());
    }
    // A grouper given no record has no pass under way.
    EXPECT_FALSE(HeardPassGrouper({}).Current());
}

// Fields are separated by ';' and each row ends in CRLF, with the given decimal separator used
// throughout. The duration is printed without trailing zeros (570, 570,25, 0,5) and the greatest
// elevation is rounded to three places (42.12345 gives 42.123, -12.3456 gives -12,346). Without an
// orbit, the last two fields stay empty.
TEST(HeardPasses, RowsOfTheCsv) {
    HeardPass p;
    p.number = 3;
    p.startText = "2026-03-01 10:00:00";
    p.endText = "2026-03-01 10:09:30";
    p.startUnix = 1000;
    p.beacons = 57;
    p.stations = 2;
    p.belowHorizon = 4;
    const struct {
        double end;
        std::optional<double> maxElevation;
        const char* separator;
        bool withOrbit;
        const char* line;
    } cases[] = {
        {1570, 42.12345, ".", false, "3;2026-03-01 10:00:00;2026-03-01 10:09:30;570;57;2;;\r\n"},
        {1570, 42.12345, ".", true,
         "3;2026-03-01 10:00:00;2026-03-01 10:09:30;570;57;2;42.123;4\r\n"},
        {1570.25, 7.0, ",", true,
         "3;2026-03-01 10:00:00;2026-03-01 10:09:30;570,25;57;2;7,000;4\r\n"},
        {1000.5, -12.3456, ",", true,
         "3;2026-03-01 10:00:00;2026-03-01 10:09:30;0,5;57;2;-12,346;4\r\n"},
        // An orbit, but no record was given an elevation.
        {1570, std::nullopt, ".", true,
         "3;2026-03-01 10:00:00;2026-03-01 10:09:30;570;57;2;;4\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        p.endUnix = c.end;
        p.maxElevationDeg = c.maxElevation;
        std::string out;
        AppendHeardPassLine(out, p, c.separator, c.withOrbit);
        EXPECT_EQ(out, c.line);
    }
    EXPECT_EQ(std::string(kHeardPassesHeader),
              "pass;start;end;duration_s;beacons;stations;max_elevation_deg;below_horizon");
}

// Builds heard records around the first two passes PredictPasses finds in a day from the epoch
// with mask 0. It then checks that MatchPredictedPasses links each heard pass to the predicted
// pass holding it, compared by time of closest approach to within a second.
TEST(HeardPasses, MatchThePredictedPassThatHoldsThem) {
    // CBERS 2, from the SGP4 verification set, over a station in Prague.
    const TleFile f = ParseTle(
        "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836\n"
        "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550\n",
        "cbers2.tle");
    ASSERT_EQ(f.sets.size(), 1u);
    const SatelliteOrbit orbit(f.sets);
    const Station station{50.08, 14.42, 300};
    Sgp4Error error = Sgp4Error::None;
    const double from = f.sets[0].EpochUnixSeconds();
    const std::vector<PredictedPass> predicted =
        PredictPasses(orbit.ModelAt(from), station, from, from + 86400, 0, error);
    ASSERT_GE(predicted.size(), 2u);
    const PredictedPass& a = predicted[0];
    const PredictedPass& b = predicted[1];
    // Heard inside the first pass; one record inside the second; two lone records after it,
    // more than the gap apart.
    HeardPassGrouper grouper({});
    // A record every 10 s, from 30 s after AOS to 30 s before LOS, stays well within the gap and
    // makes one heard pass.
    for (double t = a.aosUnix + 30; t < a.losUnix - 30; t += 10) grouper.Add(t, 0, std::nullopt);
    grouper.Add(b.tcaUnix, 0, std::nullopt);
    grouper.Add(b.losUnix + 1200, 0, std::nullopt);
    // This record is 1800 s after the one before it, beyond the 600 s gap, so each lone record
    // forms a pass of its own.
    grouper.Add(b.losUnix + 3000, 0, std::nullopt);
    std::vector<HeardPass> passes = grouper.Finish();
    ASSERT_EQ(passes.size(), 4u);
    EXPECT_EQ(MatchPredictedPasses(passes, orbit, station), Sgp4Error::None);
    ASSERT_TRUE(passes[0].predicted);
    EXPECT_NEAR(passes[0].predicted->tcaUnix, a.tcaUnix, 1.0);
    ASSERT_TRUE(passes[1].predicted);
    EXPECT_NEAR(passes[1].predicted->tcaUnix, b.tcaUnix, 1.0);
    // The satellite was below the horizon at both lone records, unless a pass came by.
    for (std::size_t i : {2u, 3u}) {
        LookAngles look;
        ASSERT_EQ(orbit.LookAt(station, passes[i].startUnix, look), Sgp4Error::None);
        // A lone record gets a predicted pass exactly when the satellite is above the horizon at
        // its time.
        EXPECT_EQ(passes[i].predicted.has_value(), look.elevationDeg >= 0) << "pass " << i + 1;
    }
}

}  // namespace
}  // namespace velmira
