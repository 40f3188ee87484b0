/*
 * Checks the chart's arithmetic against direct computations made in the test. NiceValueAxis must
 * give a round tick axis that covers any range, including reversed, empty, huge and non-finite
 * ones. ReduceToColumns must summarise rows into pixel columns the way a brute-force pass does.
 * MinMaxIndex must give those same summaries and ranges whether it was built at once or extended
 * in pieces. The stride helpers must pick label and draw strides that fit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <span>
#include <vector>

#include "app/chart/ChartMath.h"

using namespace velmira::chart;

namespace {

// Planted among the values below, so every reduction must skip what IsPlottable rejects exactly as
// the brute-force pass does.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

}  // namespace

TEST(ChartMath, ValueAxisIsRoundAndCoversTheRange) {
    struct Case {
        double min, max;
    };
    // Covers reversed bounds (100, 0), equal bounds, a span near the double range, and 1e15 to
    // 1e15 + 1, where a step of 1 is close to the spacing of doubles.
    const Case cases[] = {{0, 7},
                          {-3.2, 41.7},
                          {0.001, 0.0042},
                          {5, 5},
                          {0, 0},
                          {-120, -100},
                          {100, 0},
                          {0, 65535},
                          {-1e300, 1e300},
                          {1e15, 1e15 + 1},
                          {-2147483648.0, 2147483647.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.min << " .. " << c.max);
        const ValueAxis a = NiceValueAxis(c.min, c.max, 5);
        // Compared with the smaller and larger bound because the cases may give them in either
        // order.
        EXPECT_LE(a.lo, std::min(c.min, c.max));
        EXPECT_GE(a.hi, std::max(c.min, c.max));
        EXPECT_LT(a.lo, a.hi);
        ASSERT_GE(a.TickCount(), 2);
        EXPECT_LE(a.TickCount(), 12);
        // step = m * 10^k with m in {1, 2, 5}
        const double mantissa = a.step / std::pow(10.0, std::floor(std::log10(a.step)));
        EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 ||
                    std::abs(mantissa - 5) < 1e-9)
            << mantissa;
        // The end ticks must land on lo and hi to within DOUBLE_EQ's few units in the last place,
        // not merely near them.
        EXPECT_DOUBLE_EQ(a.Tick(0), a.lo);
        EXPECT_DOUBLE_EQ(a.Tick(a.TickCount() - 1), a.hi);
    }
    // Non-finite bounds fall back to the axis 0 to 1.
    const ValueAxis fallback = NiceValueAxis(kNaN, kInf, 5);
    EXPECT_EQ(fallback.lo, 0);
    EXPECT_EQ(fallback.hi, 1);
    // A tick computed from lo and step can come out as -0.0, which compares equal to 0 but prints
    // as "-0"; only signbit tells them apart.
    EXPECT_FALSE(std::signbit(NiceValueAxis(-10, 10, 4).Tick(2)));  // no "-0" tick
}

TEST(ChartMath, ReductionMatchesBruteForce) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> dist(-100, 100);
    for (const int n : {0, 1, 5, 657, 1000, 12345}) {
        std::vector<double> values(static_cast<std::size_t>(n));
        for (double& v : values) {
            v = dist(rng);
        }
        // Only where indices 1 and 2 exist.
        if (n > 3) {
            values[1] = kNaN;
            values[2] = kInf;
        }
        for (const int columns : {1, 7, 600}) {
            SCOPED_TRACE(testing::Message() << "n=" << n << " columns=" << columns);
            const auto got = ReduceToColumns(values, columns);
            ASSERT_EQ(got.size(), static_cast<std::size_t>(columns));
            std::vector<PixelColumn> want(static_cast<std::size_t>(columns));
            for (std::size_t i = 0; i < values.size(); ++i) {
                const double v = values[i];
                if (!IsPlottable(v)) {
                    continue;
                }
                // Puts row i in column i * columns / n. With n = 5 and 7 columns, rows go to
                // columns 0, 1, 2, 4 and 5, so columns 3 and 6 must come back empty.
                PixelColumn& w = want[i * static_cast<std::size_t>(columns) / values.size()];
                // The first plottable value of a column seeds all four fields; later values only
                // move last, min and max.
                if (!w.any) {
                    w = {v, v, v, v, true};
                }
                w.last = v;
                w.min = std::min(w.min, v);
                w.max = std::max(w.max, v);
            }
            for (std::size_t c = 0; c < want.size(); ++c) {
                // The value fields of an empty column are not compared.
                ASSERT_EQ(got[c].any, want[c].any) << "column " << c;
                if (want[c].any) {
                    EXPECT_EQ(got[c].first, want[c].first);
                    EXPECT_EQ(got[c].last, want[c].last);
                    EXPECT_EQ(got[c].min, want[c].min);
                    EXPECT_EQ(got[c].max, want[c].max);
                }
            }
        }
    }
    // Zero columns give no summaries at all.
    EXPECT_TRUE(ReduceToColumns({1.0}, 0).empty());
}

// The column summaries drawn from the min/max index, built at once or grown in pieces as a
// live source adds rows, are those of a plain pass over the rows, for all rows and a view.
TEST(ChartMath, IndexedReductionMatchesPlainReduction) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> dist(-100, 100);
    for (const std::size_t n : {0u, 1u, 63u, 64u, 65u, 4097u, 300'001u}) {
        std::vector<double> values(n);
        for (double& v : values) v = dist(rng);
        // NaNs every 977 rows fall inside columns and at their ends.
        for (std::size_t i = 5; i < n; i += 977) values[i] = kNaN;  // also at a column's ends
        if (n > 200) std::fill(values.begin() + 100, values.begin() + 200, kInf);
        MinMaxIndex whole;
        whole.Assign(values);
        MinMaxIndex grown;
        for (std::size_t end = 0; end < n;) {
            // Grows the prefix by about a third each time (0, 1, 2, 3, 5, 7, 10, 14, ...). Each
            // Extend gets the whole prefix so far, not only the new rows.
            end = std::min(n, end + 1 + end / 3);
            grown.Extend(std::span(values).first(end));
        }
        EXPECT_EQ(grown.Rows(), n);
        struct View {
            std::size_t first;
            std::size_t count;
        };
        // The second view starts at n / 3, so the indexed reduction must offset into the rows by
        // view.first.
        for (const View view : {View{0, n}, View{n / 3, n / 2}}) {
            const std::span<const double> rows = std::span(values).subspan(view.first, view.count);
            for (const int columns : {1, 7, 600}) {
                SCOPED_TRACE(testing::Message()
                             << "n=" << n << " first=" << view.first << " columns=" << columns);
                const auto want = ReduceToColumns(rows, columns);
                // The indexed overload takes the column starts and the full rows, and gets the
                // view from view.first and these starts.
                const std::vector<std::size_t> starts = EvenColumnStarts(view.count, columns);
                for (const MinMaxIndex* index : {&whole, &grown}) {
                    const auto got = ReduceToColumns(*index, values, view.first, starts);
                    ASSERT_EQ(got.size(), want.size());
                    for (std::size_t c = 0; c < want.size(); ++c) {
                        ASSERT_EQ(got[c].any, want[c].any) << "column " << c;
                        if (!want[c].any) continue;
                        ASSERT_EQ(got[c].first, want[c].first) << "column " << c;
                        ASSERT_EQ(got[c].last, want[c].last) << "column " << c;
                        ASSERT_EQ(got[c].min, want[c].min) << "column " << c;
                        ASSERT_EQ(got[c].max, want[c].max) << "column " << c;
                    }
                }
                const ValueRange range = whole.Range(values, view.first, view.first + view.count);
                const ValueRange plain = PlottableRange(rows);
                ASSERT_EQ(range.any, plain.any);
                EXPECT_EQ(range.min, plain.min);
                EXPECT_EQ(range.max, plain.max);
            }
        }
    }
}

TEST(ChartMath, StridesFitLabelsAndStayAPixelApart) {
    // The smallest k with 15 * k >= 50 + 6 is 4, since 3 * 15 = 45.
    EXPECT_EQ(FittingStride(15, 50, 6), 4);  // 4 * 15 = 60 >= 56
    EXPECT_EQ(FittingStride(100, 50, 6), 1);
    // A pitch of 0 still gives the stride 1.
    EXPECT_EQ(FittingStride(0, 50, 6), 1);
    // 25 rows at 0.6 each already span 15, which is at least 1, so the stride is kept.
    EXPECT_EQ(StrideAtLeastPixels(25, 0.6, 1.0), 25);
    EXPECT_EQ(StrideAtLeastPixels(1, 0.001, 1.0), 1000);
    // 333 * 3 rows would span only 0.999, so the next multiple of 3 is taken.
    EXPECT_EQ(StrideAtLeastPixels(3, 0.001, 1.0), 3 * 334);  // stays a multiple of 3
}
