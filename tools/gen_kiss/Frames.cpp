#include "gen_kiss/Frames.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "gen_kiss/CivilTime.h"

namespace genkiss {
namespace {

// "QX" is no amateur radio prefix, so the made-up calls cannot be anyone's real station.
constexpr std::string_view kSatelliteCall = "QX0ZZ ";
constexpr std::string_view kGroundCall = "QX0GS ";
constexpr std::string_view kBroadcastCall = "CQ    ";
constexpr std::uint8_t kSatelliteSsid = 1;
constexpr std::uint8_t kAx25Control = 0x03;  // UI frame
constexpr std::uint8_t kAx25Pid = 0xF0;      // no layer 3
constexpr std::size_t kHeaderSize = 21;      // command byte, AX.25 header, CSP header

// CSP 1.x header: priority 2 bits, source and destination node 5 bits each, destination
// and source port 6 bits each, 4 reserved bits, 4 flag bits.
constexpr std::uint32_t Csp(std::uint32_t prio, std::uint32_t src, std::uint32_t dst,
                            std::uint32_t dport, std::uint32_t sport) {
    return prio << 30 | src << 25 | dst << 20 | dport << 14 | sport << 8;
}
constexpr std::uint32_t kBeaconCsp = Csp(2, 5, 31, 10, 10);
constexpr std::uint32_t kReplyCsp = Csp(2, 5, 10, 20, 7);

// Appends big-endian values to a byte buffer.
class Cursor {
  public:
    explicit Cursor(std::uint8_t* p) : begin_(p), p_(p) {}

    void U8(std::uint8_t v) { *p_++ = v; }
    void U16(std::uint16_t v) {
        U8(static_cast<std::uint8_t>(v >> 8));
        U8(static_cast<std::uint8_t>(v));
    }
    void U32(std::uint32_t v) {
        U16(static_cast<std::uint16_t>(v >> 16));
        U16(static_cast<std::uint16_t>(v));
    }
    // AX.25 address: six characters shifted left by one bit, then the SSID byte with its
    // reserved bits set; last marks the final address of the header.
    void Address(std::string_view call, std::uint8_t ssid, bool command, bool last) {
        for (const char c : call) U8(static_cast<std::uint8_t>(c << 1));
        U8(static_cast<std::uint8_t>((command ? 0x80 : 0) | 0x60 | ssid << 1 | (last ? 1 : 0)));
    }
    // KISS command byte 0, AX.25 UI header from source to destination, CSP header.
    void Header(std::string_view destination, std::string_view source, std::uint32_t csp) {
        U8(0x00);
        Address(destination, 0, true, false);
        Address(source, kSatelliteSsid, false, true);
        U8(kAx25Control);
        U8(kAx25Pid);
        U32(csp);
    }
    std::size_t Size() const { return static_cast<std::size_t>(p_ - begin_); }

  private:
    std::uint8_t* begin_;
    std::uint8_t* p_;
};

// The member of Housekeeping that carries each field, by the field's name: where a field sits,
// how wide it is and how it is scaled come from the core's table alone.
constexpr std::pair<std::string_view, double Housekeeping::*> kMembers[] = {
    {"MCU Temperature", &Housekeeping::mcuTemperature},
    {"PA Temperature", &Housekeeping::paTemperature},
    {"Last RX RSSI", &Housekeeping::lastRssi},
    {"Last RX RF Error", &Housekeeping::lastRfError},
    {"TX Packets", &Housekeeping::txPackets},
    {"RX Packets", &Housekeeping::rxPackets},
    {"TX Bytes", &Housekeeping::txBytes},
    {"RX Bytes", &Housekeeping::rxBytes},
    {"Active Configuration", &Housekeeping::activeConfiguration},
    {"Number of Reboots", &Housekeeping::reboots},
    {"Cause of Reboot", &Housekeeping::rebootCause},
    {"last Pkt Timestamp", &Housekeeping::lastPacketTimestamp},
    {"Background RSSI", &Housekeeping::backgroundRssi},
    {"TX Duty Time", &Housekeeping::txDutyTime},
    {"Total TX Packets", &Housekeeping::totalTxPackets},
    {"Total RX Packets", &Housekeeping::totalRxPackets},
    {"Total TX Bytes", &Housekeeping::totalTxBytes},
    {"Total RX Bytes", &Housekeeping::totalRxBytes},
};

// kMembers in the table's order, matched once rather than per beacon.
const std::array<double Housekeeping::*, velmira::kFieldCount>& MembersByField() {
    static const auto members = [] {
        std::array<double Housekeeping::*, velmira::kFieldCount> m{};
        const auto& table = velmira::FieldTable();
        for (std::size_t i = 0; i < table.size(); ++i) {
            const auto* found =
                std::find_if(std::begin(kMembers), std::end(kMembers),
                             [&](const auto& e) { return e.first == table[i].name; });
            // A field the model does not know would be written as zeros without a word.
            if (found == std::end(kMembers)) {
                throw std::logic_error("gen_kiss has no value for the field " +
                                       std::string(table[i].name));
            }
            m[i] = found->second;
        }
        return m;
    }();
    return members;
}

}  // namespace

std::array<std::uint8_t, velmira::kBeaconLength> EncodeBeacon(const Housekeeping& hk) {
    std::array<std::uint8_t, velmira::kBeaconLength> frame{};
    Cursor c(frame.data());
    c.Header(kBroadcastCall, kSatelliteCall, kBeaconCsp);
    assert(c.Size() == kHeaderSize);
    const auto& table = velmira::FieldTable();
    const auto& members = MembersByField();
    for (std::size_t i = 0; i < table.size(); ++i) {
        const velmira::FieldSpec& field = table[i];
        const std::size_t width = velmira::FieldWidth(field.reader);
        assert(field.position >= static_cast<std::int16_t>(kHeaderSize) &&
               field.position + width <= frame.size());
        // Two's complement keeps a negative reading's low bytes right for the signed fields.
        const auto reading =
            static_cast<std::uint64_t>(std::llround(hk.*members[i] * field.divisor));
        std::uint8_t* p = frame.data() + field.position;
        for (std::size_t b = 0; b < width; ++b) {
            p[b] = static_cast<std::uint8_t>(reading >> (8 * (width - 1 - b)));
        }
    }
    return frame;
}

std::array<std::uint8_t, 9> EncodeBinaryTimestamp(std::int64_t seconds) {
    const auto ms = static_cast<std::uint64_t>(seconds) * 1000 +
                    static_cast<std::uint64_t>(seconds * 37 % 1000);
    std::array<std::uint8_t, 9> frame{};
    frame[0] = 0x09;
    for (std::size_t i = 0; i < 8; ++i) frame[8 - i] = static_cast<std::uint8_t>(ms >> (8 * i));
    return frame;
}

std::array<std::uint8_t, kTimestampSize> EncodeTimestamp(std::int64_t seconds) {
    std::array<std::uint8_t, kTimestampSize> frame{};
    char text[kCivilTextSize];
    FormatCivil(seconds, text);
    for (std::size_t i = 0; i < kCivilTextSize; ++i) {
        frame[i + 1] = static_cast<std::uint8_t>(text[i]);
    }
    return frame;
}

void EncodeReply(Rng& rng, std::size_t payloadSize, std::vector<std::uint8_t>& out) {
    assert(payloadSize != velmira::kBeaconLength - kHeaderSize);
    out.resize(kHeaderSize + payloadSize);
    Cursor c(out.data());
    c.Header(kGroundCall, kSatelliteCall, kReplyCsp);
    for (std::size_t i = kHeaderSize; i < out.size(); ++i) {
        out[i] = static_cast<std::uint8_t>(rng.Next() >> 56);
    }
}

void EncodeGarbage(Rng& rng, std::vector<std::uint8_t>& out) {
    EncodeNoise(rng, static_cast<std::size_t>(rng.Uniform(1, 40)), out);
}

void EncodeNoise(Rng& rng, std::size_t size, std::vector<std::uint8_t>& out) {
    out.resize(size == velmira::kBeaconLength ? size + 1 : size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng.Next() >> 56);
    // A set top bit after the command byte is no ASCII, let alone a date.
    if (out.size() > 1) out[1] |= 0x80;
}

void EncodeRandomBeacon(Rng& rng, std::array<std::uint8_t, velmira::kBeaconLength>& frame) {
    frame[0] = 0x00;
    for (std::size_t i = 1; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(rng.Next() >> 56);
}

}  // namespace genkiss
