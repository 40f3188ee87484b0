#include "export/BeaconExtras.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace velmira {

char* WriteFixed(char* out, double value, int decimals, std::string_view separator) {
    // Integer digits rather than a formatted print: this runs for several values of every
    // beacon, and a print would cost more than the rest of the line.
    constexpr std::int64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    const std::int64_t scale = kPowers[decimals];
    const std::int64_t scaled = std::llround(value * static_cast<double>(scale));
    std::uint64_t magnitude =
        scaled < 0 ? static_cast<std::uint64_t>(-scaled) : static_cast<std::uint64_t>(scaled);
    if (scaled < 0) *out++ = '-';
    const std::uint64_t whole = magnitude / static_cast<std::uint64_t>(scale);
    char digits[24];
    int n = 0;
    std::uint64_t w = whole;
    do {
        digits[n++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w != 0);
    while (n > 0) *out++ = digits[--n];
    if (decimals == 0) return out;
    std::memcpy(out, separator.data(), separator.size());
    out += separator.size();
    magnitude -= whole * static_cast<std::uint64_t>(scale);
    for (int i = decimals - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    }
    return out + decimals;
}

}  // namespace velmira
