// The trend chart as the window fills it: rows, values, labels, scaling and chart type.

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTest>

#include "app/AppFixtures.h"
#include "app/ChartRules.h"
#include "app/LocaleText.h"
#include "app/chart/TrendChart.h"
#include "decoding/Beacon.h"
#include "loading/KissReader.h"

namespace velmira::test {
namespace {

using ChartViewTest = WindowTest;

TEST(ChartRulesTest, CategoryDivisionsRoundHalfToEvenAbove40Rows) {
    const std::pair<int, int> cases[] = {{0, 0},   {1, 0},   {40, 0},    {41, 1},   {59, 1},
                                         {60, 2},  {99, 2},  {100, 2},   {101, 3},  {140, 4},
                                         {180, 4}, {220, 6}, {1000, 25}, {1020, 26}};
    for (const auto& [rows, divisions] : cases)
        EXPECT_EQ(ui::CategoryDivisions(rows), divisions) << rows;
}

// The label is at most eight characters taken from index 11 onward: a bare date of ten characters
// leaves nothing, a shorter time is kept as it stands, and digits after the seconds are cut off.
TEST(ChartRulesTest, RowLabelIsCharacters12To19OfTheReceptionTime) {
    const std::pair<const char*, const char*> cases[] = {
        {"2019-12-18 12:34:56", "12:34:56"},
        {"2019-12-18 12:34", "12:34"},
        {"2019-12-18 ", ""},
        {"2019-12-18", ""},
        {"", ""},
        {"2019-12-18 12:34:56.789", "12:34:56"},
    };
    for (const auto& [rx, label] : cases)
        EXPECT_EQ(ui::RowLabelOf(rx), QString::fromLatin1(label)) << rx;
}

// Up to 40 rows the category axis scales itself; above that, divisions per label and per tick are
// both fixed to CategoryDivisions of the row count.
TEST_F(ChartViewTest, RowsLabelsAndScalingFollowTheRecordCount) {
    struct Case {
        int rows;
        bool automatic;
        int divisions;
    };
    // The 40/41 pair is the edge where automatic scaling stops; 41 rows already fix one division.
    const Case cases[] = {{40, true, 0}, {41, false, 1}, {100, false, 2}, {1000, false, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows);
        const std::vector<FixtureBeacon> beacons = CountingBeacons(c.rows);
        OpenThroughDialog({WriteLog(QStringLiteral("log%1.kss").arg(c.rows), beacons)});
        const TrendChart& chart = *ui().MSChart1;
        ASSERT_EQ(chart.RowCount(), c.rows);
        EXPECT_EQ(chart.CategoryAutoScale(), c.automatic);
        if (!c.automatic) {
            EXPECT_EQ(chart.DivisionsPerLabel(), c.divisions);
            EXPECT_EQ(chart.DivisionsPerTick(), c.divisions);
        }
        // After a load field 3 is charted.
        for (const int r : {1, c.rows / 2, c.rows}) {
            // The check relies on CountingBeacons giving row r a field-3 value of r * 7 - 500, so
            // row 1 reads -493.
            EXPECT_EQ(chart.Value(r), r * 7 - 500) << r;
            // substr(11) is the same cut RowLabelOf makes, read from the fixture's own reception
            // time.
            EXPECT_EQ(chart.RowLabel(r).toStdString(),
                      beacons[static_cast<std::size_t>(r - 1)].rxTime.substr(11))
                << r;
        }
        EXPECT_EQ(chart.ChartType(), TrendChart::kBarChart);
    }
}

// "B" lies over the chart's bottom-right corner; the time labels stay out from under it, bars
// or line, however many rows.
TEST_F(ChartViewTest, TimeLabelsStayClearOfTheBarsBox) {
    TrendChart& chart = *ui().MSChart1;
    // Check1 and the chart share Frame1 as parent, so label rectangles are moved by chart.pos()
    // into that frame before they are compared with this box.
    const QRect box = ui().Check1->geometry();  // in Frame1, as the chart's own place
    for (const int rows : {1, 3, 12, 30, 40, 41, 59, 100, 1000}) {
        OpenThroughDialog({WriteLog(QStringLiteral("log%1.kss").arg(rows), CountingBeacons(rows))});
        for (const bool bars : {true, false}) {
            SCOPED_TRACE(testing::Message() << rows << (bars ? " rows, bars" : " rows, line"));
            ui().Check1->setChecked(bars);
            // setChecked does not emit clicked, so the click handler is run by hand to redraw in
            // the chosen type.
            form->Check1_Click();
            const std::vector<QRect> labels = chart.LabelRects();
            const std::vector<int> rowsLabelled = chart.LabelledRows();
            ASSERT_EQ(labels.size(), rowsLabelled.size());
            ASSERT_FALSE(labels.empty());
            // The end of the rows keeps a label.
            if (rowsLabelled.size() >= 2) {
                const std::size_t n = rowsLabelled.size();
                // One more step at the spacing of the last two labels must pass the row count:
                // labels at 90 and 95 of 100 rows project to 100 and fail, so the end of the rows
                // must itself be within one step of a label.
                EXPECT_GT(2 * rowsLabelled[n - 1] - rowsLabelled[n - 2], rows);
            }
            for (std::size_t j = 0; j < labels.size(); ++j) {
                SCOPED_TRACE(rowsLabelled[j]);
                EXPECT_FALSE(labels[j].isEmpty());
                // LabelRects are in the chart's own coordinates.
                EXPECT_FALSE(labels[j].translated(chart.pos()).intersects(box));
            }
        }
    }
}

// Every row of the chart holds the value its number text reads and the label taken from the
// record's reception time.
TEST_F(ChartViewTest, TheChartHoldsEveryRecordsNumberTextAndLabel) {
    // An odd count above 1000 rows, so labels are spaced by fixed divisions.
    const int rows = 1037;
    std::vector<FixtureBeacon> beacons = CountingBeacons(rows);
    // Row 6; its empty label is checked after the loop.
    beacons[5].rxTime = "2019-12-18";  // too short for a label
    beacons[6].readings[0] = -32768;   // -3276.8
    // Row 8 carries the largest 32-bit unsigned value in field 11.
    beacons[7].readings[11] = 4294967295;
    OpenThroughDialog({WriteLog("big.kss", beacons)});
    for (const int field : {0, 3, 11}) {
        SCOPED_TRACE(field);
        ClickOption(field);
        // A second chart is filled straight from the store, with the same number text and label
        // rules, and the window's chart must match it row for row.
        TrendChart reference;
        const RecordStore& store = form->State().records;
        std::vector<double> values;
        std::vector<QString> labels;
        for (int r = 1; r <= rows; ++r) {
            const TelemetryRecord record = store.Record(static_cast<std::size_t>(r));
            bool ok = false;
            values.push_back(
                ui::NumberQText(record.Values[static_cast<std::size_t>(field)], ".").toDouble(&ok));
            ASSERT_TRUE(ok) << r;
            labels.push_back(ui::RowLabelOf(record.RxTime()));
        }
        reference.SetSeries(std::move(values),
                            [&labels](int r) { return labels[static_cast<std::size_t>(r - 1)]; });
        const TrendChart& chart = *ui().MSChart1;
        ASSERT_EQ(chart.RowCount(), rows);
        for (int r = 1; r <= rows; ++r) {
            ASSERT_EQ(chart.Value(r), reference.Value(r)) << r;
            ASSERT_EQ(chart.RowLabel(r), reference.RowLabel(r)) << r;
        }
    }
    // Field 11 was the last one clicked, so row 8 holds the 32-bit maximum, exact as a double.
    EXPECT_EQ(ui().MSChart1->Value(8), 4294967295.0);
    EXPECT_EQ(ui().MSChart1->RowLabel(6), QString());
}

// An Open that reads nothing empties the store but not the chart: the chart shows what it
// last drew, row labels included, until the next draw.
TEST_F(ChartViewTest, AnOpenThatReadsNothingKeepsTheDrawnLabels) {
    const std::vector<FixtureBeacon> beacons = CountingBeacons(3);
    const QString a = WriteLog("a.kss", beacons);
    QStringList tooMany;
    // One hundred long names make the "too many files" case.
    for (int k = 0; k < 100; ++k)
        tooMany << dir.filePath(QStringLiteral("log_with_a_long_name_%1.kss").arg(k));
    const std::pair<const char*, QStringList> cases[] = {
        {"the first file fails", {dir.filePath("missing.kss")}},
        {"too many files", tooMany},
    };
    for (const auto& [what, chosen] : cases) {
        SCOPED_TRACE(what);
        // Each case first loads the three-row log so that the chart has something drawn to keep.
        OpenThroughDialog({a});
        OpenThroughDialog(chosen);
        ASSERT_EQ(form->State().records.RecordCount(), 0u);
        const TrendChart& chart = *ui().MSChart1;
        ASSERT_EQ(chart.RowCount(), 3);
        for (int r = 1; r <= 3; ++r) {
            EXPECT_EQ(chart.RowLabel(r).toStdString(),
                      beacons[static_cast<std::size_t>(r - 1)].rxTime.substr(11));
        }
        // All three rows stay labelled, as drawn before the failed Open.
        EXPECT_EQ(chart.LabelledRows(), (std::vector<int>{1, 2, 3}));
    }
}

TEST_F(ChartViewTest, TheValueAxisWritesNumbersInTheWindowsLocale) {
    // German writes a comma as decimal mark and a dot only as group separator.
    form->SetTextLocale(QLocale(QLocale::German, QLocale::Germany));
    std::vector<FixtureBeacon> beacons = CountingBeacons(5);
    // Field 0 shows tenths, so readings 1 to 5 become 0.1 to 0.5; no value is large enough for a
    // group separator.
    for (std::size_t k = 0; k < beacons.size(); ++k) beacons[k].readings[0] = std::int64_t(k) + 1;
    OpenThroughDialog({WriteLog("a.kss", beacons)});
    ClickOption(0);  // 0.1 to 0.5: ticks with a decimal part
    const std::vector<QString> ticks = ui().MSChart1->ValueAxisTexts();
    ASSERT_FALSE(ticks.empty());
    bool sawComma = false;
    for (const QString& t : ticks) {
        EXPECT_FALSE(t.contains(u'.')) << t.toStdString();
        sawComma = sawComma || t.contains(u',');
    }
    EXPECT_TRUE(sawComma);
}

TEST_F(ChartViewTest, CheckBoxSwitchesBarsAndLineWithoutTouchingTheSelection) {
    OpenThroughDialog({WriteLog("a.kss", CountingBeacons(5))});
    ClickOption(9);
    const TrendChart& chart = *ui().MSChart1;
    const QString caption = ui().Frame1->title();
    // The click lands on the check box's indicator, toggling it as a user would.
    QTest::mouseClick(ui().Check1, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_FALSE(ui().Check1->isChecked());
    EXPECT_EQ(chart.ChartType(), TrendChart::kLineChart);
    EXPECT_FLOAT_EQ(chart.SeriesWidth(), 30.0f);
    EXPECT_EQ(chart.RowCount(), 5);
    EXPECT_EQ(form->State().SelectedField, 9);
    EXPECT_EQ(ui().Frame1->title(), caption);
    // The selected field's box keeps its highlight colour across the switch.
    EXPECT_EQ(BoxColour(9), QColor(255, 255, 192));
    QTest::mouseClick(ui().Check1, Qt::LeftButton, {}, QPoint(6, 8));
    EXPECT_TRUE(ui().Check1->isChecked());
    EXPECT_EQ(chart.ChartType(), TrendChart::kBarChart);
    EXPECT_FLOAT_EQ(chart.SeriesWidth(), 1.0f);
}

TEST_F(ChartViewTest, CheckBoxBeforeAnySelectionChartsFieldZero) {
    // Records read straight into the state: no load refresh has selected a field.
    const std::vector<FixtureBeacon> beacons = CountingBeacons(4);
    // The test expects false from reading a valid log; the form has not refreshed, so no field has
    // been selected.
    ASSERT_FALSE(ReadKissFile(form->State(), WriteLog("a.kss", beacons).toStdString()));
    QTest::mouseClick(ui().Check1, Qt::LeftButton, {}, QPoint(6, 8));
    const TrendChart& chart = *ui().MSChart1;
    EXPECT_EQ(chart.ChartType(), TrendChart::kLineChart);
    ASSERT_EQ(chart.RowCount(), 4);
    // Field 0 of CountingBeacons reads (r - 30) / 10 here: row 1 gives -2.9.
    for (int r = 1; r <= 4; ++r) EXPECT_DOUBLE_EQ(chart.Value(r), (r - 30) / 10.0) << r;
    EXPECT_TRUE(ui().Frame1->title().isEmpty());
    // No box is highlighted and the frame has no caption, even though field 0 is the one charted.
    for (int i = 0; i < kFieldCount; ++i) EXPECT_EQ(BoxColour(i), QColor(240, 240, 240)) << i;
    EXPECT_EQ(form->State().SelectedField, 0);
}

}  // namespace
}  // namespace velmira::test
