#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace velmira {

// Where a frame's headers lie, KISS command byte at 0: the AX.25 destination (1..7) and
// source (8..14) addresses, control (15) and PID (16), then the AX100's CSP header (17..20),
// as in the beacon.
inline constexpr std::size_t kAx25DestinationAt = 1;
inline constexpr std::size_t kAx25SourceAt = 8;
inline constexpr std::size_t kAx25AddressesEnd = 15;  // the frame length that holds both
inline constexpr std::size_t kCspHeaderAt = 17;
inline constexpr std::size_t kCspHeaderSize = 4;

// The fields of a CSP v1 header.
struct CspHeader {
    int priority = 0;         // bits 31-30
    int source = 0;           // bits 29-25
    int destination = 0;      // bits 24-20
    int destinationPort = 0;  // bits 19-14
    int sourcePort = 0;       // bits 13-8
    int reserved = 0;         // bits 7-4
    bool hmac = false;        // bit 3
    bool xtea = false;        // bit 2
    bool rdp = false;         // bit 1
    bool crc = false;         // bit 0
    bool operator==(const CspHeader&) const = default;
};

// Takes the 32-bit header word as read big-endian off the wire; returns its fields. Cannot
// fail.
CspHeader DecodeCspHeader(std::uint32_t word);

// Takes a frame (KISS command byte first); returns the CSP header read at kCspHeaderAt, or
// nullopt when the frame ends before the header's last byte.
std::optional<CspHeader> CspHeaderOf(std::span<const std::uint8_t> frame);

// The header in one line: "pri 2  1:8 -> 10:9" (source address:port -> destination
// address:port), followed by the names of the flags set ("HMAC", "XTEA", "RDP", "CRC") and
// "res N" when the reserved bits are not 0.
std::string CspHeaderText(const CspHeader& header);

// Takes a frame (KISS command byte first) and the position of an AX.25 address in it
// (kAx25DestinationAt or kAx25SourceAt); returns "CALL" or "CALL-SSID" (no "-0"), the call
// sign without its padding blanks. The address is read shifted, as AX.25 writes it, unless
// only its plain bytes make a call sign; a character that is no letter or digit shows as
// "?". Nullopt when the frame ends before the address's SSID byte.
std::optional<std::string> Ax25AddressText(std::span<const std::uint8_t> frame, std::size_t at);

}  // namespace velmira
