#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "TelemetryState.h"

namespace velmira {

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

// Appends one record for the 75-byte beacon now in state.frameBytes, whose stored copy in
// the raw frame log is state.storedFrame: its address path and 18 values come from those
// bytes, its reception time is the first 19 characters of state.TimeText. Cannot fail;
// state.storedFrame must point at the stored beacon (ProcessFrame sees to that).
void DecodeBeacon(TelemetryState& state);

// The number text of a value: at most 15 significant digits, no trailing zeros, no
// grouping, "-" for negatives, and decimalSeparator in place of the point.
// Appends to out; the two-argument form returns the text.
void AppendNumberText(std::string& out, double value, std::string_view decimalSeparator);
std::string NumberText(double value, std::string_view decimalSeparator = ".");

// The decimal separator of the exports, which are single-byte text. Takes the locale's
// separator as UTF-8; returns it as one byte when it is one character of Latin-1 (an ASCII
// byte, or U+0080..U+00FF as its Latin-1 byte), else ".". Cannot fail: an empty or invalid
// text gives ".".
std::string ExportDecimalSeparator(std::string_view localeSeparator);

// The value box text of field i: number text followed by the field's unit.
std::string ValueText(double value, int i, std::string_view decimalSeparator = ".");

}  // namespace velmira
