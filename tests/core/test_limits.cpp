/*
 * Tests the limits module: parsing limits text into per-field bounds and a persistence count,
 * reporting bad lines with their file and line, loading and merging files, classifying a value
 * against the bands, and counting runs of out-of-band values. ParseLimits returns a LimitsFile
 * whose limits.fields is indexed by field and whose problems list the skipped lines.
 * LoadLimitsFile fills a LimitsFile the caller already has, and MergeLimits lays one parsed file
 * over another. ClassifyValue gives one value's state, and PersistenceRun and StateAt turn those
 * states into the state that counts for each record.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "limits/Limits.h"

using namespace velmira;

namespace {

// Indexes into limits.fields in the order the parser knows the fields; the other tests also use
// index 1 for PA Temperature and 13 for TX Duty Time.
constexpr std::size_t kMcu = 0;          // "MCU Temperature"
constexpr std::size_t kBackground = 12;  // "Background RSSI"

TEST(ParseLimits, SetsBoundsAndPersistencePerField) {
    // The text mixes a byte order mark, CRLF and LF endings, "#" and ";" comments, blank lines,
    // padded and differently cased keys and section names, and a leading "+". All of these must
    // parse without a problem.
    const LimitsFile f = ParseLimits(
        "\xEF\xBB\xBF# the operators' limits\r\n"
        "[MCU Temperature]\r\n"
        "red_low = -20\r\n"
        "yellow_low=-10.5\r\n"
        "  Yellow_High = +40  \r\n"
        "red_high = 55\r\n"
        "persistence = 3\r\n"
        "\n"
        "; a field without bounds\n"
        "[background rssi]\n"
        "red_high = -80\n",
        "limits.ini");
    EXPECT_TRUE(f.problems.empty()) << f.problems.front().Message();
    const FieldLimits& mcu = f.limits.fields[kMcu];
    EXPECT_EQ(mcu.redLow, -20);
    EXPECT_EQ(mcu.yellowLow, -10.5);
    EXPECT_EQ(mcu.yellowHigh, 40);
    EXPECT_EQ(mcu.redHigh, 55);
    EXPECT_EQ(mcu.persistence, 3U);
    const FieldLimits& bg = f.limits.fields[kBackground];
    // Bounds are optionals, and a key the section does not give stays empty; persistence defaults
    // to 1.
    EXPECT_FALSE(bg.redLow || bg.yellowLow || bg.yellowHigh);
    EXPECT_EQ(bg.redHigh, -80);
    EXPECT_EQ(bg.persistence, 1U);
    EXPECT_FALSE(f.limits.fields[1].Any());
    EXPECT_TRUE(f.limits.Any());
    // A section header with no keys under it sets nothing.
    EXPECT_FALSE(ParseLimits("# nothing set\n[PA Temperature]\n", "x").limits.Any());
}

// Each bad line is reported with its file and line and skipped; the good lines around it
// still count.
TEST(ParseLimits, BadLinesAreReportedAndSkipped) {
    struct {
        const char* line;
        const char* reason;  // the start of the reason
    } cases[] = {
        {"[Board Voltage]", "unknown field \"Board Voltage\""},
        {"[MCU Temperature", "a section header ends with ']'"},
        {"red_hgh = 3", "unknown key \"red_hgh\""},
        {"red_high = 3,5", "bad number \"3,5\" for red_high"},
        {"red_high = 4O", "bad number \"4O\""},
        {"red_high =", "bad number \"\""},
        {"red_high = inf", "bad number \"inf\""},
        {"red_high = nan", "bad number \"nan\""},
        {"red_high = ++3", "bad number \"++3\""},
        {"red_high = 30", "red_high out of order"},  // below yellow_high 40
        {"red_low = -5", "red_low out of order"},    // above yellow_low -10
        {"persistence = 0", "persistence \"0\" is not a whole number of at least 1"},
        {"persistence = two", "persistence \"two\" is not"},
        {"persistence = -1", "persistence \"-1\" is not"},
        {"persistence = 2.5", "persistence \"2.5\" is not"},
        {"red_high 60", "expected key = value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::string text =
            std::string("[MCU Temperature]\nyellow_low = -10\nyellow_high = 40\n") + c.line +
            "\nred_high = 50\n";
        const LimitsFile f = ParseLimits(text, "conf/limits.ini");
        ASSERT_EQ(f.problems.size(), 1U);
        EXPECT_EQ(f.problems[0].line, 4);
        // A bound set before the bad line survives it.
        EXPECT_EQ(f.limits.fields[kMcu].yellowHigh, 40);
        // After a bad header the section's keys belong to no field.
        if (c.line[0] != '[') {
            // The red_high = 50 after a bad key line still applies. After a bad header it belongs
            // to no field and is not reported, since the count stays at one problem.
            EXPECT_EQ(f.limits.fields[kMcu].redHigh, 50);
        }
        // rfind(prefix, 0) == 0 tests that the message starts with the prefix, so each case gives
        // only the start of its reason.
        EXPECT_EQ(f.problems[0].Message().rfind(std::string("conf/limits.ini:4: ") + c.reason, 0),
                  0U)
            << f.problems[0].Message();
    }
}

TEST(ParseLimits, TextOutsideASectionAndKeysOfAnUnknownOne) {
    const LimitsFile f = ParseLimits(
        "red_high = 5\n"
        "[No Such Field]\n"
        "red_high = 5\n"
        "[PA Temperature]\n"
        "red_high = 60\n",
        "l.ini");
    ASSERT_EQ(f.problems.size(), 2U);
    EXPECT_EQ(f.problems[0].Message().rfind("l.ini:1: text outside a section", 0), 0U);
    // The unknown section is reported once, at its header, not at each of its keys.
    EXPECT_EQ(f.problems[1].Message(), "l.ini:2: unknown field \"No Such Field\"");
    EXPECT_EQ(f.limits.fields[1].redHigh, 60);
    EXPECT_FALSE(f.limits.fields[kMcu].Any());
}

TEST(LimitsFile, MissingUnreadableAndMerged) {
    LimitsFile f;
    // This stale problem must be cleared by the load, even though the file is missing.
    f.problems.push_back({"old", 1, "stale"});
    // A missing file gives no Status and leaves no limits: it counts as a file with nothing set.
    EXPECT_FALSE(LoadLimitsFile("/nonexistent-velmira/limits.ini", f).has_value());
    EXPECT_FALSE(f.limits.Any());
    EXPECT_TRUE(f.problems.empty());

    const Status folder = LoadLimitsFile(std::filesystem::temp_directory_path(), f);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->reason, "is a folder");

    const auto path = std::filesystem::temp_directory_path() / "velmira_test_limits.ini";
    {
        std::FILE* out = std::fopen(path.string().c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("[MCU Temperature]\nred_high = 70\nbogus\n", out);
        std::fclose(out);
    }
    const Status read = LoadLimitsFile(path, f);
    // The file is removed before the asserts below, because a failing ASSERT returns at once and
    // would leave it behind.
    std::filesystem::remove(path);
    // Bad lines do not fail the load; they land in f.problems with the file's path and their line.
    ASSERT_FALSE(read.has_value()) << read->Message();
    EXPECT_EQ(f.limits.fields[kMcu].redHigh, 70);
    ASSERT_EQ(f.problems.size(), 1U);
    EXPECT_EQ(f.problems[0].Message(), path.string() + ":3: expected key = value");

    // A later file replaces the fields it names, even with an empty section, and keeps the rest.
    LimitsFile merged =
        ParseLimits("[MCU Temperature]\nred_high = 70\n[PA Temperature]\nred_high = 80\n", "a");
    // File "b" names PA Temperature with an empty section, so field 1 is cleared. It sets TX Duty
    // Time, and its line "x" is one problem tagged with file "b". MCU Temperature from "a" stays
    // at 70.
    MergeLimits(merged, ParseLimits("[PA Temperature]\n[TX Duty Time]\nyellow_high = 9\nx\n", "b"));
    EXPECT_EQ(merged.limits.fields[kMcu].redHigh, 70);
    EXPECT_FALSE(merged.limits.fields[1].Any());
    EXPECT_EQ(merged.limits.fields[13].yellowHigh, 9);
    ASSERT_EQ(merged.problems.size(), 1U);
    EXPECT_EQ(merged.problems[0].file, "b");
}

// Builds a FieldLimits from four optional bounds; {} leaves a bound unset.
FieldLimits Bands(std::optional<double> redLow, std::optional<double> yellowLow,
                  std::optional<double> yellowHigh, std::optional<double> redHigh,
                  unsigned persistence = 1) {
    FieldLimits f;
    f.redLow = redLow;
    f.yellowLow = yellowLow;
    f.yellowHigh = yellowHigh;
    f.redHigh = redHigh;
    f.persistence = persistence;
    return f;
}

TEST(ClassifyValue, BoundsAreInclusiveOnTheGoodSide) {
    using S = LimitState;
    // Each value equal to a bound falls on the good side. With all four bounds, 40 is Good and
    // 40.1 is YellowHigh; 50 is still YellowHigh and 50.1 is RedHigh.
    const FieldLimits all = Bands(-20, -10, 40, 50);
    const FieldLimits redOnly = Bands(-20, {}, {}, 50);
    // With only yellow_high set, no value above it reaches red, and nothing below it leaves Good.
    const FieldLimits yellowHighOnly = Bands({}, {}, 40, {});
    const struct {
        const FieldLimits* f;
        double value;
        LimitState state;
    } cases[] = {
        {&all, 0, S::Good},
        {&all, 40, S::Good},
        {&all, 40.1, S::YellowHigh},
        {&all, 50, S::YellowHigh},
        {&all, 50.1, S::RedHigh},
        {&all, -10, S::Good},
        {&all, -10.1, S::YellowLow},
        {&all, -20, S::YellowLow},
        {&all, -21, S::RedLow},
        {&redOnly, 50, S::Good},
        {&redOnly, 51, S::RedHigh},
        {&redOnly, -20.5, S::RedLow},
        {&yellowHighOnly, 1e9, S::YellowHigh},
        {&yellowHighOnly, -1e9, S::Good},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClassifyValue(*c.f, c.value), c.state) << c.value;
    }
    EXPECT_EQ(LimitStateName(S::YellowHigh), "yellow_high");
    EXPECT_EQ(LimitStateName(S::RedLow), "red_low");
}

// Runs of values through PersistenceRun and StateAt, which must agree record by record.
TEST(Persistence, RunsShorterAndLongerThanPersistence) {
    using S = LimitState;
    // Shorthand for the states these cases expect.
    constexpr S G = S::Good, Y = S::YellowHigh, R = S::RedHigh, L = S::YellowLow;
    const struct {
        const char* name;
        unsigned persistence;
        std::vector<double> values;
        std::vector<LimitState> states;
    } cases[] = {
        {"persistence 1 counts at once", 1, {0, 45, 0, 60}, {G, Y, G, R}},
        {"a run shorter than persistence", 3, {45, 60, 0, 45}, {G, G, G, G}},
        {"a run of exactly persistence", 3, {45, 45, 45}, {G, G, Y}},
        {"a longer run keeps counting, each record with its own state",
         3,
         {45, 60, 45, 60, 45},
         {G, G, Y, R, Y}},
        {"a good record breaks the run", 2, {45, 40, 45, 45}, {G, G, G, Y}},
        {"low and high sides make one run", 2, {-15, 45}, {G, Y}},
        {"the run's start at the first record", 2, {-15, -15, 0}, {G, L, G}},
        {"persistence 0 counts as 1", 0, {45}, {Y}},
    };
    const FieldLimits bands = Bands(-20, -10, 40, 50);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // StateAt reads persistence from the field, so the copy carries the case's value;
        // PersistenceRun takes it directly.
        FieldLimits f = bands;
        f.persistence = c.persistence;
        // The run is fed every state in record order. It returns Good until persistence
        // out-of-band records in a row have come, and from then on each record keeps its own
        // state. For example, with persistence 3 the values 45, 60, 45, 60, 45 give G, G, Y, R, Y.
        PersistenceRun run(c.persistence);
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(run.Next(ClassifyValue(f, c.values[i])), c.states[i]) << "record " << i;
            // at() throws on an index outside the values, so a StateAt reading beyond them shows
            // as a failure.
            EXPECT_EQ(StateAt(f, i, [&](std::size_t k) { return c.values.at(k); }), c.states[i])
                << "record " << i;
        }
    }
}

}  // namespace
