#include "orbit/RecordGeometry.h"

#include <cmath>

namespace velmira {

namespace {

constexpr double kUnixEpochDays = 7306.0;  // 1970-01-01 in the model's days since 1949-12-31
constexpr double kJulianDateOfModelDays = 2433281.5;
constexpr double kGridMinutes = OrbitSampler::kGridSeconds / 60;

// Returns whether a set's model follows Hermite's cubic over the grid closely enough. The
// model's velocity is not quite the derivative of its position: the difference grows with the
// eccentricity (0.15 m/s at 0.01, 0.6 m/s at 0.05, more on a Molniya orbit), and the cubic,
// which takes the velocity as that derivative, misses by as much times the grid. A deep-space
// model also bends its motion every 720 minutes (the resonance's integration steps), and
// below a perigee of 220 km drag changes the orbit within minutes. Those sets are rare for
// this program and are looked at directly.
bool Smooth(const ElementSet& set) {
    constexpr double earthRadiusKm = 6378.135;  // WGS-72, as the model
    constexpr double muKm3S2 = 398600.8;
    constexpr double twoPi = 6.283185307179586;
    const double n = set.meanMotion * twoPi / 86400;  // rad/s
    if (!(n > 0) || twoPi / n >= 225 * 60) return false;
    const double a = std::cbrt(muKm3S2 / (n * n));
    return set.eccentricity <= 0.01 && a * (1 - set.eccentricity) - earthRadiusKm >= 220;
}

}  // namespace

OrbitSampler::OrbitSampler(const SatelliteOrbit& orbit, const Station& station,
                           std::optional<double> frequencyMHz)
    : orbit_(&orbit), frame_(FrameOf(station)), frequencyHz_(frequencyMHz.value_or(0) * 1e6) {
    for (const ElementSet& set : orbit.Sets()) smooth_.push_back(Smooth(set));
}

OrbitSampler::Node OrbitSampler::Propagated(const Sgp4& model, long long gridIndex) const {
    const double minutes = static_cast<double>(gridIndex) * kGridMinutes;
    TemeState teme;
    Node node;
    node.error = model.Propagate(minutes, teme);
    if (node.error == Sgp4Error::None) {
        node.state = EarthFixed(teme, model.EpochDays() + minutes / 1440 + kJulianDateOfModelDays);
    }
    return node;
}

Sgp4Error OrbitSampler::Direct(const Sgp4& model, double unixSeconds, RecordGeometry& out) const {
    const double days = unixSeconds / 86400.0 + kUnixEpochDays;
    TemeState teme;
    const Sgp4Error e = model.Propagate((days - model.EpochDays()) * 1440.0, teme);
    if (e == Sgp4Error::None)
        Fill(LookFrom(frame_, EarthFixed(teme, days + kJulianDateOfModelDays)), out);
    return e;
}

void OrbitSampler::Fill(const LookAngles& look, RecordGeometry& out) const {
    out.elevationDeg = look.elevationDeg;
    out.azimuthDeg = look.azimuthDeg;
    out.rangeKm = look.rangeKm;
    out.rangeRateKmS = look.rangeRateKmS;
    out.dopplerHz = frequencyHz_ > 0 ? DopplerShiftHz(frequencyHz_, look.rangeRateKmS) : 0;
}

Sgp4Error OrbitSampler::At(double unixSeconds, RecordGeometry& out) {
    if (unixSeconds != lastTime_) {
        lastTime_ = unixSeconds;
        lastError_ = Look(unixSeconds, last_);
    }
    if (lastError_ == Sgp4Error::None) out = last_;
    return lastError_;
}

Sgp4Error OrbitSampler::Look(double unixSeconds, RecordGeometry& out) {
    // Both ends of an interval come from the model of the set nearest the time asked, so a
    // change of set between them never mixes two models in one interpolation.
    const std::size_t set = orbit_->IndexAt(unixSeconds);
    const Sgp4& model = orbit_->Model(set);
    if (!smooth_[set] || model.DeepSpace()) return Direct(model, unixSeconds, out);
    const double minutes = (unixSeconds / 86400.0 + kUnixEpochDays - model.EpochDays()) * 1440.0;
    const double grid = std::floor(minutes / kGridMinutes);
    if (!(std::abs(grid) < 1e15)) return Direct(model, unixSeconds, out);
    const auto index = static_cast<long long>(grid);
    if (&model != model_ || index != index_) {
        // Records mostly come in time order: the next interval starts where the last ended.
        start_ = &model == model_ && index == index_ + 1 ? end_ : Propagated(model, index);
        end_ = Propagated(model, index + 1);
        model_ = &model;
        index_ = index;
    }
    // Where the model fails at a grid point the time itself may still be fine: look directly.
    if (start_.error != Sgp4Error::None || end_.error != Sgp4Error::None) {
        return Direct(model, unixSeconds, out);
    }

    // Cubic Hermite in the Earth-fixed frame, from the positions and their derivatives (the
    // Earth-fixed velocities) at both ends; the look angles follow from the interpolated state,
    // which stays smooth where the angles do not (zenith, the azimuth's wrap).
    const double h = kGridSeconds;
    const double s = (minutes - grid * kGridMinutes) / kGridMinutes;
    const double s2 = s * s, s3 = s2 * s;
    const double h00 = 2 * s3 - 3 * s2 + 1, h10 = (s3 - 2 * s2 + s) * h;
    const double h01 = -2 * s3 + 3 * s2, h11 = (s3 - s2) * h;
    const double d00 = (6 * s2 - 6 * s) / h, d10 = 3 * s2 - 4 * s + 1;
    const double d01 = -d00, d11 = 3 * s2 - 2 * s;
    EarthFixedState at;
    for (int i = 0; i < 3; ++i) {
        const double p0 = start_.state.positionKm[i], v0 = start_.state.velocityKmS[i];
        const double p1 = end_.state.positionKm[i], v1 = end_.state.velocityKmS[i];
        at.positionKm[i] = h00 * p0 + h10 * v0 + h01 * p1 + h11 * v1;
        at.velocityKmS[i] = d00 * p0 + d10 * v0 + d01 * p1 + d11 * v1;
    }
    Fill(LookFrom(frame_, at), out);
    return Sgp4Error::None;
}

}  // namespace velmira
