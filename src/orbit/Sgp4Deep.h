#pragma once

// The deep-space part of SGP4 (SDP4): lunar and solar perturbations and the resonances of
// 12-hour and 24-hour orbits. Internal to the orbit layer; Sgp4.h is the interface.

#include <cmath>

namespace velmira::sgp4detail {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
constexpr double kDegree = kPi / 180;
// WGS-72, as the element sets are fitted with.
constexpr double kEarthRadiusKm = 6378.135;
constexpr double kMu = 398600.8;  // km^3/s^2
constexpr double kJ2 = 0.001082616;
constexpr double kJ3 = -0.00000253881;
constexpr double kJ4 = -0.00000165597;
constexpr double kJ3OverJ2 = kJ3 / kJ2;
// sqrt(mu) in earth radii^1.5 per minute.
inline const double kXke = 60.0 / std::sqrt(kEarthRadiusKm * kEarthRadiusKm * kEarthRadiusKm / kMu);
// The Earth's rotation, radians per minute, as the resonance terms use it.
constexpr double kEarthRate = 4.37526908801129966e-3;

// The mean elements at epoch: radians, and radians per minute for the (Brouwer) mean motion.
struct Epoch0 {
    double e, incl, node, argp, m, n;
};

// Elements as they change over time (mean, or with the periodic terms once applied).
struct OrbitalElements {
    double e, incl, node, argp, m, n;
};

// The periodic terms of one body (the Sun or the Moon): coefficients of eccentricity,
// inclination, mean longitude, perigee and node, and the body's own mean anomaly.
struct BodyTerms {
    double e2, e3, i2, i3, l2, l3, l4, gh2, gh3, gh4, h2, h3;
    double zm0;  // the body's mean anomaly at epoch, radians
    double zn;   // its mean motion, radians/minute
    double ze;   // the eccentricity of its apparent orbit
};

struct DeepSpaceTerms {
    BodyTerms sun, moon;
    // Secular rates from both bodies, per minute.
    double dedt, didt, dmdt, domdt, dnodt;
    int resonance;            // 0 none, 1 one day (geosynchronous), 2 half a day (Molniya)
    double del1, del2, del3;  // one-day resonance
    double d2201, d2211, d3210, d3222, d4410, d4422, d5220, d5232, d5421, d5433;  // half-day
    double xfact, xlamo;  // the resonance's mean motion offset and angle at epoch
    double gsto;          // Greenwich sidereal angle at epoch, radians
};

// Takes the elements at epoch, the epoch (UTC days since 1949-12-31), the secular rates of the
// mean anomaly, node and perigee from the Earth's shape; returns the deep-space terms.
DeepSpaceTerms InitDeepSpace(const Epoch0& e0, double epochDays, double mdot, double nodedot,
                             double argpdot);

// Adds the lunar-solar secular change and the resonance to the mean elements m at t minutes.
void DeepSecular(const DeepSpaceTerms& ds, const Epoch0& e0, double argpdot, double t,
                 OrbitalElements& m);

// Adds the lunar-solar periodic terms at t minutes to p (Lyddane's form at low inclination).
void DeepPeriodic(const DeepSpaceTerms& ds, double t, OrbitalElements& p);

}  // namespace velmira::sgp4detail
