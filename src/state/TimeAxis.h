#pragma once

// Calendar arithmetic in UTC and the labels of a time axis: a step that fits the span, from
// milliseconds to years, ticks at round times of that step, and their texts.

#include <cstdint>
#include <string>
#include <vector>

namespace velmira {

inline constexpr double kSecondsPerDay = 86400;

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (month 1..12).
std::int64_t DaysFromCivil(int year, int month, int day);

struct CivilTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};
// The UTC date and time of t seconds since 1970 (rounded to the millisecond).
CivilTime CivilFromSeconds(double t);
// 28..31.
int DaysInMonth(int year, int month);

// "YYYY-MM-DD HH:MM:SS", with ".mmm" when withMilliseconds.
std::string UtcText(double t, bool withMilliseconds = false);

enum class TimeUnit : std::uint8_t { Millisecond, Second, Minute, Hour, Day, Month, Year };

// The distance between two axis labels: count units.
struct TimeStep {
    TimeUnit unit = TimeUnit::Second;
    int count = 1;
    // Its length in seconds; a month counts 30.436875 days and a year 365.2425.
    double Seconds() const;
    bool operator==(const TimeStep&) const = default;
};

// The finest step of the round steps (1, 2, 5, 10, 20, 50, 100, 200, 500 ms; 1, 2, 5, 10,
// 15, 30 s and min; 1, 2, 3, 6, 12 h; 1, 2, 7, 14 days; 1, 2, 3, 6 months; 1, 2, 5, 10, ...
// years) that puts at most maxLabels labels on spanSeconds. maxLabels below 1 counts as 1.
TimeStep ChooseTimeStep(double spanSeconds, int maxLabels);

// A label of the time axis: its time, its text, and the date above it where the date
// changes (the first label and each that falls on another day than the one before; empty
// otherwise, and always empty for steps of a day and more, whose texts are dates).
struct TimeTick {
    double t = 0;
    std::string text;
    std::string date;
};

// The labels at the round times of step in [from, to], in ascending order.
std::vector<TimeTick> TimeTicks(double from, double to, TimeStep step);

}  // namespace velmira
