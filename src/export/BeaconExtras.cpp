#include "export/BeaconExtras.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmira {

namespace {

// "00".."99", so that digits come two at a time.
constexpr char kPairs[] =
    "0001020304050607080910111213141516171819202122232425262728293031323334353637383940414243444546"
    "4748495051525354555657585960616263646566676869707172737475767778798081828384858687888990919293"
    "949596979899";

// Writes v's decimal digits at out, two at a time from the last; returns the end.
char* WriteWhole(char* out, std::uint64_t v) {
    int digits = 1;
    for (std::uint64_t rest = v; rest >= 10; rest /= 10) ++digits;
    char* const end = out + digits;
    char* p = end;
    while (v >= 100) {
        p -= 2;
        std::memcpy(p, kPairs + 2 * (v % 100), 2);
        v /= 100;
    }
    if (v >= 10) {
        std::memcpy(p - 2, kPairs + 2 * v, 2);
    } else {
        p[-1] = static_cast<char>('0' + v);
    }
    return end;
}

// WriteFixed for a number of decimals known here, so that the divisions by its power of ten
// become multiplications.
template <int kDecimals>
char* WriteFixedOf(char* out, double value, std::string_view separator) {
    constexpr std::uint64_t scale = [] {
        std::uint64_t s = 1;
        for (int i = 0; i < kDecimals; ++i) s *= 10;
        return s;
    }();
    // Half away from zero without a call or a branch (a branch on the rounding would be
    // mispredicted half the time); a value that rounds to 0 has no sign.
    const double scaled = value * static_cast<double>(scale);
    const double half = std::copysign(0.5, scaled);
    const auto rounded = static_cast<long long>(scaled + half);
    const bool negative = rounded < 0;
    const auto magnitude = static_cast<std::uint64_t>(negative ? -rounded : rounded);
    if (negative) *out++ = '-';
    out = WriteWhole(out, magnitude / scale);
    if constexpr (kDecimals > 0) {
        if (separator.size() == 1) {
            *out++ = separator[0];
        } else {
            std::memcpy(out, separator.data(), separator.size());
            out += separator.size();
        }
        std::uint64_t fraction = magnitude % scale;
        for (int i = kDecimals - 1; i >= 0; --i) {
            out[i] = static_cast<char>('0' + fraction % 10);
            fraction /= 10;
        }
        out += kDecimals;
    }
    return out;
}

}  // namespace

char* WriteFixed(char* out, double value, int decimals, std::string_view separator) {
    // Integer digits rather than a formatted print: this runs for several values of every
    // beacon, and a print would cost more than the rest of the line.
    switch (decimals) {
        case 0:
            return WriteFixedOf<0>(out, value, separator);
        case 1:
            return WriteFixedOf<1>(out, value, separator);
        case 2:
            return WriteFixedOf<2>(out, value, separator);
        case 3:
            return WriteFixedOf<3>(out, value, separator);
        case 4:
            return WriteFixedOf<4>(out, value, separator);
        case 5:
            return WriteFixedOf<5>(out, value, separator);
        default:
            return WriteFixedOf<6>(out, value, separator);
    }
}

}  // namespace velmira
