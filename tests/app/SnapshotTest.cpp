// The window snapshot: the buffer, the BMP's name and place, the converter's start and
// outcome, and the settings file read at start. The converter is the real nconvert of this
// build unless a test puts a stand-in script beside the "program".

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/Snapshot.h"
#include "app/chart/TrendChart.h"
#include "core/Unprivileged.h"

namespace velmira::test {
namespace {

// An upper bound for a conversion on a busy machine; tests never measure it.
constexpr int kConverterWaitMs = 60000;

// In a run as nobody, the copy that nobody can start: the build folder may lie where
// nobody cannot enter.
QString ConverterExe() {
    return QString::fromStdString(Runnable(NCONVERT_EXE).string());
}

// Pure parts: the snapshot path and the converter's arguments and lookup.

TEST(SnapshotPathTest, FolderIsAPlainPrefixAndOnlyTheExtensionChanges) {
    struct Case {
        const char* imagePath;
        const char* currentFile;
        const char* expected;
    };
    const Case cases[] = {
        {"/snaps/", "/logs/pass1.kss", "/snaps/pass1.bmp"},
        {"/snaps", "/logs/pass1.kss", "/snapspass1.bmp"},
        {"/kss/x.kss/", "/logs/kss/pass_kss1.kss", "/kss/x.kss/pass_kss1.bmp"},
        {"/Tmp/Snaps/", "/logs/name.KSS", "/Tmp/Snaps/name.bmp"},
        {"/s/", "/logs.d/name", "/s/name.bmp"},
        {"/s/", "/logs/name.txt", "/s/name.bmp"},
        {"/s/", "/logs/a.b.kss", "/s/a.b.bmp"},
        {"", "/logs/pass1.kss", "pass1.bmp"},
        {"/snap dir;x/", "pass1.kss", "/snap dir;x/pass1.bmp"},
        {"/snaps/", "", "/snaps/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.imagePath) + " + " + c.currentFile);
        EXPECT_EQ(SnapshotPathFor(c.imagePath, c.currentFile), c.expected);
    }
}

TEST(SnapshotPathTest, ConverterGetsTheBmpAsOneArgumentNeverAsAnOption) {
    const QStringList options{"-out", "png",     "-transpcolor", "240",    "240",
                              "240",  "-colors", "256",          "-quiet", "-D"};
    EXPECT_EQ(ConverterArguments("/a b;c/$(x) 'q'.bmp"),
              options + QStringList{"/a b;c/$(x) 'q'.bmp"});
    EXPECT_EQ(ConverterArguments("-x.bmp"), options + QStringList{"./-x.bmp"});
}

TEST(SnapshotPathTest, ConverterBesideTheProgramComesBeforePath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString onPath = QStringLiteral("/elsewhere/nconvert");
    QStringList asked;
    const auto pathLookup = [&](const QString& name) {
        asked << name;
        return onPath;
    };
    const QString beside = dir.filePath(kConverterFileName);

    EXPECT_EQ(FindConverter({dir.path(), pathLookup}), onPath) << "empty folder";
    EXPECT_EQ(asked, QStringList{"nconvert"});

    WriteBytes(beside, {'#', '!'});
#ifndef _WIN32
    // Windows tells a program by its name's extension, which has no permission to take away.
    ASSERT_TRUE(QFile::setPermissions(beside, QFile::ReadOwner | QFile::WriteOwner));
    EXPECT_EQ(FindConverter({dir.path(), pathLookup}), onPath) << "not executable";

    ASSERT_TRUE(
        QFile::setPermissions(beside, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
#endif
    EXPECT_EQ(FindConverter({dir.path(), pathLookup}), beside);

    EXPECT_EQ(FindConverter({QString(), {}}), QString()) << "nowhere";
    EXPECT_EQ(FindConverter({dir.path() + "/missing", [](const QString&) { return QString(); }}),
              QString());
}

// The window: a fixture whose "program folder" is a scratch folder of its own.

class SnapshotTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(QDir(dir.path()).mkpath("prog"));
        programFolder = dir.filePath("prog");
        Restart(WithRealConverter());
    }

    // Builds the window anew for place, as the program's start would.
    void Restart(ProgramPlace place) {
        form.reset();
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        form = std::make_unique<Form1>(std::move(fake), std::move(place));
        form->SetTextLocale(QLocale::c());
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    // Nothing in the program folder; PATH gives the real converter of this build.
    ProgramPlace WithRealConverter() const {
        return {programFolder, [](const QString& name) {
                    return name == QLatin1String("nconvert") ? ConverterExe() : QString();
                }};
    }
    // No converter beside the program, none on PATH.
    ProgramPlace Nowhere() const {
        return {programFolder, [](const QString&) { return QString(); }};
    }

    // Loads a small log under name (a path relative to the scratch folder).
    QString LoadLog(const QString& name) {
        const QString log = WriteLog(name, CountingBeacons(12));
        OpenThroughDialog({log});
        return log;
    }
    // Makes folder (relative to the scratch folder) and the snapshot prefix; returns it.
    QString UseSnapshotFolder(const QString& folder) {
        EXPECT_TRUE(QDir(dir.path()).mkpath(folder));
        const QString prefix = dir.filePath(folder) + "/";
        form->State().ImagePath = prefix.toStdString();
        return prefix;
    }

    void ClickS() { ui().Command1->click(); }
    QString StatusLine() const { return ui().Text4->text(); }
    // Waits until the converter started for bmp has reported; true if it did.
    bool WaitForConverter(const QString& bmp) {
        const QString started = Native(bmp) + " saved";
        return QTest::qWaitFor([&] { return StatusLine() != started; }, kConverterWaitMs);
    }
    bool ConverterRunning() const { return !form->findChildren<QProcess*>().isEmpty(); }

    void ExpectControlsShown() const {
        EXPECT_TRUE(ui().Check1->isVisible());
        EXPECT_TRUE(ui().Command1->isVisible());
    }
    // The centre of w in the client area's device pixels.
    QPoint CentreInClient(const QWidget* w) const {
        return w->mapTo(ui().client, w->rect().center()) * form->devicePixelRatio();
    }

    QString programFolder;
};

TEST_F(SnapshotTest, BufferHasTheClientAreasSize) {
    EXPECT_EQ(form->Picture2().size(), ui().client->size() * form->devicePixelRatio());
}

// The real converter turns the window into an indexed PNG with a transparent background,
// whatever the folder and log names hold.
TEST_F(SnapshotTest, WindowBecomesATransparentIndexedPng) {
    struct Case {
        const char* folder;  // made under the scratch folder
        const char* log;     // written in the scratch folder
        const char* png;     // expected, relative to the folder
    };
    const Case cases[] = {
        {"snaps", "pass1.kss", "pass1.png"},
        {"snap dir;x", "pass1.kss", "pass1.png"},
#ifdef _WIN32
        // Windows' names cannot hold a double quote; cmd expands %x%.
        {"q'$(x)& %x% `x`", "pass1.kss", "pass1.png"},
#else
        {"q'$(x)&\" `x`", "pass1.kss", "pass1.png"},
#endif
        {"snaps", "pass_kss1.kss", "pass_kss1.png"},
        {"kss", "kss/pass.kss", "pass.png"},
        {"Bilder für Überflüge", "Überflug Nr 1.kss", "Überflug Nr 1.png"},
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("kss"));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " / " + c.log);
        LoadLog(c.log);
        const QString prefix = UseSnapshotFolder(c.folder);
        const QString bmp = prefix + QFileInfo(c.png).completeBaseName() + ".bmp";
        const QString png = prefix + c.png;
        ClickS();
        // The window is not held up: the converter reports later, through the event loop.
        EXPECT_EQ(StatusLine(), Native(bmp) + " saved");
        ExpectControlsShown();
        ASSERT_TRUE(WaitForConverter(bmp));
        EXPECT_EQ(StatusLine(), Native(png) + " converted and saved");
        EXPECT_FALSE(QFileInfo::exists(bmp));
        EXPECT_TRUE(dialogs->messages.empty());

        QImageReader reader(png);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_EQ(image.format(), QImage::Format_Indexed8);
        EXPECT_LE(image.colorCount(), 256);
        EXPECT_EQ(image.size(), form->Picture2().size());
        EXPECT_EQ(qAlpha(image.pixel(2, 2)), 0) << "window background";
        EXPECT_EQ(qAlpha(image.pixel(CentreInClient(ui().Command1))), 0) << "where S is drawn";
        const QRgb plot = image.pixel(CentreInClient(ui().MSChart1));
        EXPECT_EQ(qAlpha(plot), 255) << "inside the chart's plot";
    }
}

// The whole background, inside the frames as much as around them, is the one window grey
// and so becomes transparent; what is drawn on it stays opaque.
TEST_F(SnapshotTest, FramesShareTheTransparentBackground) {
    LoadLog("pass1.kss");  // selects a field: the chart frame gets its caption
    const QString prefix = UseSnapshotFolder("snaps");
    const qreal ratio = form->devicePixelRatio();
    // The capture as the snapshot takes it: without the check box and the button.
    ui().Check1->hide();
    ui().Command1->hide();
    QImage capture(form->Picture2().size(), QImage::Format_RGB32);
    capture.setDevicePixelRatio(ratio);
    ui().client->render(&capture);
    capture.setDevicePixelRatio(1);
    ui().Check1->show();
    ui().Command1->show();

    ClickS();
    ASSERT_TRUE(WaitForConverter(prefix + "pass1.bmp"));
    const QImage png(prefix + "pass1.png");
    ASSERT_EQ(png.size(), capture.size());

    const auto inClient = [&](const QWidget* w, QPoint local) {
        return w->mapTo(ui().client, local) * ratio;
    };
    struct Spot {
        const char* what;
        QPoint at;  // in the capture's pixels
        bool background;
    };
    // Left of the controls inside each frame: between the border and the option buttons
    // or the chart.
    const Spot spots[] = {
        {"inside Frame2", inClient(ui().Frame2, {4, 80}), true},
        {"inside Frame3", inClient(ui().Frame3, {4, 80}), true},
        {"inside Frame4", inClient(ui().Frame4, {4, 80}), true},
        {"inside Frame4, below its rows", inClient(ui().Frame4, {100, 120}), true},
        {"inside Frame1", inClient(ui().Frame1, {4, 140}), true},
        {"chart", CentreInClient(ui().MSChart1), false},
        {"selected value box", CentreInClient(ui().Text1[3]), false},
        {"white value box", inClient(ui().Text1[2], {ui().Text1[2]->width() - 4, 9}), false},
    };
    for (const Spot& spot : spots) {
        SCOPED_TRACE(spot.what);
        const QRgb captured = capture.pixel(spot.at);
        EXPECT_EQ(captured == qRgb(240, 240, 240), spot.background)
            << qRed(captured) << "," << qGreen(captured) << "," << qBlue(captured);
        EXPECT_EQ(qAlpha(png.pixel(spot.at)), spot.background ? 0 : 255);
    }
    // Everywhere, text included: transparent exactly where the capture has the grey.
    int textPixels = 0;
    for (int y = 0; y < capture.height(); ++y) {
        for (int x = 0; x < capture.width(); ++x) {
            const QRgb captured = capture.pixel(x, y);
            const bool grey = captured == qRgb(240, 240, 240);
            if (qGray(captured) < 100) ++textPixels;
            ASSERT_EQ(qAlpha(png.pixel(x, y)), grey ? 0 : 255) << x << "," << y;
        }
    }
    EXPECT_GT(textPixels, 500) << "captions, names and values are drawn";
}

// Closing the window right after a snapshot still leaves the PNG, and the ending converter
// reports to no window that is gone.
TEST_F(SnapshotTest, ClosingTheWindowLetsARunningConversionFinish) {
    LoadLog("pass1.kss");
    const QString prefix = UseSnapshotFolder("snaps");
    ClickS();
    ASSERT_TRUE(ConverterRunning());
    form.reset();
    EXPECT_TRUE(QFileInfo(prefix + "pass1.png").isFile());
    EXPECT_FALSE(QFileInfo::exists(prefix + "pass1.bmp"));
}

// Check1 and Command1 are left out of the copy and shown again afterwards.
TEST_F(SnapshotTest, PictureLeavesOutTheCheckBoxAndTheButton) {
    Restart(Nowhere());  // keeps the BMP, whose pixels are the copy's own
    LoadLog("pass1.kss");
    const QString prefix = UseSnapshotFolder("snaps");
    ClickS();
    ExpectControlsShown();
    const QImage saved = QImage(prefix + "pass1.bmp").convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(saved.isNull());

    const auto render = [&](bool controlsShown) {
        ui().Check1->setVisible(controlsShown);
        ui().Command1->setVisible(controlsShown);
        QImage image(form->Picture2().size(), QImage::Format_RGB32);
        image.setDevicePixelRatio(form->devicePixelRatio());
        ui().client->render(&image);
        image.setDevicePixelRatio(1);
        return image;
    };
    const QImage withControls = render(true);
    const QImage withoutControls = render(false);
    ui().Check1->show();
    ui().Command1->show();
    for (const QWidget* w :
         {static_cast<QWidget*>(ui().Check1), static_cast<QWidget*>(ui().Command1)}) {
        const QRect area(w->mapTo(ui().client, QPoint(0, 0)) * form->devicePixelRatio(),
                         w->size() * form->devicePixelRatio());
        SCOPED_TRACE(w->metaObject()->className());
        EXPECT_EQ(saved.copy(area), withoutControls.copy(area));
        EXPECT_NE(saved.copy(area), withControls.copy(area));
    }
}

// A snapshot that cannot be saved is reported, naming the path, and nothing is converted.
TEST_F(SnapshotTest, UnsavableSnapshotIsReportedAndNotConverted) {
    struct Case {
        const char* what;
        std::function<QString()> arrange;  // returns the path the report must name
        const char* reason;                // nullptr: the system's words
    };
    const QString log = dir.filePath("logs/pass1.bmp");
    const Case cases[] = {
        {"no log read yet",
         [&] {
             form->State().CurrentFile.clear();
             return UseSnapshotFolder("snaps");
         },
         "no log file read yet"},
        {"no log read yet, folder without a closing slash",
         [&] {
             form->State().ImagePath = dir.filePath("snap").toStdString();
             return dir.filePath("snap");
         },
         "no log file read yet"},
        {"missing folder",
         [&] {
             LoadLog("pass1.kss");
             form->State().ImagePath = dir.filePath("missing/").toStdString();
             return dir.filePath("missing/pass1.bmp");
         },
         nullptr},
        {"a folder in the BMP's place",
         [&] {
             EXPECT_TRUE(QDir(UseSnapshotFolder("taken")).mkdir("pass1.bmp"));
             return dir.filePath("taken/pass1.bmp");
         },
         "is a folder"},
        {"the log itself in the BMP's place",
         [&] {
             LoadLog("logs/pass1.bmp");
             return UseSnapshotFolder("logs") + "pass1.bmp";
         },
         "it would replace the log file"},
    };
    ASSERT_TRUE(QDir(dir.path()).mkpath("logs"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->messages.clear();
        const QString path = c.arrange();
        const std::string logBefore = ReadBytes(log);
        ClickS();
        const QString head = Native(path) + ": cannot save snapshot: ";
        if (c.reason != nullptr) {
            EXPECT_EQ(StatusLine(), head + c.reason);
        } else {
            EXPECT_TRUE(StatusLine().startsWith(head)) << StatusLine().toStdString();
        }
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].text, StatusLine());
        EXPECT_EQ(dialogs->messages[0].icon, ui::UserDialogs::Icon::Critical);
        EXPECT_FALSE(ConverterRunning());
        ExpectControlsShown();
        EXPECT_EQ(ReadBytes(log), logBefore);
        EXPECT_FALSE(QFileInfo(path).isFile() && path != log) << "nothing written";
    }
}

TEST_F(SnapshotTest, ReadOnlyFolderIsReportedAndNotConverted) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions, which an administrator's Windows account does not meet";
#else
    if (RerunAsNobody()) return;
#endif
    LoadLog("pass1.kss");
    const QString prefix = UseSnapshotFolder("locked");
    ASSERT_TRUE(QFile::setPermissions(prefix, QFile::ReadOwner | QFile::ExeOwner));
    {
        QFile probe(prefix + "probe");
        ASSERT_FALSE(probe.open(QIODevice::WriteOnly)) << "permissions are not enforced here";
    }
    ClickS();
    EXPECT_TRUE(StatusLine().startsWith(Native(prefix + "pass1.bmp") + ": cannot save snapshot"))
        << StatusLine().toStdString();
    ASSERT_EQ(dialogs->messages.size(), 1u);
    EXPECT_FALSE(ConverterRunning());
    ExpectControlsShown();
}

// Installed, the program's folder is /usr/bin: without a snapshot folder of the user's
// choosing, the snapshot goes to the user's Pictures folder, made if missing.
TEST_F(SnapshotTest, UnwritableProgramFolderSendsTheSnapshotToPictures) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions, which an administrator's Windows account does not meet";
#else
    if (RerunAsNobody({NCONVERT_EXE})) return;
#endif
    // Where the desktop's user-dirs.dirs puts Pictures, in the test's own configuration home.
    const QString pictures = dir.filePath("My Pictures");
    const QString userDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs";
    const std::string line = "XDG_PICTURES_DIR=\"" + pictures.toStdString() + "\"\n";
    WriteBytes(userDirs, Bytes(line.begin(), line.end()));
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation), pictures);

    LoadLog("pass1.kss");
    ASSERT_EQ(form->State().ImagePath, programFolder.toStdString() + "/") << "no conf.ini";
    ASSERT_TRUE(QFile::setPermissions(programFolder, QFile::ReadOwner | QFile::ExeOwner));
    ClickS();
    const QString bmp = pictures + "/pass1.bmp";
    EXPECT_EQ(StatusLine(), Native(bmp) + " saved");
    ASSERT_TRUE(WaitForConverter(bmp));
    EXPECT_EQ(StatusLine(), Native(pictures + "/pass1.png") + " converted and saved");
    EXPECT_TRUE(QFileInfo(pictures + "/pass1.png").isFile());
    EXPECT_TRUE(dialogs->messages.empty());

    QFile::remove(userDirs);
    QFile::setPermissions(programFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A converter that cannot be started leaves the BMP and says so in the original words.
TEST_F(SnapshotTest, MissingConverterIsReportedAndTheBmpStays) {
    struct Case {
        const char* what;
        ProgramPlace place;
    };
    const Case cases[] = {
        {"none beside the program, none on PATH", Nowhere()},
        {"found but not startable",
         {programFolder, [&](const QString&) { return dir.filePath("gone/nconvert"); }}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(c.place);
        LoadLog("pass1.kss");
        const QString bmp = UseSnapshotFolder("snaps") + "pass1.bmp";
        ClickS();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !dialogs->messages.empty(); }, kConverterWaitMs));
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].text, QStringLiteral("nconvert.exe not found"));
        EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("Error"));
        EXPECT_EQ(dialogs->messages[0].icon, ui::UserDialogs::Icon::Information);
        EXPECT_EQ(StatusLine(), Native(bmp) + " saved");
        EXPECT_TRUE(QFileInfo(bmp).isFile());
        ExpectControlsShown();
        QFile::remove(bmp);
    }
}

#ifdef Q_OS_UNIX
// Stand-in converters beside the program: they record their arguments, then fail in one
// way or another. The real converter on PATH must not be the one that runs.
TEST_F(SnapshotTest, FailedConversionIsReportedAndTheBmpStays) {
    struct Case {
        const char* script;
        const char* status;  // after "<bmp> saved"
    };
    const Case cases[] = {
        {"echo 'nconvert: broken on purpose' >&2; echo 'second line' >&2; exit 1",
         ", conversion to PNG failed: nconvert: broken on purpose"},
        {"exit 0", ", conversion to PNG failed"},  // says it worked, but wrote no PNG
        // wrote a PNG, but says it failed
        {"for last; do :; done; : > \"${last%.bmp}.png\"; exit 1", ", conversion to PNG failed"},
        {"kill -9 $$", ", conversion to PNG failed"},
    };
    const QString script = QDir(programFolder).filePath(kConverterFileName);
    const QString argsFile = dir.filePath("args.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const std::string text = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + argsFile.toStdString() +
                                 "'\n" + c.script + "\n";
        WriteBytes(script, Bytes(text.begin(), text.end()));
        ASSERT_TRUE(
            QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        LoadLog("pass1.kss");
        const QString prefix = UseSnapshotFolder("snap dir;x");
        const QString bmp = prefix + "pass1.bmp";
        QFile::remove(prefix + "pass1.png");
        ClickS();
        ASSERT_TRUE(WaitForConverter(bmp));
        EXPECT_EQ(StatusLine(), Native(bmp) + " saved" + c.status);
        EXPECT_TRUE(QFileInfo(bmp).isFile());
        EXPECT_TRUE(dialogs->messages.empty());
        const QStringList args = QString::fromStdString(ReadBytes(argsFile)).split('\n');
        EXPECT_EQ(args, ConverterArguments(bmp) + QStringList{""});
    }
}
#endif

// conf.ini in the program folder names the snapshot folder, in the case it is written.
TEST_F(SnapshotTest, SettingsFileInTheProgramFolderNamesTheSnapshotFolder) {
    struct Case {
        std::optional<std::string> conf;
        std::string imagePath;
    };
    const Case cases[] = {
        {std::nullopt, programFolder.toStdString() + "/"},
        {"# snapshots\nIMAGE_PATH=/Tmp/Snaps/\n", "/Tmp/Snaps/"},
    };
    const QString conf = QDir(programFolder).filePath("conf.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imagePath);
        QFile::remove(conf);
        if (c.conf) WriteBytes(conf, Bytes(c.conf->begin(), c.conf->end()));
        Restart(Nowhere());
        EXPECT_EQ(form->State().ImagePath, c.imagePath);
    }

    ASSERT_TRUE(QDir(dir.path()).mkpath("Conf Snaps"));
    const std::string line = "image_path = " + dir.filePath("Conf Snaps/").toStdString() + "\n";
    WriteBytes(conf, Bytes(line.begin(), line.end()));
    Restart(Nowhere());
    LoadLog("pass1.kss");
    ClickS();
    EXPECT_EQ(StatusLine(), Native(dir.filePath("Conf Snaps/pass1.bmp")) + " saved");
    EXPECT_TRUE(QFileInfo(dir.filePath("Conf Snaps/pass1.bmp")).isFile());
}

// IMAGE_PATH is a plain prefix: an absolute folder, or one relative to the working folder,
// written with the platform's separators. The snapshot and its PNG land there.
TEST_F(SnapshotTest, ImagePathFromTheProgramsSettingsFileTakesThePlatformsPaths) {
    struct Case {
        QString value;   // IMAGE_PATH in conf.ini beside the program
        QString folder;  // where the snapshot must land, relative to the scratch folder
    };
    const QString root = dir.path();
    std::vector<Case> cases = {
        {"Rel Snaps/", "Rel Snaps"},
        {root + "/Abs Snäps/", "Abs Snäps"},
    };
#ifdef _WIN32
    const QString native = QDir::toNativeSeparators(root);
    cases.push_back({"Rel Back\\Snaps\\", "Rel Back/Snaps"});
    cases.push_back({native + "\\Abs Back\\", "Abs Back"});
    cases.push_back({root + "/Mixed\\", "Mixed"});
#endif
    // Taken whole before the working folder moves: on Windows the build's "/work/..." names a
    // folder on the working folder's drive.
    const QString converter = QFileInfo(ConverterExe()).absoluteFilePath();
    struct BackToWorkingFolder {
        QString path = QDir::currentPath();
        ~BackToWorkingFolder() { QDir::setCurrent(path); }
    } const back;
    ASSERT_TRUE(QDir::setCurrent(root));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        ASSERT_TRUE(QDir(root).mkpath(c.folder));
        const std::string line = ("IMAGE_PATH=" + c.value + "\n").toStdString();
        WriteBytes(QDir(programFolder).filePath("conf.ini"), Bytes(line.begin(), line.end()));
        Restart({programFolder, [&](const QString&) { return converter; }});
        LoadLog("pass1.kss");
        ClickS();
        ASSERT_TRUE(WaitForConverter(c.value + "pass1.bmp"));
        EXPECT_EQ(StatusLine(), Native(c.value + "pass1.png") + " converted and saved");
        EXPECT_TRUE(QFileInfo(QDir(root).filePath(c.folder + "/pass1.png")).isFile());
        EXPECT_FALSE(QFileInfo::exists(QDir(root).filePath(c.folder + "/pass1.bmp")));
    }
}

}  // namespace
}  // namespace velmira::test
