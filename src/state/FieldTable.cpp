#include "state/FieldTable.h"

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

double FieldValue(const std::uint8_t* beacon, int field) {
    if (field < 0 || field >= kFieldCount) return 0;
    return kFieldReaders[static_cast<std::size_t>(field)](beacon);
}

void FieldValues(const std::uint8_t* beacon, std::array<double, kFieldCount>& values) {
    ReadAllFields(beacon, values, std::make_index_sequence<kFieldCount>{});
}

}  // namespace velmira
