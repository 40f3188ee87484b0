#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace genkiss {

// Length of the "YYYY-MM-DD HH:MM:SS" text.
inline constexpr std::size_t kCivilTextSize = 19;

// Seconds since 1970-01-01 00:00:00 of an exact "YYYY-MM-DD HH:MM:SS" text (no time zone:
// the logs carry the ground station's clock as it is). Empty for any other text or an
// impossible date or time.
std::optional<std::int64_t> ParseCivil(std::string_view text);

// Writes the 19 characters of "YYYY-MM-DD HH:MM:SS" for seconds since 1970 to out.
// Requires a time in the years 0000 to 9999.
void FormatCivil(std::int64_t seconds, char* out);

}  // namespace genkiss
