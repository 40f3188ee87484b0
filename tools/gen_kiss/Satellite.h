#pragma once

#include <cstdint>

#include "Rng.h"

namespace genkiss {

// One housekeeping sample, in the units and widths that the beacon carries.
struct Housekeeping {
    std::int16_t mcuTemperature = 0;  // tenths of a degree C
    std::int16_t paTemperature = 0;   // tenths of a degree C
    std::int16_t lastRssi = 0;        // dBm
    std::int16_t lastRfError = 0;
    std::uint32_t txPackets = 0;
    std::uint32_t rxPackets = 0;
    std::uint32_t txBytes = 0;
    std::uint32_t rxBytes = 0;
    std::uint8_t activeConfiguration = 0;
    std::uint16_t reboots = 0;
    std::uint32_t rebootCause = 0;
    std::uint32_t lastPacketTimestamp = 0;  // on-board seconds times two
    std::int16_t backgroundRssi = 0;        // dBm
    std::uint8_t txDutyTime = 0;
    std::uint32_t totalTxPackets = 0;
    std::uint32_t totalRxPackets = 0;
    std::uint32_t totalTxBytes = 0;
    std::uint32_t totalRxBytes = 0;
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

    // Elevation in degrees at the latest beacon.
    std::int64_t Elevation() const { return elevation_; }

    // Counts a telecommand from the ground and the satellite's reply of replyBytes on air.
    void CountExchange(std::int64_t commandBytes, std::int64_t replyBytes);

  private:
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
