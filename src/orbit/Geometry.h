#pragma once

// Where a satellite stands as a ground station sees it: TEME to the Earth-fixed frame through
// Greenwich mean sidereal time (IAU-82, polar motion left out), then azimuth, elevation,
// range, range rate and the Doppler shift of the satellite's signal.

#include "orbit/Sgp4.h"

namespace velmira {

// A ground station on the WGS-84 ellipsoid.
struct Station {
    double latitudeDeg = 0;   // geodetic, north positive
    double longitudeDeg = 0;  // east positive
    double heightM = 0;       // above the ellipsoid
};

// The satellite as the station sees it.
struct LookAngles {
    double azimuthDeg = 0;    // from north through east, [0, 360)
    double elevationDeg = 0;  // above the horizon, [-90, 90]
    double rangeKm = 0;
    double rangeRateKmS = 0;  // positive while the satellite moves away
};

// Takes a Julian date (UT1; UTC serves within a second); returns the Greenwich mean sidereal
// angle of the IAU-82 model in radians, [0, 2 pi).
double GreenwichMeanSiderealTime(double julianDateUt1);

// Takes a station; returns its Earth-fixed position in km.
std::array<double, 3> StationPosition(const Station& station);

// Takes a station, the satellite's TEME state and the Julian date of that state (UTC);
// returns the look angles. The same as LookFrom(FrameOf(station), EarthFixed(...)).
LookAngles Look(const Station& station, const TemeState& satellite, double julianDate);

// A station's Earth-fixed position (km) and its local east, north and up unit vectors.
struct StationFrame {
    std::array<double, 3> positionKm{};
    std::array<double, 3> east{}, north{}, up{};
};

// The satellite in the Earth-fixed frame: its position (km) and its velocity relative to the
// turning Earth (km/s), which is the time derivative of that position.
struct EarthFixedState {
    std::array<double, 3> positionKm{};
    std::array<double, 3> velocityKmS{};
};

// Takes a station; returns its frame, to be computed once for many looks.
StationFrame FrameOf(const Station& station);

// Takes the satellite's TEME state and its Julian date (UTC); returns it Earth-fixed.
EarthFixedState EarthFixed(const TemeState& satellite, double julianDate);

// Takes a station's frame and the satellite's Earth-fixed state; returns the look angles.
LookAngles LookFrom(const StationFrame& frame, const EarthFixedState& satellite);

// Takes a model, a station and a time in Unix seconds (UTC); writes the look angles at that
// time to out and returns None, or returns the model's failure.
Sgp4Error LookAt(const Sgp4& model, const Station& station, double unixSeconds, LookAngles& out);

// Takes the transmitted frequency in Hz and the range rate in km/s; returns the shift in Hz
// of the frequency received at the station (negative while the satellite moves away).
double DopplerShiftHz(double frequencyHz, double rangeRateKmS);

}  // namespace velmira
