#pragma once

// Widget-free arithmetic behind TrendChart: the value axis and the reduction of rows to pixel
// columns. Kept apart so it can be tested and benchmarked without a QPainter.

#include <span>
#include <vector>

namespace velmira::chart {

// Values beyond this magnitude are skipped like NaN: the axis arithmetic
// (hi - lo, step multiples) would overflow to infinity on them.
inline constexpr double kMaxPlottable = 1e300;

// True for a finite value within +-kMaxPlottable, i.e. one the chart can draw.
// A single comparison, because it runs once per row in the reduction.
inline bool IsPlottable(double v) {
    return v >= -kMaxPlottable && v <= kMaxPlottable;  // false for NaN and infinities
}

// Smallest and largest plottable value; any == false when there is none.
struct ValueRange {
    double min = 0;
    double max = 0;
    bool any = false;
};

// Scans all values once. Returns the range of the plottable ones.
ValueRange PlottableRange(std::span<const double> values);
inline ValueRange PlottableRange(const std::vector<double>& values) {
    return PlottableRange(std::span<const double>(values));
}

// One pixel column of the plot: the plottable rows falling into it, in row order.
struct PixelColumn {
    double first = 0;
    double last = 0;
    double min = 0;
    double max = 0;
    bool any = false;  // false when no row of the column is plottable
};

// Splits rows 0..n-1 evenly over `columns` columns (row i goes to column
// floor(i * columns / n)) and summarises each. Returns `columns` entries
// (none when columns <= 0). O(n + columns).
std::vector<PixelColumn> ReduceToColumns(std::span<const double> values, int columns);
inline std::vector<PixelColumn> ReduceToColumns(const std::vector<double>& values, int columns) {
    return ReduceToColumns(std::span<const double>(values), columns);
}

// A value axis with round tick values: lo, lo + step, ..., hi.
struct ValueAxis {
    double lo = 0;
    double hi = 1;
    double step = 1;
    double loIndex = 0;  // lo / step; ticks are computed from it to avoid summed rounding
    int decimals = 0;    // digits after the separator that show every tick exactly
    int TickCount() const;
    double Tick(int i) const;  // i in 0..TickCount()-1
};

// Chooses an axis covering [min, max] with about `targetTicks` intervals whose
// step is 1, 2 or 5 times a power of ten. Handles min == max and min > max
// (swapped); non-plottable input yields the axis 0..1.
ValueAxis NiceValueAxis(double min, double max, int targetTicks);

// Takes the number of rows; returns the divisions per label and per tick for the category
// axis: rows / 40 rounded to the nearest integer, a tie to the even one, above 40 rows;
// 0 (automatic scaling) for 40 rows or fewer. The window scales the axis by it; kept here
// so that the chart's tests can scale it the same way.
int CategoryDivisions(int rows);

// Smallest stride k >= 1 such that k category slots of `slotWidth` pixels hold
// one label of `labelWidth` pixels plus `gap`. Returns 1 for degenerate input.
int FittingStride(double slotWidth, double labelWidth, double gap);

// Smallest multiple of `stride` whose span is at least `minPixels` wide, so that
// marks drawn every that many rows never land on the same pixel.
int StrideAtLeastPixels(int stride, double slotWidth, double minPixels);

}  // namespace velmira::chart
