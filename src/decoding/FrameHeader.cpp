/*
 * Reads the headers at fixed places in a KISS frame and turns them into text. CspHeaderOf gathers
 * the big-endian CSP word, DecodeCspHeader splits it into fields, and CspHeaderText prints them;
 * Ax25AddressText prints a call sign with its SSID.
 */
#include "decoding/FrameHeader.h"

namespace velmira {

namespace {

// The call sign's bytes; the byte right after them holds the SSID.
constexpr std::size_t kCallLength = 6;

bool IsCallChar(unsigned c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ';
}

}  // namespace

CspHeader DecodeCspHeader(std::uint32_t word) {
    CspHeader h;
    // Example: 0x82A24800 gives priority 2, source 1, destination 10, destination port 9, source
    // port 8, and no flags.
    h.priority = static_cast<int>((word >> 30) & 0x3u);
    h.source = static_cast<int>((word >> 25) & 0x1Fu);
    h.destination = static_cast<int>((word >> 20) & 0x1Fu);
    h.destinationPort = static_cast<int>((word >> 14) & 0x3Fu);
    h.sourcePort = static_cast<int>((word >> 8) & 0x3Fu);
    h.reserved = static_cast<int>((word >> 4) & 0xFu);
    h.hmac = (word & 0x8u) != 0;
    h.xtea = (word & 0x4u) != 0;
    h.rdp = (word & 0x2u) != 0;
    h.crc = (word & 0x1u) != 0;
    return h;
}

std::optional<CspHeader> CspHeaderOf(std::span<const std::uint8_t> frame) {
    // A frame of 21 bytes is the shortest that reaches the header's last byte.
    if (frame.size() < kCspHeaderAt + kCspHeaderSize) return std::nullopt;
    std::uint32_t word = 0;
    // frame[17] ends up in the word's top eight bits.
    for (std::size_t i = 0; i < kCspHeaderSize; ++i) word = (word << 8) | frame[kCspHeaderAt + i];
    return DecodeCspHeader(word);
}

std::string CspHeaderText(const CspHeader& h) {
    std::string text = "pri " + std::to_string(h.priority) + "  " + std::to_string(h.source) + ":" +
                       std::to_string(h.sourcePort) + " -> " + std::to_string(h.destination) + ":" +
                       std::to_string(h.destinationPort);
    if (h.hmac) text += "  HMAC";
    if (h.xtea) text += "  XTEA";
    if (h.rdp) text += "  RDP";
    if (h.crc) text += "  CRC";
    if (h.reserved != 0) text += "  res " + std::to_string(h.reserved);
    return text;
}

std::optional<std::string> Ax25AddressText(std::span<const std::uint8_t> frame, std::size_t at) {
    // The SSID byte at at + 6 must exist too, so the source address at 8 needs a frame of at least
    // 15 bytes.
    if (frame.size() <= at + kCallLength) return std::nullopt;
    const auto call = frame.subspan(at, kCallLength);
    bool shiftedIsCall = true;
    bool plainIsCall = true;
    for (const std::uint8_t b : call) {
        shiftedIsCall = shiftedIsCall && (b & 1u) == 0 && IsCallChar(b >> 1u);
        plainIsCall = plainIsCall && IsCallChar(b);
    }
    // Some satellites write their address unshifted; the filter accepts both, so show both.
    const bool shifted = shiftedIsCall || !plainIsCall;
    std::string text;
    for (const std::uint8_t b : call) {
        const unsigned c = shifted ? b >> 1u : b;
        text += IsCallChar(c) ? static_cast<char>(c) : '?';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    const std::uint8_t ssidByte = frame[at + kCallLength];
    // Shifted, the SSID sits in bits 4..1: byte 0x6A gives 5.
    const int ssid = shifted ? (ssidByte >> 1) & 0x0F : ssidByte & 0x0F;
    if (ssid != 0) {
        text += '-';
        text += std::to_string(ssid);
    }
    return text;
}

}  // namespace velmira
