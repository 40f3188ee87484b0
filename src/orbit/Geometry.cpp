#include "orbit/Geometry.h"

#include <algorithm>
#include <cmath>

namespace velmira {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kDegree = kPi / 180;
// WGS-84, the ellipsoid station coordinates are given on.
constexpr double kWgs84RadiusKm = 6378.137;
constexpr double kWgs84Flattening = 1 / 298.257223563;
// The Earth's rotation relative to the equinox, rad/s, as the IAU-82 sidereal time has it.
constexpr double kEarthRotation = 7.292115146706979e-5;
constexpr double kSpeedOfLightKmS = 299792.458;

}  // namespace

double GreenwichMeanSiderealTime(double julianDateUt1) {
    const double t = (julianDateUt1 - 2451545.0) / 36525.0;
    // Seconds of sidereal time; 876600 hours are the 36525 days of a century.
    const double seconds = -6.2e-6 * t * t * t + 0.093104 * t * t +
                           (876600.0 * 3600 + 8640184.812866) * t + 67310.54841;
    double angle = std::fmod(seconds * kDegree / 240.0, kTwoPi);
    if (angle < 0) angle += kTwoPi;
    return angle;
}

std::array<double, 3> StationPosition(const Station& station) {
    const double lat = station.latitudeDeg * kDegree;
    const double lon = station.longitudeDeg * kDegree;
    const double e2 = kWgs84Flattening * (2 - kWgs84Flattening);
    const double sinLat = std::sin(lat);
    const double n = kWgs84RadiusKm / std::sqrt(1 - e2 * sinLat * sinLat);
    const double h = station.heightM / 1000;
    return {(n + h) * std::cos(lat) * std::cos(lon), (n + h) * std::cos(lat) * std::sin(lon),
            (n * (1 - e2) + h) * sinLat};
}

StationFrame FrameOf(const Station& station) {
    const double lat = station.latitudeDeg * kDegree;
    const double lon = station.longitudeDeg * kDegree;
    const double sl = std::sin(lat), cl = std::cos(lat), so = std::sin(lon), co = std::cos(lon);
    StationFrame f;
    f.positionKm = StationPosition(station);
    f.east = {-so, co, 0};
    f.north = {-sl * co, -sl * so, cl};
    f.up = {cl * co, cl * so, sl};
    return f;
}

EarthFixedState EarthFixed(const TemeState& satellite, double julianDate) {
    // A turn by the sidereal angle about z; the velocity loses the frame's rotation, so it is
    // the velocity the station sees.
    const double g = GreenwichMeanSiderealTime(julianDate);
    const double cg = std::cos(g), sg = std::sin(g);
    const auto& r = satellite.positionKm;
    const auto& v = satellite.velocityKmS;
    EarthFixedState e;
    const double x = cg * r[0] + sg * r[1];
    const double y = -sg * r[0] + cg * r[1];
    e.positionKm = {x, y, r[2]};
    e.velocityKmS = {cg * v[0] + sg * v[1] + kEarthRotation * y,
                     -sg * v[0] + cg * v[1] - kEarthRotation * x, v[2]};
    return e;
}

LookAngles LookFrom(const StationFrame& frame, const EarthFixedState& satellite) {
    const auto& p = satellite.positionKm;
    const auto& s = frame.positionKm;
    const auto& vel = satellite.velocityKmS;
    const double rho[3] = {p[0] - s[0], p[1] - s[1], p[2] - s[2]};
    const auto dot = [&rho](const std::array<double, 3>& d) {
        return d[0] * rho[0] + d[1] * rho[1] + d[2] * rho[2];
    };
    const double east = dot(frame.east);
    const double north = dot(frame.north);
    const double up = dot(frame.up);

    LookAngles look;
    look.rangeKm = std::sqrt(rho[0] * rho[0] + rho[1] * rho[1] + rho[2] * rho[2]);
    look.elevationDeg = std::asin(std::clamp(up / look.rangeKm, -1.0, 1.0)) / kDegree;
    double az = std::atan2(east, north) / kDegree;
    if (az < 0) az += 360;
    look.azimuthDeg = az >= 360 ? 0 : az;
    look.rangeRateKmS = (rho[0] * vel[0] + rho[1] * vel[1] + rho[2] * vel[2]) / look.rangeKm;
    return look;
}

LookAngles Look(const Station& station, const TemeState& satellite, double julianDate) {
    return LookFrom(FrameOf(station), EarthFixed(satellite, julianDate));
}

Sgp4Error LookAt(const Sgp4& model, const Station& station, double unixSeconds, LookAngles& out) {
    constexpr double unixEpochDays = 7306.0;  // 1970-01-01 in the model's days since 1949-12-31
    const double days = unixSeconds / 86400.0 + unixEpochDays;
    TemeState state;
    const Sgp4Error e = model.Propagate((days - model.EpochDays()) * 1440.0, state);
    if (e == Sgp4Error::None) out = Look(station, state, days + 2433281.5);
    return e;
}

double DopplerShiftHz(double frequencyHz, double rangeRateKmS) {
    // First order in v/c: at a LEO satellite's 7.5 km/s the second-order term is under
    // 1e-9 of the frequency, below a hertz up to 1 GHz.
    return -frequencyHz * rangeRateKmS / kSpeedOfLightKmS;
}

}  // namespace velmira
