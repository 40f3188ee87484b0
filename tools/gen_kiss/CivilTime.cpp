/*
 * Converts between "YYYY-MM-DD HH:MM:SS" text and seconds since 1970-01-01 00:00:00, both ways
 * through std::chrono's civil calendar. ParseCivil checks the fixed separators first, then the
 * digits and the ranges, so any malformed text gives nullopt. FormatCivil writes exactly
 * kCivilTextSize characters and no terminator.
 */
#include "gen_kiss/CivilTime.h"

#include <chrono>

namespace genkiss {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Value of the n digits at text[pos], or -1 when one of them is no digit.
int Digits(std::string_view text, std::size_t pos, std::size_t n) {
    int value = 0;
    // No bounds check: ParseCivil has already checked that the text is 19 characters long.
    for (std::size_t i = pos; i < pos + n; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Writes value as n decimal digits with leading zeros.
void PutDigits(char* out, int value, int n) {
    for (int i = n - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

std::optional<std::int64_t> ParseCivil(std::string_view text) {
    if (text.size() != kCivilTextSize || text[4] != '-' || text[7] != '-' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    const int y = Digits(text, 0, 4), mo = Digits(text, 5, 2), d = Digits(text, 8, 2);
    const int h = Digits(text, 11, 2), mi = Digits(text, 14, 2), s = Digits(text, 17, 2);
    // Month and day are left for date.ok() to check, which also knows month lengths and leap
    // years.
    if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                              day{static_cast<unsigned>(d)}};
    // Rejects dates such as 2023-02-30 or month 13.
    if (!date.ok()) return std::nullopt;
    const std::int64_t days = sys_days{date}.time_since_epoch().count();
    // Example: "2000-01-01 00:00:01" gives 10957 days, so 10957 * 86400 + 1 = 946684801.
    return days * kSecondsPerDay + h * 3600 + mi * 60 + s;
}

void FormatCivil(std::int64_t seconds, char* out) {
    using namespace std::chrono;
    // Floor division, so that times before 1970 land on the right day.
    std::int64_t days = seconds / kSecondsPerDay;
    // Example: -1 gives days 0 and sod -1, corrected to day -1 and sod 86399, which is 1969-12-31
    // 23:59:59.
    std::int64_t sod = seconds % kSecondsPerDay;
    if (sod < 0) {
        sod += kSecondsPerDay;
        --days;
    }
    const year_month_day date{sys_days{std::chrono::days{days}}};
    // Years outside 0 to 9999 would not fit the four digits.
    PutDigits(out, static_cast<int>(date.year()), 4);
    out[4] = '-';
    PutDigits(out + 5, static_cast<int>(static_cast<unsigned>(date.month())), 2);
    out[7] = '-';
    PutDigits(out + 8, static_cast<int>(static_cast<unsigned>(date.day())), 2);
    out[10] = ' ';
    PutDigits(out + 11, static_cast<int>(sod / 3600), 2);
    out[13] = ':';
    PutDigits(out + 14, static_cast<int>(sod / 60 % 60), 2);
    out[16] = ':';
    PutDigits(out + 17, static_cast<int>(sod % 60), 2);
}

}  // namespace genkiss
