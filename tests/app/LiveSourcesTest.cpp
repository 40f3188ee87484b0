// The live commands of the File menu: a followed log that grows, is cut or truncated; a KISS
// server that sends in pieces, drops the connection and is reached again; recording what
// arrives. Every wait is for a condition, with a generous limit that a pass never reaches.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <functional>

#include "app/AppFixtures.h"
#include "app/DesktopSettings.h"
#include "app/LiveSources.h"
#include "app/chart/TrendChart.h"
#include "core/KissBytes.h"
#include "decoding/Beacon.h"
#include "export/Exports.h"
#include "export/RawFrameLogText.h"
#include "live/LiveFramer.h"
#include "loading/KissReader.h"
#include "state/ByteSink.h"

namespace velmira::test {
namespace {

// Far above the poll interval, the redraw delay and the first reconnection wait (2 s).
constexpr int kWaitMs = 8000;

// Renders a state's records as CSV text in memory, with each field's name from FieldName as its
// column heading. Two data sets can then be compared as plain strings; the live tests compare what
// the window decoded with a fresh read of the same bytes this way.
std::string CsvOf(const TelemetryState& state) {
    std::array<std::string, kFieldCount> names;
    for (int i = 0; i < kFieldCount; ++i) names[static_cast<std::size_t>(i)] = FieldName(i);
    StringSink sink;
    WriteCsv(state.records, names, ".", sink);
    return sink.text;
}

// The raw frame log as text. Comparing it shows whether a frame was logged once, twice or not at
// all, which the record CSV alone cannot show.
std::string RawLogOf(const TelemetryState& state) {
    StringSink sink;
    WriteRawFrameLog(state.rawLog, sink);
    return sink.text;
}

// Reads the file into a fresh state, as an Open would, to give a reference for the live result.
// The read must return false, else the calling test fails; the CSV of whatever was read is still
// returned.
std::string CsvOfFile(const QString& path) {
    TelemetryState state;
    EXPECT_FALSE(ReadKissFile(state, path.toStdString()));
    return CsvOf(state);
}

// Append mode keeps what the file already holds, so the followed log grows as a writer would grow
// it. An ASSERT here only leaves this helper; gtest still records the failure against the test.
void AppendBytes(const QString& path, const Bytes& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append)) << path.toStdString();
    ASSERT_EQ(
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
        static_cast<qint64>(bytes.size()));
}

// Half-open range [from, to) of the stream, so from <= to <= size is required. For example,
// Slice(all, 0, ends[1]) is every byte through the second beacon's frames.
Bytes Slice(const Bytes& bytes, std::size_t from, std::size_t to) {
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                 bytes.begin() + static_cast<std::ptrdiff_t>(to));
}

// Window fixture for the File menu's live commands. Its helpers answer the fake dialogs before
// triggering an action, accept the window's connections on a local server, and read the record
// count and the status line.
class LiveSourcesTest : public WindowTest {
  protected:
    // The settings file is removed before the base set-up runs, so the window starts without the
    // server remembered from another test.
    void SetUp() override {
        // A server remembered by an earlier test would be offered instead of the default.
        QFile::remove(ui::SettingsFilePath());
        WindowTest::SetUp();
    }

    // Dereferences the window's live sources without a check, so it needs the form that the base
    // fixture holds.
    LiveSources& Live() { return *form->Live(); }
    std::size_t Records() const { return form->State().records.RecordCount(); }
    // Text4 is the status line, where the live sources report what they are doing.
    QString Status() const { return ui().Text4->text(); }

    // The path is queued before the trigger because the fake dialog hands out queued answers in
    // order. With nothing queued, the dialog acts as if cancelled.
    void FollowThroughDialog(const QString& path) {
        dialogs->answers.push_back(QStringList{path});
        Live().FollowAction()->trigger();
    }

    // Connects through the menu to a server listening on this machine, and returns the
    // server's end of the connection.
    QTcpSocket* ConnectThroughDialog(QTcpServer& server) {
        // The port comes from the server itself, which was bound to port 0 so the system picks a
        // free one.
        dialogs->textAnswers.push_back(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        Live().ConnectAction()->trigger();
        // Returns null if the window did not connect within the wait; callers assert on that.
        return Accept(server);
    }

    static QTcpSocket* Accept(QTcpServer& server) {
        // Waits on the event loop so the window's connect attempt can reach the server.
        if (!QTest::qWaitFor([&] { return server.hasPendingConnections(); }, kWaitMs))
            return nullptr;
        return server.nextPendingConnection();
    }

    // Sends bytes in pieces of 1 to 100 bytes, letting each arrive on its own.
    static void SendInPieces(QTcpSocket& peer, const Bytes& bytes) {
        // The seed is fixed, so the piece sizes are the same in every run and a failure can be
        // repeated.
        std::uint32_t seed = 12345;
        std::size_t at = 0;
        while (at < bytes.size()) {
            seed = seed * 1103515245u + 12345u;
            // (seed >> 16) % 100 is 0 to 99, so a piece is 1 to 100 bytes, clipped to what is
            // left. If 7 bytes remain and the draw gives 40, the last piece is 7 bytes.
            const std::size_t n = std::min<std::size_t>(1 + (seed >> 16) % 100, bytes.size() - at);
            peer.write(reinterpret_cast<const char*>(bytes.data() + at), static_cast<qint64>(n));
            // Flushing pushes the piece onto the socket now, rather than letting it gather with
            // the next one.
            peer.flush();
            at += n;
            // Gives the event loop a turn between pieces, so the window tends to receive them as
            // separate reads and must join frames split across them.
            QTest::qWait(1);
        }
    }
};

TEST_F(LiveSourcesTest, AGrowingFileIsDecodedAsOpenWouldAndTheViewFollowsOnlyTheNewest) {
    // Each beacon comes as two frames, a time frame then the beacon frame, so frames holds 12
    // entries.
    const std::vector<Bytes> frames = FramesOf(CountingBeacons(6));  // time, beacon, time...
    std::vector<std::size_t> ends;  // where each beacon's frames end in the stream
    Bytes all;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Bytes framed = Kiss(frames[i]);
        all.insert(all.end(), framed.begin(), framed.end());
        // Odd indices close a beacon, so ends[k] is the stream length through beacon k+1. ends[1]
        // therefore covers beacons 1 and 2.
        if (i % 2 == 1) ends.push_back(all.size());
    }
    const QString path = dir.filePath("growing.kss");
    // The file starts with two whole beacons, so the follow begins with two records.
    WriteBytes(path, Slice(all, 0, ends[1]));

    FollowThroughDialog(path);
    EXPECT_EQ(dialogs->lastOpenCaption, QStringLiteral("Follow Kissfile"));
    EXPECT_TRUE(Live().FollowAction()->isChecked());
    EXPECT_TRUE(Live().RecordAction()->isEnabled());
    // List3 holds the followed path as the one source of the data set.
    EXPECT_EQ(form->List3(), std::vector<std::string>{path.toStdString()});
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#1 / 2"));

    // The user is on record 1 of 2: the new records only lengthen the range. Beacon 4 is
    // cut in the middle of its frame and comes whole with the second append.
    const std::size_t cut = ends[3] - 30;
    AppendBytes(path, Slice(all, ends[1], cut));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 3; }, kWaitMs));
    AppendBytes(path, Slice(all, cut, ends[3]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 4; }, kWaitMs));
    // The user stayed on record 1: only the range grew, and the shown record and its time did not
    // move.
    EXPECT_EQ(ui().HScroll1->value(), 1);
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#1 / 4"));
    EXPECT_EQ(ui().Label6->text(), QStringLiteral("2019-12-18 10:00:01"));

    // On the last record, the view moves on with every new one.
    ui().HScroll1->setValue(4);
    AppendBytes(path, Slice(all, ends[3], ends[5]));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 6; }, kWaitMs));
    EXPECT_EQ(ui().HScroll1->value(), 6);
    EXPECT_EQ(ui().Text2->text(), QStringLiteral("#6 / 6"));
    EXPECT_EQ(ui().Label6->text(), QStringLiteral("2019-12-18 10:00:06"));

    // Records decoded piecemeal while following must equal one read of the finished file.
    EXPECT_EQ(CsvOf(form->State()), CsvOfFile(path));
    // The chart catches up within its redraw delay.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui().MSChart1->RowCount() == 6; }, kWaitMs));
}

TEST_F(LiveSourcesTest, AWriterThatSharesFendsBetweenFramesLosesNoFrameAtTheFirstAppend) {
    const std::vector<Bytes> frames = FramesOf(CountingBeacons(2));
    // C0 t1 C0 b1 C0, then t2 C0 b2 C0: the append begins inside the stream's next frame.
    const Bytes before =
        Cat({B({0xC0}), Escape(frames[0]), B({0xC0}), Escape(frames[1]), B({0xC0})});
    // The append opens with t2's bytes and no FEND of its own; only the FEND closing b1 marks
    // where t2 begins.
    const Bytes after = Cat({Escape(frames[2]), B({0xC0}), Escape(frames[3]), B({0xC0})});
    const QString path = dir.filePath("shared.kss");
    WriteBytes(path, before);
    FollowThroughDialog(path);
    // Before the append the file holds t1 and b1, hence one record.
    ASSERT_EQ(Records(), 1u);
    AppendBytes(path, after);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 2; }, kWaitMs));
    EXPECT_EQ(CsvOf(form->State()), CsvOfFile(path));
}

// A writer may be part-way through a frame when the follow starts. The frame's rest comes
// with the append, and the data set is then the whole file's: the same records with their
// reception times, and each frame logged once.
TEST_F(LiveSourcesTest, AFollowStartedInsideAFrameDecodesThatFrameOnceItIsWhole) {
    std::vector<FixtureBeacon> beacons = CountingBeacons(3);
    // Filling a reading with 0xC0 forces the writer to escape those bytes, so beacon 2's frame
    // contains FESC sequences that a cut can split.
    beacons[1].readings.fill(0xC0);                       // escaped in the stream
    const std::vector<Bytes> frames = FramesOf(beacons);  // time, beacon, time, beacon...
    // starts[3] is where beacon 2's frame begins, since frames run t1, b1, t2, b2, t3, b3.
    std::vector<std::size_t> starts;                      // where each frame's opening FEND lies
    Bytes kiss;
    for (const Bytes& frame : frames) {
        starts.push_back(kiss.size());
        const Bytes framed = Kiss(frame);
        kiss.insert(kiss.end(), framed.begin(), framed.end());
    }
    // The first FESC inside beacon 2's frame; cutting one byte after it splits an escape pair
    // across the two writes.
    const auto fesc = std::find(kiss.begin() + static_cast<std::ptrdiff_t>(starts[3]), kiss.end(),
                                std::uint8_t{0xDB});
    ASSERT_NE(fesc, kiss.end());
    // The SatNOGS export of the same frames: its lines carry the reception times.
    std::string text;
    // Odd indices are beacon frames and i / 2 is their beacon. Each line is its reception time, a
    // bar, and the frame in hex without its first byte.
    for (std::size_t i = 1; i < frames.size(); i += 2)
        text += beacons[i / 2].rxTime + "|" + Hex(Slice(frames[i], 1, frames[i].size())) + "\n";
    const Bytes lines(text.begin(), text.end());

    // A capture begun amid a stream: an Open passes over what comes before the first FEND.
    const Bytes joined = Cat({Text("amid"), kiss});

    // Each case writes the log up to cut, starts following, then appends the rest. log is a
    // reference into the streams built above, which outlive the loop.
    const struct {
        const char* what;
        const Bytes& log;
        std::size_t cut;
    } cases[] = {
        {"before the first FEND", joined, 2},
        {"inside the first frame", kiss, starts[0] + 10},
        {"inside a beacon", kiss, starts[3] + 40},
        {"inside a timestamp frame", kiss, starts[2] + 8},
        {"after a frame's closing FEND", kiss, starts[3]},
        {"after a frame's opening FEND", kiss, starts[3] + 1},
        {"after a beacon's FESC", kiss, static_cast<std::size_t>(fesc - kiss.begin()) + 1},
        {"inside a SatNOGS line", lines, text.find('\n') + 30},
    };
    // A fresh file name per case, so each follow starts on a new file.
    int n = 0;
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("cut%1.kss").arg(++n));
        WriteBytes(path, Slice(c.log, 0, c.cut));
        // The window's frame log keeps the lines of the data sets before.
        const std::size_t logged = RawLogOf(form->State()).size();
        FollowThroughDialog(path);
        ASSERT_TRUE(Live().IsFollowing()) << c.what;
        // The rest of the frame is on its way: the log is not one without frames.
        EXPECT_FALSE(Status().contains(QStringLiteral("no KISS frame"))) << Status().toStdString();
        AppendBytes(path, Slice(c.log, c.cut, c.log.size()));
        // Three records only once the split frame is whole: a record decoded from half a frame, or
        // lost to the cut, would change the count.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 3; }, kWaitMs))
            << c.what << ": " << Records() << " records";

        EXPECT_EQ(CsvOf(form->State()), CsvOfFile(path)) << c.what;
        TelemetryState whole;
        ASSERT_FALSE(ReadKissFile(whole, path.toStdString()));
        // The lines this follow added to the window's log equal a whole read's log, so no frame
        // was logged twice or dropped at the cut.
        EXPECT_EQ(RawLogOf(form->State()).substr(logged), RawLogOf(whole)) << c.what;
        // The follow entry toggles, so triggering it again ends this case's follow before the next
        // one starts.
        Live().FollowAction()->trigger();  // stops following, for the next case
    }
}

TEST_F(LiveSourcesTest, ATruncatedFileIsReadAgainFromItsStartIntoTheSameDataSet) {
    const QString path = WriteLog("cut.kss", CountingBeacons(3));
    FollowThroughDialog(path);
    ASSERT_EQ(Records(), 3u);
    // Overwrites the followed file with one beacon, so it becomes shorter than what was already
    // read.
    WriteBytes(path, KissStream(FramesOf(CountingBeacons(1))));
    // Read again from its start into the same data set: 3 records plus 1 make 4, not a fresh set
    // of 1.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 4; }, kWaitMs));
    EXPECT_TRUE(Status().contains(QStringLiteral("truncated"))) << Status().toStdString();
    EXPECT_TRUE(Status().startsWith(Native(path)));
}

TEST_F(LiveSourcesTest, FollowingStopsOnItsEntryAndOnOpen) {
    const QString path = WriteLog("a.kss", CountingBeacons(1));
    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    // Each case starts its own follow, then stops it a different way. Stopping must also uncheck
    // the entry and disable Record.
    const Case cases[] = {
        {"the entry again", [&] { Live().FollowAction()->trigger(); }},
        {"Open", [&] { OpenThroughDialog({path}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FollowThroughDialog(path);
        ASSERT_TRUE(Live().IsFollowing());
        c.stop();
        EXPECT_FALSE(Live().IsFollowing());
        EXPECT_FALSE(Live().FollowAction()->isChecked());
        EXPECT_FALSE(Live().RecordAction()->isEnabled());
    }
}

// Nothing is written at this path, so opening it for following cannot succeed.
TEST_F(LiveSourcesTest, AFileThatCannotBeReadIsNotFollowed) {
    const QString path = dir.filePath("missing.kss");
    FollowThroughDialog(path);
    EXPECT_FALSE(Live().IsFollowing());
    EXPECT_FALSE(Live().FollowAction()->isChecked());
    EXPECT_TRUE(Status().startsWith(Native(path)));
}

TEST_F(LiveSourcesTest, AServerSendingInPiecesIsDecodedAsItsBytesReadFromAFile) {
    QTcpServer server;
    // Bound to localhost on port 0, so the system picks a free port and tests do not clash.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QString name = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    // No connect dialog has been shown yet, so no initial text has been offered.
    EXPECT_EQ(dialogs->lastTextInitial, QString());
    QTcpSocket* peer = ConnectThroughDialog(server);
    ASSERT_NE(peer, nullptr);
    // With the settings file removed in SetUp, the dialog offered LiveSources::kDefaultServer.
    EXPECT_EQ(dialogs->lastTextInitial, QString::fromLatin1(LiveSources::kDefaultServer));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status() == "Connected to " + name; }, kWaitMs))
        << Status().toStdString();
    EXPECT_TRUE(Live().ConnectAction()->isChecked());

    // Junk between the frames, as a noisy link gives; the stream has its own timestamps.
    auto streamOf = [](const std::vector<FixtureBeacon>& beacons) {
        Bytes out;
        for (const Bytes& frame : FramesOf(beacons)) {
            const Bytes framed = Cat({Kiss(frame), Text("\x01 noise \x7f")});
            out.insert(out.end(), framed.begin(), framed.end());
        }
        return out;
    };
    std::vector<FixtureBeacon> beacons = CountingBeacons(6);
    // The six beacons split into two sends, one before the drop and one after the reconnection.
    const Bytes first = streamOf({beacons.begin(), beacons.begin() + 3});
    const Bytes second = streamOf({beacons.begin() + 3, beacons.end()});
    SendInPieces(*peer, first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 3; }, kWaitMs));

    // The server side closes, so the window sees the connection lost rather than stopped by the
    // user.
    peer->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().contains("lost"); }, kWaitMs));
    EXPECT_TRUE(Status().startsWith("Connection to " + name + " lost: ")) << Status().toStdString();
    // The 2 s delay is the first reconnection wait that kWaitMs is sized above.
    EXPECT_TRUE(Status().endsWith("; trying again in 2 s")) << Status().toStdString();
    // The window reconnects by itself; no answer is queued and the menu is not touched.
    QTcpSocket* again = Accept(server);
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status() == "Connected to " + name; }, kWaitMs));
    SendInPieces(*again, second);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 6; }, kWaitMs));

    const QString file = dir.filePath("same.kss");
    // Both sends joined are the bytes the window received, so a file of them is the reference.
    WriteBytes(file, Cat({first, second}));
    EXPECT_EQ(CsvOf(form->State()), CsvOfFile(file));

    // The connect entry toggles, so triggering it while connected disconnects.
    Live().ConnectAction()->trigger();
    EXPECT_FALSE(Live().IsConnecting());
    EXPECT_FALSE(Live().ConnectAction()->isChecked());
    // The records stay, and the next connect offers the server last used.
    EXPECT_EQ(Records(), 6u);
    // With no answer queued, the dialog returns nothing and no connection is attempted.
    Live().ConnectAction()->trigger();  // cancelled: no answer queued
    EXPECT_EQ(dialogs->lastTextInitial, name);
    EXPECT_FALSE(Live().IsConnecting());
}

TEST_F(LiveSourcesTest, TheFirstLiveRecordsOfAFreshWindowAreChartedAsAnOpenChartsThem) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = ConnectThroughDialog(server);
    ASSERT_NE(peer, nullptr);
    const std::vector<FixtureBeacon> beacons = CountingBeacons(4);
    SendInPieces(*peer, KissStream(FramesOf({beacons.begin(), beacons.begin() + 2})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 2; }, kWaitMs));
    // A fresh window's first live records select option 3, the field named in the frame title, as
    // an Open would.
    EXPECT_TRUE(ui().Option1[3]->isChecked());
    EXPECT_EQ(ui().Frame1->title(), QStringLiteral("Last RX RF Error"));
    // The selected field's box turns light yellow; the others stay white.
    EXPECT_EQ(BoxColour(3), QColor(255, 255, 192));
    EXPECT_EQ(BoxColour(0), QColor(255, 255, 255));
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui().MSChart1->RowCount() == 2; }, kWaitMs));
    EXPECT_EQ(ui().MSChart1->Value(2), -486);  // field 3 of beacon 2

    // A field the user chose stays chosen as more records arrive.
    ClickOption(0);
    SendInPieces(*peer, KissStream(FramesOf({beacons.begin() + 2, beacons.end()})));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 4; }, kWaitMs));
    EXPECT_TRUE(ui().Option1[0]->isChecked());
    EXPECT_FALSE(ui().Option1[3]->isChecked());
    EXPECT_EQ(ui().Frame1->title(), QStringLiteral("MCU Temperature"));
}

TEST_F(LiveSourcesTest, StoppingASourceSaysWhatStopped) {
    const QString log = WriteLog("followed.kss", CountingBeacons(1));
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QString name = QStringLiteral("127.0.0.1:%1").arg(server.serverPort());
    // A port where nobody listens: the connection fails and waits to be tried again.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const QString closedName = QStringLiteral("127.0.0.1:%1").arg(closed.serverPort());
    closed.close();

    // entry is the menu action whose trigger should stop the source that start began; said is the
    // status expected afterwards.
    struct Case {
        const char* name;
        std::function<void()> start;
        QAction* entry;
        QString said;
    };
    const Case cases[] = {
        {"following", [&] { FollowThroughDialog(log); }, Live().FollowAction(),
         "Stopped following " + Native(log)},
        {"connected",
         [&] {
             // An ASSERT inside this lambda ends only the lambda; gtest still records the failure.
             ASSERT_NE(ConnectThroughDialog(server), nullptr);
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return Status().startsWith("Connected"); }, kWaitMs));
         },
         Live().ConnectAction(), "Disconnected from " + name},
        {"waiting to try again",
         [&] {
             dialogs->textAnswers.push_back(closedName);
             Live().ConnectAction()->trigger();
             ASSERT_TRUE(
                 QTest::qWaitFor([&] { return Status().contains("trying again"); }, kWaitMs));
         },
         Live().ConnectAction(), "Stopped connecting to " + closedName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts its source, then stops it through its own entry.
        c.start();
        c.entry->trigger();
        EXPECT_EQ(Status(), c.said);
        // Nothing comes back to say otherwise.
        QTest::qWait(50);
        EXPECT_EQ(Status(), c.said);
    }
}

TEST_F(LiveSourcesTest, LiveRecordsWithoutALogAreExportedWhereTheUserChooses) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = ConnectThroughDialog(server);
    ASSERT_NE(peer, nullptr);
    SendInPieces(*peer, KissStream(FramesOf(CountingBeacons(3))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 3; }, kWaitMs));
    // Disconnects first, so the export sees a data set with no log file behind it.
    Live().ConnectAction()->trigger();

    const QString csv = dir.filePath("live.csv");
    const QString tlm = dir.filePath("live.tlm");
    // Consumed in order by the three triggers below: a cancel, then the CSV path, then the TLM
    // path.
    dialogs->saveAnswers = {std::nullopt, csv, tlm};
    // Set beforehand, so a cancelled save can be shown to leave the status line untouched.
    ui().Text4->setText(QStringLiteral("before"));
    ui().WriteCSVFile->trigger();  // cancelled
    EXPECT_EQ(dialogs->saveCalls, 1);
    EXPECT_EQ(ui().Text4->text(), QStringLiteral("before"));
    EXPECT_FALSE(QFile::exists(csv));

    ui().WriteCSVFile->trigger();
    // The save dialog's filters include one for the format being written.
    EXPECT_EQ(dialogs->lastSaveFilters.filter("*.csv").size(), 1);
    EXPECT_EQ(ui().Text4->text(), Native(csv) + " has been written");
    EXPECT_EQ(ReadBytes(csv), CsvOf(form->State()));
    ui().WriteTLMFile->trigger();
    EXPECT_EQ(dialogs->lastSaveFilters.filter("*.tlm").size(), 1);
    EXPECT_EQ(ui().Text4->text(), Native(tlm) + " has been written");
    // The TLM file contains the third beacon's reception time.
    EXPECT_NE(ReadBytes(tlm).find("2019-12-18 10:00:03"), std::string::npos);
    EXPECT_TRUE(dialogs->messages.empty());
}

TEST_F(LiveSourcesTest, AFrameTooLongForAStreamIsDroppedAndSaidSo) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = ConnectThroughDialog(server);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().startsWith("Connected"); }, kWaitMs));
    // Longer than LiveFramer::kFrameLimit by 100 bytes, with no FEND among them.
    const Bytes junk(LiveFramer::kFrameLimit + 100, 0x55);
    const Bytes beacon = KissStream(FramesOf(CountingBeacons(1)));
    // The FEND opens a frame that outgrows the limit. The framer drops it and still decodes the
    // beacon stream that follows.
    const Bytes stream = Cat({B({0xC0}), junk, beacon});
    peer->write(reinterpret_cast<const char*>(stream.data()), static_cast<qint64>(stream.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 1; }, kWaitMs));
    EXPECT_TRUE(Status().contains("dropped")) << Status().toStdString();
    // The one record is beacon 1's, so nothing from the dropped bytes became a record.
    EXPECT_EQ(form->State().records.RxTime(1), "2019-12-18 10:00:01");
}

TEST_F(LiveSourcesTest, TheServerOfferedIsTheLastOneElseConfIniElseDirewolfsPort) {
    const QString folder = dir.filePath("program");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Each call replaces the window with a new one placed in folder, then asks which server it
    // would offer.
    auto offered = [&] {
        form = std::make_unique<Form1>(std::make_unique<FakeDialogs>(), ProgramPlace{folder, {}});
        return form->Live()->DefaultServer();
    };
    EXPECT_EQ(offered(), QStringLiteral("localhost:8001"));
    // conf.ini with CRLF line ends, another key first, and spaces around the '='; KISS_SERVER is
    // still found.
    WriteBytes(folder + "/conf.ini", Text("IMAGE_PATH=/x/\r\nKISS_SERVER = station:8100\r\n"));
    EXPECT_EQ(offered(), QStringLiteral("station:8100"));

    // A text that is not host:port is asked for again, as typed, and then remembered.
    auto owned = std::make_unique<FakeDialogs>();
    FakeDialogs* fake = owned.get();
    form = std::make_unique<Form1>(std::move(owned), ProgramPlace{folder, {}});
    // "station" has no port. The window asks again with it as the initial text, and the nullopt
    // answers that second ask as a cancel.
    fake->textAnswers = {QStringLiteral("station"), std::nullopt};
    form->Live()->ConnectAction()->trigger();
    EXPECT_EQ(fake->lastTextInitial, QStringLiteral("station"));
    // One message tells the user the text was not host:port.
    ASSERT_EQ(fake->messages.size(), 1u);
    EXPECT_FALSE(form->Live()->IsConnecting());
    EXPECT_FALSE(form->Live()->ConnectAction()->isChecked());
    fake->textAnswers = {QStringLiteral("127.0.0.1:9")};
    form->Live()->ConnectAction()->trigger();
    // A valid answer starts connecting at once.
    EXPECT_TRUE(form->Live()->IsConnecting());
    // A new window offers the server last used, ahead of conf.ini and the default.
    EXPECT_EQ(offered(), QStringLiteral("127.0.0.1:9"));
}

TEST_F(LiveSourcesTest, WhatIsRecordedWhileConnectedReadsBackAsTheLiveRecords) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = ConnectThroughDialog(server);
    ASSERT_NE(peer, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().startsWith("Connected"); }, kWaitMs));

    const QString path = dir.filePath("recorded.kss");
    // The save dialog's answer is where the recording goes.
    dialogs->saveAnswers.push_back(path);
    Live().RecordAction()->trigger();
    ASSERT_TRUE(Live().IsRecording());
    EXPECT_TRUE(Live().RecordAction()->isChecked());

    // No timestamps of its own: the arrival times made up for it are recorded too.
    std::vector<FixtureBeacon> beacons = CountingBeacons(4);
    // Beacons without reception times, so the window must supply the times.
    for (FixtureBeacon& b : beacons) b.rxTime.clear();
    SendInPieces(*peer, KissStream(FramesOf(beacons)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 4; }, kWaitMs));

    Live().ConnectAction()->trigger();
    EXPECT_FALSE(Live().IsRecording());
    EXPECT_FALSE(Live().RecordAction()->isEnabled());
    EXPECT_FALSE(form->State().records.RxTime(1).empty());
    // The recorded file read back gives the same records as the window, times included.
    EXPECT_EQ(CsvOfFile(path), CsvOf(form->State()));
}

TEST_F(LiveSourcesTest, ARecordingStartsWithTheReceptionTimeInForce) {
    // The followed log's last beacon, and so the reception time in force, is 10:00:02.
    const QString log = WriteLog("followed.kss", CountingBeacons(2));
    FollowThroughDialog(log);
    const QString path = dir.filePath("recorded.kss");
    dialogs->saveAnswers.push_back(path);
    Live().RecordAction()->trigger();
    ASSERT_TRUE(Live().IsRecording());

    std::vector<FixtureBeacon> untimed = CountingBeacons(2);
    for (FixtureBeacon& b : untimed) b.rxTime.clear();
    // Two untimed beacons arrive while recording.
    AppendBytes(log, KissStream(FramesOf(untimed)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 4; }, kWaitMs));
    // The record entry toggles; triggering it again stops recording but not the follow.
    Live().RecordAction()->trigger();
    EXPECT_FALSE(Live().IsRecording());
    EXPECT_TRUE(Live().IsFollowing());

    TelemetryState recorded;
    ASSERT_FALSE(ReadKissFile(recorded, path.toStdString()));
    // Only what arrived after the recording began is in the file: 2 records, not 4.
    ASSERT_EQ(recorded.records.RecordCount(), 2u);
    for (std::size_t k = 1; k <= 2; ++k)
        EXPECT_EQ(recorded.records.RxTime(k), "2019-12-18 10:00:02");
}

TEST_F(LiveSourcesTest, ARecordingThatCannotBeOpenedIsReportedAsAnExportFailure) {
    FollowThroughDialog(WriteLog("followed.kss", CountingBeacons(1)));
    // The folder does not exist, so the file cannot be opened.
    const QString path = dir.filePath("no/such/folder/recorded.kss");
    dialogs->saveAnswers.push_back(path);
    Live().RecordAction()->trigger();
    EXPECT_FALSE(Live().IsRecording());
    EXPECT_FALSE(Live().RecordAction()->isChecked());
    ASSERT_EQ(dialogs->messages.size(), 1u);
    // The failure is shown as a critical message, like a failed export.
    EXPECT_EQ(dialogs->messages[0].icon, ui::UserDialogs::Icon::Critical);
    EXPECT_TRUE(Status().startsWith(Native(path))) << Status().toStdString();
}

}  // namespace
}  // namespace velmira::test
