/*
 * Turns the window program's arguments into one action and the text it prints, tells whether Qt
 * would start X11 or Wayland with no display, and gives the application its name and desktop file.
 * ParseCommandLine checks a parse failure first, then help, then version, so "-h -v" prints the
 * help alone. The three functions share no state.
 */
#include "app/CommandLine.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QGuiApplication>

#include "velmira/Version.h"

namespace velmira::ui {

namespace {

// Every Help and UsageError text ends with this usage, so each of those texts ends in a newline.
constexpr const char* kUsage =
    "usage: velmira-decoder [LOGFILE...]\n"
    "\n"
    "Opens the VELMIRA Telemetry Decoder window and reads the log files named, sorted by path\n"
    "without regard to letter case, as one selection, as \"Open Kissfile\" would.\n"
    "\n"
    "  -h, --help     print this help\n"
    "  -v, --version  print the version\n"
    "  --             end of options; later arguments are log files\n";

}  // namespace

bool DisplayMissing(const QStringList& qtArguments, const QString& platformVariable,
                    bool displaySet) {
    if (displaySet) return false;
    // As QGuiApplication chooses: the last -platform (or --platform) given, else the variable.
    QString platform = platformVariable;
    // Index 0 is the program's name, and a final "-platform" with no value after it is ignored;
    // ++i takes the value, so it is never read as a flag itself.
    for (qsizetype i = 1; i + 1 < qtArguments.size(); ++i) {
        if (qtArguments[i] == QStringLiteral("-platform") ||
            qtArguments[i] == QStringLiteral("--platform"))
            platform = qtArguments[++i];
    }
    if (platform.isEmpty()) platform = QStringLiteral("xcb");
    // Qt tries the platforms of a list in turn; each may carry options after a ':'.
    for (const QString& entry : platform.split(u';', Qt::SkipEmptyParts)) {
        const QString name = entry.section(u':', 0, 0);
        // For "wayland-egl;offscreen" the second entry is neither, so false: one platform outside
        // X11 and Wayland is enough.
        if (name != QStringLiteral("xcb") && !name.startsWith(QStringLiteral("wayland")))
            return false;
    }
    return true;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-abc" is an unknown option, not -a -b -c: there are no short options to combine.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("print this help"));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("print the version"));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(QStringLiteral("LOGFILE"), QStringLiteral("log files to read"));

    // The parser skips the first argument as the program's name.
    CommandLine result;
    // Without the leading name, the parser would skip the first real argument.
    if (!parser.parse(QStringList{QLatin1String(kProgramName)} + arguments)) {
        result.action = CommandLine::Action::UsageError;
        result.text = QLatin1String(kProgramName) + QStringLiteral(": ") + parser.errorText() +
                      QLatin1Char('\n') + QLatin1String(kUsage);
    } else if (parser.isSet(help)) {
        result.action = CommandLine::Action::Help;
        result.text = QLatin1String(kUsage);
    } else if (parser.isSet(version)) {
        result.action = CommandLine::Action::Version;
        result.text =
            QLatin1String(kProgramName) + QLatin1Char(' ') +
            QString::fromLatin1(kVersion.data(), static_cast<qsizetype>(kVersion.size())) +
            QLatin1Char('\n');
    } else {
        // The files stay in the order given; any sorting is left to the caller.
        result.files = parser.positionalArguments();
    }
    return result;
}

void SetProgramIdentity() {
    QCoreApplication::setApplicationName(QLatin1String(kProgramName));
    QGuiApplication::setDesktopFileName(QLatin1String(kDesktopId));
}

}  // namespace velmira::ui
