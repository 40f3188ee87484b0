#pragma once

// The plot fields beyond the beacon's 18: where the satellite was, as the station saw it, when
// each record was received. They exist only with an orbit and a station, and are computed for
// a field when a pane first shows it, never while a log loads. Qt-free.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "orbit/Geometry.h"
#include "orbit/SatelliteOrbit.h"
#include "state/TelemetryRecord.h"

namespace velmira {

class RecordStore;

// Plot fields kFieldCount .. kPlotFieldCount - 1 are the geometry's, in this order.
inline constexpr int kElevationField = kFieldCount;
inline constexpr int kAzimuthField = kFieldCount + 1;
inline constexpr int kRangeField = kFieldCount + 2;
inline constexpr int kRangeRateField = kFieldCount + 3;
inline constexpr int kDopplerField = kFieldCount + 4;
inline constexpr int kPlotFieldCount = kFieldCount + 5;

inline bool IsGeometryField(int field) {
    return field >= kFieldCount && field < kPlotFieldCount;
}
// The name of a geometry field ("Elevation", "Range Rate"...); empty for any other.
std::string_view GeometryFieldName(int field);
// The unit of a geometry field ("deg", "km", "km/s", "Hz"); empty for any other.
std::string_view GeometryFieldUnit(int field);
// The value of a record whose geometry cannot be computed: one without a usable reception
// time, or one at which the orbit model fails. Plotted as nothing, never as a number.
inline constexpr double kNoGeometryValue = std::numeric_limits<double>::quiet_NaN();
// A geometry value rounded as it is shown: 3 decimals, whole hertz for the Doppler shift.
double ShownGeometryValue(int field, double value);

// Clears the upper halves of the processor's wide vector registers (x86-64 with AVX; nothing
// elsewhere). Code of the window's libraries can leave them dirty, after which every SSE
// instruction of the orbit's maths waits on them: on the machines measured, six times slower.
// Call before a long run of orbit computations.
void ClearWideRegisters();

// The orbit the geometry fields look at, from the station.
struct PlotOrbit {
    std::shared_ptr<const SatelliteOrbit> orbit;  // not null
    Station station;
    std::optional<double> frequencyMHz;  // none: no Doppler field
    // Whether field is a geometry field this orbit gives (Doppler needs a frequency).
    bool Gives(int field) const {
        return IsGeometryField(field) && (field != kDopplerField || frequencyMHz.has_value());
    }
};

// One geometry field of every record of a store, by record number, grown as records come.
class GeometrySeries {
  public:
    // Takes the orbit and a field it gives; holds nothing until Sync.
    GeometrySeries(PlotOrbit orbit, int field);

    // Brings the values up to the store's records: computes those of the records added since
    // the last call, or of all when the store holds fewer than were computed (a new data set).
    // A record without a usable reception time, or one the model fails at, gets
    // kNoGeometryValue.
    void Sync(const RecordStore& store);
    // Sync for the series of several fields of one orbit, in one pass over the records: one
    // look at a record's time gives every field.
    static void SyncTogether(std::span<GeometrySeries* const> series, const RecordStore& store);
    // The records of store whose values Sync would compute.
    std::size_t Pending(const RecordStore& store) const;
    // Forgets every value: the next Sync computes all again.
    void Clear();
    int Field() const { return field_; }
    // The values by record (record k at k - 1), as far as computed.
    const std::vector<double>& Values() const { return values_; }
    // The value of record k (1-based, computed); kNoGeometryValue when it has none.
    double Value(std::size_t k) const { return values_[k - 1]; }

  private:
    PlotOrbit orbit_;
    int field_;
    std::vector<double> values_;
};

}  // namespace velmira
