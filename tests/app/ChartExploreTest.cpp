// Exploring the trend chart with the mouse: wheel zoom about the cursor, drag pan, the
// labels of the rows in view, double-click back to all records, a click showing its record,
// and the row tooltip.

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "app/AppFixtures.h"
#include "app/chart/ChartMath.h"
#include "app/chart/TrendChart.h"

namespace velmira::test {
namespace {

class ChartExploreTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        OpenThroughDialog({WriteLog("pass1.kss", CountingBeacons(100))});
    }

    TrendChart& Chart() const { return *ui().MSChart1; }

    // The widget point at the middle of row r, half-way up the plot.
    QPoint PointOfRow(int r) const {
        const TrendChart& c = Chart();
        for (int x = 0; x < c.width(); ++x) {
            const QPoint p(x, c.height() / 3);
            if (c.RowAt(p) == r && c.RowAt(p + QPoint(1, 0)) == r) return p;
        }
        ADD_FAILURE() << "row " << r << " is not drawn";
        return {};
    }

    void Wheel(QPoint at, int delta) {
        QWheelEvent e(at, Chart().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&Chart(), &e);
    }
};

TEST_F(ChartExploreTest, WheelZoomsAboutTheCursorAndDoubleClickShowsAllAgain) {
    ASSERT_EQ(Chart().RowsInView(), 100);
    const QPoint at = PointOfRow(30);
    Wheel(at, 3 * 120);
    EXPECT_LT(Chart().RowsInView(), 60);
    EXPECT_GT(Chart().FirstRowInView(), 1);
    // The row under the cursor stays there, but for the value axis' width, which follows
    // the values in view.
    EXPECT_NEAR(Chart().RowAt(at), 30, 1);
    // The rows in view take the labels the window gives that many rows.
    const int divisions = chart::CategoryDivisions(Chart().RowsInView());
    EXPECT_EQ(Chart().CategoryAutoScale(), divisions == 0);
    if (divisions > 0) {
        EXPECT_EQ(Chart().DivisionsPerLabel(), divisions);
    }
    for (const int r : Chart().LabelledRows()) {
        EXPECT_GE(r, Chart().FirstRowInView());
        EXPECT_LT(r, Chart().FirstRowInView() + Chart().RowsInView());
    }
    // Zooming out never shows more than all rows.
    Wheel(at, -20 * 120);
    EXPECT_EQ(Chart().RowsInView(), 100);

    Wheel(at, 5 * 120);
    EXPECT_TRUE(Chart().CategoryAutoScale());  // 33 rows
    QTest::mouseDClick(&Chart(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Chart().RowsInView(), 100);
    EXPECT_EQ(Chart().FirstRowInView(), 1);
    // All rows again: the window's scaling for 100 rows, as before any zoom.
    EXPECT_FALSE(Chart().CategoryAutoScale());
    EXPECT_EQ(Chart().DivisionsPerLabel(), 2);
}

TEST_F(ChartExploreTest, DragPansAndStaysInsideTheRows) {
    Chart().SetView(41, 20);
    const QPoint from = PointOfRow(50);
    const QPoint to = PointOfRow(45);  // five rows to the left: later rows come in
    QTest::mousePress(&Chart(), Qt::LeftButton, {}, from);
    QTest::mouseMove(&Chart(), to);
    QTest::mouseRelease(&Chart(), Qt::LeftButton, {}, to);
    EXPECT_EQ(Chart().FirstRowInView(), 46);
    EXPECT_EQ(Chart().RowsInView(), 20);
    EXPECT_EQ(ui().HScroll1->value(), 1);  // a drag is no click

    Chart().PanByPixels(1e6);
    EXPECT_EQ(Chart().FirstRowInView(), 1);
    Chart().PanByPixels(-1e6);
    EXPECT_EQ(Chart().FirstRowInView(), 81);
}

TEST_F(ChartExploreTest, ClickShowsTheRecordOfItsRow) {
    Chart().SetView(61, 20);
    QTest::mouseClick(&Chart(), Qt::LeftButton, {}, PointOfRow(70));
    // Zoomed, a click waits to see whether it is half of a double-click.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ui().HScroll1->value() == 70; }));
    EXPECT_EQ(ui().Text2->text(), "#70 / 100");
    // Another field keeps the zoom: the same records, another value.
    ClickOption(4);
    EXPECT_EQ(Chart().FirstRowInView(), 61);
    EXPECT_EQ(Chart().RowsInView(), 20);
}

TEST_F(ChartExploreTest, DoubleClickOnlyShowsAllRowsAgain) {
    for (const bool zoomed : {true, false}) {
        SCOPED_TRACE(zoomed ? "zoomed" : "all rows");
        ui().HScroll1->setValue(1);
        if (zoomed) Chart().SetView(61, 20);
        // A user's double-click: a click, then the double-click event and its release.
        const QPoint at = PointOfRow(70);
        QTest::mouseClick(&Chart(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(&Chart(), Qt::LeftButton, {}, at);
        EXPECT_EQ(Chart().RowsInView(), 100);
        if (zoomed) {
            // Past the time a click waits for its second: still the record shown before.
            QTest::qWait(QApplication::doubleClickInterval() + 200);
            EXPECT_EQ(ui().HScroll1->value(), 1);
        }
    }
}

TEST_F(ChartExploreTest, TooltipWritesTimeAndValueAsTheRecordView) {
    ClickOption(0);  // MCU Temperature, (k - 30) tenths of a degree
    Chart().SetView(1, 20);
    const QPoint at = PointOfRow(12);
    QHelpEvent help(QEvent::ToolTip, at, Chart().mapToGlobal(at));
    QApplication::sendEvent(&Chart(), &help);
    EXPECT_EQ(QToolTip::text(), "#12  2019-12-18 10:00:12  -1.8 C");
    QToolTip::hideText();
}

}  // namespace
}  // namespace velmira::test
