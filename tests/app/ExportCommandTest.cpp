// The CSV export and the telemetry report as the window writes them.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

#include "app/AppFixtures.h"
#include "app/DesktopCommands.h"
#include "core/Unprivileged.h"
#include "export/Exports.h"

namespace velmira::test {
namespace {

using ExportCommandTest = WindowTest;

const char* const kHeader =
    "time;MCU Temperature;PA Temperature;Last RX RSSI;Last RX RF Error;TX Packets;RX Packets;"
    "TX Bytes;RX Bytes;Active Configuration;Number of Reboots;Cause of Reboot;last Pkt Timestamp;"
    "Background RSSI;TX Duty Time;Total TX Packets;Total RX Packets;Total TX Bytes;"
    "Total RX Bytes;\r\n";

// Two beacons with signed tenths, a dBm value and a large counter.
std::vector<FixtureBeacon> TwoBeacons() {
    FixtureBeacon a;
    a.rxTime = "2019-12-18 12:00:01";
    a.readings = {-35, 235, -110, 4, 5, 6, 7, 8, 9, 10, 11, 3000, -95, 13, 14, 15, 16, 4294967295};
    FixtureBeacon b;
    b.rxTime = "2019-12-18 12:00:11";
    b.readings = {200, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return {a, b};
}

TEST_F(ExportCommandTest, WithoutAnInputFileNothingIsWritten) {
    for (QAction* command : {ui().WriteCSVFile, ui().WriteTLMFile}) {
        ui().Text4->setText(QStringLiteral("before"));
        command->trigger();
        EXPECT_EQ(ui().Text4->text(), QStringLiteral("no input file"));
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(ExportCommandTest, CsvHoldsEveryRecordInTheLocalesNumberText) {
    const QString log = WriteLog("pass1.kss", TwoBeacons());
    const std::string csv = dir.filePath("pass1.csv").toStdString();
    struct Case {
        QLocale locale;
        std::string lines;
    };
    const Case cases[] = {
        {QLocale::c(),
         "2019-12-18 12:00:01;-3.5;23.5;-110;4;5;6;7;8;9;10;11;3000;-95;13;14;15;16;4294967295;\r\n"
         "2019-12-18 12:00:11;20;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n"},
        {QLocale(QLocale::German, QLocale::Germany),
         "2019-12-18 12:00:01;-3,5;23,5;-110;4;5;6;7;8;9;10;11;3000;-95;13;14;15;16;4294967295;\r\n"
         "2019-12-18 12:00:11;20;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        form->SetTextLocale(c.locale);
        OpenThroughDialog({log});
        ui().WriteCSVFile->trigger();
        EXPECT_EQ(ReadBytes(QString::fromStdString(csv)), kHeader + c.lines);
        EXPECT_EQ(ui().Text4->text(), Native(QString::fromStdString(csv)) + " has been written");
    }
}

// Two stations' logs of one pass: beacon 1 heard by both, two seconds apart; 2 by A alone
// after B's 3. "Merge Stations" writes them in time order, 1 once, with a stations column,
// into b-merged.csv beside the last log, so that B's own export b.csv stays; off, b.csv is
// the plain one of the logs read one after the other.
TEST_F(ExportCommandTest, MergeStationsWritesTheMergedRecordsWithTheirStationCount) {
    const auto beacon = [](const char* time, int n) {
        FixtureBeacon b;
        b.rxTime = time;
        b.readings[4] = n;  // TX Packets
        return b;
    };
    const QString a =
        WriteLog("a.kss", {beacon("2019-12-18 12:00:01", 1), beacon("2019-12-18 12:00:11", 2)});
    const QString b =
        WriteLog("b.kss", {beacon("2019-12-18 12:00:03", 1), beacon("2019-12-18 12:00:05", 3)});
    const auto line = [](const char* time, int n) {
        return std::string(time) + ";0;0;0;0;" + std::to_string(n) + ";0;0;0;0;0;0;0;0;0;0;0;0;0;";
    };
    const std::string header(kHeader, std::strlen(kHeader) - 2);
    struct Case {
        bool merge;
        const char* name;  // of the exports, without the extension
        std::string csv;
    };
    const Case cases[] = {
        {false, "b",
         header + "\r\n" + line("2019-12-18 12:00:01", 1) + "\r\n" +
             line("2019-12-18 12:00:11", 2) + "\r\n" + line("2019-12-18 12:00:03", 1) + "\r\n" +
             line("2019-12-18 12:00:05", 3) + "\r\n"},
        {true, "b-merged",
         header + "stations;\r\n" + line("2019-12-18 12:00:01", 1) + "2;\r\n" +
             line("2019-12-18 12:00:05", 3) + "1;\r\n" + line("2019-12-18 12:00:11", 2) + "1;\r\n"},
    };
    QAction* merge = form->findChild<DesktopCommands*>()->MergeStationsAction();
    ASSERT_TRUE(ui().MnuFile->actions().contains(merge));
    EXPECT_FALSE(merge->isChecked());  // off by default
    for (const Case& c : cases) {
        SCOPED_TRACE(c.merge);
        merge->setChecked(c.merge);
        OpenThroughDialog({b, a});
        EXPECT_EQ(form->State().records.RecordCount(), c.merge ? 3u : 4u);
        EXPECT_EQ(ui().HScroll1->maximum(), c.merge ? 3 : 4);
        const QString name = dir.filePath(QString::fromLatin1(c.name));
        ui().WriteCSVFile->trigger();
        EXPECT_EQ(ReadBytes(name + ".csv"), c.csv);
        EXPECT_EQ(ui().Text4->text(), Native(name) + ".csv has been written");
        ui().WriteTLMFile->trigger();
        EXPECT_TRUE(QFileInfo(name + ".tlm").isFile());
        EXPECT_EQ(ui().Text4->text(), Native(name) + ".tlm has been written");
    }
    EXPECT_EQ(ReadBytes(dir.filePath("b.csv")), cases[0].csv) << "B's own export stays";
    // The switch is remembered for the next window.
    merge->setChecked(true);
    NewForm();
    merge = form->findChild<DesktopCommands*>()->MergeStationsAction();
    EXPECT_TRUE(merge->isChecked());
    merge->setChecked(false);
}

// The exports are single-byte text: a locale separator that is one Latin-1 character is
// kept, any other becomes "." (Arabic writes U+066B), and the CSV and the report agree
// while the value boxes keep the locale's own character.
TEST_F(ExportCommandTest, ExportsWriteOneSingleByteSeparatorWhateverTheLocale) {
    const QString log = WriteLog("pass1.kss", TwoBeacons());
    struct Case {
        QLocale locale;
        QString shown;  // the separator in the value boxes
        std::string written;
    };
    const Case cases[] = {
        {QLocale::c(), QStringLiteral("."), "."},
        {QLocale(QLocale::German, QLocale::Germany), QStringLiteral(","), ","},
        {QLocale(QLocale::Arabic, QLocale::Egypt), QStringLiteral("\u066B"), "."},
        {QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("\u066B"), "."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        form->SetTextLocale(c.locale);
        OpenThroughDialog({log});
        ASSERT_EQ(ui().Text1[0]->text(), QStringLiteral("-3") + c.shown + QStringLiteral("5 C"));
        ui().WriteCSVFile->trigger();
        ui().WriteTLMFile->trigger();
        const std::string csv = ReadBytes(dir.filePath("pass1.csv"));
        const std::string report = ReadBytes(dir.filePath("pass1.tlm"));
        const std::string& s = c.written;
        EXPECT_NE(csv.find("2019-12-18 12:00:01;-3" + s + "5;23" + s + "5;-110;"),
                  std::string::npos)
            << csv;
        EXPECT_NE(report.find("MCU Temperature     : -3" + s + "5 C\r\nPA Temperature      : 23" +
                              s + "5 C\r\n"),
                  std::string::npos)
            << report;
        for (const std::string* text : {&csv, &report}) {
            EXPECT_TRUE(std::all_of(text->begin(), text->end(), [](char b) {
                return static_cast<unsigned char>(b) < 0x80;
            })) << *text;
        }
    }
}

TEST_F(ExportCommandTest, ReportCopiesTheDisplayedRecordAndTheRawFrames) {
    const std::vector<FixtureBeacon> beacons = TwoBeacons();
    OpenThroughDialog({WriteLog("pass1.kss", beacons)});
    ui().HScroll1->setValue(2);
    ui().WriteTLMFile->trigger();

    std::string expected = std::string(kReportBanner) + "\r\n" + std::string(53, '=') + "\r\n\r\n";
    expected += "2019-12-18 12:00:11\r\n\r\n";
    const char* const names[] = {"MCU Temperature",   "PA Temperature",  "Last RX RSSI",
                                 "Last RX RF Error",  "TX Packets",      "RX Packets",
                                 "TX Bytes",          "RX Bytes",        "Active Configuration",
                                 "Number of Reboots", "Cause of Reboot", "last Pkt Timestamp",
                                 "Background RSSI",   "TX Duty Time",    "Total TX Packets",
                                 "Total RX Packets",  "Total TX Bytes",  "Total RX Bytes"};
    const char* const values[] = {"20 C", "0 C", "0 dBm", "0",     "0", "0", "0", "0", "0",
                                  "0",    "0",   "0",     "0 dBm", "0", "0", "0", "0", "0"};
    for (int i = 0; i < kFieldCount; ++i) {
        std::string name = names[i];
        name.resize(20, ' ');
        expected += name + ": " + values[i] + "\r\n";
    }
    expected += "\r\nRaw frames:\r\n";
    for (const FixtureBeacon& b : beacons) {
        expected += b.rxTime + " | " + Hex(TimestampFrame(b.rxTime)) + "\r\n";
        expected += b.rxTime + " | " + Hex(BeaconFrame(b.readings)) + "\r\n";
    }
    expected += "\r\n";
    const QString report = dir.filePath("pass1.tlm");
    EXPECT_EQ(ReadBytes(report), expected);
    EXPECT_EQ(ui().Text4->text(), Native(report) + QStringLiteral(" has been written"));
}

// velmira-cli works as the window does: for a load without records both reports show the
// record of zeros the window shows, and the frames that were read.
TEST_F(ExportCommandTest, ReportWithoutRecordsEqualsTheCommandLineTools) {
    const QString log = dir.filePath(QStringLiteral("quiet.kss"));
    WriteBytes(log, KissStream({TimestampFrame("2019-12-18 12:00:01"), Bytes{0x00, 0x41, 0x42}}));
    OpenThroughDialog({log});
    ui().WriteTLMFile->trigger();
    const std::string window = ReadBytes(dir.filePath(QStringLiteral("quiet.tlm")));
    ASSERT_NE(window.find("\r\n\r\n\r\n\r\nMCU Temperature     : 0 C\r\n"), std::string::npos)
        << window;

    const QString cliReport = dir.filePath(QStringLiteral("cli.tlm"));
    QProcess cli;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    cli.setProcessEnvironment(env);
    cli.start(QStringLiteral(VELMIRA_CLI), {QStringLiteral("--report"), cliReport, log});
    ASSERT_TRUE(cli.waitForFinished());
    ASSERT_EQ(cli.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    EXPECT_EQ(ReadBytes(cliReport), window);
}

// The samples as the window exports them are the kept exports velmira-cli writes, byte for
// byte, on every platform: the report of record 100 and each log's CSV.
TEST_F(ExportCommandTest, SamplesExportAsTheKeptFiles) {
    const QDir samples(QStringLiteral(VELMIRA_SAMPLES_DIR));
    // pass1 first: the report's raw frames are all those read since the window opened.
    for (const char* name : {"pass1", "pass2", "Pass3"}) {
        SCOPED_TRACE(name);
        const QString log = dir.filePath(QString::fromLatin1(name) + ".kss");
        ASSERT_TRUE(QFile::copy(samples.filePath(QString::fromLatin1(name) + ".kss"), log));
        OpenThroughDialog({log});
        ui().WriteCSVFile->trigger();
        EXPECT_EQ(ReadBytes(dir.filePath(QString::fromLatin1(name) + ".csv")),
                  ReadBytes(samples.filePath(QString::fromLatin1(name) + ".csv")));
        if (QLatin1String(name) != QLatin1String("pass1")) continue;
        ui().HScroll1->setValue(100);
        ui().WriteTLMFile->trigger();
        EXPECT_EQ(ReadBytes(dir.filePath("pass1.tlm")), ReadBytes(samples.filePath("pass1.tlm")));
    }
}

// Letters beyond ASCII and blanks in the log's folder and name reach the exports whole: on
// Windows the names are UTF-16, on Linux bytes.
TEST_F(ExportCommandTest, NamesBeyondAsciiReachTheExports) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Pässe 2024")));
    OpenThroughDialog({WriteLog(QStringLiteral("Pässe 2024/Überflug Nr 1.kss"), TwoBeacons())});
    struct Case {
        QAction* command;
        const char* name;
        const char* holds;
    };
    const Case cases[] = {
        {ui().WriteCSVFile, "Pässe 2024/Überflug Nr 1.csv", "2019-12-18 12:00:11;20;0;"},
        {ui().WriteTLMFile, "Pässe 2024/Überflug Nr 1.tlm", "2019-12-18 12:00:11 | "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.command->trigger();
        const QString written = dir.filePath(QString::fromUtf8(c.name));
        EXPECT_EQ(ui().Text4->text(), Native(written) + QStringLiteral(" has been written"));
        EXPECT_NE(ReadBytes(written).find(c.holds), std::string::npos);
    }
}

TEST_F(ExportCommandTest, AnOutputThatCannotBeWrittenIsReported) {
    OpenThroughDialog({WriteLog("pass1.kss", TwoBeacons())});
    // A folder where the file should go makes the output impossible, even for root.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pass1.csv")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("pass1.tlm")));
    for (QAction* command : {ui().WriteCSVFile, ui().WriteTLMFile}) {
        SCOPED_TRACE(command->text().toStdString());
        dialogs->messages.clear();
        command->trigger();
        const QString status = ui().Text4->text();
        EXPECT_FALSE(status.endsWith(QStringLiteral(" has been written")));
        EXPECT_TRUE(status.startsWith(Native(dir.path()))) << status.toStdString();
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].text, status);
        EXPECT_EQ(dialogs->messages[0].icon, ui::UserDialogs::Icon::Critical);
        EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("VELMIRA Telemetry Decoder"));
    }
}

// A log in a folder that cannot be written (a read-only medium, another user's folder):
// each export offers the save dialog in the Documents folder under its own name, writes
// where the user chooses and says so; a cancel writes nothing and says that.
TEST_F(ExportCommandTest, AnUnwritableLogFolderOffersTheDocumentsFolder) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions, which an administrator's Windows account does not meet";
#else
    if (RerunAsNobody()) return;
#endif
    // Where the desktop's user-dirs.dirs puts Documents, in the test's own configuration home.
    const QString documents = dir.filePath("My Documents");
    const QString userDirs = qEnvironmentVariable("XDG_CONFIG_HOME") + "/user-dirs.dirs";
    const std::string line = "XDG_DOCUMENTS_DIR=\"" + documents.toStdString() + "\"\n";
    WriteBytes(userDirs, Bytes(line.begin(), line.end()));
    ASSERT_EQ(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation), documents);

    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    const QString locked = dir.filePath(QStringLiteral("locked"));
    OpenThroughDialog({WriteLog("locked/pass1.kss", TwoBeacons())});
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
    struct Case {
        QAction* command;
        const char* name;
        const char* caption;
    };
    const Case cases[] = {
        {ui().WriteCSVFile, "pass1.csv", "Write CSV File"},
        {ui().WriteTLMFile, "pass1.tlm", "Write TLM File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString beside = locked + u'/' + QLatin1String(c.name);
        const QString offered = documents + u'/' + QLatin1String(c.name);
        const int callsBefore = dialogs->saveCalls;

        dialogs->saveAnswers.push_back(std::nullopt);
        c.command->trigger();
        EXPECT_EQ(dialogs->saveCalls, callsBefore + 1);
        EXPECT_EQ(dialogs->lastSaveStart, offered);
        EXPECT_EQ(dialogs->lastSaveCaption, QLatin1String(c.caption) + QStringLiteral(": ") +
                                                Native(locked) +
                                                QStringLiteral(" cannot be written"));
        EXPECT_EQ(ui().Text4->text(),
                  Native(beside) +
                      " not written: its folder cannot be written and the save was cancelled");
        EXPECT_FALSE(QFileInfo::exists(offered));

        const QString chosen = documents + QStringLiteral("/chosen-") + QLatin1String(c.name);
        dialogs->saveAnswers.push_back(chosen);
        c.command->trigger();
        EXPECT_EQ(ui().Text4->text(), Native(chosen) + QStringLiteral(" has been written"));
        EXPECT_NE(ReadBytes(chosen).find("2019-12-18 12:00:11"), std::string::npos);
        EXPECT_FALSE(QFileInfo::exists(beside));
    }
    EXPECT_TRUE(dialogs->messages.empty());

    QFile::remove(userDirs);
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
}  // namespace velmira::test
