/*
 * Tests the TLE reader. ParseTle turns text into element sets plus findings that carry a file and
 * line. SetsOfSatellite picks one satellite's sets by number or name. NearestSet and
 * SatelliteOrbit::ModelAt choose the set whose epoch is closest to a time. LoadTleFile reports a
 * file it cannot open. Each test builds its text from the constant sets below and checks parsed
 * fields, exact finding messages or the chosen set.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orbit/SatelliteOrbit.h"
#include "orbit/Tle.h"
#include "orbit/TleText.h"
#include "state/FsPath.h"

namespace velmira {
namespace {

// Two sets of the verification set's first satellite and one of another.
constexpr const char* kVanguard1 =
    "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753\n"
    "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667\n";
constexpr const char* kMolniya =
    "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813\n"
    "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656\n";
constexpr const char* kArianeLine1 =
    "1 23599U 95029B   06171.76535463  .00085586  12891-6  12956-2 0  2905";
constexpr const char* kArianeLine2 =
    "2 23599   6.9327   0.2849 5782022 274.4436  25.2425  4.47796565123555";

TEST(Tle, ReadsTwoAndThreeLineSetsWithTheirColumns) {
    const std::string text = std::string("0 VANGUARD 1\r\n") + kVanguard1 + "\n" + kMolniya +
                             "  ariane 42p+3 r/b  \n" + kArianeLine1 + "   \n" + kArianeLine2;
    const TleFile f = ParseTle(text, "sets.tle");
    EXPECT_TRUE(f.findings.empty());
    ASSERT_EQ(f.sets.size(), 3u);
    const ElementSet& v = f.sets[0];
    EXPECT_EQ(v.name, "VANGUARD 1");
    EXPECT_EQ(v.catalogNumber, 5);
    EXPECT_EQ(v.line, 2);
    // 2000, day 179.78495062: 2000-01-01 00:00 is JD 2451544.5.
    EXPECT_NEAR(v.EpochJulianDate(), 2451544.5 + 178.78495062, 1e-8);
    // 946684800 is the Unix time of 2000-01-01 00:00 UTC; day 1 is January 1, so day 179.78495062
    // lies 178.78495062 days after it.
    EXPECT_NEAR(v.EpochUnixSeconds(), 946684800.0 + 178.78495062 * 86400, 1e-3);
    EXPECT_DOUBLE_EQ(v.ndot, 0.00000023);
    // The field "00000-0" reads as zero.
    EXPECT_DOUBLE_EQ(v.nddot, 0.0);
    EXPECT_DOUBLE_EQ(v.bstar, 0.28098e-4);
    EXPECT_DOUBLE_EQ(v.inclinationDeg, 34.2682);
    EXPECT_DOUBLE_EQ(v.raanDeg, 348.7242);
    EXPECT_DOUBLE_EQ(v.eccentricity, 0.1859667);
    EXPECT_DOUBLE_EQ(v.argPerigeeDeg, 331.7664);
    EXPECT_DOUBLE_EQ(v.meanAnomalyDeg, 19.3264);
    EXPECT_DOUBLE_EQ(v.meanMotion, 10.82419157);
    EXPECT_EQ(f.sets[1].name, "");  // a two-line set after a blank line has no name
    EXPECT_EQ(f.sets[2].name, "ariane 42p+3 r/b");
    // "12891-6" has an implied leading decimal point and an exponent, so it reads as 0.12891e-6.
    EXPECT_DOUBLE_EQ(f.sets[2].nddot, 0.12891e-6);
    EXPECT_DOUBLE_EQ(f.sets[2].bstar, 0.12956e-2);
    // 1958..2056: a two-digit year under 57 is of this century.
    EXPECT_NEAR(f.sets[1].EpochJulianDate(), 2453736.5 + 175.33215444, 1e-8);
}

// Each bad line stands between two good sets; it is named with its line and skipped, and the
// sets around it are still read.
TEST(Tle, NamesBadLinesAndSkipsTheirSets) {
    // A copy of the Molniya set, so that each case can damage one column of it.
    const std::string l1 = "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813";
    const std::string l2 = "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656";
    struct Case {
        const char* what;
        std::string line1, line2;
        int line;  // of the finding, in a file where the bad set starts at line 4
        const char* reason;
    };
    std::string wrongChecksum = l2;
    wrongChecksum[68] = '7';
    std::string letterInEpoch = l1;
    letterInEpoch[25] = 'x';
    std::string otherNumber = l2;
    otherNumber.replace(2, 5, "08196");
    std::string badEccentricity = l2;
    // Puts a blank inside the eccentricity field, columns 27-33.
    badEccentricity[29] = ' ';
    std::string lineThree = l2;
    lineThree[0] = '3';
    std::string noMeanMotion = l2;
    // Columns 53-63 become a mean motion of zero, which is refused because it is not above 0.
    noMeanMotion.replace(52, 11, " 0.00000000");
    using test::WithChecksum;
    const Case cases[] = {
        {"checksum", l1, wrongChecksum, 5, "checksum of line 2 is wrong"},
        {"column", WithChecksum(letterInEpoch), l2, 4, "line 1 columns 19-32: no epoch"},
        {"eccentricity", l1, WithChecksum(badEccentricity), 5,
         "line 2 columns 27-33: no eccentricity"},
        {"catalogue numbers", l1, WithChecksum(otherNumber), 5,
         "line 2 columns 3-7: catalogue number differs from line 1's"},
        {"long line", l1 + "0", l2, 4, "line 1 has 70 characters, not 69"},
        {"short line", l1, l2.substr(0, 68), 5, "line 2 has 68 characters, not 69"},
        {"line numbers", l1, lineThree, 4, "line 1 is not followed by a line 2"},
        {"no line 2", l1, "", 4, "line 1 is not followed by a line 2"},
        {"no line 1", "", l2, 5, "line 2 without a line 1 before it"},
        {"no mean motion", l1, WithChecksum(noMeanMotion), 5,
         "line 2 columns 53-63: mean motion is not above 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text =
            std::string(kVanguard1) + "BAD\n" + c.line1 + "\n" + c.line2 + "\n" + kMolniya;
        const TleFile f = ParseTle(text, "dir/bad.tle");
        ASSERT_EQ(f.findings.size(), 1u);
        EXPECT_EQ(f.findings[0].Message(),
                  "dir/bad.tle:" + std::to_string(c.line) + ": " + c.reason);
        std::vector<int> numbers;
        for (const ElementSet& s : f.sets) numbers.push_back(s.catalogNumber);
        // Only the damaged set is lost; the good sets on either side of it are still read.
        EXPECT_EQ(numbers, (std::vector<int>{5, 8195}));
    }
}

TEST(Tle, ChoosesTheSatelliteByNumberOrName) {
    // The two Vanguard sets are named in different case, yet both count as one satellite; the
    // cases show that numbers match without leading zeros or spaces and names without case or
    // outer spaces.
    const std::string text = std::string("VANGUARD 1\n") + kVanguard1 + "MOLNIYA 2-14\n" +
                             kMolniya + "Vanguard 1\n" + kVanguard1;
    const TleFile f = ParseTle(text, "all.tle");
    struct Case {
        const char* satellite;
        std::size_t sets;
        const char* error;
    };
    const Case cases[] = {
        {"5", 2, ""},
        {" 00005 ", 2, ""},
        {"  vanguard 1 ", 2, ""},
        {"MOLNIYA 2-14", 1, ""},
        {"8196", 0, "all.tle: no usable element set: none for satellite 8196"},
        {"SPUTNIK", 0, "all.tle: no usable element set: none for satellite SPUTNIK"},
        {"", 0, "all.tle: cannot choose a satellite: the file holds 2 satellites; name one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.satellite);
        Status status;
        const auto sets = SetsOfSatellite(f, c.satellite, "all.tle", status);
        EXPECT_EQ(sets.size(), c.sets);
        // The status is empty on success and holds the error otherwise.
        EXPECT_EQ(status ? status->Message() : "", c.error);
    }
    Status status;
    EXPECT_EQ(SetsOfSatellite(ParseTle(kMolniya, "one.tle"), "", "one.tle", status).size(), 1u);
    EXPECT_FALSE(status);
    // A file with no usable set gives the "holds none" error, not the one asking which satellite
    // to choose.
    SetsOfSatellite(ParseTle("1 garbage\n", "none.tle"), "", "none.tle", status);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Message(), "none.tle: no usable element set: the file holds none");
}

// NearestSet, and SatelliteOrbit's model for a time, on an archive of three sets out of order.
TEST(Tle, NearestSetByEpoch) {
    const ElementSet molniya = ParseTle(kMolniya, "m.tle").sets.at(0);
    // Three copies that differ only in epoch, stored out of order. The change of set falls at the
    // midpoint between epochs, where the earlier one is kept: day 5 still gives 20000 and day 10.5
    // still gives 20010. Times before the first epoch or after the last take the set at that end.
    std::vector<ElementSet> sets(3, molniya);
    sets[0].epochDays = 20000;
    sets[1].epochDays = 20011;
    sets[2].epochDays = 20010;
    const SatelliteOrbit orbit(sets);
    const double day0 = sets[0].EpochUnixSeconds();
    const struct {
        double days;
        double epoch;
    } cases[] = {{-100, 20000}, {4.9, 20000},  {5, 20000},  {5.1, 20010},
                 {10.5, 20010}, {10.6, 20011}, {11, 20011}, {400, 20011}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        const double t = day0 + c.days * 86400;
        // NearestSet and the orbit's model must agree for every time.
        EXPECT_EQ(NearestSet(sets, t).epochDays, c.epoch);
        EXPECT_EQ(orbit.ModelAt(t).EpochDays(), c.epoch);
    }
}

TEST(Tle, MissingFileIsAnErrorNamingIt) {
    TleFile f;
    // The returned Status is set on failure and names the path and the action that failed.
    const Status s = LoadTleFile(ToFsPath("no/such/file.tle"), f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->path, "no/such/file.tle");
    EXPECT_EQ(s->action, "cannot open");
}

}  // namespace
}  // namespace velmira
