// The "Raw Frames" window: its rows over the raw frame log, the kind filter, the search, the
// jump to a beacon's record, and following the loads.

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/DesktopCommands.h"
#include "app/rawframes/RawFrameModel.h"
#include "app/rawframes/RawFramesWindow.h"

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

}  // namespace
}  // namespace velmira::test
