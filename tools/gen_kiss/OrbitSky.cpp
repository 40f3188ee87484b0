#include "gen_kiss/OrbitSky.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "state/FsPath.h"

namespace genkiss {
namespace {

// The received level at 500 km, the least range of an overhead pass of a 500 km orbit:
// a few watts into a small antenna on a yagi at the station leaves some 30 dB above the
// noise floor at the zenith, and still about 15 dB at the horizon's 2,600 km.
constexpr double kRssiAt500KmDbm = -75;
constexpr double kReferenceRangeKm = 500;

std::vector<velmira::ElementSet> LoadSets(const SkyOptions& options,
                                          std::vector<velmira::TleFinding>& findings) {
    velmira::TleFile file;
    if (const velmira::Status s = velmira::LoadTleFile(velmira::ToFsPath(options.tlePath), file)) {
        throw std::runtime_error(s->Message());
    }
    findings = file.findings;
    velmira::Status status;
    std::vector<velmira::ElementSet> sets =
        velmira::SetsOfSatellite(file, options.satellite, options.tlePath, status);
    if (status) throw std::runtime_error(status->Message());
    return sets;
}

[[noreturn]] void ModelFailed(const std::string& tlePath, velmira::Sgp4Error e) {
    throw std::runtime_error(
        tlePath + ": the orbit cannot be followed: " + std::string(velmira::Sgp4ErrorText(e)));
}

}  // namespace

OrbitSky::OrbitSky(const SkyOptions& options)
    : options_(options), orbit_(LoadSets(options, findings_)) {}

std::vector<velmira::PredictedPass> OrbitSky::Passes(double fromUnix, double toUnix) const {
    velmira::Sgp4Error error = velmira::Sgp4Error::None;
    // One set serves the whole window: gen_kiss asks for a day at a time, and an archive's
    // sets lie days apart, so the nearest to the window's middle is as good as any.
    const velmira::Sgp4& model = orbit_.ModelAt((fromUnix + toUnix) / 2);
    std::vector<velmira::PredictedPass> passes =
        velmira::PredictPasses(model, options_.station, fromUnix, toUnix, options_.maskDeg, error);
    if (error != velmira::Sgp4Error::None) ModelFailed(options_.tlePath, error);
    return passes;
}

SkyMoment OrbitSky::At(std::int64_t unixSeconds) const {
    velmira::LookAngles look;
    const velmira::Sgp4Error error =
        orbit_.LookAt(options_.station, static_cast<double>(unixSeconds), look);
    if (error != velmira::Sgp4Error::None) ModelFailed(options_.tlePath, error);
    SkyMoment m;
    m.elevationDeg = look.elevationDeg;
    m.rangeKm = look.rangeKm;
    // Free space alone: the level falls 6 dB per doubling of the range, so over a pass it
    // is highest at the closest approach and a low pass never gets as loud as a high one.
    m.rssiDbm = kRssiAt500KmDbm - 20 * std::log10(look.rangeKm / kReferenceRangeKm);
    // The satellite's receiver measures how far the uplink arrives from the frequency it
    // expects. Approaching (range rate negative), it meets the wave fronts faster and hears
    // the uplink high; receding, low. To first order in v/c that is the same shift as the
    // station would hear on a downlink of the same frequency, so DopplerShiftHz gives it:
    // positive before the closest approach, zero there, negative after.
    m.uplinkDopplerHz = velmira::DopplerShiftHz(options_.frequencyMHz * 1e6, look.rangeRateKmS);
    return m;
}

}  // namespace genkiss
