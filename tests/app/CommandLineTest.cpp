// The window program as started from a shell or the desktop: its command line, and what ties
// its window to the installed launcher (window class, desktop file name, icon).

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QSettings>
#if VELMIRA_HAVE_SVG
#include <QSvgRenderer>
#endif
#include <QTemporaryDir>

#include "app/AppFixtures.h"
#include "app/CommandLine.h"

namespace velmira::test {
namespace {

constexpr int kProcessWaitMs = 30000;

struct DecoderRun {
    int exitCode = -1;
    QString out;
    QString err;
    std::vector<QStringList> recent;  // the selections the run stored
};

// Runs the installed-to-be program in folder with args, the window quitting once loaded;
// display gives the environment's QT_QPA_PLATFORM, DISPLAY and WAYLAND_DISPLAY (offscreen
// when none is given), the ones left out unset.
DecoderRun RunDecoder(const QString& folder, const QStringList& args,
                      const std::vector<std::pair<QString, QString>>& display = {
                          {"QT_QPA_PLATFORM", "offscreen"}}) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.remove(name);
    for (const auto& [name, value] : display) env.insert(name, value);
    env.insert("VELMIRA_QUIT_AFTER_LOAD", "1");
    env.insert("XDG_CONFIG_HOME", folder + "/config");
    env.insert("VELMIRA_CONFIG_HOME", folder + "/config");
    // Qt warns on standard error without it, where only the program's own words belong.
    env.insert("XDG_RUNTIME_DIR", folder);
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(VELMIRA_DECODER), args);
    DecoderRun run;
    if (!process.waitForFinished(kProcessWaitMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "velmira-decoder did not end";
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
#ifdef _WIN32
    // A Windows program's text output ends its lines with CR LF.
    run.out.remove(u'\r');
    run.err.remove(u'\r');
#endif
    QSettings settings(folder + "/config/velmira-decoder/velmira-decoder.ini",
                       QSettings::IniFormat);
    const int count = settings.beginReadArray("recentSelections");
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        run.recent.push_back(settings.value("paths").toStringList());
    }
    settings.endArray();
    return run;
}

TEST(CommandLineTest, OptionsAnswerAndFilesAreRead) {
    struct Case {
        const char* what;
        QStringList args;
        int exitCode;
        const char* out;     // what standard output starts with; "": it is empty
        const char* err;     // the same of standard error
        QStringList recent;  // the files read and remembered, in the scratch folder
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "usage: velmira-decoder [LOGFILE...]\n", "", {}},
        {"short help", {"-h"}, 0, "usage: velmira-decoder", "", {}},
        {"version", {"--version"}, 0, "velmira-decoder 0.", "", {}},
        {"unknown option",
         {"--bogus", "pass1.kss"},
         2,
         "",
         "velmira-decoder: Unknown option 'bogus'.\nusage: velmira-decoder",
         {}},
        {"unknown single-dash option", {"-x"}, 2, "", "velmira-decoder: Unknown option 'x'.", {}},
        {"a file", {"pass1.kss"}, 0, "", "", {"pass1.kss"}},
        {"a name beyond ASCII", {"Überflug 1.kss"}, 0, "", "", {"Überflug 1.kss"}},
        {"files after --, named like options",
         {"--", "-reverse", "--help", "pass1.kss"},
         0,
         "",
         "",
         {"--help", "-reverse", "pass1.kss"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        for (const char* name : {"pass1.kss", "-reverse", "--help", "Überflug 1.kss"})
            WriteBytes(folder.filePath(name), KissStream(FramesOf(CountingBeacons(2))));
        const DecoderRun run = RunDecoder(folder.path(), c.args);
        EXPECT_EQ(run.exitCode, c.exitCode);
        for (const auto& [text, start] : {std::pair{run.out, c.out}, std::pair{run.err, c.err}}) {
            const QString expected = QString::fromUtf8(start);
            EXPECT_TRUE(expected.isEmpty() ? text.isEmpty() : text.startsWith(expected))
                << text.toStdString();
        }
        if (c.recent.isEmpty()) {
            EXPECT_TRUE(run.recent.empty());
        } else {
            QStringList expected;
            for (const QString& name : c.recent) expected << folder.filePath(name);
            EXPECT_EQ(run.recent, std::vector<QStringList>{expected});
        }
    }
}

// Without a display Qt would abort the window (status 134) with a word about reinstalling it;
// the program says what to use instead. Help, version and the offscreen platform need none.
TEST(CommandLineTest, WithoutADisplayTheProgramSaysSo) {
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
    GTEST_SKIP() << "only X11 and Wayland need a display server";
#endif
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WriteBytes(folder.filePath("pass1.kss"), KissStream(FramesOf(CountingBeacons(2))));
    using Env = std::vector<std::pair<QString, QString>>;
    const struct {
        const char* what;
        QStringList args;
        Env env;
        int exitCode;
        const char* err;  // standard error; nullptr: not looked at (Qt's notes of a fallback)
    } cases[] = {
        {"no platform named",
         {"pass1.kss"},
         {},
         1,
         "velmira-decoder: no display: use velmira-cli\n"},
        {"xcb",
         {},
         {{"QT_QPA_PLATFORM", "xcb"}},
         1,
         "velmira-decoder: no display: use velmira-cli\n"},
        {"wayland, then xcb",
         {},
         {{"QT_QPA_PLATFORM", "wayland;xcb"}},
         1,
         "velmira-decoder: no display: use velmira-cli\n"},
        {"help", {"--help"}, {}, 0, ""},
        {"version", {"--version"}, {}, 0, ""},
        {"-platform offscreen", {"-platform", "offscreen", "pass1.kss"}, {}, 0, ""},
        {"wayland, then offscreen", {}, {{"QT_QPA_PLATFORM", "wayland;offscreen"}}, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecoderRun run = RunDecoder(folder.path(), c.args, c.env);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.err != nullptr) {
            EXPECT_EQ(run.err, QString::fromUtf8(c.err));
        }
    }
    // The choice follows Qt's: the pure function agrees with what ran above, and a display
    // of either kind lets the window start.
    EXPECT_TRUE(ui::DisplayMissing({"velmira-decoder"}, "", false));
    EXPECT_FALSE(ui::DisplayMissing({"velmira-decoder"}, "", true));
    EXPECT_FALSE(ui::DisplayMissing({"velmira-decoder", "-platform", "minimal"}, "xcb", false));
    EXPECT_TRUE(ui::DisplayMissing({"velmira-decoder", "--platform", "xcb"}, "offscreen", false));
    EXPECT_TRUE(ui::DisplayMissing({"velmira-decoder"}, "wayland-egl:option", false));
}

// The launcher, its icon and the window must name one program: the desktop matches the
// window's class to StartupWMClass (X11) or its desktop file name (Wayland) and shows the
// launcher's icon for it.
TEST(CommandLineTest, WindowAgreesWithTheLauncher) {
    const QString packaging = QStringLiteral(VELMIRA_PACKAGING_DIR);
    const QSettings launcher(packaging + "/org.velmira.Decoder.desktop", QSettings::IniFormat);
    const QString name = QCoreApplication::applicationName();
    const QString desktopName = QGuiApplication::desktopFileName();
    ui::SetProgramIdentity();
    EXPECT_EQ(launcher.value("Desktop Entry/StartupWMClass").toString(),
              QCoreApplication::applicationName());
    EXPECT_EQ(launcher.value("Desktop Entry/Icon").toString(), QGuiApplication::desktopFileName());
    QCoreApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(desktopName);

#if VELMIRA_HAVE_SVG
    // The window's icon is the launcher's drawing, pixel for pixel, at the sizes installed.
    // (A build without Qt SVG cannot draw it; Windows takes the program's icon from the .exe.)
    const Form1 window(std::make_unique<FakeDialogs>());
    QSvgRenderer drawing(packaging + "/org.velmira.Decoder.svg");
    ASSERT_TRUE(drawing.isValid());
    for (const int size : {48, 128}) {
        SCOPED_TRACE(size);
        QImage expected(size, size, QImage::Format_ARGB32_Premultiplied);
        expected.fill(Qt::transparent);
        {
            QPainter p(&expected);
            p.setRenderHint(QPainter::Antialiasing);
            drawing.render(&p);
        }
        const QImage shown = window.windowIcon()
                                 .pixmap(QSize(size, size), 1.0)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, expected);
    }
#endif
}

}  // namespace
}  // namespace velmira::test
