#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "loading/KissReader.h"
#include "state/TimeAxis.h"
#include "state/TimeIndex.h"

using namespace velmira;
using namespace velmira::test;

namespace {

constexpr double k20240305 = 1709596800;  // 2024-03-05 00:00:00 UTC

TEST(TimeIndex, ParsesTheStationsTimeTexts) {
    struct {
        const char* text;
        std::optional<double> seconds;
    } cases[] = {
        {"2024-03-05 10:15:30", k20240305 + 36930},
        {"2024-03-05T10:15:30", k20240305 + 36930},
        {"2024-03-05 10:15:30.250", k20240305 + 36930.25},
        {"2024-03-05 10:15", k20240305 + 36900},
        {"2024-03-05", k20240305},
        {"2024-03-05 pass 7", k20240305},
        {"1970-01-01 00:00:00", 0},
        {"2024-02-29 00:00:00", k20240305 - 5 * 86400},
        {"2023-02-29 00:00:00", std::nullopt},
        {"2024-13-01 00:00:00", std::nullopt},
        {"2024-03-05 24:00:00", std::nullopt},
        {"2024-3-5 10:15:30", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseRxTime(c.text), c.seconds) << c.text;
    }
}

// Records k = 1..times.size() with the given times (nullopt: none).
TimeIndex IndexOf(const std::vector<std::optional<double>>& times) {
    TimeIndex index;
    index.Extend(times.size(), [&](std::size_t k) { return times[k - 1]; });
    return index;
}

TEST(TimeIndex, KeepsTimeOrderAndCountsRecordsWithoutTime) {
    TimeIndex index = IndexOf({10, std::nullopt, 30, 20, 20, std::nullopt});
    EXPECT_EQ(index.Covered(), 6u);
    EXPECT_EQ(index.LeftOut(), 2u);
    ASSERT_EQ(index.Size(), 4u);
    const std::size_t records[] = {1, 4, 5, 3};  // equal times keep record order
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(index.Record(i), records[i]) << i;
    EXPECT_EQ(index.LowerBound(20), 1u);
    EXPECT_EQ(index.UpperBound(20), 3u);
    EXPECT_EQ(index.LowerBound(31), 4u);
    EXPECT_EQ(index.EntryOfRecord(3), 3u);
    EXPECT_EQ(index.EntryOfRecord(2), std::nullopt);

    // Live growth: a late record earlier than the newest still lands in order.
    index.Extend(8, [](std::size_t k) { return k == 7 ? 40.0 : 15.0; });
    ASSERT_EQ(index.Size(), 6u);
    EXPECT_EQ(index.Record(1), 8u);
    EXPECT_EQ(index.Record(5), 7u);
    EXPECT_LE(index.MemoryBytes(), 16 * index.Covered());
}

TEST(TimeIndex, RecordNumbersHoldWhenTheRecordOrderBreaks) {
    // Batches of times as loads and live refreshes bring them; the first case keeps no
    // record numbers at all.
    using Batch = std::vector<std::optional<double>>;
    const struct {
        std::vector<Batch> batches;
        std::vector<std::size_t> records;  // of the entries, in time order
    } cases[] = {
        {{{10, 20, 20, 30}}, {1, 2, 3, 4}},
        {{{10, 20, std::nullopt, 30}}, {1, 2, 4}},
        {{{10, 30, 20}}, {1, 3, 2}},
        {{{10, 20}, {30}, {std::nullopt, 15}}, {1, 5, 2, 3}},
    };
    for (const auto& c : cases) {
        TimeIndex index;
        std::vector<std::optional<double>> all;
        for (const Batch& batch : c.batches) {
            all.insert(all.end(), batch.begin(), batch.end());
            index.Extend(all.size(), [&](std::size_t k) { return all[k - 1]; });
        }
        ASSERT_EQ(index.Size(), c.records.size());
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(index.Record(i), c.records[i]) << c.records.size() << " entry " << i;
            EXPECT_EQ(index.EntryOfRecord(c.records[i]), i);
        }
        for (std::size_t k = 1; k <= all.size() + 1; ++k) {
            if (k > all.size() || !all[k - 1]) {
                EXPECT_EQ(index.EntryOfRecord(k), std::nullopt) << k;
            }
        }
    }
    EXPECT_EQ(IndexOf({10, 20, 30}).MemoryBytes(), 3 * sizeof(double));
}

TEST(TimeIndex, ReadsTheStoreOnEitherClock) {
    TelemetryState state;
    ReadStats stats;
    Bytes payload(54, 0);
    payload[52 - 21 + 3] = 100;                                  // field 11: 100 half seconds
    ProcessFrame(state, Beacon("QX0ZZ", "CQ", payload), stats);  // before any timestamp
    ProcessFrame(state, TimeFrame("2024-03-05 10:15:30"), stats);
    ProcessFrame(state, Beacon("QX0ZZ", "CQ", payload), stats);
    ProcessFrame(state, Beacon("QX0ZZ", "CQ", payload), stats);
    ProcessFrame(state, BinaryTimeFrame(1709633731500), stats);  // 10:15:31.500, kept to :31
    ProcessFrame(state, Beacon("QX0ZZ", "CQ", payload), stats);

    TimeIndex index;
    index.Update(state.records);
    EXPECT_EQ(index.LeftOut(), 1u);
    ASSERT_EQ(index.Size(), 3u);
    EXPECT_EQ(index.Time(0), k20240305 + 36930);
    EXPECT_EQ(index.Time(2), k20240305 + 36931);
    EXPECT_EQ(index.Record(0), 2u);

    index.Reset(TimeBase::OnBoard);
    index.Update(state.records);
    EXPECT_EQ(index.LeftOut(), 0u);
    ASSERT_EQ(index.Size(), 4u);
    EXPECT_EQ(index.Time(0), 50);

    state.records.Reset();  // a new data set starts the index over
    index.Update(state.records);
    EXPECT_EQ(index.Size(), 0u);
}

// The index the store keeps as records are read must equal one built afresh from its texts.
void ExpectSameAsFresh(const RecordStore& store, const char* when) {
    TimeIndex fresh;
    fresh.Update(store);
    const TimeIndex& kept = store.RxTimeIndex();
    ASSERT_EQ(kept.Covered(), fresh.Covered()) << when;
    ASSERT_EQ(kept.Size(), fresh.Size()) << when;
    for (std::size_t i = 0; i < fresh.Size(); ++i) {
        EXPECT_EQ(kept.Time(i), fresh.Time(i)) << when << " entry " << i;
        EXPECT_EQ(kept.Record(i), fresh.Record(i)) << when << " entry " << i;
    }
}

TEST(TimeIndex, TheStoreKeepsItsIndexAsRecordsAreRead) {
    TelemetryState state;
    ReadStats stats;
    const auto beacon = [&] { ProcessFrame(state, Beacon("QX0ZZ", "CQ", Bytes(54, 0)), stats); };
    const auto stamp = [&](const char* text) { ProcessFrame(state, TimeFrame(text), stats); };
    beacon();  // before any timestamp
    stamp("2024-03-05 10:15:30");
    beacon();
    beacon();
    stamp("2024-03-05 10:15:50");
    beacon();
    ExpectSameAsFresh(state.records, "in order");  // read between loads, as a live refresh
    stamp("2024-03-05 10:15:40");                  // another station's log, earlier
    beacon();
    stamp("2024-03-05 10:16:05");  // a minute on: not read from the seconds of the last
    beacon();
    ProcessFrame(state, BinaryTimeFrame(1709633731500), stats);
    beacon();
    state.TimeText = "2024-03-05 09:00:00 set by hand";
    beacon();
    state.TimeText = "no time";
    beacon();
    ExpectSameAsFresh(state.records, "out of order");
    EXPECT_EQ(state.records.RxTimeIndex().LeftOut(), 2u);

    // A new data set with more records than the last starts over, not on top of the last.
    state.records.Reset();
    for (int s = 10; s < 20; ++s) {
        stamp(("2024-03-06 08:00:" + std::to_string(s)).c_str());
        beacon();
    }
    ExpectSameAsFresh(state.records, "after a reset");
    EXPECT_EQ(state.records.RxTimeIndex().Time(0), k20240305 + 86400 + 8 * 3600 + 10);
}

TEST(TimeIndex, LineBreaksBetweenPasses) {
    // Three passes of records 10 s apart (one second of jitter, two records sharing a time),
    // 90 minutes from pass to pass.
    std::vector<std::optional<double>> times;
    for (int pass = 0; pass < 3; ++pass) {
        for (int i = 0; i < 20; ++i)
            times.emplace_back(pass * 5400.0 + i * 10 + (i % 3 == 0 ? 1 : 0));
        times.emplace_back(times.back());
    }
    const TimeIndex index = IndexOf(times);
    EXPECT_DOUBLE_EQ(index.MedianSpacing(0, index.Size()), 10);
    EXPECT_EQ(GapBreaks(index, 0, index.Size(), kDefaultGapFactor),
              (std::vector<std::size_t>{20, 41}));
    // Within one pass nothing breaks; a factor past the pass spacing joins them all.
    EXPECT_TRUE(GapBreaks(index, 0, 21, kDefaultGapFactor).empty());
    EXPECT_TRUE(GapBreaks(index, 0, index.Size(), 1000).empty());
    // Records of one time have no spacing to measure: no break, and no division by zero.
    EXPECT_TRUE(GapBreaks(IndexOf({5, 5, 5}), 0, 3, kDefaultGapFactor).empty());
}

TEST(TimeAxis, StepFitsTheSpan) {
    struct {
        double span;
        TimeStep step;
    } cases[] = {
        {0.004, {TimeUnit::Millisecond, 1}},
        {0.03, {TimeUnit::Millisecond, 5}},
        {0.9, {TimeUnit::Millisecond, 100}},
        {4, {TimeUnit::Millisecond, 500}},
        {10, {TimeUnit::Second, 1}},
        {11, {TimeUnit::Second, 2}},
        {120, {TimeUnit::Second, 15}},
        {600, {TimeUnit::Minute, 1}},
        {3 * 3600, {TimeUnit::Minute, 30}},
        {86400, {TimeUnit::Hour, 3}},
        {20 * 86400, {TimeUnit::Day, 2}},
        {90 * 86400, {TimeUnit::Day, 14}},
        {365 * 86400, {TimeUnit::Month, 2}},
        {8 * 365.25 * 86400, {TimeUnit::Year, 1}},
        {300 * 365.25 * 86400, {TimeUnit::Year, 50}},
        {3000 * 365.25 * 86400, {TimeUnit::Year, 500}},
    };
    for (const auto& c : cases) {
        const TimeStep step = ChooseTimeStep(c.span, 10);
        EXPECT_EQ(step, c.step) << c.span << " s gave " << step.count << " of unit "
                                << static_cast<int>(step.unit);
    }
}

TEST(TimeAxis, LabelsCarryTheDateWhereItChanges) {
    struct {
        const char* from;
        const char* to;
        TimeStep step;
        std::vector<std::string> texts;  // "date|text" where a date stands above
    } cases[] = {
        {"2024-03-05 23:59:59",
         "2024-03-06 00:00:00.400",
         {TimeUnit::Millisecond, 200},
         {"2024-03-05|23:59:59.000", "23:59:59.200", "23:59:59.400", "23:59:59.600", "23:59:59.800",
          "2024-03-06|00:00:00.000", "00:00:00.200", "00:00:00.400"}},
        {"2024-03-05 20:30",
         "2024-03-06 03:00",
         {TimeUnit::Hour, 3},
         {"2024-03-05|21:00", "2024-03-06|00:00", "03:00"}},
        {"2024-01-31",
         "2024-05-01",
         {TimeUnit::Month, 1},
         {"2024-02", "2024-03", "2024-04", "2024-05"}},
        {"2019-06-01", "2026-01-01", {TimeUnit::Year, 2}, {"2020", "2022", "2024", "2026"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> texts;
        for (const TimeTick& tick : TimeTicks(*ParseRxTime(c.from), *ParseRxTime(c.to), c.step))
            texts.push_back(tick.date.empty() ? tick.text : tick.date + "|" + tick.text);
        EXPECT_EQ(texts, c.texts) << c.from;
    }
}

}  // namespace
