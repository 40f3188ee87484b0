// Date and number texts.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/LocaleText.h"
#include "app/QtPrinters.h"

namespace velmira::ui {
namespace {

// The cases show fractions are floored, not cut toward zero: 1500.5 gives 00:25:00, but -0.5 falls
// back to 23:59:59 of the previous day. 253402300799 is the last second of year 9999 and still
// gives a date, while one second more, NaN and infinity give none.
TEST(UnixTimeToDateTest, CountsSecondsFrom1970InUtcDroppingFractions) {
    struct Case {
        double seconds;
        const char* iso;  // "" for no result
    };
    const Case cases[] = {
        {0, "1970-01-01 00:00:00"},
        {1500, "1970-01-01 00:25:00"},
        {1500.5, "1970-01-01 00:25:00"},
        {2147483647.5, "2038-01-19 03:14:07"},
        {4294967295.0 / 2, "2038-01-19 03:14:07"},
        {-0.5, "1969-12-31 23:59:59"},
        {253402300799.0, "9999-12-31 23:59:59"},
        {253402300800.0, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::optional<QDateTime> date = UnixTimeToDate(c.seconds);
        // An empty expected string marks a case that must give no date, so testing its first
        // character is enough.
        if (*c.iso == '\0') {
            EXPECT_FALSE(date.has_value());
            continue;
        }
        ASSERT_TRUE(date.has_value());
        EXPECT_EQ(date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString(), c.iso);
        // A zero offset checks that the date is kept in UTC rather than in the machine's local
        // zone.
        EXPECT_EQ(date->offsetFromUtc(), 0);
    }
}

// Each zone token is removed, whether it is a single 't' or 'tttt', before or after the time or
// inside parentheses, together with its blank or brackets. Quoted literal text is kept as it is.
TEST(TimeFormatWithoutZoneTest, DropsTimeZonePartsOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"HH:mm:ss t", "HH:mm:ss"},   {"h:mm:ss AP t", "h:mm:ss AP"},
        {"t HH:mm:ss", "HH:mm:ss"},   {"tttt HH:mm:ss", "HH:mm:ss"},
        {"HH:mm:ss (t)", "HH:mm:ss"}, {"HH 'h' mm 'et' ss", "HH 'h' mm 'et' ss"},
        {"HH:mm:ss", "HH:mm:ss"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(TimeFormatWithoutZone(QString::fromLatin1(format)).toStdString(), expected)
            << format;
}

// Only an unquoted "yy" is widened to "yyyy". A "yy" inside quotes, a doubled quote within a
// literal and a year that already has four digits all stay unchanged.
TEST(WithFourDigitYearTest, WidensTheTwoDigitYearOnly) {
    const std::pair<const char*, const char*> cases[] = {
        {"M/d/yy", "M/d/yyyy"},
        {"dd.MM.yy", "dd.MM.yyyy"},
        {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"d/M/yyyy", "d/M/yyyy"},
        {"yy-MM-dd", "yyyy-MM-dd"},
        {"d 'yy' MMM yy", "d 'yy' MMM yyyy"},
        {"d 'it''s' yy", "d 'it''s' yyyy"},
    };
    for (const auto& [format, expected] : cases)
        EXPECT_EQ(WithFourDigitYear(QString::fromLatin1(format)).toStdString(), expected) << format;
}

// Second 0 falls exactly on midnight, so only the date is shown. Any other second, even 86399,
// adds the time in the locale's short form.
TEST(DateTextTest, ShortDateAndTimeWithoutZoneOrTheDateAloneAtMidnight) {
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case {
        QLocale locale;
        qint64 seconds;
        QString expected;
    };
    const Case cases[] = {
        {german, 1500, QStringLiteral("01.01.1970 00:25:00")},
        {german, 0, QStringLiteral("01.01.1970")},
        {german, 86399, QStringLiteral("01.01.1970 23:59:59")},
        {german, 2147483647, QStringLiteral("19.01.2038 03:14:07")},
        {english, 0, QStringLiteral("1/1/1970")},
        // The time keeps the locale's own 12-hour form; only the zone is gone.
        {english, 1500, QStringLiteral("1/1/1970 12:25:00 AM")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        const std::optional<QDateTime> date = UnixTimeToDate(static_cast<double>(c.seconds));
        ASSERT_TRUE(date.has_value());
        // Newer locale data puts a narrow no-break space before AM; either blank will do.
        EXPECT_EQ(DateText(*date, c.locale).replace(QChar(0x202F), QLatin1Char(' ')), c.expected);
        EXPECT_FALSE(DateText(*date, c.locale).contains(QStringLiteral("UTC")));
    }
}

// 4294967295 shows that no grouping separators are added, and whole values print with no
// fractional part.
TEST(NumberTextTest, UsesTheGivenSeparatorWithoutGrouping) {
    EXPECT_EQ(NumberQText(23.5, ","), QStringLiteral("23,5"));
    EXPECT_EQ(NumberQText(-3.5, "."), QStringLiteral("-3.5"));
    EXPECT_EQ(NumberQText(4294967295.0, ","), QStringLiteral("4294967295"));
    EXPECT_EQ(NumberQText(0, ","), QStringLiteral("0"));
    // The separator comes from the locale, so German gives a comma and the C locale a point.
    EXPECT_EQ(DecimalSeparator(QLocale(QLocale::German, QLocale::Germany)), ",");
    EXPECT_EQ(DecimalSeparator(QLocale::c()), ".");
}

}  // namespace
}  // namespace velmira::ui
