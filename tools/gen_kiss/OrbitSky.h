#pragma once
// gen_kiss's view of a real orbit: the passes of a satellite over a ground station from its
// element sets, and what the radio link gives a beacon heard at a moment of a pass.

#include <cstdint>
#include <string>
#include <vector>

#include "orbit/Passes.h"
#include "orbit/SatelliteOrbit.h"
#include "orbit/Tle.h"

namespace genkiss {

// The orbit and station a run is asked for.
struct SkyOptions {
    std::string tlePath;    // UTF-8
    std::string satellite;  // NORAD number or name; empty: the file's only satellite
    velmira::Station station;
    double frequencyMHz = 437.525;  // the uplink's, which the satellite's receiver measures
    double maskDeg = 0;             // beacons are heard only above this elevation
};

// The link at one moment, before the receiver's noise and the pass's crystal offset.
struct SkyMoment {
    double elevationDeg = 0;
    double rangeKm = 0;
    double rssiDbm = 0;          // free-space loss over the range
    double uplinkDopplerHz = 0;  // the uplink's offset as the satellite receives it
};

class OrbitSky {
  public:
    // Takes the options; reads the element sets of the satellite. Throws std::runtime_error
    // with a message naming the file when it cannot be read or holds no set of the satellite.
    explicit OrbitSky(const SkyOptions& options);

    // Returns the passes above the mask that reach into [fromUnix, toUnix], in time order
    // (one under way at an edge is followed to its true AOS or LOS). Throws
    // std::runtime_error when the model fails within them (a decayed orbit).
    std::vector<velmira::PredictedPass> Passes(double fromUnix, double toUnix) const;

    // Returns the link at a whole second (Unix, UTC). Throws std::runtime_error when the
    // model fails there.
    SkyMoment At(std::int64_t unixSeconds) const;

    // Returns the elevation mask in degrees.
    double MaskDeg() const { return options_.maskDeg; }

    // Returns the lines of the file that were skipped, for the user to see.
    const std::vector<velmira::TleFinding>& Findings() const { return findings_; }

  private:
    SkyOptions options_;
    std::vector<velmira::TleFinding> findings_;
    velmira::SatelliteOrbit orbit_;
};

}  // namespace genkiss
