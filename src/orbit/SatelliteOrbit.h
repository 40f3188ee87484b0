#pragma once

// One satellite's element sets with their models, for looking at it over a long time: each
// time is propagated with the set whose epoch is nearest to it.

#include <vector>

#include "orbit/Geometry.h"

namespace velmira {

class SatelliteOrbit {
  public:
    // Takes the satellite's sets (not empty, any order); sets up a model for each.
    explicit SatelliteOrbit(std::vector<ElementSet> sets);

    // Returns the model of the set whose epoch is nearest to a time in Unix seconds (UTC);
    // the earlier of two equally near.
    const Sgp4& ModelAt(double unixSeconds) const;

    // Takes a station and a time in Unix seconds; writes the look angles to out with the
    // nearest set's model and returns None, or returns that model's failure.
    Sgp4Error LookAt(const Station& station, double unixSeconds, LookAngles& out) const;

    // Returns the sets, in epoch order.
    const std::vector<ElementSet>& Sets() const { return sets_; }

  private:
    std::vector<ElementSet> sets_;
    std::vector<Sgp4> models_;  // one per set, same order
};

}  // namespace velmira
