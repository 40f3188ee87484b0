#pragma once

// Texts that follow the user's locale: number texts of values and the on-board date.

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace velmira::ui {

// Takes a count of seconds after 1970-01-01 00:00:00; returns that moment as a UTC
// date-time, with no time-zone or daylight-saving shift. A fraction of a second is dropped
// (rounded down): an odd field 11 gives a half second, and the clock shows the second that
// has begun. Fails (nullopt) for a value that is not finite or lies outside years 1..9999.
std::optional<QDateTime> UnixTimeToDate(double seconds);

// Takes a Qt time format; returns it without its time-zone parts (unquoted "t" runs and the
// blanks or brackets they leave behind), so that it shows hours, minutes and seconds only.
QString TimeFormatWithoutZone(const QString& format);

// Takes a Qt date format; returns it with a two-digit year ("yy", unquoted) widened to four
// digits ("yyyy"). Everything else stays as it is.
QString WithFourDigitYear(const QString& format);

// The date text of dt in locale: its short date with a four-digit year, a blank and its long time
// without time-zone name; at exactly 00:00:00 the short date alone.
QString DateText(const QDateTime& dt, const QLocale& locale);

// The decimal separator of locale as UTF-8, for the core's number texts.
std::string DecimalSeparator(const QLocale& locale);

// The number text of value with the given decimal separator (UTF-8).
QString NumberQText(double value, const std::string& decimalSeparator);

// Takes a value box text, the decimal separator it shows (UTF-8) and the exports' separator
// (one byte, from ExportDecimalSeparator); returns the text as single-byte export text: the
// shown separator replaced by the exports' one, every other character as its Latin-1 byte
// ("?" for one outside Latin-1, which number texts and units never hold).
std::string ExportText(const QString& shown, std::string_view shownSeparator,
                       std::string_view exportSeparator);

}  // namespace velmira::ui
