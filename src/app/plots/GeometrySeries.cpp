#include "app/plots/GeometrySeries.h"

#include <array>
#include <cmath>
#include <utility>

#include "orbit/RecordGeometry.h"
#include "state/TimeIndex.h"

namespace velmira {

namespace {

struct GeometryFieldSpec {
    std::string_view name;
    std::string_view unit;
};

constexpr std::array<GeometryFieldSpec, kPlotFieldCount - kFieldCount> kGeometryFields{{
    {"Elevation", "deg"},
    {"Azimuth", "deg"},
    {"Range", "km"},
    {"Range Rate", "km/s"},
    {"Doppler", "Hz"},
}};

double Pick(const RecordGeometry& g, int field) {
    switch (field) {
        case kElevationField:
            return g.elevationDeg;
        case kAzimuthField:
            return g.azimuthDeg;
        case kRangeField:
            return g.rangeKm;
        case kRangeRateField:
            return g.rangeRateKmS;
        default:
            return g.dopplerHz;
    }
}

}  // namespace

std::string_view GeometryFieldName(int field) {
    return IsGeometryField(field)
               ? kGeometryFields[static_cast<std::size_t>(field - kFieldCount)].name
               : std::string_view();
}

std::string_view GeometryFieldUnit(int field) {
    return IsGeometryField(field)
               ? kGeometryFields[static_cast<std::size_t>(field - kFieldCount)].unit
               : std::string_view();
}

double ShownGeometryValue(int field, double value) {
    // As the CSV writes them: the model is good to far less than these digits.
    if (field == kDopplerField) return std::round(value);
    return std::round(value * 1000) / 1000;
}

GeometrySeries::GeometrySeries(PlotOrbit orbit, int field)
    : orbit_(std::move(orbit)), field_(field) {}

void GeometrySeries::Clear() {
    values_ = std::vector<double>();
}

void GeometrySeries::Sync(const RecordStore& store) {
    const std::size_t count = store.RecordCount();
    if (count < values_.size()) values_.clear();
    if (count == values_.size()) return;
    // The sampler interpolates between propagations a grid apart: records in time order reuse
    // the same interval, so a record costs a parse of its time and a few multiplications.
    OrbitSampler sampler(*orbit_.orbit, orbit_.station, orbit_.frequencyMHz);
    RxTimeReader readTime;
    values_.reserve(count);
    RecordGeometry g;
    for (std::size_t k = values_.size() + 1; k <= count; ++k) {
        const std::optional<double> t = readTime(store.RxTime(k));
        values_.push_back(t && sampler.At(*t, g) == Sgp4Error::None ? Pick(g, field_) : 0.0);
    }
}

}  // namespace velmira
