#pragma once

// Passes of a satellite over a station: when it rises above an elevation mask (AOS), stands
// highest (TCA) and sets again (LOS).

#include <vector>

#include "orbit/Geometry.h"

namespace velmira {

struct PredictedPass {
    double aosUnix = 0;  // Unix seconds (UTC) of the rise above the mask
    double tcaUnix = 0;  // of the greatest elevation
    double losUnix = 0;  // of the set below the mask
    double maxElevationDeg = 0;
    double aosAzimuthDeg = 0;
    double losAzimuthDeg = 0;
};

// Takes a model, a station, a window of Unix seconds [fromUnix, toUnix] and an elevation mask
// in degrees; returns the passes above the mask that reach into the window, in time order,
// each time within a few milliseconds. A pass under way at a window's edge is followed past
// it to its true AOS or LOS (up to a day). When the model fails at some time, error is set
// and the passes before it are returned; otherwise error is None.
std::vector<PredictedPass> PredictPasses(const Sgp4& model, const Station& station, double fromUnix,
                                         double toUnix, double maskDeg, Sgp4Error& error);

}  // namespace velmira
