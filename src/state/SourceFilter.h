#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velmira {

// Which AX.25 source a beacon must come from to be decoded: a call sign and, optionally, an
// SSID. Logs of a shared ground station hold other satellites' frames of the same length.
struct SourceFilter {
    std::array<char, 6> call{};  // upper case, padded with blanks as AX.25 pads it
    int ssid = -1;               // 0..15; -1 when any SSID matches
};

// Takes "CALL" or "CALL-SSID": a call sign of 1 to 6 letters and digits (any case) and an SSID
// of 0 to 15. Returns the filter; nullopt when the text is not of that form.
std::optional<SourceFilter> ParseSourceFilter(std::string_view text);

// Takes a filter and a frame (KISS command byte first). Returns whether the frame's AX.25
// source address (bytes 8..14) is the filter's call sign, written either shifted left one
// bit as AX.25 writes it or as plain ASCII, and its SSID (bits 4..1 of byte 14 when shifted,
// bits 3..0 when plain) is the filter's when it names one. False for a frame too short to
// hold the address.
bool SourceMatches(const SourceFilter& filter, std::span<const std::uint8_t> frame);

}  // namespace velmira
