#pragma once

// One satellite's element sets with their models, for looking at it over a long time: each
// time is propagated with the set whose epoch is nearest to it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "orbit/Geometry.h"
#include "orbit/Tle.h"

namespace velmira {

class SatelliteOrbit {
  public:
    // Takes the satellite's sets (not empty, any order); sets up a model for each.
    explicit SatelliteOrbit(std::vector<ElementSet> sets);

    // Returns the model of the set whose epoch is nearest to a time in Unix seconds (UTC);
    // the earlier of two equally near.
    const Sgp4& ModelAt(double unixSeconds) const { return models_[IndexAt(unixSeconds)]; }
    // Returns the index in Sets() of the set ModelAt chooses.
    std::size_t IndexAt(double unixSeconds) const;
    // Returns the model of Sets()[index].
    const Sgp4& Model(std::size_t index) const { return models_[index]; }

    // Takes a station and a time in Unix seconds; writes the look angles to out with the
    // nearest set's model and returns None, or returns that model's failure.
    Sgp4Error LookAt(const Station& station, double unixSeconds, LookAngles& out) const;

    // Returns the sets, in epoch order.
    const std::vector<ElementSet>& Sets() const { return sets_; }

  private:
    std::vector<ElementSet> sets_;
    std::vector<Sgp4> models_;  // one per set, same order
};

// Takes the UTF-8 path of a TLE file and the satellite (NORAD number or name; empty when the
// file holds one satellite); reads the file, chooses the satellite's sets and builds out from
// them. The file's skipped lines are appended to findings, whatever the result. Fails with an
// Error naming the file when it cannot be read or holds no usable set for the satellite; out
// is then empty.
Status LoadSatelliteOrbit(const std::string& tlePath, std::string_view satellite,
                          std::optional<SatelliteOrbit>& out, std::vector<TleFinding>& findings);

}  // namespace velmira
