#include "gen_kiss/Satellite.h"

#include <algorithm>

#include "state/FieldTable.h"

namespace genkiss {
namespace {

// 2023-09-01 00:00:00; each seed's epoch lies within 60 days after it.
constexpr std::int64_t kEarliestEpoch = 1693526400;
constexpr std::int64_t kSecondsPerDay = 86400;
constexpr std::int64_t kOrbitPeriod = 5700;
// Mean time between reboots, for coasting from the epoch; per gap between passes the
// chance is set to match (about one pass gap in 250).
constexpr std::int64_t kSecondsPerReboot = 1'500'000;
constexpr std::int64_t kRebootPerMillePerGap = 4;
// A beacon on air: the AX.25 frame without the KISS command byte.
constexpr std::uint32_t kBeaconAirBytes = velmira::kBeaconLength - 1;
// Out of our sight other ground stations still talk to the satellite: one short command
// and its reply in this many seconds.
constexpr std::int64_t kTrafficPeriod = 900;
// Catching up from the epoch counts exchanges more often than coasting does, to cover the
// commands of the passes in between: a later log of one seed then starts above where an
// earlier one ended, unless the two follow each other closely.
constexpr std::int64_t kCatchUpTrafficPeriod = 300;
constexpr std::uint32_t kTrafficCommandBytes = 26;
constexpr std::uint32_t kTrafficReplyBytes = 48;

// A sine-like wave over one orbit, in thousandths, from two parabolas: positive while the
// satellite is in sunlight, negative in eclipse. Integer only, for determinism.
std::int64_t OrbitWave(std::int64_t seconds) {
    const std::int64_t half = kOrbitPeriod / 2;
    std::int64_t x = seconds % kOrbitPeriod;
    if (x < 0) x += kOrbitPeriod;
    const std::int64_t sign = x < half ? 1 : -1;
    if (x >= half) x -= half;
    return sign * 4000 * x * (half - x) / (half * half);
}

std::uint32_t U32(std::int64_t v) {
    return static_cast<std::uint32_t>(v);
}

}  // namespace

Satellite::Satellite(std::uint64_t seed, std::int64_t start, std::int64_t beaconInterval)
    : beaconInterval_(beaconInterval) {
    Rng id(seed);
    epoch_ = kEarliestEpoch + id.Uniform(0, 60) * kSecondsPerDay + id.Uniform(0, 86399);
    onboardSeconds_ = id.Uniform(5'000, 400'000);
    txPackets_ = U32(id.Uniform(1'000, 60'000));
    txBytes_ = txPackets_ * kBeaconAirBytes + U32(id.Uniform(0, 100'000));
    rxPackets_ = U32(id.Uniform(100, 5'000));
    rxBytes_ = rxPackets_ * kTrafficCommandBytes + U32(id.Uniform(0, 10'000));
    earlierTxPackets_ = U32(id.Uniform(100'000, 3'000'000));
    earlierTxBytes_ = earlierTxPackets_ * kBeaconAirBytes + U32(id.Uniform(0, 1'000'000));
    earlierRxPackets_ = U32(id.Uniform(5'000, 200'000));
    earlierRxBytes_ = earlierRxPackets_ * kTrafficCommandBytes + U32(id.Uniform(0, 100'000));
    configuration_ = id.Chance(150) ? 1 : 0;
    reboots_ = static_cast<std::uint16_t>(id.Uniform(3, 40));
    rebootCause_ = U32(id.Uniform(1, 6));
    backgroundRssi_ = id.Uniform(-116, -106);

    const std::int64_t elapsed = std::max<std::int64_t>(0, start - epoch_);
    onboardSeconds_ += elapsed;
    CountCoasting(elapsed, kCatchUpTrafficPeriod);
    reboots_ = static_cast<std::uint16_t>(reboots_ + elapsed / kSecondsPerReboot);
    now_ = start;
    // A TX Packets low byte of 0xBF makes the first beacon carry 0xC0 and one about 28
    // beacons later 0xDB, so that even a short log has frames that need escaping.
    txPackets_ += (0xBFu - (txPackets_ & 0xFFu)) & 0xFFu;
}

void Satellite::CountCoasting(std::int64_t seconds, std::int64_t trafficPeriod) {
    beaconRemainder_ += seconds;
    const std::int64_t beacons = beaconRemainder_ / beaconInterval_;
    beaconRemainder_ %= beaconInterval_;
    txPackets_ += U32(beacons);
    txBytes_ += U32(beacons) * kBeaconAirBytes;

    trafficRemainder_ += seconds;
    const std::int64_t exchanges = trafficRemainder_ / trafficPeriod;
    trafficRemainder_ %= trafficPeriod;
    rxPackets_ += U32(exchanges);
    rxBytes_ += U32(exchanges) * kTrafficCommandBytes;
    txPackets_ += U32(exchanges);
    txBytes_ += U32(exchanges) * kTrafficReplyBytes;
}

void Satellite::Coast(Rng& rng, std::int64_t seconds) {
    now_ += seconds;
    onboardSeconds_ += seconds;
    CountCoasting(seconds, kTrafficPeriod);
    mcuWander_ /= 2;
    paHeat_ = 0;
    backgroundRssi_ = std::clamp<std::int64_t>(backgroundRssi_ + rng.Uniform(-3, 3), -120, -100);
    if (seconds > 0 && rng.Chance(kRebootPerMillePerGap)) {
        // The counters since boot keep growing across a reboot here, so that every counter
        // of a log is monotonic and a drop can only mean a decoding fault.
        ++reboots_;
        rebootCause_ = U32(rng.Uniform(1, 6));
        if (rng.Chance(200)) configuration_ ^= 1;
    }
}

void Satellite::BeginPass(Rng& rng, std::int64_t beacons) {
    passBeacons_ = std::max<std::int64_t>(1, beacons);
    passIndex_ = 0;
    maxElevation_ = rng.Uniform(8, 85);
    dopplerSpan_ = rng.Uniform(40, 300);
    rfOffset_ = rng.Uniform(-30, 30);
}

void Satellite::Elapse(std::int64_t seconds) {
    now_ += seconds;
    onboardSeconds_ += seconds;
}

Housekeeping Satellite::Beacon(Rng& rng) {
    const std::int64_t n = passBeacons_;
    const std::int64_t k = std::min(passIndex_++, n - 1);
    // Elevation rises and falls as a parabola over the pass; the residual Doppler of the
    // uplink goes from positive (approaching) to negative (receding).
    const std::int64_t span = std::max<std::int64_t>(1, n - 1);
    elevation_ = n == 1 ? maxElevation_ : maxElevation_ * 4 * k * (n - 1 - k) / (span * span);
    const std::int64_t doppler = n == 1 ? 0 : dopplerSpan_ * (n - 1 - 2 * k) / span;
    return Compose(rng, -110 + elevation_ * 50 / 90, 3, rfOffset_ + doppler, 12);
}

Housekeeping Satellite::Beacon(Rng& rng, const SkyLink& link) {
    elevation_ = link.elevationDeg;
    // An orbit's RSSI already falls with the range; a decibel of noise keeps the curve seen.
    return Compose(rng, link.rssiDbm, 1, link.rfErrorHz, 12);
}

Housekeeping Satellite::Compose(Rng& rng, std::int64_t rssiDbm, std::int64_t rssiNoise,
                                std::int64_t rfErrorHz, std::int64_t rfNoise) {
    txPackets_ += 1;
    txBytes_ += kBeaconAirBytes;
    mcuWander_ = std::clamp<std::int64_t>(mcuWander_ + rng.Uniform(-2, 2), -40, 40);
    paHeat_ = std::min<std::int64_t>(paHeat_ + rng.Uniform(0, 3), 60);
    backgroundRssi_ = std::clamp<std::int64_t>(backgroundRssi_ + rng.Uniform(-1, 1), -120, -100);

    // Sunlight and eclipse swing the board between about -15 and +35 C; the power amplifier
    // runs a little warmer and heats up while it transmits.
    const std::int64_t sun = OrbitWave(now_ - epoch_);
    const std::int64_t mcu =
        std::clamp<std::int64_t>(100 + 230 * sun / 1000 + mcuWander_, -150, 450);
    const std::int64_t pa = std::clamp<std::int64_t>(mcu + 10 + paHeat_, -150, 450);

    Housekeeping hk;
    // The model keeps temperatures in tenths so that its arithmetic stays integer.
    hk.mcuTemperature = static_cast<double>(mcu) / 10;
    hk.paTemperature = static_cast<double>(pa) / 10;
    hk.lastRssi = static_cast<std::int16_t>(
        std::clamp<std::int64_t>(rssiDbm + rng.Uniform(-rssiNoise, rssiNoise), -118, -58));
    hk.lastRfError = static_cast<std::int16_t>(
        std::clamp<std::int64_t>(rfErrorHz + rng.Uniform(-rfNoise, rfNoise), INT16_MIN, INT16_MAX));
    hk.txPackets = txPackets_;
    hk.rxPackets = rxPackets_;
    hk.txBytes = txBytes_;
    hk.rxBytes = rxBytes_;
    hk.activeConfiguration = configuration_;
    hk.reboots = reboots_;
    hk.rebootCause = rebootCause_;
    hk.lastPacketTimestamp = U32(onboardSeconds_ * 2);
    hk.backgroundRssi = static_cast<std::int16_t>(backgroundRssi_);
    hk.txDutyTime = static_cast<std::uint8_t>(
        std::clamp<std::int64_t>(2 + elevation_ / 2 + rng.Uniform(-3, 6), 0, 100));
    hk.totalTxPackets = earlierTxPackets_ + txPackets_;
    hk.totalRxPackets = earlierRxPackets_ + rxPackets_;
    hk.totalTxBytes = earlierTxBytes_ + txBytes_;
    hk.totalRxBytes = earlierRxBytes_ + rxBytes_;
    return hk;
}

void Satellite::CountExchange(std::int64_t commandBytes, std::int64_t replyBytes) {
    rxPackets_ += 1;
    rxBytes_ += U32(commandBytes);
    txPackets_ += 1;
    txBytes_ += U32(replyBytes);
}

}  // namespace genkiss
