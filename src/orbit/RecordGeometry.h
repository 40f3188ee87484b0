#pragma once

// The satellite's geometry at the reception time of each record, fast enough for every record
// of a large log: the model is propagated on a fixed grid of times and the Earth-fixed state is
// interpolated between grid points.

#include <limits>
#include <optional>
#include <vector>

#include "orbit/SatelliteOrbit.h"

namespace velmira {

// What a record gains from the orbit.
struct RecordGeometry {
    double elevationDeg = 0, azimuthDeg = 0, rangeKm = 0, rangeRateKmS = 0, dopplerHz = 0;
};

// Looks at one orbit from one station at many times. Not thread-safe (it caches the last grid
// interval); one sampler per thread.
class OrbitSampler {
  public:
    // Takes the orbit (which must outlive the sampler), the station and the satellite's
    // transmit frequency in MHz (no Doppler without it).
    OrbitSampler(const SatelliteOrbit& orbit, const Station& station,
                 std::optional<double> frequencyMHz);

    // Takes a time in Unix seconds (UTC), in any order; writes the geometry at that time to out
    // and returns None, or returns the model's failure (out then unchanged). Each value is
    // within 0.001 degree, 1 m, 0.2 m/s and 0.3 Hz (at 437 MHz) of a direct LookAt with the set
    // nearest that time; the same as it where a set's model is not smooth enough and is
    // propagated at every time (deep space, an eccentricity above 0.01, a perigee below
    // 220 km). Asked the same time again (several outputs of one record), it answers from
    // the last look.
    Sgp4Error At(double unixSeconds, RecordGeometry& out);

    // The spacing of the grid of a near-Earth set's model, in seconds from its epoch.
    static constexpr double kGridSeconds = 60;

  private:
    struct Node {
        EarthFixedState state;
        Sgp4Error error = Sgp4Error::None;
    };
    Node Propagated(const Sgp4& model, long long gridIndex) const;
    Sgp4Error Direct(const Sgp4& model, double unixSeconds, RecordGeometry& out) const;
    // At without the last look.
    Sgp4Error Look(double unixSeconds, RecordGeometry& out);
    void Fill(const LookAngles& look, RecordGeometry& out) const;

    const SatelliteOrbit* orbit_;
    std::vector<bool> smooth_;  // per set: whether its model is interpolated
    StationFrame frame_;
    double frequencyHz_ = 0;  // 0: no Doppler
    // The cached interval [index, index + 1] of the grid, both ends from model_.
    const Sgp4* model_ = nullptr;
    long long index_ = 0;
    Node start_, end_;
    // The last look: its time (NaN before the first), answer and geometry.
    double lastTime_ = std::numeric_limits<double>::quiet_NaN();
    Sgp4Error lastError_ = Sgp4Error::None;
    RecordGeometry last_;
};

}  // namespace velmira
