#pragma once

// Widget-free arithmetic behind TrendChart: the value axis and the reduction of rows to pixel
// columns. Kept apart so it can be tested and benchmarked without a QPainter.

#include <cstddef>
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

// The smallest and largest plottable value of every run of 64 rows, of every run of 64
// such runs, and so on up, so that the range of any rows costs a few hundred steps however
// many rows there are. Kept beside the values, which it does not hold: every call takes
// them, and they must be the values it was last built or extended from.
class MinMaxIndex {
  public:
    // Builds the index of values anew. O(values).
    void Assign(std::span<const double> values);
    // Takes in the rows that values holds beyond the ones indexed so far (values begins
    // with those). O(rows added + levels).
    void Extend(std::span<const double> values);
    // The rows indexed.
    std::size_t Rows() const { return rows_; }
    // The range of the plottable values among rows [begin, end) of values.
    ValueRange Range(std::span<const double> values, std::size_t begin, std::size_t end) const;

  private:
    static constexpr std::size_t kFanOut = 64;
    // Recomputes the entries of level (0 from the rows) from entry `from` to its end.
    void Rebuild(std::span<const double> values, std::size_t level, std::size_t from);
    ValueRange LevelRange(std::size_t level, std::size_t begin, std::size_t end) const;

    std::size_t rows_ = 0;
    std::vector<std::vector<ValueRange>> levels_;  // levels_[k][j]: 64^(k+1) rows from j*that
};

// The first row of each of `columns` columns, and the end of the last, when rows 0..n-1
// are split as ReduceToColumns splits them: columns + 1 entries, ascending from 0 to n.
std::vector<std::size_t> EvenColumnStarts(std::size_t n, int columns);

// Summarises the rows from first + starts[c] to first + starts[c + 1] of values as column
// c, drawn from index, which must cover them: starts ascends, and has one entry more than
// the columns returned. With EvenColumnStarts it gives ReduceToColumns of those rows.
// O(columns * (64 + levels)) plus the runs of unplottable rows at a column's ends.
std::vector<PixelColumn> ReduceToColumns(const MinMaxIndex& index, std::span<const double> values,
                                         std::size_t first, std::span<const std::size_t> starts);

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
