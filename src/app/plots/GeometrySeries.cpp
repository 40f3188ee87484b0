#include "app/plots/GeometrySeries.h"

#include <algorithm>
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

void ClearWideRegisters() {
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    // vzeroupper needs AVX: asked at run time, as the program is built for plain x86-64.
    if (__builtin_cpu_supports("avx")) asm volatile("vzeroupper" ::: "memory");
#endif
}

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

std::size_t GeometrySeries::Pending(const RecordStore& store) const {
    const std::size_t count = store.RecordCount();
    // Fewer records than computed is a new data set: all are computed again.
    return count < values_.size() ? count : count - values_.size();
}

void GeometrySeries::Clear() {
    values_ = std::vector<double>();
}

void GeometrySeries::Sync(const RecordStore& store) {
    GeometrySeries* const self = this;
    SyncTogether(std::span(&self, 1), store);
}

void GeometrySeries::SyncTogether(std::span<GeometrySeries* const> series,
                                  const RecordStore& store) {
    if (series.empty()) return;
    const std::size_t count = store.RecordCount();
    std::size_t from = count;
    for (GeometrySeries* s : series) {
        if (count < s->values_.size()) s->values_.clear();
        s->values_.reserve(count);
        from = std::min(from, s->values_.size());
    }
    if (from == count) return;
    // The sampler interpolates between propagations a grid apart: records in time order reuse
    // the same interval, so a record costs a parse of its time and a few multiplications.
    const PlotOrbit& orbit = series.front()->orbit_;
    ClearWideRegisters();
    OrbitSampler sampler(*orbit.orbit, orbit.station, orbit.frequencyMHz);
    RecordGeometry g;
    const TimeIndex& index = store.RxTimeIndex();
    if (from == 0 && index.Covered() == count) {
        // All anew: the store's index has every time read already, and in time order, which
        // keeps the sampler on one interval of its grid for several records.
        for (GeometrySeries* s : series) s->values_.assign(count, kNoGeometryValue);
        for (std::size_t i = 0; i < index.Size(); ++i) {
            if (sampler.At(index.Time(i), g) != Sgp4Error::None) continue;
            const std::size_t k = index.Record(i);
            for (GeometrySeries* s : series) s->values_[k - 1] = Pick(g, s->field_);
        }
        return;
    }
    // Records added since: their times read from their texts.
    RxTimeReader readTime;
    for (std::size_t k = from + 1; k <= count; ++k) {
        const std::optional<double> t = readTime(store.RxTime(k));
        const bool known = t && sampler.At(*t, g) == Sgp4Error::None;
        for (GeometrySeries* s : series) {
            // A series further on than this record has its value already.
            if (s->values_.size() != k - 1) continue;
            s->values_.push_back(known ? Pick(g, s->field_) : kNoGeometryValue);
        }
    }
}

}  // namespace velmira
