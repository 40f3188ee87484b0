/*
 * Checks the settings parsers, each of which returns an empty string when it accepts the text and
 * a reason otherwise. ParseStation reads latitude, longitude and an optional height in metres, and
 * StationText writes a station back in a form ParseStation reads again. ApplyOrbitSettings lays
 * the key=value lines of one conf.ini over the settings before it. It resolves a relative TLE path
 * against that file's folder and records a SettingProblem for each refused value, which keeps the
 * earlier value.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "orbit/OrbitSettings.h"

namespace velmira {
namespace {

TEST(OrbitSettings, StationTextsAreReadOrRefusedWithAReason) {
    struct Case {
        const char* text;
        bool good;
        Station station;
    };
    // Spaces around numbers and a leading '+' are accepted, and height defaults to 0. Latitude
    // must lie within -90..90, a longitude of 350 comes back as -10 while 360 is refused, and a
    // height of 20000 is refused while -500 is not. Only plain decimals are read: no nan, no
    // exponent and no decimal comma.
    const Case cases[] = {
        {"48.1,11.6", true, {48.1, 11.6, 0}},
        {" -33.5 , 151.25 , 40 ", true, {-33.5, 151.25, 40}},
        {"+10,350,0", true, {10, -10, 0}},  // east of 180 is west
        {"90,-180,-500", true, {90, -180, -500}},
        {"48.1", false, {}},
        {"48.1,11.6,1,2", false, {}},
        {"48.1;11.6", false, {}},
        {"48,1,11,6", false, {}},  // four numbers: a decimal comma is no station
        {"91,0", false, {}},
        {"0,360", false, {}},
        {"0,0,20000", false, {}},
        {"nan,0", false, {}},
        {"1e2,0", false, {}},
        {",", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        // Out starts with values no case would parse to, so a refused text can be checked for
        // leaving it untouched.
        Station out{1, 2, 3};
        const std::string why = ParseStation(c.text, out);
        EXPECT_EQ(why.empty(), c.good) << c.text << ": " << why;
        if (c.good) {
            EXPECT_DOUBLE_EQ(out.latitudeDeg, c.station.latitudeDeg) << c.text;
            EXPECT_DOUBLE_EQ(out.longitudeDeg, c.station.longitudeDeg) << c.text;
            EXPECT_DOUBLE_EQ(out.heightM, c.station.heightM) << c.text;
            Station back;
            // Writing a parsed station and reading it back must give the same text again.
            EXPECT_EQ(ParseStation(StationText(out), back), "");
            EXPECT_EQ(StationText(back), StationText(out));
        } else {
            EXPECT_DOUBLE_EQ(out.latitudeDeg, 1) << c.text << " changed the station";
        }
    }
}

TEST(OrbitSettings, ConfIniSetsEachKeyAndNamesABadValueWhichLeavesTheOneBefore) {
    OrbitSettings before;
    before.frequencyMHz = 145.8;
    before.station = Station{1, 2, 3};
    std::vector<SettingProblem> problems;
    // Comment lines, CRLF endings, a lowercase key and spaces around key and value are all
    // accepted. FREQUENCY with a decimal comma and a negative PASS_GAP are refused, which keeps
    // 145.8 from before and the default 600.
    const OrbitSettings s = ApplyOrbitSettings(before,
                                               "# station\n"
                                               "TLE=elements/velmira.tle\r\n"
                                               "satellite = VELMIRA-1 \n"
                                               "STATION=48.0,11.0,500\n"
                                               "FREQUENCY=437,525\n"
                                               "PASS_GAP=-5\n"
                                               "ELEVATION_MASK=5\n",
                                               "/etc/velmira/conf.ini", problems);
    // Compared as paths: Windows joins with its own separator.
    EXPECT_EQ(std::filesystem::path(s.tlePath),
              std::filesystem::path("/etc/velmira/elements/velmira.tle"));
    EXPECT_EQ(s.satellite, "VELMIRA-1");
    ASSERT_TRUE(s.station);
    EXPECT_DOUBLE_EQ(s.station->heightM, 500);
    ASSERT_TRUE(s.frequencyMHz);
    EXPECT_DOUBLE_EQ(*s.frequencyMHz, 145.8);
    EXPECT_DOUBLE_EQ(s.passGapSeconds, 600);
    EXPECT_DOUBLE_EQ(s.elevationMaskDeg, 5);
    ASSERT_EQ(problems.size(), 2u);
    // A problem's message names the file, the line as written and the reason.
    EXPECT_EQ(problems[0].Message(),
              "/etc/velmira/conf.ini: FREQUENCY=437,525: is no frequency in MHz");
    EXPECT_EQ(problems[1].key, "PASS_GAP");

    // A later file clears what an earlier one set, keeps what it does not name, and takes an
    // absolute TLE path as it stands.
    problems.clear();
    const OrbitSettings later =
        ApplyOrbitSettings(s, "STATION=\nTLE=/srv/all.tle\n", "user/conf.ini", problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_FALSE(later.station);
    EXPECT_EQ(later.tlePath, "/srv/all.tle");
    EXPECT_EQ(later.satellite, "VELMIRA-1");
}

// A frequency and a pass gap must be above 0, with fractions allowed; an elevation mask must be
// below 90 and may be negative.
TEST(OrbitSettings, NumbersOutsideTheirRangesAreRefused) {
    double v = 7;
    EXPECT_NE(ParseFrequencyMHz("0", v), "");
    EXPECT_NE(ParseFrequencyMHz("-437", v), "");
    EXPECT_EQ(ParseFrequencyMHz("437.525", v), "");
    EXPECT_DOUBLE_EQ(v, 437.525);
    EXPECT_NE(ParsePassGapSeconds("0", v), "");
    EXPECT_EQ(ParsePassGapSeconds("90.5", v), "");
    EXPECT_NE(ParseElevationMaskDeg("90", v), "");
    EXPECT_NE(ParseElevationMaskDeg("ten", v), "");
    EXPECT_EQ(ParseElevationMaskDeg("-2.5", v), "");
    EXPECT_DOUBLE_EQ(v, -2.5);
}

}  // namespace
}  // namespace velmira
