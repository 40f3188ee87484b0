// Random access to the raw frame log: kinds, time texts, kind lists, record numbers, and an
// index that follows a growing log.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "state/FieldTable.h"
#include "state/RawFrameIndex.h"

namespace velmira {
namespace {

using Kind = RawFrameIndex::Kind;
using test::Beacon;
using test::Bytes;
using test::TimeFrame;

struct Line {
    Bytes frame;
    bool isTimestamp;
};

// The kinds side by side: a beacon before any time, times that change, a frame of one byte
// short of a beacon, an empty frame, and a timestamp frame of exactly a beacon's length.
std::vector<Line> Fixture() {
    const Bytes beacon = Beacon("QX0ZZ", "CQ", {});
    Bytes longStamp = TimeFrame("2024-03-05 10:00:02");
    longStamp.resize(kBeaconLength, 'x');
    return {
        {beacon, false},                                  // 0
        {TimeFrame("2024-03-05 10:00:00"), true},         // 1
        {beacon, false},                                  // 2
        {Bytes(kBeaconLength - 1, 0x11), false},          // 3
        {TimeFrame("2024-03-05 10:00:01 +extra"), true},  // 4
        {Bytes{}, false},                                 // 5
        {beacon, false},                                  // 6
        {longStamp, true},                                // 7
    };
}

TEST(RawFrameIndex, KindsTimesAndFrames) {
    RawFrameLog log;
    for (const Line& l : Fixture()) log.Append(l.frame, l.isTimestamp);
    RawFrameIndex index(log);
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Update(), 8u);

    struct Case {
        Kind kind;
        std::string time;
    };
    const std::string t7 = "2024-03-05 10:00:02" + std::string(kBeaconLength - 20, 'x');
    const Case cases[] = {
        {Kind::Beacon, ""},
        {Kind::Timestamp, "2024-03-05 10:00:00"},
        {Kind::Beacon, "2024-03-05 10:00:00"},
        {Kind::Other, "2024-03-05 10:00:00"},
        {Kind::Timestamp, "2024-03-05 10:00:01 +extra"},
        {Kind::Other, "2024-03-05 10:00:01 +extra"},
        {Kind::Beacon, "2024-03-05 10:00:01 +extra"},
        {Kind::Beacon, t7},
    };
    const std::vector<Line> lines = Fixture();
    for (std::size_t i = 0; i < index.Size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(index.KindOf(i), cases[i].kind);
        EXPECT_EQ(index.TimeText(i), cases[i].time);
        const auto frame = index.Frame(i);
        EXPECT_EQ(Bytes(frame.begin(), frame.end()), lines[i].frame);
    }
    EXPECT_EQ(index.LinesOfKind(Kind::Beacon), (std::vector<std::uint32_t>{0, 2, 6, 7}));
    EXPECT_EQ(index.LinesOfKind(Kind::Timestamp), (std::vector<std::uint32_t>{1, 4}));
    EXPECT_EQ(index.LinesOfKind(Kind::Other), (std::vector<std::uint32_t>{3, 5}));
}

TEST(RawFrameIndex, BeaconsAreNumberedAsTheLastRecords) {
    RawFrameLog log;
    for (const Line& l : Fixture()) log.Append(l.frame, l.isTimestamp);
    RawFrameIndex index(log);
    index.Update();
    // Beacons at lines 0, 2, 6, 7; a store of the last two holds lines 6 and 7.
    struct Case {
        std::size_t line;
        std::size_t records;
        std::optional<std::size_t> record;
    };
    const Case cases[] = {
        {6, 2, 1}, {7, 2, 2}, {2, 2, std::nullopt}, {0, 4, 1}, {7, 4, 4},
        {3, 4, std::nullopt}, {1, 4, std::nullopt}, {7, 0, std::nullopt},
        {0, 5, std::nullopt},  // more records than beacons: the index is behind the store
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + " of " + std::to_string(c.records));
        EXPECT_EQ(index.RecordOf(c.line, c.records), c.record);
    }
}

TEST(RawFrameIndex, UpdateTakesInOnlyTheNewLines) {
    RawFrameLog log;
    RawFrameIndex index(log);
    EXPECT_EQ(index.Update(), 0u);
    const std::vector<Line> lines = Fixture();
    for (std::size_t i = 0; i < 3; ++i) log.Append(lines[i].frame, lines[i].isTimestamp);
    EXPECT_EQ(index.Update(), 3u);
    EXPECT_EQ(index.Update(), 0u);
    // Enough frames to open new blocks of the log between two updates.
    const Bytes big(300000, 0x22);
    for (int i = 0; i < 40; ++i) log.Append(big, false);
    log.Append(lines[4].frame, true);
    log.Append(lines[6].frame, false);
    EXPECT_EQ(index.Update(), 42u);
    ASSERT_EQ(index.Size(), 45u);
    EXPECT_EQ(index.Frame(20).size(), big.size());
    EXPECT_EQ(index.KindOf(44), Kind::Beacon);
    EXPECT_EQ(index.TimeText(44), "2024-03-05 10:00:01 +extra");
    EXPECT_EQ(index.BeaconCount(), 3u);
}

TEST(RawFrameIndex, ALogTakenBackIsIndexedAgain) {
    // A read taken back over several blocks, then logged again otherwise: the log and its
    // index hold the new lines only, however many lines the index held before.
    const std::vector<Line> lines = Fixture();
    const Bytes big(300000, 0x22);
    for (const bool endsInMarkBlock : {false, true}) {
        SCOPED_TRACE(endsInMarkBlock);
        RawFrameLog log;
        RawFrameIndex index(log);
        log.Append(lines[1].frame, true);
        log.Append(lines[2].frame, false);
        const RawFrameLog::Checkpoint mark = log.Mark();
        if (!endsInMarkBlock)
            for (int i = 0; i < 40; ++i) log.Append(big, false);
        log.Append(lines[4].frame, true);
        for (int i = 0; i < 3; ++i) log.Append(lines[6].frame, false);
        index.Update();
        const std::size_t indexed = index.Size();

        log.TakeBackTo(mark);
        EXPECT_EQ(log.LineCount(), 2u);
        log.Append(lines[6].frame, false);
        EXPECT_EQ(index.Update(), 3u);
        ASSERT_EQ(index.Size(), 3u) << "of " << indexed;
        EXPECT_EQ(index.BeaconCount(), 2u);
        EXPECT_EQ(index.TimeText(2), "2024-03-05 10:00:00");
        std::vector<Bytes> logged;
        log.ForEachLine([&](std::string_view, std::span<const std::uint8_t> frame) {
            logged.emplace_back(frame.begin(), frame.end());
        });
        EXPECT_EQ(logged, (std::vector<Bytes>{lines[1].frame, lines[2].frame, lines[6].frame}));
        // A mark made before the take back is no mark of the log as it now stands.
        log.TakeBackTo(mark);
        EXPECT_EQ(log.LineCount(), 3u);
    }
}

}  // namespace
}  // namespace velmira
