#include "orbit/Passes.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace velmira {

namespace {

// The coarse scan's step. A pass is found from the samples above the mask, or from a sample
// that is a local maximum below it (a pass that grazes the mask between two samples).
constexpr double kStepS = 20.0;
constexpr double kPrecisionS = 1e-3;
constexpr double kFollowS = 86400.0;  // how far a pass is followed past the window's edge

// Elevation above the mask as a function of time; remembers the model's first failure.
class Elevation {
  public:
    Elevation(const Sgp4& model, const Station& station, double maskDeg)
        : model_(model), station_(station), mask_(maskDeg) {}

    // Returns the elevation above the mask at t, or nullopt once the model has failed.
    std::optional<double> At(double t) {
        LookAngles look;
        const Sgp4Error e = LookAt(model_, station_, t, look);
        if (e != Sgp4Error::None) {
            if (error == Sgp4Error::None) error = e;
            return std::nullopt;
        }
        return look.elevationDeg - mask_;
    }

    double AzimuthAt(double t) {
        LookAngles look;
        LookAt(model_, station_, t, look);
        return look.azimuthDeg;
    }

    Sgp4Error error = Sgp4Error::None;

  private:
    const Sgp4& model_;
    const Station& station_;
    double mask_;
};

// Takes times below and above the mask (either order); returns the crossing between them.
double Crossing(Elevation& el, double below, double above) {
    while (std::abs(above - below) > kPrecisionS) {
        const double mid = 0.5 * (below + above);
        const auto e = el.At(mid);
        if (!e) return mid;
        (*e > 0 ? above : below) = mid;
    }
    return 0.5 * (below + above);
}

// Returns the time of the greatest elevation in [a, b] (golden-section search; a pass's
// elevation has one maximum).
double Highest(Elevation& el, double a, double b) {
    const double r = (std::sqrt(5.0) - 1) / 2;
    double c = b - r * (b - a), d = a + r * (b - a);
    double fc = el.At(c).value_or(-1e9), fd = el.At(d).value_or(-1e9);
    while (b - a > kPrecisionS) {
        if (fc > fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = el.At(c).value_or(-1e9);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = el.At(d).value_or(-1e9);
        }
    }
    return 0.5 * (a + b);
}

// Walks from t by step (negative: back in time) while the satellite stays above the mask,
// at most kFollowS; returns the last time above, and sets after to the first time below.
double LastAbove(Elevation& el, double t, double step, double& after) {
    for (double walked = 0; walked < kFollowS; walked += std::abs(step)) {
        const auto e = el.At(t + step);
        if (!e || *e <= 0) {
            after = t + step;
            return t;
        }
        t += step;
    }
    after = t;
    return t;
}

// Completes a pass whose samples above the mask run from first to last.
PredictedPass Complete(Elevation& el, double first, double last) {
    double before = 0, after = 0;
    first = LastAbove(el, first, -kStepS, before);
    last = LastAbove(el, last, kStepS, after);
    PredictedPass p;
    p.aosUnix = Crossing(el, before, first);
    p.losUnix = Crossing(el, after, last);
    // The highest sample lies within a step of the greatest elevation.
    double best = first, bestE = -1e9;
    for (double t = first; t <= last; t += kStepS) {
        const double e = el.At(t).value_or(-1e9);
        if (e > bestE) {
            best = t;
            bestE = e;
        }
    }
    p.tcaUnix = Highest(el, std::max(p.aosUnix, best - kStepS), std::min(p.losUnix, best + kStepS));
    p.maxElevationDeg = 0;  // set by the caller, which knows the mask
    p.aosAzimuthDeg = el.AzimuthAt(p.aosUnix);
    p.losAzimuthDeg = el.AzimuthAt(p.losUnix);
    return p;
}

}  // namespace

std::vector<PredictedPass> PredictPasses(const Sgp4& model, const Station& station, double fromUnix,
                                         double toUnix, double maskDeg, Sgp4Error& error) {
    std::vector<PredictedPass> passes;
    Elevation el(model, station, maskDeg);
    double prevT = fromUnix - kStepS;
    std::optional<double> prev = el.At(prevT);
    bool above = false;     // whether the samples are above the mask since firstAbove
    double firstAbove = 0;  // the first sample of the pass under way
    for (double t = fromUnix; prev && t <= toUnix + kStepS; t += kStepS) {
        const auto e = el.At(t);
        if (!e) break;
        if (*e > 0 && !above) firstAbove = t;
        if (*e <= 0 && above) passes.push_back(Complete(el, firstAbove, prevT));
        above = *e > 0;
        // A local maximum below the mask: the pass may graze it between samples.
        if (*e <= 0 && *prev <= 0 && t > fromUnix) {
            const auto before = el.At(prevT - kStepS);
            if (before && *prev > *before && *prev > *e && *prev > -1.0) {
                const double top = Highest(el, prevT - kStepS, t);
                if (el.At(top).value_or(-1) > 0) passes.push_back(Complete(el, top, top));
            }
        }
        prevT = t;
        prev = e;
    }
    if (above && el.error == Sgp4Error::None) passes.push_back(Complete(el, firstAbove, prevT));
    // The scan looks one step past the window; a pass that rises there is not the window's.
    while (!passes.empty() && passes.back().aosUnix > toUnix) passes.pop_back();
    for (PredictedPass& p : passes) {
        LookAngles look;
        LookAt(model, station, p.tcaUnix, look);
        p.maxElevationDeg = look.elevationDeg;
    }
    error = el.error;
    return passes;
}

}  // namespace velmira
