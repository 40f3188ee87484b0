#include "Beacon.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace velmira {

namespace {

constexpr std::array<FieldSpec, kFieldCount> kFields{{
    {"MCU Temperature", 21, FieldReader::S16BE, 10, " C"},
    {"PA Temperature", 23, FieldReader::S16BE, 10, " C"},
    {"Last RX RSSI", 25, FieldReader::S16BE, 1, " dBm"},
    {"Last RX RF Error", 27, FieldReader::S16BE, 1, ""},
    {"TX Packets", 29, FieldReader::U32BE, 1, ""},
    {"RX Packets", 33, FieldReader::U32BE, 1, ""},
    {"TX Bytes", 37, FieldReader::U32BE, 1, ""},
    {"RX Bytes", 41, FieldReader::U32BE, 1, ""},
    {"Active Configuration", 45, FieldReader::U8, 1, ""},
    {"Number of Reboots", 46, FieldReader::U16BE, 1, ""},
    {"Cause of Reboot", 48, FieldReader::U32BE, 1, ""},
    {"last Pkt Timestamp", 52, FieldReader::U32BE, 1, ""},
    {"Background RSSI", 56, FieldReader::S16BE, 1, " dBm"},
    {"TX Duty Time", 58, FieldReader::U8, 1, ""},
    {"Total TX Packets", 59, FieldReader::U32BE, 1, ""},
    {"Total RX Packets", 63, FieldReader::U32BE, 1, ""},
    {"Total TX Bytes", 67, FieldReader::U32BE, 1, ""},
    {"Total RX Bytes", 71, FieldReader::U32BE, 1, ""},
}};

// Halves an address byte to the nearest integer, a half going to the even neighbour.
char AddressChar(std::uint8_t entry) {
    unsigned v = entry / 2u;
    if ((entry & 1u) != 0 && (v & 1u) != 0) ++v;  // x.5 rounds to the even neighbour
    return static_cast<char>(v);
}

// The beacon's fields all lie within entries 21..74, so the general readers (which check
// every position and assemble through a work buffer) would only cost time here; this reads
// the same big-endian values directly. A test holds both paths to the same results.
template <std::size_t I>
double ReadField(const std::uint8_t* frame) {
    constexpr FieldSpec f = kFields[I];
    const std::uint8_t* p = frame + f.position;
    double reading = 0;
    if constexpr (f.reader == FieldReader::U8) {
        reading = p[0];
    } else if constexpr (f.reader == FieldReader::U16BE) {
        reading = static_cast<std::uint16_t>(p[0] << 8 | p[1]);
    } else if constexpr (f.reader == FieldReader::S16BE) {
        reading = static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
    } else {
        reading = static_cast<std::uint32_t>(std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 |
                                             std::uint32_t{p[2]} << 8 | std::uint32_t{p[3]});
    }
    if constexpr (f.divisor != 1) reading /= f.divisor;
    return reading;
}

// Expands to one ReadField per field at compile time, so the table costs nothing per beacon.
template <std::size_t... I>
void ReadAllFields(const std::uint8_t* frame, std::array<double, kFieldCount>& values,
                   std::index_sequence<I...>) {
    ((values[I] = ReadField<I>(frame)), ...);
}

template <std::size_t... I>
constexpr std::array<double (*)(const std::uint8_t*), kFieldCount> FieldReaders(
    std::index_sequence<I...>) {
    return {&ReadField<I>...};
}

constexpr auto kFieldReaders = FieldReaders(std::make_index_sequence<kFieldCount>{});

}  // namespace

const std::array<FieldSpec, kFieldCount>& FieldTable() {
    return kFields;
}

std::string_view FieldName(int i) {
    return i >= 0 && i < kFieldCount ? kFields[static_cast<std::size_t>(i)].name : "";
}

std::string_view UnitText(int i) {
    return i >= 0 && i < kFieldCount ? kFields[static_cast<std::size_t>(i)].unit : "";
}

void DecodeBeacon(TelemetryState& state) {
    state.records.Append(state.storedFrame, state.TimeText);
}

TelemetryRecord RecordStore::Record(std::size_t k) const {
    const StoredBeacon& b = beacons_[k - 1];
    TelemetryRecord r;
    for (std::size_t i = 0; i < 6; ++i) r.pathChars[i] = AddressChar(b.frame[1 + i]);
    r.pathChars[6] = ' ';
    r.pathChars[7] = '-';
    r.pathChars[8] = '>';
    r.pathChars[9] = ' ';
    for (std::size_t i = 0; i < 6; ++i) r.pathChars[10 + i] = AddressChar(b.frame[8 + i]);
    r.rxTimeChars = b.rxTime;
    r.rxTimeLength = b.rxTimeLength;
    ReadAllFields(b.frame, r.Values, std::make_index_sequence<kFieldCount>{});
    return r;
}

double RecordStore::Value(std::size_t k, int field) const {
    if (field < 0 || field >= kFieldCount) return 0;
    return kFieldReaders[static_cast<std::size_t>(field)](beacons_[k - 1].frame);
}

void AppendNumberText(std::string& out, double value, std::string_view decimalSeparator) {
    char buf[64];
    // Whole numbers and tenths are nearly every value there is; write them without the
    // general formatter, which is several times slower.
    if (std::abs(value) < 1e14) {
        const double tenths = std::nearbyint(value * 10);
        const auto t = static_cast<std::int64_t>(tenths);
        if (static_cast<double>(t) / 10 == value) {
            const std::int64_t whole = t / 10;
            const std::int64_t digit = t % 10 < 0 ? -(t % 10) : t % 10;
            if (t < 0 && whole == 0) out += '-';
            const auto res = std::to_chars(buf, buf + sizeof buf, whole);
            out.append(buf, res.ptr);
            if (digit != 0) {
                out.append(decimalSeparator);
                out += static_cast<char>('0' + digit);
            }
            return;
        }
    }
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    for (const char* c = buf; c != res.ptr; ++c) {
        if (*c == '.')
            out.append(decimalSeparator);
        else
            out += *c;
    }
}

std::string NumberText(double value, std::string_view decimalSeparator) {
    std::string out;
    AppendNumberText(out, value, decimalSeparator);
    return out;
}

std::string ExportDecimalSeparator(std::string_view localeSeparator) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(localeSeparator[i]); };
    if (localeSeparator.size() == 1 && byte(0) >= 0x01 && byte(0) < 0x80)
        return std::string(localeSeparator);
    // U+0080..U+00FF are C2 or C3 followed by one continuation byte.
    if (localeSeparator.size() == 2 && (byte(0) == 0xC2 || byte(0) == 0xC3) &&
        (byte(1) & 0xC0) == 0x80)
        return std::string(1, static_cast<char>(((byte(0) & 0x03) << 6) | (byte(1) & 0x3F)));
    return ".";
}

std::string ValueText(double value, int i, std::string_view decimalSeparator) {
    std::string out = NumberText(value, decimalSeparator);
    out.append(UnitText(i));
    return out;
}

}  // namespace velmira
