#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "orbit/Passes.h"

namespace velmira {
namespace {

// CBERS 2, a sun-synchronous satellite at about 780 km, from the SGP4 verification set.
constexpr const char* kCbers2 =
    "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836\n"
    "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550\n";

ElementSet Cbers2() {
    return ParseTle(kCbers2, "cbers2.tle").sets.at(0);
}

// The passes a search second by second finds: the first and last whole second above the
// mask, and the highest one.
std::vector<PredictedPass> FineSearch(const Sgp4& model, const Station& station, double from,
                                      double to, double mask) {
    std::vector<PredictedPass> passes;
    bool above = false;
    for (double t = from; t <= to; t += 1) {
        LookAngles look;
        EXPECT_EQ(LookAt(model, station, t, look), Sgp4Error::None);
        const bool now = look.elevationDeg > mask;
        if (now && !above) passes.push_back({t, t, t, look.elevationDeg, look.azimuthDeg, 0});
        if (now) {
            PredictedPass& p = passes.back();
            p.losUnix = t;
            p.losAzimuthDeg = look.azimuthDeg;
            if (look.elevationDeg > p.maxElevationDeg) {
                p.maxElevationDeg = look.elevationDeg;
                p.tcaUnix = t;
            }
        }
        above = now;
    }
    return passes;
}

TEST(Passes, AgreeWithASearchSecondBySecond) {
    const ElementSet set = Cbers2();
    const Sgp4 model(set);
    // A day from the epoch, the first pass under way at the start; stations at several
    // latitudes and masks.
    const struct {
        Station station;
        double mask;
    } cases[] = {
        {{50.08, 14.42, 300}, 0},
        {{50.08, 14.42, 300}, 10},
        {{-33.9, 18.4, 0}, 5},
        {{78.2, 15.6, 500}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("station at " + std::to_string(c.station.latitudeDeg) + ", mask " +
                     std::to_string(c.mask));
        const double from = set.EpochUnixSeconds() + 3600;
        const double to = from + 86400;
        Sgp4Error error = Sgp4Error::Decayed;
        const auto passes = PredictPasses(model, c.station, from, to, c.mask, error);
        EXPECT_EQ(error, Sgp4Error::None);
        auto fine = FineSearch(model, c.station, from - 1200, to + 1200, c.mask);
        // Only the passes that reach into the window.
        std::erase_if(fine,
                      [&](const PredictedPass& p) { return p.losUnix < from || p.aosUnix > to; });
        ASSERT_EQ(passes.size(), fine.size());
        EXPECT_GE(passes.size(), 3u);
        for (std::size_t i = 0; i < passes.size(); ++i) {
            SCOPED_TRACE("pass " + std::to_string(i));
            const PredictedPass& p = passes[i];
            const PredictedPass& f = fine[i];
            // The fine search's AOS is the first whole second after the true AOS.
            EXPECT_NEAR(p.aosUnix, f.aosUnix - 0.5, 0.5);
            EXPECT_NEAR(p.losUnix, f.losUnix + 0.5, 0.5);
            EXPECT_NEAR(p.tcaUnix, f.tcaUnix, 1.0);
            // No sample stands higher than the greatest elevation, and a second moves little.
            EXPECT_GE(p.maxElevationDeg, f.maxElevationDeg - 1e-6);
            EXPECT_LT(p.maxElevationDeg, f.maxElevationDeg + 0.05);
            // Azimuths a second apart, near the horizon.
            EXPECT_NEAR(p.aosAzimuthDeg, f.aosAzimuthDeg, 0.5);
            EXPECT_NEAR(p.losAzimuthDeg, f.losAzimuthDeg, 0.5);
        }
    }
}

// A mask a hair under a pass's greatest elevation leaves it a few seconds above the mask,
// which the scan's samples can step over.
TEST(Passes, FindAPassThatGrazesTheMask) {
    const ElementSet set = Cbers2();
    const Sgp4 model(set);
    const Station station{50.08, 14.42, 300};
    const double from = set.EpochUnixSeconds();
    auto fine = FineSearch(model, station, from, from + 86400, 0);
    ASSERT_FALSE(fine.empty());
    const PredictedPass& low = *std::min_element(
        fine.begin(), fine.end(),
        [](const auto& a, const auto& b) { return a.maxElevationDeg < b.maxElevationDeg; });
    // Windows that start a few seconds apart put the scan's samples anywhere around the top.
    for (const double shift : {0.0, 4.0, 8.0, 12.0, 16.0}) {
        SCOPED_TRACE(shift);
        const double mask = low.maxElevationDeg - 0.0002;
        const double start = low.tcaUnix - 1800 + shift;
        Sgp4Error error = Sgp4Error::None;
        const auto passes = PredictPasses(model, station, start, start + 3600, mask, error);
        ASSERT_EQ(passes.size(), 1u);
        EXPECT_NEAR(passes[0].tcaUnix, low.tcaUnix, 1.0);
        EXPECT_LT(passes[0].aosUnix, passes[0].tcaUnix);
        EXPECT_GT(passes[0].losUnix, passes[0].tcaUnix);
        EXPECT_LT(passes[0].losUnix - passes[0].aosUnix, 20.0);
    }
}

TEST(Passes, StopAtTheModelsFailure) {
    // The verification set's sub-orbital case decays about 50 minutes after its epoch.
    const TleFile f = ParseTle(
        "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534\n"
        "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708\n",
        "minotaur.tle");
    ASSERT_EQ(f.sets.size(), 1u);
    const Sgp4 model(f.sets[0]);
    Sgp4Error error = Sgp4Error::None;
    const double epoch = f.sets[0].EpochUnixSeconds();
    PredictPasses(model, {0, 0, 0}, epoch, epoch + 86400, 0, error);
    EXPECT_EQ(error, Sgp4Error::Decayed);
}

}  // namespace
}  // namespace velmira
