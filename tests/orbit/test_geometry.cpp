/*
 * Checks the geometry helpers against values worked out independently: sidereal time at two known
 * epochs, look angles for points placed by hand in the station's local north, east and up frame,
 * and the sign and size of the Doppler shift. TemeOf turns an Earth-fixed point into TEME at the
 * sidereal angle of the same Julian date that Look is given, so Look's rotation back should undo
 * it exactly. Each case's answer then follows from the local frame alone.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "orbit/Geometry.h"

namespace velmira {
namespace {

// GreenwichMeanSiderealTime returns radians; dividing by this gives degrees to compare with the
// table.
constexpr double kDeg = 3.14159265358979323846 / 180;

TEST(Geometry, GreenwichMeanSiderealTimeAtKnownEpochs) {
    const struct {
        double julianDate;
        double degrees;
    } cases[] = {
        {2451545.0, 280.46061837},  // 2000-01-01 12:00 UT1, the model's own constant
        // Vallado's example 3-5: 1992-08-20 12:14 UT1.
        {2448854.5 + (12 + 14 / 60.0) / 24, 152.578787810},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(GreenwichMeanSiderealTime(c.julianDate) / kDeg, c.degrees, 1e-6);
    }
}

// A point fixed to the Earth (and its velocity in the Earth-fixed frame) written in TEME at
// sidereal angle g, as SGP4 would give it.
TemeState TemeOf(const std::array<double, 3>& r, const std::array<double, 3>& v, double g) {
    // Earth's rotation rate in rad/s. With omega along z, omega cross r added to the Earth-fixed
    // velocity gives (vx - omega*ry, vy + omega*rx). Position and that velocity are then both
    // turned by g about z, which leaves z unchanged.
    constexpr double omega = 7.292115146706979e-5;
    const double c = std::cos(g), s = std::sin(g);
    const double vx = v[0] - omega * r[1];
    const double vy = v[1] + omega * r[0];
    TemeState t;
    t.positionKm = {c * r[0] - s * r[1], s * r[0] + c * r[1], r[2]};
    t.velocityKmS = {c * vx - s * vy, s * vx + c * vy, v[2]};
    return t;
}

TEST(Geometry, LookAnglesAtHandCheckedPoints) {
    const double jd = 2461024.25;  // any time: the points are fixed to the Earth
    const double g = GreenwichMeanSiderealTime(jd);
    const Station station{52.2, 21.0, 120};
    const std::array<double, 3> s = StationPosition(station);
    const double lat = station.latitudeDeg * kDeg, lon = station.longitudeDeg * kDeg;
    // Up is the ellipsoid normal at the geodetic latitude, and north and east complete the local
    // frame as orthogonal unit vectors, so along moves the station by exactly the km given.
    const std::array<double, 3> up = {std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon),
                                      std::sin(lat)};
    const std::array<double, 3> north = {-std::sin(lat) * std::cos(lon),
                                         -std::sin(lat) * std::sin(lon), std::cos(lat)};
    const std::array<double, 3> east = {-std::sin(lon), std::cos(lon), 0};
    const auto along = [&](const std::array<double, 3>& d, double km) {
        return std::array<double, 3>{s[0] + d[0] * km, s[1] + d[1] * km, s[2] + d[2] * km};
    };
    const auto times = [](const std::array<double, 3>& d, double k) {
        return std::array<double, 3>{d[0] * k, d[1] * k, d[2] * k};
    };
    const struct {
        const char* what;
        std::array<double, 3> r, v;
        // An azimuth of -1 marks a case straight overhead, where azimuth has no meaning and is not
        // checked.
        double azimuth, elevation, range, rangeRate;
    } cases[] = {
        // 500 km straight above the station: the same point of the ellipsoid 500 km higher.
        {"zenith", StationPosition({52.2, 21.0, 500120}), {}, -1, 90, 500, 0},
        {"north horizon", along(north, 2000), {}, 0, 0, 2000, 0},
        {"east horizon", along(east, 1500), {}, 90, 0, 1500, 0},
        {"west, 30 degrees up",
         along({-east[0] * std::cos(30 * kDeg) + up[0] * 0.5,
                -east[1] * std::cos(30 * kDeg) + up[1] * 0.5,
                -east[2] * std::cos(30 * kDeg) + up[2] * 0.5},
               900),
         {},
         270,
         30,
         900,
         0},
        {"receding", along(up, 800), times(up, 3.0), -1, 90, 800, 3.0},
        {"approaching", along(north, 1000), times(north, -2.5), 0, 0, 1000, -2.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LookAngles look = Look(station, TemeOf(c.r, c.v, g), jd);
        EXPECT_NEAR(look.elevationDeg, c.elevation, 1e-6);
        if (c.azimuth >= 0) {
            EXPECT_NEAR(look.azimuthDeg, c.azimuth, 1e-6);
        }
        EXPECT_NEAR(look.rangeKm, c.range, 1e-6);
        // Range rate gets a tighter tolerance because each velocity is an exact multiple of a unit
        // vector along the line of sight, so a point receding at 3 km/s must give +3.
        EXPECT_NEAR(look.rangeRateKmS, c.rangeRate, 1e-9);
    }
}

// A positive range rate, receding, gives a negative shift of -f*rr/c with c in km/s; a zero range
// rate must give exactly zero.
TEST(Geometry, DopplerFallsWhileTheSatelliteRecedes) {
    // 437 MHz at 3 km/s: 437e6 * 3 / 299792.458 = 4373.03 Hz.
    EXPECT_NEAR(DopplerShiftHz(437e6, 3.0), -4373.0253, 1e-3);
    EXPECT_NEAR(DopplerShiftHz(437e6, -3.0), 4373.0253, 1e-3);
    EXPECT_EQ(DopplerShiftHz(437e6, 0.0), 0.0);
}

}  // namespace
}  // namespace velmira
