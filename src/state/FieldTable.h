#pragma once

// The layout of the AX100 housekeeping beacon: where each of the 18 values sits in the
// frame, how it is read and scaled, and its name and unit. The store decodes records with
// it, the exports and the window take names and units from it, and gen_kiss builds beacons
// from it, so the layout is written down once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmira {

inline constexpr int kFieldCount = 18;

// Length of a housekeeping beacon after un-escaping, KISS command byte included.
inline constexpr std::size_t kBeaconLength = 75;

enum class FieldReader : std::uint8_t { U8, U16BE, S16BE, U32BE };

// One row of the field table: where a value sits in the beacon and how it is read.
struct FieldSpec {
    std::string_view name;
    std::int16_t position;  // frame position of the first byte
    FieldReader reader;
    double divisor;         // the stored value is the reading divided by this
    std::string_view unit;  // written after the value in the record view, with its blank
};

// The 18 fields in index order.
const std::array<FieldSpec, kFieldCount>& FieldTable();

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

// Width in bytes of a field read by reader.
constexpr std::size_t FieldWidth(FieldReader reader) {
    return reader == FieldReader::U8 ? 1 : reader == FieldReader::U32BE ? 4 : 2;
}

}  // namespace velmira
