/*
 * Converts seconds since 1970 to UTC calendar fields and back, and lays out a time axis.
 * ChooseTimeStep takes the finest round step whose label count fits. TimeTicks then puts ticks on
 * calendar month starts for month and year steps, and on multiples of the step otherwise. It
 * labels each tick at the step's precision and dates the ticks where the day changes.
 */
#include "state/TimeAxis.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace velmira {

namespace {

struct StepRow {
    TimeUnit unit;
    int count;
};

// Rows run from the shortest step to the longest, so the first row that fits is the finest.
constexpr std::array<StepRow, 40> kSteps{{
    {TimeUnit::Millisecond, 1},   {TimeUnit::Millisecond, 2},   {TimeUnit::Millisecond, 5},
    {TimeUnit::Millisecond, 10},  {TimeUnit::Millisecond, 20},  {TimeUnit::Millisecond, 50},
    {TimeUnit::Millisecond, 100}, {TimeUnit::Millisecond, 200}, {TimeUnit::Millisecond, 500},
    {TimeUnit::Second, 1},        {TimeUnit::Second, 2},        {TimeUnit::Second, 5},
    {TimeUnit::Second, 10},       {TimeUnit::Second, 15},       {TimeUnit::Second, 30},
    {TimeUnit::Minute, 1},        {TimeUnit::Minute, 2},        {TimeUnit::Minute, 5},
    {TimeUnit::Minute, 10},       {TimeUnit::Minute, 15},       {TimeUnit::Minute, 30},
    {TimeUnit::Hour, 1},          {TimeUnit::Hour, 2},          {TimeUnit::Hour, 3},
    {TimeUnit::Hour, 6},          {TimeUnit::Hour, 12},         {TimeUnit::Day, 1},
    {TimeUnit::Day, 2},           {TimeUnit::Day, 7},           {TimeUnit::Day, 14},
    {TimeUnit::Month, 1},         {TimeUnit::Month, 2},         {TimeUnit::Month, 3},
    {TimeUnit::Month, 6},         {TimeUnit::Year, 1},          {TimeUnit::Year, 2},
    {TimeUnit::Year, 5},          {TimeUnit::Year, 10},         {TimeUnit::Year, 20},
    {TimeUnit::Year, 50},
}};

// Four ints are always passed, so formats with one value supply 0 for b; a failed snprintf gives
// an empty text.
std::string Format(const char* format, int a, int b, int c = 0, int d = 0) {
    std::array<char, 32> buffer{};
    const int n = std::snprintf(buffer.data(), buffer.size(), format, a, b, c, d);
    return {buffer.data(), static_cast<std::size_t>(n > 0 ? n : 0)};
}

std::string DateText(const CivilTime& c) {
    return Format("%04d-%02d-%02d", c.year, c.month, c.day);
}

std::string TickText(const CivilTime& c, TimeUnit unit) {
    switch (unit) {
        case TimeUnit::Millisecond:
            return Format("%02d:%02d:%02d", c.hour, c.minute, c.second) +
                   Format(".%03d", c.millisecond, 0);
        case TimeUnit::Second:
            return Format("%02d:%02d:%02d", c.hour, c.minute, c.second);
        case TimeUnit::Minute:
        case TimeUnit::Hour:
            return Format("%02d:%02d", c.hour, c.minute);
        case TimeUnit::Day:
            return DateText(c);
        case TimeUnit::Month:
            return Format("%04d-%02d", c.year, c.month);
        case TimeUnit::Year:
            return Format("%04d", c.year, 0);
    }
    return {};
}

// Seconds since 1970 of the first day of month (0-based months since year 0).
double MonthStart(std::int64_t months) {
    // Example: months = 12·y + 4 gives month 5 of year y.
    const auto year = static_cast<int>(months / 12);
    const int month = static_cast<int>(months % 12) + 1;
    return static_cast<double>(DaysFromCivil(year, month, 1)) * kSecondsPerDay;
}

}  // namespace

std::int64_t DaysFromCivil(int year, int month, int day) {
    // Days from civil, counting years from March so that the leap day ends a year.
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Subtracting 399 first makes the division round down for negative years, so the year of era,
    // yoe, stays in 0..399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // This counts days from the year's March start. March maps to 0, giving day - 1; January maps
    // to 10, giving (1530 + 2) / 5 = 306.
    const std::int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Subtracting 719468 makes the count days since 1970; CivilFromSeconds adds it back.
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int year, int month) {
    static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[static_cast<std::size_t>(month - 1) % 12];
}

CivilTime CivilFromSeconds(double t) {
    // Rounding to whole milliseconds first keeps the fields consistent: 59.9996 s becomes minute
    // 1, second 0, never second 60.
    const auto ms = static_cast<std::int64_t>(std::llround(t * 1000));
    std::int64_t days = ms / 86400000;
    std::int64_t inDay = ms % 86400000;
    // A negative remainder moves into the previous day: t = -0.5 gives inDay 86399500 and days -1,
    // which reads as 23:59:59.500.
    if (inDay < 0) {
        inDay += 86400000;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    CivilTime c;
    c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    c.year = static_cast<int>(yoe + era * 400 + (c.month <= 2 ? 1 : 0));
    c.hour = static_cast<int>(inDay / 3600000);
    c.minute = static_cast<int>(inDay / 60000 % 60);
    c.second = static_cast<int>(inDay / 1000 % 60);
    c.millisecond = static_cast<int>(inDay % 1000);
    return c;
}

std::string UtcText(double t, bool withMilliseconds) {
    const CivilTime c = CivilFromSeconds(t);
    std::string text = DateText(c) + Format(" %02d:%02d:%02d", c.hour, c.minute, c.second);
    if (withMilliseconds) text += Format(".%03d", c.millisecond, 0);
    return text;
}

double TimeStep::Seconds() const {
    // Months and years take their mean Gregorian lengths. These lengths only size steps, since
    // TimeTicks places month and year ticks on calendar month starts.
    switch (unit) {
        case TimeUnit::Millisecond:
            return count / 1000.0;
        case TimeUnit::Second:
            return count;
        case TimeUnit::Minute:
            return count * 60.0;
        case TimeUnit::Hour:
            return count * 3600.0;
        case TimeUnit::Day:
            return count * kSecondsPerDay;
        case TimeUnit::Month:
            return count * 30.436875 * kSecondsPerDay;
        case TimeUnit::Year:
            return count * 365.2425 * kSecondsPerDay;
    }
    return count;
}

TimeStep ChooseTimeStep(double spanSeconds, int maxLabels) {
    // A limit below 1 counts as 1; a span of zero fits the first row, 1 ms.
    const double labels = maxLabels < 1 ? 1 : maxLabels;
    for (const StepRow& row : kSteps) {
        const TimeStep step{row.unit, row.count};
        // Example: 3600 s with at most 10 labels. A 5-minute step would need 12 labels and a
        // 10-minute step needs 6, so 10 minutes is taken.
        if (spanSeconds / step.Seconds() <= labels) return step;
    }
    // Beyond 50 years: 100, 200, 500, 1000, ... years.
    TimeStep step{TimeUnit::Year, 100};
    // factor cycles through doubling, times 2.5, then doubling. Growth stops once the count
    // reaches 100000000 years, even if the span still needs more labels.
    for (int factor = 0; spanSeconds / step.Seconds() > labels && step.count < 100000000;
         factor = (factor + 1) % 3)
        step.count = factor == 1 ? step.count / 2 * 5 : step.count * 2;
    return step;
}

std::vector<TimeTick> TimeTicks(double from, double to, TimeStep step) {
    std::vector<TimeTick> ticks;
    // A reversed or NaN range, or a count below 1, gives no ticks.
    if (!(to >= from) || step.count < 1) return ticks;
    const double size = step.Seconds();
    // Never more ticks than a window could show: a step too fine for the span gives none.
    if ((to - from) / size > 10000) return ticks;
    std::vector<double> times;
    if (step.unit == TimeUnit::Month || step.unit == TimeUnit::Year) {
        const int perStep = step.unit == TimeUnit::Year ? 12 * step.count : step.count;
        const CivilTime c = CivilFromSeconds(from);
        std::int64_t months = static_cast<std::int64_t>(c.year) * 12 + c.month - 1;
        // Rounding down to a multiple of perStep months since year 0 aligns the ticks. A 3-month
        // step from month 5 starts at month 4, which lies before from and is skipped, so month 7
        // comes first.
        months -= months % perStep;
        for (double t = MonthStart(months); t <= to; t = MonthStart(months += perStep)) {
            if (t >= from) times.push_back(t);
        }
    } else {
        // Every step below a month divides a day or is a whole number of days: round times
        // are multiples of it since 1970.
        const double first = std::ceil(from / size - 1e-9);
        // The 1e-9 slack keeps ticks that lie exactly on from or to. A from of n steps may divide
        // to a hair above n, which ceil alone would push to n + 1.
        for (double n = first; n * size <= to + size * 1e-9; n += 1) times.push_back(n * size);
    }
    // Steps of a day or longer carry the date in their text. Finer steps set date only on a tick
    // whose day differs from the tick before, so the first tick always gets one.
    const bool datesInText = step.unit >= TimeUnit::Day;
    std::string lastDate;
    for (const double t : times) {
        const CivilTime c = CivilFromSeconds(t);
        TimeTick tick{t, TickText(c, step.unit), {}};
        if (!datesInText) {
            std::string date = DateText(c);
            if (date != lastDate) tick.date = date;
            lastDate = std::move(date);
        }
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

}  // namespace velmira
