#pragma once

// The layout of the AX100 housekeeping beacon: where each of the 18 values sits in the
// frame, how it is read and scaled, and its name and unit. The store decodes records with
// it, the exports and the window take names and units from it, and gen_kiss builds beacons
// from it, so the layout is written down once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace velmira {

inline constexpr int kFieldCount = 18;

enum class FieldReader : std::uint8_t { U8, U16BE, S16BE, U32BE };

// Width in bytes of a field read by reader.
constexpr std::size_t FieldWidth(FieldReader reader) {
    return reader == FieldReader::U8 ? 1 : reader == FieldReader::U32BE ? 4 : 2;
}

// One row of the field table: where a value sits in the beacon and how it is read.
struct FieldSpec {
    std::string_view name;
    std::int16_t position;  // frame position of the first byte
    FieldReader reader;
    double divisor;         // the stored value is the reading divided by this
    std::string_view unit;  // written after the value in the record view, with its blank
    // Decimals the value is shown with at most (0..kMaxPrecision): the divisor must divide
    // 10^precision, so that every value has an exact text of that many decimals, which the
    // CSV writes from the integer reading (HasExactDecimals).
    std::int8_t precision;
};

// The most decimals a field is shown with: a value of at least 10^-4 is written without an
// exponent.
inline constexpr int kMaxPrecision = 4;

// The 18 fields in index order, for code that expands per field at compile time.
inline constexpr std::array<FieldSpec, kFieldCount> kFieldSpecs{{
    {"MCU Temperature", 21, FieldReader::S16BE, 10, " C", 1},
    {"PA Temperature", 23, FieldReader::S16BE, 10, " C", 1},
    {"Last RX RSSI", 25, FieldReader::S16BE, 1, " dBm", 0},
    {"Last RX RF Error", 27, FieldReader::S16BE, 1, "", 0},
    {"TX Packets", 29, FieldReader::U32BE, 1, "", 0},
    {"RX Packets", 33, FieldReader::U32BE, 1, "", 0},
    {"TX Bytes", 37, FieldReader::U32BE, 1, "", 0},
    {"RX Bytes", 41, FieldReader::U32BE, 1, "", 0},
    {"Active Configuration", 45, FieldReader::U8, 1, "", 0},
    {"Number of Reboots", 46, FieldReader::U16BE, 1, "", 0},
    {"Cause of Reboot", 48, FieldReader::U32BE, 1, "", 0},
    {"last Pkt Timestamp", 52, FieldReader::U32BE, 1, "", 0},
    {"Background RSSI", 56, FieldReader::S16BE, 1, " dBm", 0},
    {"TX Duty Time", 58, FieldReader::U8, 1, "", 0},
    {"Total TX Packets", 59, FieldReader::U32BE, 1, "", 0},
    {"Total RX Packets", 63, FieldReader::U32BE, 1, "", 0},
    {"Total TX Bytes", 67, FieldReader::U32BE, 1, "", 0},
    {"Total RX Bytes", 71, FieldReader::U32BE, 1, "", 0},
}};

// Takes a row; returns whether its values have exact texts of its precision: the precision
// lies in 0..kMaxPrecision and the divisor is a whole number that divides 10^precision.
constexpr bool HasExactDecimals(const FieldSpec& f) {
    if (f.precision < 0 || f.precision > kMaxPrecision || !(f.divisor >= 1)) return false;
    if (f.divisor != static_cast<double>(static_cast<std::int64_t>(f.divisor))) return false;
    std::int64_t scale = 1;
    for (int i = 0; i < f.precision; ++i) scale *= 10;
    return scale % static_cast<std::int64_t>(f.divisor) == 0;
}

// Length of a housekeeping beacon after un-escaping, KISS command byte included: it ends
// where the field that ends last ends.
inline constexpr std::size_t kBeaconLength = [] {
    std::size_t end = 0;
    for (const FieldSpec& f : kFieldSpecs) {
        const std::size_t fieldEnd = static_cast<std::size_t>(f.position) + FieldWidth(f.reader);
        if (fieldEnd > end) end = fieldEnd;
    }
    return end;
}();

static_assert(
    [] {
        for (const FieldSpec& f : kFieldSpecs)
            if (!HasExactDecimals(f)) return false;
        return true;
    }(),
    "every field's divisor must divide 10^precision, precision 0..kMaxPrecision");

// The 18 fields in index order.
const std::array<FieldSpec, kFieldCount>& FieldTable();

// The reading of field I of a beacon (at least kBeaconLength bytes, KISS command byte
// first): the big-endian integer at its position, before the divisor. The fields all lie
// within entries 21..74, so the general readers (which check every position and assemble
// through a work buffer) would only cost time here; a test holds both to the same results.
template <std::size_t I>
constexpr std::int64_t FieldReading(const std::uint8_t* beacon) {
    constexpr FieldSpec f = kFieldSpecs[I];
    const std::uint8_t* p = beacon + f.position;
    if constexpr (f.reader == FieldReader::U8) {
        return p[0];
    } else if constexpr (f.reader == FieldReader::U16BE) {
        return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
    } else if constexpr (f.reader == FieldReader::S16BE) {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] << 8 | p[1]));
    } else {
        return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 |
               std::uint32_t{p[3]};
    }
}

// Name of field i (0..17); "" outside that range.
std::string_view FieldName(int i);
// Unit text of field i: " C", " dBm" or ""; "" outside 0..17.
std::string_view UnitText(int i);

// Takes a beacon (at least kBeaconLength bytes, KISS command byte first) and a field
// index; returns the field's stored value (reading over divisor), 0 for a field outside
// 0..17.
double FieldValue(const std::uint8_t* beacon, int field);
// Takes a beacon as above; fills all 18 values in index order.
void FieldValues(const std::uint8_t* beacon, std::array<double, kFieldCount>& values);

// The least, greatest, first and last value of one field over a run of beacons.
struct FieldExtent {
    double min = 0;
    double max = 0;
    double first = 0;
    double last = 0;
};
// Takes beacons (each as FieldValue takes one) and a field index 0..17; returns the field's
// extent over them, all 0 when there are none or the field lies outside 0..17. Plots of
// millions of records take their blocks from this, so it reads one field without a call per
// value.
FieldExtent FieldExtentOf(std::span<const std::uint8_t* const> beacons, int field);

}  // namespace velmira
