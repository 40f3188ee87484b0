#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "state/FieldTable.h"
#include "state/RawFrameLog.h"
#include "state/TelemetryRecord.h"

namespace velmira {

// Appends one record to records for the 75-byte beacon kept at beacon in the raw frame log
// that records is bound to: its address path and 18 values are read from those bytes when
// asked for; its reception time is rxTime, which records made. Cannot fail.
void DecodeBeacon(RecordStore& records, FrameRef beacon, RxTimeRef rxTime);

// The number text of a value: at most 15 significant digits, no trailing zeros, no
// grouping, "-" for negatives, and decimalSeparator in place of the point.
// Appends to out; the two-argument form returns the text.
void AppendNumberText(std::string& out, double value, std::string_view decimalSeparator);
std::string NumberText(double value, std::string_view decimalSeparator = ".");

// The most characters WriteNumberText writes with a separator of separatorSize bytes.
constexpr std::size_t MaxNumberTextSize(std::size_t separatorSize) {
    return 24 + separatorSize;
}
// Writes the number text of value (as AppendNumberText) at out, which must have room for
// MaxNumberTextSize(decimalSeparator.size()) characters; returns the end of what it wrote.
char* WriteNumberText(char* out, double value, std::string_view decimalSeparator);

// Writes reading / divisor as WriteNumberText writes that value, from the integer alone: the
// way the CSV writes a field. divisor and precision must be a row's that HasExactDecimals
// accepts (out of it the text is undefined); out must have room for
// MaxNumberTextSize(decimalSeparator.size()) characters. Returns the end of what it wrote.
char* WriteReadingText(char* out, std::int64_t reading, double divisor, int precision,
                       std::string_view decimalSeparator);

// The most characters WriteBeaconValues writes with a separator of separatorSize bytes.
constexpr std::size_t MaxBeaconValuesSize(std::size_t separatorSize) {
    return kFieldCount * (MaxNumberTextSize(separatorSize) + 1);
}
// Writes, for each of the 18 values of a beacon (kBeaconLength bytes, KISS command byte
// first), its number text followed by ";": the same text as WriteNumberText of each of
// FieldValues, made from the integer readings without going through floating point. out
// must have room for MaxBeaconValuesSize(decimalSeparator.size()) characters; returns the
// end of what it wrote.
char* WriteBeaconValues(char* out, const std::uint8_t* beacon, std::string_view decimalSeparator);

// The decimal separator of the exports, which are single-byte text. Takes the locale's
// separator as UTF-8; returns it as one byte when it is one character of Latin-1 (an ASCII
// byte, or U+0080..U+00FF as its Latin-1 byte), else ".". Cannot fail: an empty or invalid
// text gives ".".
std::string ExportDecimalSeparator(std::string_view localeSeparator);

// The value box text of field i: number text followed by the field's unit.
std::string ValueText(double value, int i, std::string_view decimalSeparator = ".");

}  // namespace velmira
