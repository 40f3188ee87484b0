// The "Raw Frames" window: its rows over the raw frame log, the kind filter, the search, the
// jump to a beacon's record, and following the loads.

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/DesktopCommands.h"
#include "app/LiveSources.h"
#include "app/rawframes/RawFrameModel.h"
#include "app/rawframes/RawFramesWindow.h"
#include "loading/KissReader.h"

namespace velmira::test {
namespace {

// Lines of the fixture log: T, B, T, B, O, T, B, ... (one other frame after the second
// beacon), so that every kind shows and the rows are not the records.
class RawFramesTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }

    QString WriteMixedLog(const QString& name, int beacons) {
        std::vector<Bytes> frames = FramesOf(CountingBeacons(beacons));
        frames.insert(frames.begin() + 4, Bytes{0x00, 0xC0, 0xDB, 0x12});
        const QString path = dir.filePath(name);
        WriteBytes(path, KissStream(frames));
        return path;
    }

    RawFramesWindow& OpenViewer() {
        QTest::keySequence(form.get(), QKeySequence(Qt::CTRL | Qt::Key_R));
        RawFramesWindow* w = form->findChild<DesktopCommands*>()->RawFrames();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
        return *w;
    }

    static QString Cell(const RawFramesWindow& w, int row, int column) {
        return w.Model().index(row, column).data().toString();
    }
};

TEST_F(RawFramesTest, RowsShowEachFrameOfTheLog) {
    OpenThroughDialog({WriteMixedLog("pass1.kss", 5)});
    RawFramesWindow& w = OpenViewer();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(w.Model().rowCount(), 11);
    EXPECT_EQ(w.StatusLabel()->text(), "11 of 11 frames");
    struct Case {
        int row;
        QString time, length, kind;
        Bytes frame;
    };
    const std::vector<FixtureBeacon> beacons = CountingBeacons(5);
    const QString beaconLength = QString::number(kBeaconLength);
    const Case cases[] = {
        {0, "2019-12-18 10:00:01", "20", "timestamp", TimestampFrame("2019-12-18 10:00:01")},
        {3, "2019-12-18 10:00:02", beaconLength, "beacon", BeaconFrame(beacons[1].readings)},
        {4, "2019-12-18 10:00:02", "4", "other", Bytes{0x00, 0xC0, 0xDB, 0x12}},
        {10, "2019-12-18 10:00:05", beaconLength, "beacon", BeaconFrame(beacons[4].readings)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Cell(w, c.row, RawFrameModel::kTimeColumn), c.time);
        EXPECT_EQ(Cell(w, c.row, RawFrameModel::kLengthColumn), c.length);
        EXPECT_EQ(Cell(w, c.row, RawFrameModel::kKindColumn), c.kind);
        EXPECT_EQ(Cell(w, c.row, RawFrameModel::kHexColumn).toStdString(), Hex(c.frame));
    }
}

// The headers each frame shows: AX.25 addresses from 14 bytes after the command byte on,
// the CSP header from 4 bytes after the control and PID on, but not from a timestamp frame's
// text; a beacon of another source than
// the filter's is no beacon.
TEST(RawFrameHeaders, ColumnsShowTheAddressesAndTheCspHeader) {
    Bytes ours = BeaconFrame({}, "CQ", "VELMRA");
    ours[14] = 0x63;                          // SSID 1
    const Bytes csp{0x8A, 0xA7, 0xC0, 0x01};  // priority 2, 5:0 -> 10:31, CRC
    std::copy(csp.begin(), csp.end(), ours.begin() + 17);
    Bytes theirs = BeaconFrame({}, "CQ", "OTHER");
    theirs[17] = 0xFF;
    theirs[18] = 0xFF;
    theirs[19] = 0xFF;
    theirs[20] = 0xFE;
    const Bytes shortest(ours.begin(), ours.begin() + 14);
    const Bytes addressOnly(ours.begin(), ours.begin() + 20);
    const Bytes withCsp(ours.begin(), ours.begin() + 21);
    TelemetryState state;
    state.sourceFilter = SourceFilter{{'V', 'E', 'L', 'M', 'R', 'A'}, -1};
    KissDecoder decoder(state);
    decoder.Feed(KissStream({ours, theirs, shortest, addressOnly, withCsp,
                             TimestampFrame("2019-12-18 10:00:01.250 UTC")}));
    decoder.Finish();
    RawFrameModel model(state.rawLog, nullptr, &state.sourceFilter);
    model.Refresh();
    ASSERT_EQ(model.rowCount(), 6);
    struct Case {
        int row;
        QString kind, destination, source, csp;
    };
    const Case cases[] = {
        {0, "beacon", "CQ", "VELMRA-1", "pri 2  5:0 -> 10:31  CRC"},
        {1, "other", "CQ", "OTHER", "pri 3  31:63 -> 31:63  HMAC  XTEA  RDP  res 15"},
        {2, "other", "", "", ""},
        {3, "other", "CQ", "VELMRA-1", ""},
        {4, "other", "CQ", "VELMRA-1", "pri 2  5:0 -> 10:31  CRC"},
        {5, "timestamp", "", "", ""},  // the station's text, long enough for both headers
    };
    auto cell = [&](int row, int column) { return model.index(row, column).data().toString(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(cell(c.row, RawFrameModel::kKindColumn), c.kind);
        EXPECT_EQ(cell(c.row, RawFrameModel::kDestinationColumn), c.destination);
        EXPECT_EQ(cell(c.row, RawFrameModel::kSourceColumn), c.source);
        EXPECT_EQ(cell(c.row, RawFrameModel::kCspColumn), c.csp);
    }
    EXPECT_EQ(model.headerData(RawFrameModel::kCspColumn, Qt::Horizontal).toString(), "CSP header");
    EXPECT_EQ(model.index(0, RawFrameModel::kCspColumn).data(Qt::ToolTipRole).toString(),
              "priority 2\nsource 5, port 0\ndestination 10, port 31\n"
              "HMAC no, XTEA no, RDP no, CRC yes");
}

TEST_F(RawFramesTest, KindFilterKeepsTheCurrentFrame) {
    OpenThroughDialog({WriteMixedLog("pass1.kss", 5)});
    RawFramesWindow& w = OpenViewer();
    w.Table()->selectRow(5);  // the third beacon's timestamp frame
    struct Case {
        const char* entry;
        int rows;
        QString firstKind;
    };
    const Case cases[] = {
        {"beacon", 5, "beacon"}, {"timestamp", 5, "timestamp"},
        {"other", 1, "other"},   {"all kinds", 11, "timestamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        w.KindBox()->setCurrentText(QLatin1String(c.entry));
        EXPECT_EQ(w.Model().rowCount(), c.rows);
        EXPECT_EQ(Cell(w, 0, RawFrameModel::kKindColumn), c.firstKind);
        EXPECT_EQ(w.StatusLabel()->text(), QStringLiteral("%1 of 11 frames").arg(c.rows));
    }
    // Back to all kinds, the frame selected before filtering is still the current one.
    EXPECT_EQ(w.Table()->currentIndex().row(), 5);
}

TEST_F(RawFramesTest, SearchFindsHexAndTimesFromTheCurrentRowOn) {
    OpenThroughDialog({WriteMixedLog("pass1.kss", 5)});
    RawFramesWindow& w = OpenViewer();
    struct Case {
        const char* text;
        int from;   // current row before the search, -1 for none
        int found;  // -1: not found
    };
    const Case cases[] = {
        {"c0 db 12", -1, 4},           // escaped bytes, as read: blanks and case do not matter
        {"10:00:03", -1, 5},           // a time: its timestamp frame comes first
        {"10:00:03", 5, 6},            // then the beacon received at it
        {"10:00:01", 6, 0},            // wraps past the end
        {"0DB1", -1, -1},              // half a byte apart does not match
        {"no such thing", -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.from >= 0) {
            w.Table()->selectRow(c.from);
        } else {
            w.Table()->setCurrentIndex(QModelIndex());
        }
        w.SearchBox()->setText(QLatin1String(c.text));
        QTest::keyClick(w.SearchBox(), Qt::Key_Return);
        if (c.found >= 0) {
            EXPECT_EQ(w.Table()->currentIndex().row(), c.found);
        } else {
            EXPECT_EQ(w.StatusLabel()->text(), QStringLiteral("\"%1\" not found").arg(c.text));
        }
    }
}

TEST_F(RawFramesTest, DoubleClickOnABeaconShowsItsRecord) {
    const QString first = WriteMixedLog("pass1.kss", 5);
    OpenThroughDialog({first});
    RawFramesWindow& w = OpenViewer();
    auto doubleClick = [&](int row) {
        const QRect cell = w.Table()->visualRect(w.Model().index(row, 0));
        // A user's double-click starts with a click, which the view needs to take the row.
        QTest::mouseClick(w.Table()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.Table()->viewport(), Qt::LeftButton, {}, cell.center());
    };
    doubleClick(6);  // the third beacon
    EXPECT_EQ(ui().HScroll1->value(), 3);
    EXPECT_EQ(ui().Text2->text(), "#3 / 5");
    doubleClick(5);  // a timestamp frame: nothing to show
    EXPECT_EQ(ui().HScroll1->value(), 3);

    // A second load: the window follows the log, which keeps the first load's frames, whose
    // beacons are no records any more.
    OpenThroughDialog({WriteMixedLog("pass2.kss", 3)});
    EXPECT_EQ(w.Model().rowCount(), 11 + 7);
    w.KindBox()->setCurrentText(QStringLiteral("beacon"));
    ASSERT_EQ(w.Model().rowCount(), 8);
    doubleClick(6);  // the second load's second beacon
    EXPECT_EQ(ui().HScroll1->value(), 2);
    doubleClick(1);
    EXPECT_EQ(ui().HScroll1->value(), 2);
    EXPECT_EQ(w.StatusLabel()->text(), "this beacon was read before the records on display");
}

// Merged stations' records are in time order, not in the order the frames were read: a
// beacon's double-click still shows the record it became, a duplicate the one kept for it.
TEST_F(RawFramesTest, DoubleClickAfterAMergeShowsTheMergedRecord) {
    const auto beacon = [](const char* time, int n) {
        FixtureBeacon b;
        b.rxTime = time;
        b.readings[4] = n;
        return b;
    };
    const QString a =
        WriteLog("a.kss", {beacon("2019-12-18 12:00:01", 1), beacon("2019-12-18 12:00:11", 2)});
    const QString b =
        WriteLog("b.kss", {beacon("2019-12-18 12:00:03", 1), beacon("2019-12-18 12:00:05", 3)});
    QAction* merge = form->findChild<DesktopCommands*>()->MergeStationsAction();
    merge->setChecked(true);
    OpenThroughDialog({a, b});
    merge->setChecked(false);
    RawFramesWindow& w = OpenViewer();
    w.KindBox()->setCurrentText(QStringLiteral("beacon"));
    ASSERT_EQ(w.Model().rowCount(), 4);
    // Read: A's 1 and 2, B's 1 and 3; merged: 1, 3, 2.
    const int records[] = {1, 3, 1, 2};
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        ui().HScroll1->setValue(records[row] == 1 ? 2 : 1);  // elsewhere first
        const QRect cell = w.Table()->visualRect(w.Model().index(row, 0));
        QTest::mouseClick(w.Table()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.Table()->viewport(), Qt::LeftButton, {}, cell.center());
        EXPECT_EQ(ui().HScroll1->value(), records[row]);
    }
}

TEST_F(RawFramesTest, AFilteredRowKeepsItsFramesNumberAndItsTipHoldsTheWholeHex) {
    OpenThroughDialog({WriteMixedLog("pass1.kss", 5)});
    RawFramesWindow& w = OpenViewer();
    w.KindBox()->setCurrentText(QStringLiteral("beacon"));
    ASSERT_EQ(w.Model().rowCount(), 5);
    const auto number = [&](int row) { return w.Model().headerData(row, Qt::Vertical).toInt(); };
    EXPECT_EQ(number(0), 2);
    EXPECT_EQ(number(2), 7);  // after the other frame
    EXPECT_EQ(number(4), 11);

    const std::string hex = Hex(BeaconFrame(CountingBeacons(5)[2].readings));
    const QString tip =
        w.Model().index(2, RawFrameModel::kHexColumn).data(Qt::ToolTipRole).toString();
    EXPECT_EQ(tip.split(u'\n').join(QString()).toStdString(), hex);
    for (const QString& line : tip.split(u'\n'))
        EXPECT_LE(line.size(), 2 * qsizetype(RawFrameModel::kTipBytesPerLine));
}

TEST_F(RawFramesTest, ArrivalTimesTheWindowMadeAreTheirOwnKind) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    dialogs->textAnswers.push_back(QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
    form->Live()->ConnectAction()->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.hasPendingConnections(); }, 8000));
    QTcpSocket* peer = server.nextPendingConnection();
    // Two beacons without timestamps, then one of the stream's own and a beacon after it.
    std::vector<FixtureBeacon> beacons = CountingBeacons(3);
    beacons[0].rxTime.clear();
    beacons[1].rxTime.clear();
    const Bytes stream = KissStream(FramesOf(beacons));
    peer->write(reinterpret_cast<const char*>(stream.data()), qint64(stream.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->State().records.RecordCount() == 3; }, 8000));

    RawFramesWindow& w = OpenViewer();
    const QStringList kinds{"arrival", "beacon", "arrival", "beacon", "timestamp", "beacon"};
    ASSERT_EQ(w.Model().rowCount(), kinds.size());
    for (int row = 0; row < kinds.size(); ++row)
        EXPECT_EQ(Cell(w, row, RawFrameModel::kKindColumn), kinds[row]) << row;
    const struct {
        const char* entry;
        std::vector<int> numbers;
    } cases[] = {{"arrival", {1, 3}}, {"timestamp", {5}}, {"beacon", {2, 4, 6}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        w.KindBox()->setCurrentText(QLatin1String(c.entry));
        std::vector<int> numbers;
        for (int row = 0; row < w.Model().rowCount(); ++row)
            numbers.push_back(w.Model().headerData(row, Qt::Vertical).toInt());
        EXPECT_EQ(numbers, c.numbers);
    }
}

TEST_F(RawFramesTest, ReadingTheSelectionAgainLogsItsFramesOnce) {
    // F5 reads the selection in place of its last read: with or without a merge, with the
    // viewer filtered or not, and after the log has grown, each frame shows once. A read of
    // another selection in between stays in the log.
    const struct {
        const char* name;
        bool merge;
        bool beaconsOnly;
    } cases[] = {{"plain", false, false}, {"merged", true, false}, {"beacons", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewForm();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        const QString prefix = QLatin1String(c.name);
        OpenThroughDialog({WriteMixedLog(prefix + "-other.kss", 2)});
        const QString a = WriteMixedLog(prefix + "-a.kss", 5);
        const QString b = WriteMixedLog(prefix + "-b.kss", 3);
        form->findChild<DesktopCommands*>()->MergeStationsAction()->setChecked(c.merge);
        OpenThroughDialog({a, b});
        RawFramesWindow& w = OpenViewer();
        if (c.beaconsOnly) w.KindBox()->setCurrentText(QStringLiteral("beacon"));
        const int rows = w.Model().rowCount();
        const std::size_t records = form->State().records.RecordCount();
        const QString lastHex = Cell(w, rows - 1, RawFrameModel::kHexColumn);
        QAction* readAgain = form->findChild<DesktopCommands*>()->ReadAgainAction();
        for (int again = 0; again < 2; ++again) {
            readAgain->trigger();
            EXPECT_EQ(w.Model().rowCount(), rows);
            EXPECT_EQ(form->State().records.RecordCount(), records);
            EXPECT_EQ(Cell(w, rows - 1, RawFrameModel::kHexColumn), lastHex);
        }
        EXPECT_EQ(form->State().rawLog.LineCount(), std::size_t{5 + 11 + 7});

        // b grows by a beacon and its timestamp: read again, it shows them once.
        WriteMixedLog(prefix + "-b.kss", 4);
        readAgain->trigger();
        EXPECT_EQ(form->State().rawLog.LineCount(), std::size_t{5 + 11 + 9});
        EXPECT_EQ(w.Model().rowCount(), rows + (c.beaconsOnly ? 1 : 2));
        form->findChild<DesktopCommands*>()->MergeStationsAction()->setChecked(false);
    }
}

}  // namespace
}  // namespace velmira::test
