#include "state/SourceFilter.h"

#include <cstddef>

namespace velmira {

namespace {

constexpr std::size_t kSourceAt = 8;  // the source call sign, after the command byte and dest
constexpr std::size_t kSsidAt = kSourceAt + 6;

char UpperAlnum(char c) {
    if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
    return '\0';
}

}  // namespace

std::optional<SourceFilter> ParseSourceFilter(std::string_view text) {
    SourceFilter filter;
    filter.call.fill(' ');
    const std::size_t dash = text.find('-');
    const std::string_view call = text.substr(0, dash);
    if (call.empty() || call.size() > filter.call.size()) return std::nullopt;
    for (std::size_t i = 0; i < call.size(); ++i) {
        const char c = UpperAlnum(call[i]);
        if (c == '\0') return std::nullopt;
        filter.call[i] = c;
    }
    if (dash == std::string_view::npos) return filter;
    const std::string_view ssid = text.substr(dash + 1);
    if (ssid.empty() || ssid.size() > 2) return std::nullopt;
    int value = 0;
    for (const char c : ssid) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    if (value > 15) return std::nullopt;
    filter.ssid = value;
    return filter;
}

bool SourceMatches(const SourceFilter& filter, std::span<const std::uint8_t> frame) {
    if (frame.size() <= kSsidAt) return false;
    // Shifted is how AX.25 writes an address; some satellites put the plain letters there.
    // A plain call sign's SSID byte is read the same plain way, as the SSID in its low bits.
    bool shifted = true;
    bool plain = true;
    for (std::size_t i = 0; i < filter.call.size(); ++i) {
        const auto want = static_cast<std::uint8_t>(filter.call[i]);
        const std::uint8_t got = frame[kSourceAt + i];
        shifted = shifted && got == static_cast<std::uint8_t>(want << 1);
        plain = plain && got == want;
    }
    if (!shifted && !plain) return false;
    if (filter.ssid < 0) return true;
    const std::uint8_t ssidByte = frame[kSsidAt];
    const int ssid = shifted ? (ssidByte >> 1) & 0x0F : ssidByte & 0x0F;
    return ssid == filter.ssid;
}

}  // namespace velmira
