#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/Process.h"
#include "orbit/RecordGeometry.h"
#include "orbit/TleText.h"
#include "state/FsPath.h"

namespace velmira {
namespace {

using test::WithChecksum;

// An element set of the ISS (400 km, 51.6 degrees) and the Molniya of the verification set.
const std::string kIssLine1 =
    "1 25544U 98067A   24001.50000000  .00016717  00000-0  30270-3 0  9999";
const std::string kIssLine2 =
    "2 25544  51.6416 247.4627 0006703 130.5360 325.0288 15.49815328432149";
constexpr const char* kMolniya =
    "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813\n"
    "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656\n";
constexpr double kFrequencyMHz = 437.525;

std::vector<ElementSet> SetsOf(const std::string& text) {
    const TleFile f = ParseTle(text, "test.tle");
    EXPECT_TRUE(f.findings.empty());
    return f.sets;
}

// A station straight under the satellite at a time (on a sphere, a little off its track), so
// that the day holds a pass close to the zenith.
Station StationUnder(const SatelliteOrbit& orbit, double unixSeconds) {
    const Sgp4& model = orbit.ModelAt(unixSeconds);
    const double days = unixSeconds / 86400.0 + 7306.0;
    TemeState teme;
    EXPECT_EQ(model.Propagate((days - model.EpochDays()) * 1440.0, teme), Sgp4Error::None);
    const EarthFixedState e = EarthFixed(teme, days + 2433281.5);
    const auto& p = e.positionKm;
    constexpr double deg = 180 / 3.14159265358979323846;
    return {std::atan2(p[2], std::hypot(p[0], p[1])) * deg + 0.03,
            std::atan2(p[1], p[0]) * deg + 0.02, 250};
}

struct Deviation {
    double elevation = 0, azimuth = 0, range = 0, rangeRate = 0, doppler = 0, maxElevation = -90;
};

// Samples the times in the order given and compares each with a direct look at that time.
Deviation Compare(const SatelliteOrbit& orbit, const Station& station,
                  const std::vector<double>& times) {
    OrbitSampler sampler(orbit, station, kFrequencyMHz);
    Deviation d;
    for (double t : times) {
        RecordGeometry g;
        LookAngles look;
        const Sgp4Error direct = orbit.LookAt(station, t, look);
        EXPECT_EQ(sampler.At(t, g), direct) << t;
        if (direct != Sgp4Error::None) continue;
        const double az = std::abs(g.azimuthDeg - look.azimuthDeg);
        d.elevation = std::max(d.elevation, std::abs(g.elevationDeg - look.elevationDeg));
        d.azimuth = std::max(d.azimuth, std::min(az, 360 - az));
        d.range = std::max(d.range, std::abs(g.rangeKm - look.rangeKm));
        d.rangeRate = std::max(d.rangeRate, std::abs(g.rangeRateKmS - look.rangeRateKmS));
        d.doppler = std::max(d.doppler, std::abs(g.dopplerHz - DopplerShiftHz(kFrequencyMHz * 1e6,
                                                                              look.rangeRateKmS)));
        d.maxElevation = std::max(d.maxElevation, look.elevationDeg);
    }
    return d;
}

// Times over a day around a time, at an odd step so that they fall everywhere in the grid.
std::vector<double> DayAround(double unixSeconds, double step) {
    std::vector<double> times;
    for (double t = unixSeconds - 43200; t < unixSeconds + 43200; t += step) times.push_back(t);
    return times;
}

void ExpectWithinBounds(const Deviation& d) {
    EXPECT_LT(d.elevation, 0.001);
    EXPECT_LT(d.azimuth, 0.001);
    EXPECT_LT(d.range, 0.001);     // km
    EXPECT_LT(d.rangeRate, 2e-4);  // km/s
    EXPECT_LT(d.doppler, 0.3);     // Hz
}

TEST(OrbitSampler, FollowsADirectLookOverADayInAnyOrder) {
    const std::vector<ElementSet> iss = SetsOf(kIssLine1 + "\n" + kIssLine2 + "\n");
    const std::vector<ElementSet> molniya = SetsOf(kMolniya);
    std::string eccentric = kIssLine2;
    eccentric.replace(26, 7, "0100000");  // the largest eccentricity that is interpolated
    const std::vector<ElementSet> issEccentric =
        SetsOf(kIssLine1 + "\n" + WithChecksum(eccentric) + "\n");
    const std::vector<ElementSet> vanguard = SetsOf(
        "1 00005U 58002B   00179.78495062  .00000023  00000-0  28098-4 0  4753\n"
        "2 00005  34.2682 348.7242 1859667 331.7664  19.3264 10.82419157413667\n");
    const struct {
        const char* what;
        std::vector<ElementSet> sets;
        double afterEpoch;  // seconds, where the station is put under the satellite
        double highestAtLeast;
    } cases[] = {
        {"ISS, near the zenith", iss, 3 * 3600, 85},
        {"ISS, another pass", iss, -7 * 3600, 60},
        {"ISS with an eccentricity of 0.01", issEccentric, 3 * 3600, 80},
        {"Vanguard 1, near the Earth and eccentric (0.19)", vanguard, 2 * 3600, 80},
        {"Molniya, deep space", molniya, 5 * 3600, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SatelliteOrbit orbit(c.sets);
        const double middle = c.sets[0].EpochUnixSeconds() + c.afterEpoch;
        const Station station = StationUnder(orbit, middle);
        std::vector<double> times = DayAround(middle, 7.3);
        const Deviation inOrder = Compare(orbit, station, times);
        EXPECT_GT(inOrder.maxElevation, c.highestAtLeast);
        ExpectWithinBounds(inOrder);
        std::shuffle(times.begin(), times.end(), std::mt19937(7));
        std::reverse(times.begin(), times.begin() + 50);
        ExpectWithinBounds(Compare(orbit, station, times));
    }
}

// An archive of two sets that disagree: each time is seen with the set nearest it, also in
// the grid interval that holds the change from one to the other.
TEST(OrbitSampler, KeepsToTheNearestSetAcrossItsChange) {
    std::string later1 = kIssLine1, later2 = kIssLine2;
    later1.replace(18, 14, "24002.00000000");
    later2.replace(43, 8, "335.0288");  // ten degrees further along: the models disagree
    const SatelliteOrbit orbit(SetsOf(kIssLine1 + "\n" + kIssLine2 + "\n" + WithChecksum(later1) +
                                      "\n" + WithChecksum(later2) + "\n"));
    ASSERT_EQ(orbit.Sets().size(), 2u);
    const double change =
        (orbit.Sets()[0].EpochUnixSeconds() + orbit.Sets()[1].EpochUnixSeconds()) / 2;
    ASSERT_NE(&orbit.ModelAt(change - 1), &orbit.ModelAt(change + 1));
    const Station station = StationUnder(orbit, change);
    std::vector<double> times;
    for (double t = change - 200; t < change + 200; t += 0.7) times.push_back(t);
    ExpectWithinBounds(Compare(orbit, station, times));
    std::reverse(times.begin(), times.end());
    ExpectWithinBounds(Compare(orbit, station, times));
}

// A satellite that decays (MINOTAUR R/B of the verification set, lost about 55 minutes after
// its epoch): up to then values as a direct look, then the model's failure, also for the
// times whose grid interval reaches past it.
TEST(OrbitSampler, EndsWhereTheModelFails) {
    const SatelliteOrbit orbit(
        SetsOf("1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534\n"
               "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708\n"));
    const double epoch = orbit.Sets()[0].EpochUnixSeconds();
    std::vector<double> times;
    for (double t = epoch; t < epoch + 3600; t += 3.7) times.push_back(t);
    LookAngles look;
    ASSERT_EQ(orbit.LookAt({0, 0, 0}, times.back(), look), Sgp4Error::Decayed);
    ExpectWithinBounds(Compare(orbit, StationUnder(orbit, epoch + 1800), times));
}

TEST(OrbitSampler, NoDopplerWithoutAFrequency) {
    const SatelliteOrbit orbit(SetsOf(kIssLine1 + "\n" + kIssLine2 + "\n"));
    OrbitSampler sampler(orbit, {45, 10, 0}, std::nullopt);
    RecordGeometry g;
    ASSERT_EQ(sampler.At(orbit.Sets()[0].EpochUnixSeconds() + 1234.5, g), Sgp4Error::None);
    EXPECT_NE(g.rangeRateKmS, 0);
    EXPECT_EQ(g.dopplerHz, 0);
}

// The file's bad lines come back as findings also when the orbit is built; a file that
// cannot be read, or has no set of the satellite, is an error that names it.
TEST(LoadSatelliteOrbit, ReadsTheFileAndNamesWhatFails) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("velmira-orbit-" + test::UserTag());
    std::filesystem::create_directories(dir);
    const std::string path = FromFsPath(dir / "sats.tle");
    {
        std::string broken = kIssLine2;
        broken[68] = broken[68] == '0' ? '1' : '0';
        std::ofstream(ToFsPath(path), std::ios::binary) << "ISS (ZARYA)\n"
                                                        << kIssLine1 << "\n"
                                                        << kIssLine2 << "\n"
                                                        << kIssLine1 << "\n"
                                                        << broken << "\n"
                                                        << kMolniya;
    }
    const struct {
        std::string path, satellite;
        bool loads;
        std::size_t findings;
    } cases[] = {
        {path, "25544", true, 1},  {path, " iss (zarya) ", true, 1},
        {path, "8195", true, 1},   {path, "", false, 1},  // two satellites: which one?
        {path, "99999", false, 1}, {FromFsPath(dir / "missing.tle"), "25544", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + c.satellite);
        std::optional<SatelliteOrbit> orbit;
        std::vector<TleFinding> findings;
        const Status s = LoadSatelliteOrbit(c.path, c.satellite, orbit, findings);
        EXPECT_EQ(!s, c.loads);
        EXPECT_EQ(orbit.has_value(), c.loads);
        if (s) {
            EXPECT_EQ(s->path, c.path);
        }
        ASSERT_EQ(findings.size(), c.findings);
        if (!findings.empty()) {
            EXPECT_EQ(findings[0].file, path);
            EXPECT_EQ(findings[0].line, 5);
        }
        if (orbit) {
            EXPECT_EQ(orbit->Sets().size(), 1u);
        }
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace velmira
