#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gen_kiss/Rng.h"
#include "gen_kiss/Satellite.h"
#include "state/FieldTable.h"

namespace genkiss {

// Size of a timestamp frame after un-escaping, KISS command byte included.
inline constexpr std::size_t kTimestampSize = 20;

// The housekeeping beacon: command byte 0, AX.25 header from the satellite to "CQ",
// CSP header and the fields where the core's field table puts them.
std::array<std::uint8_t, velmira::kBeaconLength> EncodeBeacon(const Housekeeping& hk);

// A timestamp frame: command byte 0 and "YYYY-MM-DD HH:MM:SS" of seconds since 1970.
std::array<std::uint8_t, kTimestampSize> EncodeTimestamp(std::int64_t seconds);

// gr-satellites' reception-time frame for the second seconds since 1970: command byte
// 0x09, then the milliseconds as 8 bytes big-endian. The milliseconds within the second
// follow from the second itself, so that the same options give the same file.
std::array<std::uint8_t, 9> EncodeBinaryTimestamp(std::int64_t seconds);

// The satellite's reply to a telecommand, addressed to the ground station: AX.25 and CSP
// headers and payloadSize random bytes, into out. payloadSize must not be 54, the payload
// of a beacon, so that a reply is never taken for one.
void EncodeReply(Rng& rng, std::size_t payloadSize, std::vector<std::uint8_t>& out);

// Line noise: 1 to 40 random bytes into out, never a timestamp frame and never a beacon.
void EncodeGarbage(Rng& rng, std::vector<std::uint8_t>& out);

// A frame of a beacon's length whose bytes after the command byte 0 are random, into
// frame: the beacons of a noisy channel, FENDs and FESCs included.
void EncodeRandomBeacon(Rng& rng, std::array<std::uint8_t, velmira::kBeaconLength>& frame);

// size random bytes into out, never a timestamp frame and never a beacon: a size of a
// beacon's length gives one byte more.
void EncodeNoise(Rng& rng, std::size_t size, std::vector<std::uint8_t>& out);

}  // namespace genkiss
