/*
 * Turns a count of milliseconds since 1970 into fixed-width UTC text with the std::chrono calendar
 * types, writing each field straight into its fixed position. A binary timestamp frame is first
 * read as a big-endian count, and the seconds form is the first 19 characters of the millisecond
 * form.
 */
#include "state/TimeText.h"

#include <chrono>

namespace velmira {

namespace {

// Writes exactly count digits, right to left and zero-padded: 7 with count 2 gives "07". A value
// with more digits keeps only its lowest count digits.
void WriteDigits(char* out, unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) {
        out[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

}  // namespace

MillisecondTimeText UtcMillisecondText(std::uint64_t ms) {
    using namespace std::chrono;
    const sys_time<milliseconds> t{milliseconds{static_cast<std::int64_t>(ms)}};
    // Rounding down to the day gives midnight of t's UTC day, so t - day is the time of day:
    // 90061001 ms gives 1970-01-02 and 01:01:01.001.
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{t - day};
    MillisecondTimeText text;
    char* p = text.chars.data();
    WriteDigits(p, static_cast<unsigned>(static_cast<int>(date.year())), 4);
    p[4] = '-';
    WriteDigits(p + 5, static_cast<unsigned>(date.month()), 2);
    p[7] = '-';
    WriteDigits(p + 8, static_cast<unsigned>(date.day()), 2);
    p[10] = ' ';
    WriteDigits(p + 11, static_cast<unsigned>(time.hours().count()), 2);
    p[13] = ':';
    WriteDigits(p + 14, static_cast<unsigned>(time.minutes().count()), 2);
    p[16] = ':';
    WriteDigits(p + 17, static_cast<unsigned>(time.seconds().count()), 2);
    p[19] = '.';
    WriteDigits(p + 20, static_cast<unsigned>(time.subseconds().count()), 3);
    return text;
}

MillisecondTimeText BinaryTimeText(std::span<const std::uint8_t> frame) {
    std::uint64_t ms = 0;
    // Starts at 1 to skip the command byte; each shift makes earlier bytes more significant.
    for (std::size_t i = 1; i < kBinaryTimeFrameLength; ++i) ms = ms << 8 | frame[i];
    return UtcMillisecondText(ms);
}

std::array<char, 19> UtcSecondText(std::uint64_t ms) {
    const MillisecondTimeText full = UtcMillisecondText(ms);
    std::array<char, 19> text{};
    // Copies through the seconds and drops ".mmm", so the seconds are cut off, not rounded.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = full.chars[i];
    return text;
}

}  // namespace velmira
