#pragma once

// SGP4/SDP4, the analytic orbit model that NORAD's element sets are fitted to, as Vallado,
// Crawford, Hujsak and Kelso revised it ("Revisiting Spacetrack Report #3", AIAA 2006-6753):
// near-Earth and deep-space (resonances, lunar and solar terms), WGS-72 constants, the
// "improved" operation mode. Positions and velocities are in the TEME frame of the epoch.

#include <array>
#include <cstdint>
#include <string_view>

#include "orbit/Sgp4Deep.h"
#include "orbit/Tle.h"

namespace velmira {

// The model's failures, numbered as the paper numbers them (5 is no longer used).
enum class Sgp4Error : std::uint8_t {
    None = 0,
    Eccentricity = 1,           // mean eccentricity outside [-0.001, 1)
    MeanMotion = 2,             // mean motion not above 0
    PerturbedEccentricity = 3,  // eccentricity with lunar-solar terms outside [0, 1]
    SemiLatusRectum = 4,        // semi-latus rectum below 0
    Decayed = 6,                // the orbit lies inside the Earth
};

// Returns a short English text of the failure, e.g. "the satellite has decayed".
std::string_view Sgp4ErrorText(Sgp4Error e);

// A position (km) and velocity (km/s) in TEME.
struct TemeState {
    std::array<double, 3> positionKm{};
    std::array<double, 3> velocityKmS{};
};

// One satellite's model, set up once from an element set. Propagate is const and keeps no
// state between calls, so one model may serve several threads.
class Sgp4 {
  public:
    // Takes an element set; sets up the model. Never fails: a set the model cannot follow
    // fails at Propagate.
    explicit Sgp4(const ElementSet& set);

    // Takes minutes since the set's epoch; writes the state to out and returns None, or
    // returns the model's failure (out then holds no meaning).
    Sgp4Error Propagate(double minutes, TemeState& out) const;

    // Returns whether the orbit's period is 225 minutes or more (the deep-space branch).
    bool DeepSpace() const { return deepSpace_; }
    // Returns the set's epoch, UTC days since 1949-12-31 00:00.
    double EpochDays() const { return epochDays_; }

  private:
    void InitDrag(double ao, double perigeeKm, double sinio);
    sgp4detail::OrbitalElements SecularWithDrag(double t, double& tempa, double& tempe,
                                                double& templ) const;
    Sgp4Error Position(const sgp4detail::OrbitalElements& p, double am, double nm,
                       TemeState& out) const;

    double epochDays_;
    bool deepSpace_ = false;
    bool simple_ = false;      // perigee under 220 km (or deep space): fewer drag terms
    sgp4detail::Epoch0 e0_{};  // the elements at epoch, in radians and radians/minute
    double bstar_;
    double eta_ = 0, cc1_ = 0, cc4_ = 0, cc5_ = 0, d2_ = 0, d3_ = 0, d4_ = 0;
    double delmo_ = 0, sinmao_ = 0, omgcof_ = 0, xmcof_ = 0, nodecf_ = 0;
    double t2cof_ = 0, t3cof_ = 0, t4cof_ = 0, t5cof_ = 0;
    double mdot_ = 0, argpdot_ = 0, nodedot_ = 0;
    double aycof_ = 0, xlcof_ = 0, con41_ = 0, x1mth2_ = 0, x7thm1_ = 0;
    sgp4detail::DeepSpaceTerms deep_{};
};

}  // namespace velmira
