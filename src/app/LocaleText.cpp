#include "app/LocaleText.h"

#include <QTimeZone>

#include <cmath>

#include "decoding/Beacon.h"

namespace velmira::ui {

namespace {

// 0001-01-01 00:00:00 and 9999-12-31 23:59:59 in seconds after 1970: the range that every
// locale's date format can write.
constexpr double kFirstSecond = -62135596800.0;
constexpr double kLastSecond = 253402300799.0;

}  // namespace

std::optional<QDateTime> UnixTimeToDate(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    const double whole = std::floor(seconds);
    if (whole < kFirstSecond || whole > kLastSecond) return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(whole), QTimeZone::utc());
}

QString TimeFormatWithoutZone(const QString& format) {
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'') quoted = !quoted;
        if (!quoted && c == u't') continue;
        out += c;
    }
    out.replace(QStringLiteral("()"), QString());
    while (out.contains(QStringLiteral("  ")))
        out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out.trimmed();
}

QString WithFourDigitYear(const QString& format) {
    QString out;
    out.reserve(format.size() + 2);
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) ++run;
        // A two-letter run is the two-digit year; quoted text is shown as it stands.
        const qsizetype width = !quoted && c == u'y' && run == 2 ? 4 : run;
        out += QString(width, c);
        i += run;
    }
    return out;
}

QString DateText(const QDateTime& dt, const QLocale& locale) {
    // The short date as a Windows desktop shows it: the locale's order and separators, the
    // year in four digits, which Qt's short formats often cut to two.
    QString text =
        locale.toString(dt.date(), WithFourDigitYear(locale.dateFormat(QLocale::ShortFormat)));
    const QTime time = dt.time();
    if (time == QTime(0, 0, 0)) return text;
    text += u' ';
    text += locale.toString(time, TimeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat)));
    return text;
}

std::string DecimalSeparator(const QLocale& locale) {
    return locale.decimalPoint().toStdString();
}

QString NumberQText(double value, const std::string& decimalSeparator) {
    std::string text;
    AppendNumberText(text, value, decimalSeparator);
    return QString::fromStdString(text);
}

std::string ExportText(const QString& shown, std::string_view shownSeparator,
                       std::string_view exportSeparator) {
    QString text = shown;
    // An empty separator would match between every two characters.
    if (!shownSeparator.empty() && shownSeparator != exportSeparator)
        text.replace(QString::fromUtf8(shownSeparator.data(), std::ssize(shownSeparator)),
                     QString::fromLatin1(exportSeparator.data(), std::ssize(exportSeparator)));
    return text.toLatin1().toStdString();
}

}  // namespace velmira::ui
