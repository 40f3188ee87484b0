// The Open command: the dialog, the reading order, failures, cancel, the length limit,
// the guard against a second run, and loads from the command line or a drop.

#include <QAction>
#include <QCheckBox>
#include <QDropEvent>
#include <QGroupBox>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>

#include "app/AppFixtures.h"
#include "app/chart/TrendChart.h"
#include "core/KissBytes.h"
#include "loading/KissReader.h"

#include <QDir>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace velmira::test {
namespace {

using OpenCommandTest = WindowTest;

// A log of one beacon whose field 4 tells which file it came from.
std::vector<FixtureBeacon> Tagged(int tag) {
    std::vector<FixtureBeacon> beacons = CountingBeacons(1);
    beacons[0].readings[4] = tag;
    return beacons;
}

std::vector<double> Field4OfRecords(const Form1& form) {
    std::vector<double> tags;
    const RecordStore& store = form.State().records;
    for (std::size_t k = 1; k <= store.RecordCount(); ++k)
        tags.push_back(store.Record(k).Values[4]);
    return tags;
}

TEST_F(OpenCommandTest, TheDialogOffersItsFiltersInOrder) {
    ui().MenuFileOpen->trigger();
    EXPECT_EQ(dialogs->openCalls, 1);
    EXPECT_EQ(dialogs->lastFilters, QStringList({"Log Files (*.kss)", "Text Files (*.txt)",
                                                 "All Files (*.*)", "JSON Files (*.json)"}));
}

TEST_F(OpenCommandTest, FilesAreReadInPathOrderWithoutRegardToCase) {
    const QString p3 = WriteLog("pass3.kss", Tagged(3));
    const QString p1 = WriteLog("Pass1.kss", Tagged(1));
    const QString p2 = WriteLog("pass2.kss", Tagged(2));
    OpenThroughDialog({p3, p1, p2});
    EXPECT_EQ(form->List3(),
              (std::vector<std::string>{p1.toStdString(), p2.toStdString(), p3.toStdString()}));
    EXPECT_EQ(Field4OfRecords(*form), (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(form->State().CurrentFile, p3.toStdString());
    EXPECT_EQ(ui().Text4->text(), Native(p3));
    // The refresh after the files: field 3 selected, checked, highlighted and charted.
    EXPECT_TRUE(ui().Option1[3]->isChecked());
    EXPECT_EQ(form->State().SelectedField, 3);
    EXPECT_EQ(ui().Frame1->title(), QStringLiteral("Last RX RF Error"));
    EXPECT_EQ(BoxColour(3), QColor(255, 255, 192));
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#1 / 3"));
}

TEST_F(OpenCommandTest, AFileThatCannotBeReadStopsTheLoad) {
    const QString a = WriteLog("a.kss", Tagged(1));
    const QString b = dir.filePath("b.kss");  // never written
    const QString c = WriteLog("c.kss", Tagged(3));
    OpenThroughDialog({c, b, a});
    EXPECT_EQ(Field4OfRecords(*form), (std::vector<double>{1}));
    EXPECT_EQ(form->State().CurrentFile, b.toStdString());
    TelemetryState scratch;
    Status expected = ReadKissFile(scratch, b.toStdString());
    ASSERT_TRUE(expected);
    // The core's line, its path as the platform writes it.
    expected->path = Native(b).toStdString();
    EXPECT_EQ(ui().Text4->text().toStdString(), expected->Message());
    EXPECT_TRUE(ui().Text4->text().startsWith(Native(b)));
    EXPECT_TRUE(dialogs->messages.empty());
    // The view shows what the refresh after a.kss left.
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#1 / 1"));
}

// Whatever lies in place of a log, the status line names it and the reason, and the files
// read before it stay loaded.
TEST_F(OpenCommandTest, HostileLogsAreNamedInTheStatusLine) {
    const QString a = WriteLog("a.kss", Tagged(1));
    const QString folder = dir.filePath("b-folder.kss");
    ASSERT_TRUE(QDir().mkdir(folder));
    struct Case {
        QString path;
        const char* reason;
    };
    std::vector<Case> cases{{folder, "is a directory"}};
#ifndef _WIN32  // FIFOs are POSIX's
    const QString fifo = dir.filePath("b-fifo.kss");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    cases.push_back({fifo, "not a regular file"});
#endif
    for (const auto& c : cases) {
        OpenThroughDialog({a, c.path});
        EXPECT_TRUE(ui().Text4->text().startsWith(Native(c.path)))
            << ui().Text4->text().toStdString();
        EXPECT_TRUE(ui().Text4->text().endsWith(QLatin1String(c.reason)))
            << ui().Text4->text().toStdString();
        EXPECT_EQ(ui().Text2->text(), QStringLiteral("#1 / 1"));
    }
    // Empty logs and logs of FENDs alone are no failure: they just hold no beacon, and a
    // file of FENDs, which holds no frame either, is named.
    WriteBytes(dir.filePath("empty.kss"), {});
    WriteBytes(dir.filePath("fends.kss"), Bytes(100, 0xC0));
    OpenThroughDialog({dir.filePath("empty.kss"), dir.filePath("fends.kss")});
    EXPECT_EQ(ui().Text4->text(), Native(dir.filePath("fends.kss")) +
                                      QStringLiteral(": no KISS frame or SatNOGS line found"));
    EXPECT_EQ(form->State().records.RecordCount(), 0u);
    EXPECT_TRUE(dialogs->messages.empty());
}

// A file that gives no frame (an image, say) is named in the status line, also when a log
// read after it names its own path there; an empty log is not.
TEST_F(OpenCommandTest, AFileThatGivesNoFrameIsNamedInTheStatusLine) {
    const QString image = dir.filePath("image.png");
    WriteBytes(image, B({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}));
    const QString empty = dir.filePath("empty.kss");
    WriteBytes(empty, {});
    const QString pass = WriteLog("pass.kss", Tagged(1));
    const QString note = QStringLiteral(": no KISS frame or SatNOGS line found");
    const struct {
        QStringList chosen;
        QString status;
        std::size_t records;
    } cases[] = {
        {{image}, Native(image) + note, 0},
        {{empty}, Native(empty), 0},
        {{pass, image, empty}, Native(pass) + QStringLiteral("; ") + Native(image) + note, 1},
        {{pass, image, image},
         Native(pass) + QStringLiteral("; ") + Native(image) + " and 1 other file" + note,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.toStdString());
        OpenThroughDialog(c.chosen);
        EXPECT_EQ(ui().Text4->text(), c.status);
        EXPECT_EQ(form->State().records.RecordCount(), c.records);
        EXPECT_TRUE(dialogs->messages.empty());
    }
}

TEST_F(OpenCommandTest, ASatnogsExportIsReadAndItsBadLinesNamedInTheStatusLine) {
    std::string beacon(148, '0');  // 74 bytes: a beacon once the command byte is put before it
    const std::string text = "2024-03-05 10:15:30|" + beacon + "\n2024-03-05 10:15:31\n" +
                             "2024-03-05T10:15:32Z|" + beacon + "\n";
    const QString path = dir.filePath("pass.txt");
    WriteBytes(path, Bytes(text.begin(), text.end()));
    OpenThroughDialog({path});
    EXPECT_EQ(form->State().records.RecordCount(), 2u);
    EXPECT_EQ(ui().Text4->text(), Native(path) + QStringLiteral(": 1 bad line skipped (line 2)"));
}

// Exports begin with a byte order mark and their columns' names now and then.
TEST_F(OpenCommandTest, ASatnogsExportWithAHeaderIsRead) {
    const std::string beacon(148, '0');
    const std::string text =
        "\xEF\xBB\xBFtimestamp|frame\r\n2024-03-05 10:15:30|" + beacon + "\r\n";
    const QString path = dir.filePath("export.txt");
    WriteBytes(path, Bytes(text.begin(), text.end()));
    OpenThroughDialog({path});
    EXPECT_EQ(form->State().records.RecordCount(), 1u);
    EXPECT_EQ(ui().Text4->text(), Native(path));
}

TEST_F(OpenCommandTest, ACancelReadsThePreviousSelectionAgain) {
    const QString a = WriteLog("a.kss", CountingBeacons(2));
    const QString b = WriteLog("b.kss", CountingBeacons(3));
    OpenThroughDialog({b, a});
    const std::vector<std::string> selection = form->List3();
    const std::size_t frames = form->State().rawLog.LineCount();
    ASSERT_EQ(form->State().records.RecordCount(), 5u);

    ui().MenuFileOpen->trigger();  // the fake answers with a cancel
    EXPECT_EQ(form->List3(), selection);
    EXPECT_EQ(form->State().records.RecordCount(), 5u);
    EXPECT_EQ(form->State().rawLog.LineCount(), 2 * frames);
    EXPECT_EQ(form->State().CurrentFile, b.toStdString());
}

TEST_F(OpenCommandTest, ACancelBeforeAnySelectionReadsNothing) {
    ui().MenuFileOpen->trigger();
    EXPECT_TRUE(form->List3().empty());
    EXPECT_EQ(form->State().records.RecordCount(), 0u);
    EXPECT_TRUE(form->State().CurrentFile.empty());
    for (const QLineEdit* box : ui().Text1) EXPECT_TRUE(box->text().isEmpty());
}

TEST_F(OpenCommandTest, ASelectionOver2048CharactersIsRefused) {
    const QString a = WriteLog("a.kss", CountingBeacons(3));
    OpenThroughDialog({a});
    const QString counter = ui().Text2->text();
    // A single path is the dialog's whole result, so its length is the result's.
    const QString folder = dir.path() + QLatin1Char('/');
    auto pathOfLength = [&](int length) {
        return folder + QString(length - folder.size() - 4, QLatin1Char('x')) +
               QStringLiteral(".kss");
    };
    struct Case {
        QStringList chosen;
        bool refused;
    };
    QStringList many;
    for (int k = 0; k < 100; ++k)
        many << folder + QStringLiteral("log_with_a_long_name_%1.kss").arg(k);
    const Case cases[] = {
        {{pathOfLength(2048)}, false},
        {{pathOfLength(2049)}, true},
        {many, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen.size());
        OpenThroughDialog({a});  // a known selection to compare with
        dialogs->messages.clear();
        OpenThroughDialog(c.chosen);
        if (!c.refused) {
            EXPECT_TRUE(dialogs->messages.empty());
            EXPECT_EQ(form->List3(), std::vector<std::string>{c.chosen[0].toStdString()});
            continue;
        }
        ASSERT_EQ(dialogs->messages.size(), 1u);
        EXPECT_EQ(dialogs->messages[0].title, QStringLiteral("VELMIRA Telemetry Decoder"));
        EXPECT_EQ(dialogs->messages[0].text,
                  QStringLiteral("Es wurden zu viele Dateien ausgewählt!"));
        EXPECT_EQ(dialogs->messages[0].icon, ui::UserDialogs::Icon::None);
        EXPECT_EQ(form->List3(), std::vector<std::string>{a.toStdString()});
        EXPECT_EQ(form->State().CurrentFile, a.toStdString());
        // The data set is cleared, the rest of the view waits for the next refresh.
        EXPECT_EQ(form->State().records.RecordCount(), 0u);
        for (const QLineEdit* box : ui().Text1) EXPECT_TRUE(box->text().isEmpty());
        EXPECT_EQ(ui().Text2->text(), counter);
    }
}

TEST_F(OpenCommandTest, OpenIsRefusedWhileFilesAreRead) {
    const QString a = WriteLog("a.kss", CountingBeacons(2));
    const QString b = WriteLog("b.kss", CountingBeacons(2));
    bool sawLoading = false;
    bool openEnabled = true;
    // Runs in the event processing before the first file.
    QTimer::singleShot(0, form.get(), [&] {
        sawLoading = form->IsLoading();
        openEnabled = ui().MenuFileOpen->isEnabled();
        dialogs->answers.push_back(QStringList{b});
        form->MenuFileOpen();
    });
    OpenThroughDialog({a, b});
    EXPECT_TRUE(sawLoading);
    EXPECT_FALSE(openEnabled);
    EXPECT_EQ(dialogs->openCalls, 1);
    EXPECT_EQ(form->State().records.RecordCount(), 4u);
    EXPECT_TRUE(ui().MenuFileOpen->isEnabled());
    EXPECT_FALSE(form->IsLoading());
}

// Exit and the close box both end a load between two files: the file shown as next is not
// read, and the load neither goes on out of sight nor keeps the program running.
TEST_F(OpenCommandTest, ExitAndTheCloseBoxStopALoadBetweenFiles) {
    const QString a = WriteLog("a.kss", Tagged(1));
    const QString b = WriteLog("b.kss", Tagged(2));
    const QString c = WriteLog("c.kss", Tagged(3));
    struct Case {
        const char* how;
        std::function<void(Form1&)> stop;
    };
    const Case cases[] = {
        {"Exit", [](Form1& f) { f.Controls().MenuFileExit->trigger(); }},
        {"close box", [](Form1& f) { f.close(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.how);
        // The status line names each file just before the events run that precede it.
        const QMetaObject::Connection watch =
            QObject::connect(ui().Text4, &QLineEdit::textChanged, [&](const QString& text) {
                if (text == Native(b)) k.stop(*form);
            });
        form->OpenSelection({a, b, c});
        QObject::disconnect(watch);
        EXPECT_EQ(Field4OfRecords(*form), std::vector<double>{1});
        EXPECT_EQ(form->State().CurrentFile, b.toStdString());
        EXPECT_FALSE(form->IsLoading());
        EXPECT_FALSE(form->isVisible());
        NewForm();
    }
}

// Inside a file of several read blocks the window handles its events between blocks and
// shows how far the read has come; commands then see the records read so far, a second Open
// is refused, and Exit and the close box stop the read.
TEST_F(OpenCommandTest, EventsRunBetweenTheBlocksOfOneFile) {
    constexpr int kBeacons = 25000;  // about 2.5 MB: three read blocks
    const QString big = WriteLog("big.kss", CountingBeacons(kBeacons));
    const QString other = WriteLog("other.kss", Tagged(7));
    struct Case {
        const char* what;
        std::function<void(Form1&)> during;
        bool stops;
    };
    const Case cases[] = {
        {"events", [](Form1&) {}, false},
        {"second Open",
         [&](Form1& f) {
             dialogs->answers.push_back(QStringList{other});
             f.MenuFileOpen();
         },
         false},
        {"Exit", [](Form1& f) { f.Controls().MenuFileExit->trigger(); }, true},
        {"close box", [](Form1& f) { f.close(); }, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        QString progress;
        std::size_t recordsSeen = 0;
        bool posted = false;
        const QMetaObject::Connection watch =
            QObject::connect(ui().Text4, &QLineEdit::textChanged, [&](const QString& text) {
                if (posted || !text.startsWith(QStringLiteral("Reading "))) return;
                posted = true;
                progress = text;
                // Runs only if the window handles events before the file has been read.
                QTimer::singleShot(0, form.get(), [&] {
                    recordsSeen = form->State().records.RecordCount();
                    k.during(*form);
                });
            });
        form->OpenSelection({big});
        QObject::disconnect(watch);
        EXPECT_TRUE(progress.startsWith(QStringLiteral("Reading big.kss\u2026 ")) &&
                    progress.endsWith(QStringLiteral(" %")))
            << progress.toStdString();
        EXPECT_GT(recordsSeen, 0u);
        EXPECT_LT(recordsSeen, std::size_t{kBeacons});
        EXPECT_EQ(dialogs->openCalls, 0);
        EXPECT_FALSE(form->IsLoading());
        EXPECT_EQ(form->State().CurrentFile, big.toStdString());
        if (k.stops) {
            EXPECT_LT(form->State().records.RecordCount(), std::size_t{kBeacons});
            EXPECT_FALSE(form->isVisible());
        } else {
            EXPECT_EQ(form->State().records.RecordCount(), std::size_t{kBeacons});
            EXPECT_EQ(ui().Text4->text(), Native(big));
            EXPECT_EQ(ui().Text2->text(), QStringLiteral("#1 / %1").arg(kBeacons));
        }
        NewForm();
    }
}

// The refresh after a file charts values read during the load; whatever the user shows
// meanwhile, the chart must end with field 3 of every record, in order.
TEST_F(OpenCommandTest, TheChartAfterABlockwiseLoadHoldsField3OfEveryRecord) {
    constexpr int kBeacons = 25000;  // three read blocks
    const QString big = WriteLog("big.kss", CountingBeacons(kBeacons));
    const QString small = WriteLog("a.kss", CountingBeacons(3));
    struct Case {
        const char* what;
        std::function<void(Form1&)> during;
    };
    const Case cases[] = {
        {"nothing", [](Form1&) {}},
        {"field 3 shown", [](Form1& f) { f.Controls().Option1[3]->click(); }},
        {"field 5 shown", [](Form1& f) { f.Controls().Option1[5]->click(); }},
        {"bars switched", [](Form1& f) { f.Controls().Check1->click(); }},
    };
    const QStringList selections[] = {{big}, {small, big}};
    for (const QStringList& selection : selections) {
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << k.what << ", files: " << selection.size());
            int blocks = 0;
            const QMetaObject::Connection watch =
                QObject::connect(ui().Text4, &QLineEdit::textChanged, [&](const QString& text) {
                    if (!text.startsWith(QStringLiteral("Reading big")) || blocks++ != 1) return;
                    QTimer::singleShot(0, form.get(), [&] { k.during(*form); });
                });
            form->OpenSelection(selection);
            QObject::disconnect(watch);
            const RecordStore& records = form->State().records;
            const TrendChart& chart = *ui().MSChart1;
            ASSERT_EQ(records.RecordCount(), std::size_t(kBeacons + (selection.size() - 1) * 3));
            ASSERT_EQ(chart.RowCount(), static_cast<int>(records.RecordCount()));
            EXPECT_TRUE(ui().Option1[3]->isChecked());
            int wrong = 0;
            for (int r = 1; r <= chart.RowCount(); ++r)
                wrong += chart.Value(r) != records.Value(static_cast<std::size_t>(r), 3);
            EXPECT_EQ(wrong, 0);
            NewForm();
        }
    }
}

TEST_F(OpenCommandTest, CommandLineAndDroppedFilesLoadAsOneSelection) {
    const QString p2 = WriteLog("pass2.kss", Tagged(2));
    const QString p1 = WriteLog("Pass1.kss", Tagged(1));
    form->OpenSelection({p2, p1});
    EXPECT_EQ(Field4OfRecords(*form), (std::vector<double>{1, 2}));
    EXPECT_EQ(form->List3(), (std::vector<std::string>{p1.toStdString(), p2.toStdString()}));

    const QString p3 = WriteLog("Pass3.kss", Tagged(3));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(p3), QUrl::fromLocalFile(p1)});
    const QPoint at = form->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(form.get(), &drop);
    QCoreApplication::processEvents();  // the drop reads its files once it has ended
    EXPECT_EQ(Field4OfRecords(*form), (std::vector<double>{1, 3}));
    EXPECT_EQ(form->State().CurrentFile, p3.toStdString());
}

// SOURCE= in conf.ini: only that satellite's beacons become records; a bad value is said in
// the status line and reading goes on without a filter.
TEST_F(WindowTest, SourceInConfIniKeepsOneSatellitesBeacons) {
    const QString folder = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString log = dir.filePath("shared.kss");
    WriteBytes(log,
               KissStream({TimestampFrame("2019-12-18 10:00:01"), BeaconFrame({1}, "CQ", "VELMRA"),
                           BeaconFrame({2}, "CQ", "OTHER"), BeaconFrame({3}, "CQ", "VELMRA")}));
    struct Case {
        const char* conf;
        std::vector<double> values;  // field 0 of each record
        bool complains;
    };
    const Case cases[] = {
        {"SOURCE = velmra\n", {0.1, 0.3}, false},
        {"SOURCE=OTHER-0\n", {0.2}, false},
        {"# SOURCE=OTHER\n", {0.1, 0.2, 0.3}, false},
        {"SOURCE=NO SUCH CALL\n", {0.1, 0.2, 0.3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.conf);
        WriteBytes(folder + "/conf.ini", Text(c.conf));
        form.reset();
        auto fake = std::make_unique<FakeDialogs>();
        dialogs = fake.get();
        form = std::make_unique<Form1>(std::move(fake), ProgramPlace{folder, {}});
        const QString said = ui().Text4->text();
        EXPECT_EQ(said.contains("cannot use SOURCE"), c.complains) << said.toStdString();
        if (c.complains) {
            EXPECT_TRUE(said.contains("NO SUCH CALL")) << said.toStdString();
        }
        OpenThroughDialog({log});
        std::vector<double> values;
        for (std::size_t k = 1; k <= form->State().records.RecordCount(); ++k)
            values.push_back(form->State().records.Value(k, 0));
        EXPECT_EQ(values, c.values);
    }
}

// MERGE_WINDOW= in conf.ini sets the window of "Merge Stations"; a value that is no number of
// seconds leaves the default.
TEST_F(WindowTest, MergeWindowInConfIni) {
    const QString folder = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::pair<const char*, double> cases[] = {
        {"MERGE_WINDOW = 1.5\n", 1.5},
        {"merge_window=0\n", 0},
        {"MERGE_WINDOW=soon\n", kDefaultMergeWindowSeconds},
        {"MERGE_WINDOW=-3\n", kDefaultMergeWindowSeconds},
    };
    for (const auto& [conf, seconds] : cases) {
        SCOPED_TRACE(conf);
        WriteBytes(folder + "/conf.ini", Text(conf));
        form = std::make_unique<Form1>(std::make_unique<FakeDialogs>(), ProgramPlace{folder, {}});
        EXPECT_EQ(form->MergeWindow(), seconds);
    }
}

}  // namespace
}  // namespace velmira::test
