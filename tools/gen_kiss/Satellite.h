#pragma once

#include <cstdint>

#include "gen_kiss/Rng.h"

namespace genkiss {

// One housekeeping sample, in the units the decoder shows (degrees C, dBm, counts). The beacon
// carries each value times its field's divisor, in the width the core's field table gives.
struct Housekeeping {
    double mcuTemperature = 0;
    double paTemperature = 0;
    double lastRssi = 0;
    double lastRfError = 0;
    double txPackets = 0;
    double rxPackets = 0;
    double txBytes = 0;
    double rxBytes = 0;
    double activeConfiguration = 0;
    double reboots = 0;
    double rebootCause = 0;
    double lastPacketTimestamp = 0;  // on-board seconds times two
    double backgroundRssi = 0;
    double txDutyTime = 0;
    double totalTxPackets = 0;
    double totalRxPackets = 0;
    double totalTxBytes = 0;
    double totalRxBytes = 0;
};

// What the radio link gives a beacon heard at a moment of a pass that an orbit decides.
struct SkyLink {
    std::int64_t elevationDeg = 0;
    std::int64_t rssiDbm = 0;    // before the receiver's noise
    std::int64_t rfErrorHz = 0;  // Doppler and crystal offset, before the receiver's noise
};

// The transceiver of one satellite as seen through its beacons. Time only moves forward, and
// every counter grows (modulo 2^32, as the on-board counters do). All arithmetic is integer,
// so the same seed gives the same values on every platform.
class Satellite {
  public:
    // The satellite's identity (counter bases, clock, model epoch) comes from seed alone; it
    // then coasts from its epoch to start. Logs of one seed with later starts thus read as the
    // same satellite later on, their counters carrying on from one log to the next.
    Satellite(std::uint64_t seed, std::int64_t start, std::int64_t beaconInterval);

    // Lets seconds pass out of sight of the ground station: beacons and other traffic are
    // counted at their mean rates, temperatures settle, and now and then the satellite reboots.
    void Coast(Rng& rng, std::int64_t seconds);

    // Starts a pass of the given number of beacons (at least one) over the ground station.
    void BeginPass(Rng& rng, std::int64_t beacons);

    // Beacons of the current pass not yet taken.
    std::int64_t PassBeaconsLeft() const { return passBeacons_ - passIndex_; }

    // Lets seconds pass during a pass, between two beacons.
    void Elapse(std::int64_t seconds);

    // The next beacon of the pass, heard by the ground station.
    Housekeeping Beacon(Rng& rng);

    // The next beacon, heard over the given link: the pass's shape comes from an orbit, not
    // from BeginPass, which need not be called.
    Housekeeping Beacon(Rng& rng, const SkyLink& link);

    // Elevation in degrees at the latest beacon.
    std::int64_t Elevation() const { return elevation_; }

    // Counts a telecommand from the ground and the satellite's reply of replyBytes on air.
    void CountExchange(std::int64_t commandBytes, std::int64_t replyBytes);

  private:
    // The beacon at the current elevation, with the receiver's noise of up to rssiNoise dB
    // and rfNoise Hz on the given link values.
    Housekeeping Compose(Rng& rng, std::int64_t rssiDbm, std::int64_t rssiNoise,
                         std::int64_t rfErrorHz, std::int64_t rfNoise);

    // Counts the beacons, and one exchange with other stations per trafficPeriod, of seconds
    // out of sight.
    void CountCoasting(std::int64_t seconds, std::int64_t trafficPeriod);

    // The model's clock, for the orbit's day and night.
    std::int64_t now_;
    std::int64_t epoch_;
    std::int64_t beaconInterval_;
    std::int64_t onboardSeconds_;
    // Seconds not yet turned into counted beacons or packets while coasting.
    std::int64_t beaconRemainder_ = 0;
    std::int64_t trafficRemainder_ = 0;

    std::uint32_t txPackets_, rxPackets_, txBytes_, rxBytes_;
    // Traffic of earlier boots, for the Total counters.
    std::uint32_t earlierTxPackets_, earlierRxPackets_, earlierTxBytes_, earlierRxBytes_;
    std::uint8_t configuration_;
    std::uint16_t reboots_;
    std::uint32_t rebootCause_;

    std::int64_t mcuWander_ = 0;  // tenths of a degree
    std::int64_t paHeat_ = 0;     // tenths of a degree
    std::int64_t backgroundRssi_;

    std::int64_t passBeacons_ = 1;
    std::int64_t passIndex_ = 0;
    std::int64_t maxElevation_ = 0;
    std::int64_t dopplerSpan_ = 0;
    std::int64_t rfOffset_ = 0;
    std::int64_t elevation_ = 0;
};

}  // namespace genkiss
