/*
 * Checks TrendChart as the window uses it: rows filled with SetSeries or AppendRows, then
 * ApplyWindowScaling sets the category scaling. The tests read back the labelled and ticked rows,
 * values, labels and the pen width. They also render into QImages and compare pictures: a refilled
 * chart against a fresh one, column drawing against drawing every row, appended rows against a
 * bulk fill, and counts of the series colour. Each test's chart is sized to kWidth by kHeight by
 * the fixture.
 */
#include <QFontMetrics>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <vector>

#include "app/chart/ChartSamples.h"
#include "app/chart/TrendChart.h"

using velmira::TrendChart;
using velmira::test::ApplyWindowScaling;
using velmira::test::TimeLabel;

namespace {

constexpr int kWidth = 657;
constexpr int kHeight = 249;

// Cycles through -10 to 30 in steps of 2.5 every 17 rows: row 1 gives -7.5 and row 17 gives -10.
double SampleValue(int row) {
    return (row % 17) * 2.5 - 10;
}

std::vector<double> SampleValues(int n) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) {
        // Rows are numbered from 1, so chart row r holds SampleValue(r) at index r - 1.
        values[static_cast<std::size_t>(r - 1)] = SampleValue(r);
    }
    return values;
}

// Fills the chart as the window does: all rows at once, then the category scaling.
void Fill(TrendChart& chart, int n) {
    chart.SetSeries(SampleValues(n), TimeLabel);
    ApplyWindowScaling(chart, n);
}

QImage Render(TrendChart& chart) {
    QImage image(chart.size(), QImage::Format_RGB32);
    // QImage leaves its pixels uninitialised, so filling it first makes anything the chart does
    // not paint come out black.
    image.fill(Qt::black);
    chart.render(&image);
    return image;
}

// Compares each colour channel within the tolerance and ignores alpha.
bool Near(QRgb a, QColor b, int tolerance) {
    return std::abs(qRed(a) - b.red()) <= tolerance &&
           std::abs(qGreen(a) - b.green()) <= tolerance &&
           std::abs(qBlue(a) - b.blue()) <= tolerance;
}

int CountNear(const QImage& image, QColor colour, int tolerance) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            count += Near(image.pixel(x, y), colour, tolerance) ? 1 : 0;
        }
    }
    return count;
}

// Row of the highest pixel of `colour` in column x, or -1.
int Topmost(const QImage& image, int x, QColor colour, int tolerance = 0) {
    for (int y = 0; y < image.height(); ++y) {
        if (Near(image.pixel(x, y), colour, tolerance)) {
            return y;
        }
    }
    return -1;
}

// For example, EveryKth(100, 2) gives the rows 1, 3, ..., 99.
std::vector<int> EveryKth(int n, int k) {
    std::vector<int> rows;
    for (int r = 1; r <= n; r += k) {
        rows.push_back(r);
    }
    return rows;
}

class TrendChartTest : public testing::Test {
  protected:
    TrendChartTest() { chart.resize(kWidth, kHeight); }
    TrendChart chart;
};

}  // namespace

TEST_F(TrendChartTest, ManualScalingLabelsEveryKthRow) {
    struct Case {
        int rows;
        int divisions;
    };
    // The one fixture chart is refilled case after case, so each fill must replace the divisions
    // the previous one set. 41 rows already turn automatic scaling off, whereas 40 rows keep it on
    // in the next test.
    for (const Case c : {Case{41, 1}, Case{100, 2}, Case{1000, 25}}) {
        SCOPED_TRACE(c.rows);
        Fill(chart, c.rows);
        EXPECT_FALSE(chart.CategoryAutoScale());
        EXPECT_EQ(chart.DivisionsPerLabel(), c.divisions);
        EXPECT_EQ(chart.LabelledRows(), EveryKth(c.rows, c.divisions));
        EXPECT_EQ(chart.TickedRows(), EveryKth(c.rows, c.divisions));
        EXPECT_EQ(chart.RowLabel(c.rows), TimeLabel(c.rows));
    }
    // Labels and ticks follow their own divisions.
    chart.SetDivisionsPerLabel(50);
    chart.SetDivisionsPerTick(10);
    EXPECT_EQ(chart.LabelledRows(), EveryKth(1000, 50));
    EXPECT_EQ(chart.TickedRows(), EveryKth(1000, 10));
}

TEST_F(TrendChartTest, AutomaticScalingSpacesLabelsToFit) {
    Fill(chart, 40);
    ASSERT_TRUE(chart.CategoryAutoScale());
    const double labelWidth = QFontMetrics(chart.font()).horizontalAdvance(TimeLabel(1));
    // The gap between the first two labelled rows, or 0 when fewer than two are labelled.
    auto strideOf = [](const std::vector<int>& rows) {
        return rows.size() > 1 ? rows[1] - rows[0] : 0;
    };

    const std::vector<int> narrow = chart.LabelledRows();
    const int stride = strideOf(narrow);
    ASSERT_GT(stride, 1) << "40 time labels cannot sit side by side in 657 px";
    EXPECT_EQ(narrow, EveryKth(40, stride));
    // The 40 rows share at least kWidth - 40 = 617 px, about 15.4 px each, so stride rows must be
    // wider than one label.
    EXPECT_GT(stride * (kWidth - 40) / 40.0, labelWidth);  // plot is at most 40 px narrower

    // A resize alone, without a refill, respaces the labels.
    chart.resize(4000, kHeight);
    EXPECT_EQ(chart.LabelledRows(), EveryKth(40, 1));

    // A label wider than a time of day widens the spacing.
    chart.resize(kWidth, kHeight);
    // Only row 1's label is wider, and that is enough to widen the stride.
    chart.SetSeries(SampleValues(40),
                    [](int row) { return row == 1 ? QStringLiteral("WWWWWWWW") : TimeLabel(row); });
    EXPECT_GT(strideOf(chart.LabelledRows()), stride);
}

TEST_F(TrendChartTest, ChartTypeAndSeriesWidthSwitch) {
    EXPECT_EQ(chart.ChartType(), TrendChart::kBarChart);
    EXPECT_EQ(chart.SeriesWidth(), 1.0f);

    // 3 selects the line chart and 1 the bar chart; 0, 2, 4 and -1 leave the type as it was.
    chart.SetChartType(3);
    chart.SetSeriesWidth(30);
    EXPECT_EQ(chart.ChartType(), TrendChart::kLineChart);
    EXPECT_EQ(chart.SeriesPenPixels(), 2);
    for (const int ignored : {0, 2, 4, -1}) {
        chart.SetChartType(ignored);
        EXPECT_EQ(chart.ChartType(), TrendChart::kLineChart);
    }
    chart.SetChartType(1);
    chart.SetSeriesWidth(1);
    EXPECT_EQ(chart.ChartType(), TrendChart::kBarChart);
    EXPECT_EQ(chart.SeriesPenPixels(), 1);

    // The pen width steps from 1 to 2 px between 22 and 23, and a huge width stops at 20 px.
    const std::pair<float, int> widths[] = {{1, 1},  {15, 1}, {22, 1},   {23, 2},
                                            {30, 2}, {45, 3}, {1e9f, 20}};
    for (const auto& [twips, px] : widths) {
        chart.SetSeriesWidth(twips);
        EXPECT_EQ(chart.SeriesPenPixels(), px) << twips;
    }
    for (const float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        // Zero, negative and NaN widths are refused, so the last accepted width, 1e9, stays.
        chart.SetSeriesWidth(bad);
        EXPECT_EQ(chart.SeriesWidth(), 1e9f);
    }
}

TEST_F(TrendChartTest, ValuesAndLabelsByRow) {
    EXPECT_EQ(chart.RowCount(), 0);

    // 23.5 is the second value, which row 2 returns, so rows count from 1.
    chart.SetSeries({0, 23.5, 0},
                    [](int row) { return row == 2 ? QStringLiteral("12:34:56") : QString(); });
    EXPECT_EQ(chart.Value(2), 23.5);
    EXPECT_EQ(chart.RowLabel(2), QStringLiteral("12:34:56"));
    EXPECT_EQ(chart.Value(3), 0);

    // A row past the end gives 0 and an empty label rather than failing.
    EXPECT_EQ(chart.Value(5), 0);
    EXPECT_TRUE(chart.RowLabel(5).isEmpty());
    chart.SetSeries({0}, {});
    // Row 2 held 23.5 before; after the refill with one row it is past the end.
    EXPECT_EQ(chart.Value(2), 0);  // out of range now
}

// A chart drawn before, with other rows, must not draw from stale caches.
TEST_F(TrendChartTest, RefilledChartEqualsFreshChart) {
    for (const int n : {100, 5000}) {  // one row per slot, and many rows per pixel
        for (const int type : {TrendChart::kBarChart, TrendChart::kLineChart}) {
            SCOPED_TRACE(testing::Message() << n << " rows, type " << type);
            TrendChart bulk;
            bulk.resize(kWidth, kHeight);
            bulk.SetChartType(type);
            // Renders the fixture chart before its type and rows change, so it holds the caches of
            // the previous case (an empty chart on the first pass). bulk is new every pass.
            Render(chart);
            chart.SetChartType(type);
            Fill(bulk, n);
            Fill(chart, n);
            ASSERT_EQ(bulk.RowCount(), n);
            for (int r = 1; r <= n; r += 7) {
                ASSERT_EQ(bulk.Value(r), chart.Value(r)) << r;
                ASSERT_EQ(bulk.RowLabel(r), chart.RowLabel(r)) << r;
            }
            EXPECT_EQ(bulk.LabelledRows(), chart.LabelledRows());
            // QImage equality compares every pixel.
            EXPECT_EQ(Render(bulk), Render(chart));
        }
    }
}

namespace {

// Pixels of the series: nearer to its colour than to the plot's background.
QImage Ink(const QImage& image) {
    const QColor series = TrendChart::SeriesColor();
    QImage ink(image.size(), QImage::Format_Mono);
    // Index 0 marks background; setPixel with 1 marks ink.
    ink.fill(0);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // The plot's background is near white; the series is darker in every channel.
            const int towards = (255 - qRed(p)) + (255 - qGreen(p)) + (255 - qBlue(p));
            const int full = (255 - series.red()) + (255 - series.green()) + (255 - series.blue());
            if (2 * towards > full) ink.setPixel(x, y, 1);
        }
    }
    return ink;
}

// Pixels of a that lie more than one pixel from every pixel of b.
int StrayPixels(const QImage& a, const QImage& b) {
    int stray = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixelIndex(x, y) == 0) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy) {
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    const QPoint q(x + dx, y + dy);
                    // The bounds check keeps pixelIndex inside b at the image's edges.
                    near = b.rect().contains(q) && b.pixelIndex(q) == 1;
                }
            }
            // Used both ways round, this allows a one-pixel shift of antialiased edges and nothing
            // more.
            stray += near ? 0 : 1;
        }
    }
    return stray;
}

}  // namespace

// Drawn from each pixel column's extremes, many rows give the picture that drawing them one
// by one gives: the same pixels for bars, the same line to within its antialiasing.
TEST_F(TrendChartTest, ColumnDrawingMatchesRowByRowDrawing) {
    std::vector<double> values;
    for (int i = 0; i < 20011; ++i) {
        // A slow and a fast sine rounded to tenths, so many of the 657 pixel columns each hold
        // several rows with differing extremes.
        values.push_back(std::round(80 * std::sin(i * 0.0023) + 30 * std::sin(i * 0.31)) / 10);
    }
    for (const int n : {1000, 20011}) {
        for (const int type : {TrendChart::kBarChart, TrendChart::kLineChart}) {
            SCOPED_TRACE(testing::Message() << n << " rows, type " << type);
            chart.SetChartType(type);
            // The line is drawn at 30 twips so that it is thick enough to compare.
            chart.SetSeriesWidth(type == TrendChart::kBarChart ? 1.0f : 30.0f);
            chart.SetSeries(std::vector<double>(values.begin(), values.begin() + n), TimeLabel);
            ApplyWindowScaling(chart, n);
            const QImage columns = Render(chart);
            // DrawEveryRow is set through the class, so it switches drawing for every chart. It is
            // reset straight after, so later renders draw from column extremes again.
            TrendChart::DrawEveryRow() = true;
            const QImage rows = Render(chart);
            TrendChart::DrawEveryRow() = false;
            if (type == TrendChart::kBarChart) {
                EXPECT_EQ(columns, rows);
            } else {
                const QImage a = Ink(columns);
                const QImage b = Ink(rows);
                EXPECT_EQ(StrayPixels(a, b), 0);
                EXPECT_EQ(StrayPixels(b, a), 0);
            }
        }
    }
}

// A live source's rows added to the chart give the picture of all of them filled at once.
TEST_F(TrendChartTest, AppendedRowsDrawAsAFreshFill) {
    for (const int type : {TrendChart::kBarChart, TrendChart::kLineChart}) {
        SCOPED_TRACE(type);
        TrendChart fresh;
        fresh.resize(kWidth, kHeight);
        fresh.SetChartType(type);
        chart.SetChartType(type);
        // Clears the rows left by the previous chart type before appending.
        chart.SetSeries({}, {});
        const std::vector<double> all = SampleValues(70000);
        for (const int n : {30, 5000, 70000}) {
            // Appends only the rows past the current count: 30 rows, then 4970, then 65000.
            chart.AppendRows(std::span(all).subspan(static_cast<std::size_t>(chart.RowCount()),
                                                    static_cast<std::size_t>(n - chart.RowCount())),
                             TimeLabel);
            ApplyWindowScaling(chart, n);
            // Rendered between appends, so the next append must update caches built for fewer
            // rows.
            Render(chart);
            Fill(fresh, n);
            ASSERT_EQ(chart.RowCount(), n);
            EXPECT_EQ(Render(chart), Render(fresh)) << n;
        }
    }
}

TEST_F(TrendChartTest, BulkLabelsAreFetchedOnlyWhenDrawn) {
    constexpr int kRows = 200'000;
    int calls = 0;
    chart.SetSeries(std::vector<double>(kRows, 1.0), [&calls](int row) {
        ++calls;
        return TimeLabel(row);
    });
    ApplyWindowScaling(chart, kRows);
    const std::size_t labelled = chart.LabelledRows().size();
    EXPECT_EQ(labelled, 40u);
    // Reset after the scaling, so that only the label fetches made while drawing are counted: at
    // most one per labelled row, not one per each of the 200 000 rows.
    calls = 0;
    Render(chart);
    EXPECT_LE(calls, static_cast<int>(labelled));

    // Labels still come on demand for any row, and are empty past the last row.
    EXPECT_EQ(chart.RowLabel(6), TimeLabel(6));
    EXPECT_TRUE(chart.RowLabel(kRows + 1).isEmpty());
}

TEST_F(TrendChartTest, EmptyAndNonFiniteDataRender) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const int type : {TrendChart::kBarChart, TrendChart::kLineChart}) {
        chart.SetChartType(type);
        chart.SetSeries({}, {});
        const QImage empty = Render(chart);
        EXPECT_EQ(CountNear(empty, TrendChart::SeriesColor(), 40), 0);
        // 252, 252, 250 is the plot's background, matched exactly, over more than half of the
        // widget.
        EXPECT_GT(CountNear(empty, QColor(252, 252, 250), 0), kWidth * kHeight / 2)
            << "plot area fills most of the widget";

        for (const int n : {4, 5000}) {
            std::vector<double> values(static_cast<std::size_t>(n), 5.0);
            // With n = 4, only the fourth value is plottable, and it must still be drawn.
            values[0] = nan;
            values[1] = inf;
            values[2] = -inf;
            chart.SetSeries(std::move(values), {});
            EXPECT_GT(CountNear(Render(chart), TrendChart::SeriesColor(), 40), 0) << n;
        }
        // When no value is plottable, nothing of the series is drawn.
        chart.SetSeries({nan, inf}, {});
        EXPECT_EQ(CountNear(Render(chart), TrendChart::SeriesColor(), 40), 0);
    }
}

TEST_F(TrendChartTest, SeriesIsDrawnInThePlot) {
    const QColor colour = TrendChart::SeriesColor();
    // The bar outline is the series colour darkened by QColor::darker(160).
    const QColor outline = colour.darker(160);
    chart.SetSeries({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, TimeLabel);

    // Wide bars: filled and outlined, growing from left to right.
    QImage image = Render(chart);
    EXPECT_GT(CountNear(image, colour, 0), 2000);
    EXPECT_GT(CountNear(image, outline, 0), 200);
    int leftmost = -1;
    int rightmost = -1;
    // The first and last pixel columns that hold the series colour.
    for (int x = 0; x < kWidth; ++x) {
        if (Topmost(image, x, colour) >= 0) {
            leftmost = leftmost < 0 ? x : leftmost;
            rightmost = x;
        }
    }
    ASSERT_GE(leftmost, 0);
    EXPECT_LT(Topmost(image, rightmost, colour), kHeight / 4) << "tallest bar reaches the top";
    // The first bar (value 1) must start more than 100 px lower than the last bar (value 10).
    EXPECT_GT(Topmost(image, leftmost, colour), Topmost(image, rightmost, colour) + 100);

    // A line: unbroken from its first to its last pixel column, thicker at 30 twips.
    chart.SetChartType(TrendChart::kLineChart);
    chart.SetSeriesWidth(30);
    image = Render(chart);
    EXPECT_EQ(CountNear(image, outline, 0), 0);
    int first = -1;
    int last = -1;
    int covered = 0;
    for (int x = 0; x < kWidth; ++x) {
        // Tolerance 60 also takes in the antialiased edges of the line.
        if (Topmost(image, x, colour, 60) >= 0) {
            first = first < 0 ? x : first;
            last = x;
            ++covered;
        }
    }
    EXPECT_GT(last - first, kWidth / 2);
    // Every column between the first and the last one holds some of the line.
    EXPECT_EQ(covered, last - first + 1) << "no gaps in the line";
    const int thick = CountNear(image, colour, 60);
    chart.SetSeriesWidth(1);
    // The 1-twip line must cover fewer than two thirds of the pixels of the 30-twip line.
    EXPECT_LT(CountNear(Render(chart), colour, 60) * 3, thick * 2) << "1 twip draws a thinner line";

    // Bars narrower than 2 px are filled without outline.
    std::vector<double> many(400, 10.0);
    chart.SetChartType(TrendChart::kBarChart);
    chart.SetSeriesWidth(1);
    // 400 bars across 657 px leave each bar less than 2 px wide.
    chart.SetSeries(std::move(many), {});
    image = Render(chart);
    EXPECT_EQ(CountNear(image, outline, 0), 0);
    // Each bar must still fill more than about 100 px.
    EXPECT_GT(CountNear(image, colour, 0), 400 * 100);
}
