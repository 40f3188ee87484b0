#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "export/Exports.h"
#include "loading/KissReader.h"
#include "state/StationMerge.h"

using namespace velmira;
using namespace velmira::test;

namespace {

// A beacon told apart from the others by its first payload byte (MCU Temperature's high byte).
Bytes Numbered(int n) {
    return Kiss(Beacon("CQ", "QX0ZZ", B({n})));
}

// Stations' logs read into one state as a selection is, log after log.
struct Stations {
    TelemetryState state;
    std::vector<std::size_t> logEnds;

    void Read(const Bytes& log) {
        // Each station's time starts unknown, as a merging load reads it.
        state.TimeText.clear();
        state.timeTextRef = {};
        state.records.StartLog(static_cast<std::uint32_t>(logEnds.size()));
        KissDecoder d(state);
        d.Feed(log);
        d.Finish();
        logEnds.push_back(state.records.RecordCount());
    }
    // Per record: its number, reception time and stations, "n time s".
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (std::size_t k = 1; k <= state.records.RecordCount(); ++k) {
            const auto n = static_cast<int>(state.records.BeaconBytes(k)[kPayloadStart]);
            rows.push_back(std::to_string(n) + " " + std::string(state.records.RxTime(k)) + " " +
                           std::to_string(state.records.Stations(k)));
        }
        return rows;
    }
};

// Two stations' logs of one pass. Station A heard U before any timestamp, then 1, 2 and 3;
// station B heard 1 five seconds after A, 4 that A missed, 2 again 160 s after A, and 3 two
// seconds before A.
struct TwoStations : Stations {
    TwoStations() {
        Read(Cat({Numbered(9), Kiss(TimeFrame("2024-03-05 10:00:00")), Numbered(1),
                  Kiss(TimeFrame("2024-03-05 10:00:20")), Numbered(2),
                  Kiss(TimeFrame("2024-03-05 10:05:00")), Numbered(3)}));
        Read(Cat({Kiss(TimeFrame("2024-03-05 10:00:05")), Numbered(1),
                  Kiss(TimeFrame("2024-03-05 10:00:10")), Numbered(4),
                  Kiss(TimeFrame("2024-03-05 10:03:00")), Numbered(2),
                  Kiss(TimeFrame("2024-03-05 10:04:58")), Numbered(3)}));
    }
};

TEST(StationMerge, TwoOverlappingStationsInTimeOrderWithDuplicatesOnce) {
    struct Case {
        double window;
        std::uint64_t duplicates;
        std::vector<std::string> rows;
        std::optional<double> nearestUnmerged;
    };
    const Case cases[] = {
        // The default window: 2 heard 160 s apart is two receptions.
        {kDefaultMergeWindowSeconds,
         2,
         {"9  1", "1 2024-03-05 10:00:00 2", "4 2024-03-05 10:00:10 1", "2 2024-03-05 10:00:20 1",
          "2 2024-03-05 10:03:00 1", "3 2024-03-05 10:04:58 2"},
         160},
        // A wider window takes it for one.
        {200,
         3,
         {"9  1", "1 2024-03-05 10:00:00 2", "4 2024-03-05 10:00:10 1", "2 2024-03-05 10:00:20 2",
          "3 2024-03-05 10:04:58 2"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        TwoStations logs;
        const MergeResult result = MergeStations(logs.state.records, logs.logEnds, c.window);
        EXPECT_EQ(result.duplicates, c.duplicates);
        EXPECT_EQ(result.nearestUnmerged, c.nearestUnmerged);
        EXPECT_TRUE(logs.state.records.Merged());
        EXPECT_EQ(logs.Rows(), c.rows);
    }
}

// The frames read keep their order in the raw frame log: each beacon read finds the record
// it became, a dropped duplicate the one kept for it.
TEST(StationMerge, BeaconsReadFindTheirMergedRecords) {
    TwoStations logs;
    MergeStations(logs.state.records, logs.logEnds, kDefaultMergeWindowSeconds);
    const RecordStore& records = logs.state.records;
    ASSERT_EQ(records.BeaconsRead(), 8u);
    std::vector<std::size_t> became;
    for (std::size_t n = 1; n <= records.BeaconsRead(); ++n)
        became.push_back(records.RecordOfRead(n));
    // Read: A's 9, 1, 2, 3, then B's 1, 4, 2, 3.
    EXPECT_EQ(became, (std::vector<std::size_t>{1, 2, 4, 6, 2, 3, 5, 6}));
}

// The logs that held each merged record, as the passes count their stations: the one it was
// taken from, then the others in the order the merge met them.
TEST(StationMerge, MergedRecordsKnowTheLogsThatHeldThem) {
    TwoStations logs;
    // A third station heard 1 a second after A, and 5 that nobody else did.
    logs.Read(Cat({Kiss(TimeFrame("2024-03-05 10:00:01")), Numbered(1),
                   Kiss(TimeFrame("2024-03-05 10:06:00")), Numbered(5)}));
    const RecordStore& records = logs.state.records;
    // Read one after another, each log's records are of that log.
    for (std::uint32_t log = 0; log < 3; ++log) {
        EXPECT_EQ(records.LogOf(log == 0 ? 1 : logs.logEnds[log - 1] + 1), log);
        EXPECT_EQ(records.LogOf(logs.logEnds[log]), log);
        EXPECT_TRUE(records.MoreLogsOf(logs.logEnds[log]).empty());
    }
    const std::uint64_t read = records.DataSetNumber();
    MergeStations(logs.state.records, logs.logEnds, kDefaultMergeWindowSeconds);
    std::vector<std::string> rows;
    for (std::size_t k = 1; k <= records.RecordCount(); ++k) {
        std::string row = std::to_string(records.BeaconBytes(k)[kPayloadStart]);
        row.append(" ").append(std::to_string(records.LogOf(k)));
        for (const std::uint32_t log : records.MoreLogsOf(k))
            row.append(" ").append(std::to_string(log));
        EXPECT_EQ(records.Stations(k), 1 + records.MoreLogsOf(k).size()) << row;
        rows.push_back(row);
    }
    // 3 was taken from B, which heard it 2 s before A.
    EXPECT_EQ(rows,
              (std::vector<std::string>{"9 0", "1 0 2 1", "4 1", "2 0", "2 1", "3 1 0", "5 2"}));
    EXPECT_EQ(records.LogOf(0), 0u);
    EXPECT_EQ(records.LogOf(records.RecordCount() + 1), 0u);
    EXPECT_TRUE(records.MoreLogsOf(records.RecordCount() + 1).empty());
    // The merge and a new load start the records over: a view of them starts over too.
    const std::uint64_t merged = records.DataSetNumber();
    EXPECT_NE(merged, read);
    logs.state.records.Reset();
    EXPECT_NE(records.DataSetNumber(), merged);
    EXPECT_EQ(records.LogOf(1), 0u);
}

TEST(StationMerge, CsvGetsTheStationsColumnLast) {
    TwoStations logs;
    StringSink plain;
    WriteCsv(logs.state.records, DefaultFieldNames(), ".", plain);
    MergeStations(logs.state.records, logs.logEnds, kDefaultMergeWindowSeconds);
    StringSink merged;
    WriteCsv(logs.state.records, DefaultFieldNames(), ".", merged);

    const std::string plainHeader = plain.text.substr(0, plain.text.find("\r\n"));
    EXPECT_EQ(merged.text.substr(0, merged.text.find("\r\n")), plainHeader + "stations;");
    EXPECT_NE(merged.text.find("\r\n2024-03-05 10:00:00;25.6;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;2;"
                               "\r\n"),
              std::string::npos);
    EXPECT_NE(merged.text.find("\r\n2024-03-05 10:00:10;102.4;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;"
                               "1;\r\n"),
              std::string::npos);
    // A new load is plain again.
    logs.state.records.Reset();
    EXPECT_FALSE(logs.state.records.Merged());
}

// A log out of order beyond the window: the late beacon is given out, not dropped or moved.
TEST(StationMerge, LateBeaconIsKept) {
    StationMerge merge(1, 60);
    const Bytes b = Beacon("CQ", "QX0ZZ", B({1}));
    const Bytes c = Beacon("CQ", "QX0ZZ", B({2}));
    merge.Push(0, MergeBeacon::Of(b.data(), "2024-03-05 10:10:00", 1));
    merge.Push(0, MergeBeacon::Of(c.data(), "2024-03-05 10:00:00", 2));
    merge.Push(0, MergeBeacon::Of(b.data(), "2024-03-05 10:00:30", 3));
    merge.EndLog(0);
    std::vector<std::uint64_t> tags;
    merge.Drain([&](const MergeBeacon& m, std::uint32_t, std::span<const std::uint32_t>) {
        tags.push_back(m.tag);
    });
    EXPECT_TRUE(merge.Done());
    EXPECT_EQ(tags, (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(merge.DuplicatesMerged(), 0u);
}

// Each merged beacon names the other logs that held it, each once, for whoever counts the
// stations of more than one beacon (the passes heard).
TEST(StationMerge, MergedBeaconsNameTheirOtherLogs) {
    StationMerge merge(3, 60);
    const Bytes b = Beacon("CQ", "QX0ZZ", B({1}));
    const Bytes c = Beacon("CQ", "QX0ZZ", B({2}));
    merge.Push(0, MergeBeacon::Of(b.data(), "2024-03-05 10:00:00", 1));
    merge.Push(0, MergeBeacon::Of(c.data(), "2024-03-05 10:00:20", 2));
    merge.Push(1, MergeBeacon::Of(b.data(), "2024-03-05 10:00:03", 3));
    merge.Push(2, MergeBeacon::Of(b.data(), "2024-03-05 10:00:01", 4));
    merge.Push(2, MergeBeacon::Of(b.data(), "2024-03-05 10:00:02", 5));
    for (std::size_t log = 0; log < 3; ++log) merge.EndLog(log);
    std::vector<std::string> rows;
    merge.Drain(
        [&](const MergeBeacon& m, std::uint32_t stations, std::span<const std::uint32_t> moreLogs) {
            std::string row = std::to_string(m.tag);
            row.append(":").append(std::to_string(stations));
            for (const std::uint32_t log : moreLogs) row.append(" ").append(std::to_string(log));
            rows.push_back(row);
        });
    EXPECT_EQ(rows, (std::vector<std::string>{"1:3 2 1", "2:1"}));
}

// A station whose clock is 90 s behind: nothing is merged, and the merge says how far apart
// the nearest equal beacons lay, never taking beacons that differ in a byte for equal.
TEST(StationMerge, ClockOffBeyondTheWindowSaysHowFarTheEqualBeaconsLay) {
    const auto log = [](const std::vector<std::pair<const char*, int>>& beacons) {
        Bytes bytes;
        for (const auto& [time, n] : beacons)
            bytes = Cat({bytes, Kiss(TimeFrame(time)), Numbered(n)});
        return bytes;
    };
    Stations logs;
    logs.Read(log({{"2024-03-05 10:00:00", 1}, {"2024-03-05 10:00:20", 2}}));
    logs.Read(log(
        {{"2024-03-05 10:01:05", 3}, {"2024-03-05 10:01:30", 1}, {"2024-03-05 10:01:50.250", 2}}));
    const MergeResult result =
        MergeStations(logs.state.records, logs.logEnds, kDefaultMergeWindowSeconds);
    EXPECT_EQ(result.duplicates, 0u);
    EXPECT_EQ(result.nearestUnmerged, 90);
    EXPECT_EQ(logs.state.records.RecordCount(), 5u);

    struct Case {
        MergeResult result;
        double window;
        std::string hint;
    };
    const Case cases[] = {
        {{0, 90}, 60, "0 duplicates within 60 s; the nearest equal beacons are 90 s apart"},
        {{0, 90.25}, 0.5, "0 duplicates within 0.5 s; the nearest equal beacons are 90.25 s apart"},
        {{0, std::nullopt}, 60, ""},  // nothing equal: the usual words
        {{2, 160}, 60, ""},           // a merge that did merge
    };
    for (const Case& c : cases) EXPECT_EQ(UnmergedHint(c.result, c.window), c.hint);
}

}  // namespace
