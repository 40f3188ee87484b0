#include "decoding/Beacon.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <utility>

namespace velmira {

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The two digits of v < 100, from the table.
inline const char* DigitPair(std::uint32_t v) {
    return kDigitPairs + std::size_t{v} * 2;
}

// Writes v < 10000 at out as exactly four digits, leading zeros included.
inline void WriteFourDigits(char* out, std::uint32_t v) {
    std::memcpy(out, DigitPair(v / 100), 2);
    std::memcpy(out + 2, DigitPair(v % 100), 2);
}

// Writes v < 10000 at out without leading zeros; returns the end.
inline char* WriteUpToFourDigits(char* out, std::uint32_t v) {
    if (v < 10) {
        *out = static_cast<char>('0' + v);
        return out + 1;
    }
    if (v < 100) {
        std::memcpy(out, DigitPair(v), 2);
        return out + 2;
    }
    if (v < 1000) {
        *out = static_cast<char>('0' + v / 100);
        std::memcpy(out + 1, DigitPair(v % 100), 2);
        return out + 3;
    }
    WriteFourDigits(out, v);
    return out + 4;
}

// Writes v in decimal at out, one digit per step; returns the end. Only for the head of
// values of 13 digits or more, which housekeeping counters never reach.
char* WriteLongHead(char* out, std::uint64_t v) {
    char digits[20];
    char* p = digits + sizeof digits;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    const auto n = static_cast<std::size_t>(digits + sizeof digits - p);
    std::memcpy(out, p, n);
    return out + n;
}

// Writes v in decimal at out; returns the end. Four-digit groups are independent of each
// other, so the processor works on them side by side, where a loop of two digits per step
// waits on each division in turn: this is the CSV's inner loop, and the values are mostly
// 32-bit counters of up to 10 digits.
inline char* WriteUnsigned(char* out, std::uint64_t v) {
    constexpr std::uint64_t kTenThousand = 10000;
    constexpr std::uint64_t kHundredMillion = 100000000;
    if (v < kTenThousand) return WriteUpToFourDigits(out, static_cast<std::uint32_t>(v));
    if (v < kHundredMillion) {
        const auto v32 = static_cast<std::uint32_t>(v);
        out = WriteUpToFourDigits(out, v32 / 10000);
        WriteFourDigits(out, v32 % 10000);
        return out + 4;
    }
    // The part above the lowest eight digits, which may itself be long for 64-bit values.
    const std::uint64_t high = v / kHundredMillion;
    const auto low = static_cast<std::uint32_t>(v % kHundredMillion);
    if (high < kTenThousand) {
        out = WriteUpToFourDigits(out, static_cast<std::uint32_t>(high));
    } else {
        out = WriteLongHead(out, high);
    }
    WriteFourDigits(out, low / 10000);
    WriteFourDigits(out + 4, low % 10000);
    return out + 8;
}

// Writes v in decimal at out (at most 20 characters); returns the end.
inline char* WriteInteger(char* out, std::int64_t value) {
    std::uint64_t v = static_cast<std::uint64_t>(value);
    if (value < 0) {
        *out++ = '-';
        v = ~v + 1;
    }
    return WriteUnsigned(out, v);
}

// Writes the separator: one byte for nearly every locale, without a call.
inline char* WriteSeparator(char* out, std::string_view separator) {
    if (separator.size() == 1) {
        *out = separator.front();
        return out + 1;
    }
    std::memcpy(out, separator.data(), separator.size());
    return out + separator.size();
}

// 10^n, for n up to kMaxPrecision.
constexpr std::int64_t PowerOfTen(int n) {
    std::int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

// Writes units / 10^precision as WriteNumberText writes that value: "-" only when it is
// below 0, no trailing zeros, no separator for whole values. Inlined with a constant
// precision, the divisions become multiplications.
inline char* WriteFixed(char* out, std::int64_t units, int precision, std::string_view separator) {
    if (precision == 0) return WriteInteger(out, units);
    const std::int64_t scale = PowerOfTen(precision);
    const std::int64_t whole = units / scale;
    std::int64_t fraction = units % scale < 0 ? -(units % scale) : units % scale;
    if (units < 0 && whole == 0) *out++ = '-';
    out = WriteInteger(out, whole);
    if (fraction == 0) return out;
    out = WriteSeparator(out, separator);
    int digits = precision;
    while (fraction % 10 == 0) {
        fraction /= 10;
        --digits;
    }
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + fraction % 10);
        fraction /= 10;
    }
    return out + digits;
}

// Writes tenths / 10 as WriteNumberText writes it.
inline char* WriteTenths(char* out, std::int64_t tenths, std::string_view separator) {
    return WriteFixed(out, tenths, 1, separator);
}

// Writes a reading over a whole divisor of 10^precision: reading × (10^precision / divisor)
// is the value in units of its last decimal, exactly.
inline char* WriteScaledReading(char* out, std::int64_t reading, std::int64_t unitsPerReading,
                                int precision, std::string_view separator) {
    return WriteFixed(out, reading * unitsPerReading, precision, separator);
}

template <std::size_t I>
char* WriteFieldValue(char* out, const std::uint8_t* beacon, std::string_view separator) {
    constexpr FieldSpec kSpec = kFieldSpecs[I];
    constexpr std::int64_t kUnits =
        PowerOfTen(kSpec.precision) / static_cast<std::int64_t>(kSpec.divisor);
    out = WriteScaledReading(out, FieldReading<I>(beacon), kUnits, kSpec.precision, separator);
    *out = ';';
    return out + 1;
}

template <std::size_t... I>
char* WriteAllFieldValues(char* out, const std::uint8_t* beacon, std::string_view separator,
                          std::index_sequence<I...>) {
    ((out = WriteFieldValue<I>(out, beacon, separator)), ...);
    return out;
}

}  // namespace

char* WriteBeaconValues(char* out, const std::uint8_t* beacon, std::string_view decimalSeparator) {
    return WriteAllFieldValues(out, beacon, decimalSeparator,
                               std::make_index_sequence<kFieldCount>{});
}

char* WriteReadingText(char* out, std::int64_t reading, double divisor, int precision,
                       std::string_view decimalSeparator) {
    return WriteScaledReading(out, reading,
                              PowerOfTen(precision) / static_cast<std::int64_t>(divisor), precision,
                              decimalSeparator);
}

void DecodeBeacon(RecordStore& records, FrameRef beacon, RxTimeRef rxTime) {
    records.Append(beacon, rxTime);
}

char* WriteNumberText(char* out, double value, std::string_view decimalSeparator) {
    // Whole numbers and tenths are nearly every value there is; write them without the
    // general formatter, which is several times slower. Whole numbers (16 of the 18 fields)
    // come first, as they need no rounding.
    if (std::abs(value) < 1e14) {
        const auto integer = static_cast<std::int64_t>(value);
        if (static_cast<double>(integer) == value) return WriteInteger(out, integer);  // -0: "0"
        const double tenths = std::nearbyint(value * 10);
        const auto t = static_cast<std::int64_t>(tenths);
        if (static_cast<double>(t) / 10 == value) {
            return WriteTenths(out, t, decimalSeparator);
        }
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    for (const char* c = buf; c != res.ptr; ++c) {
        if (*c == '.') {
            std::memcpy(out, decimalSeparator.data(), decimalSeparator.size());
            out += decimalSeparator.size();
        } else {
            *out++ = *c;
        }
    }
    return out;
}

void AppendNumberText(std::string& out, double value, std::string_view decimalSeparator) {
    const std::size_t at = out.size();
    out.resize(at + MaxNumberTextSize(decimalSeparator.size()));
    char* const end = WriteNumberText(out.data() + at, value, decimalSeparator);
    out.resize(static_cast<std::size_t>(end - out.data()));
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
