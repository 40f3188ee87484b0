/*
 * Works out what TrendChart draws from: the range of plottable values, the split of rows into
 * pixel columns, a layered min/max index over the rows, round value axes and category strides.
 * MinMaxIndex keeps one vector of 64-row summaries per level; Assign resets it and calls Extend,
 * which rebuilds only the tail of each level, lowest first, because each level is merged from the
 * one below it. Range answers a row span from loose rows at its ends and whole entries as high up
 * as they fit. The index ReduceToColumns asks Range for each column between the bounds
 * EvenColumnStarts gives, so the index must have been built from the very values passed with it.
 */
#include "app/chart/ChartMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace velmira::chart {

// The first plottable value seeds both min and max, so an empty or wholly unplottable span gives
// any == false with min and max left at 0.
ValueRange PlottableRange(std::span<const double> values) {
    ValueRange r;
    for (const double v : values) {
        if (!IsPlottable(v)) {
            continue;
        }
        if (!r.any) {
            r.min = r.max = v;
            r.any = true;
        } else {
            r.min = std::min(r.min, v);
            r.max = std::max(r.max, v);
        }
    }
    return r;
}

std::vector<PixelColumn> ReduceToColumns(std::span<const double> values, int columns) {
    std::vector<PixelColumn> out(static_cast<std::size_t>(std::max(columns, 0)));
    const std::uint64_t n = values.size();
    // With no rows the result still has `columns` entries, each with any == false.
    if (n == 0 || columns <= 0) {
        return out;
    }
    const std::uint64_t cols = static_cast<std::uint64_t>(columns);
    // Row i belongs to column floor(i * cols / n), so column c starts at
    // ceil(c * n / cols); integer bounds keep every row in exactly one column.
    auto firstRowOf = [&](std::uint64_t c) { return (c * n + cols - 1) / cols; };
    // Example: 10 rows over 4 columns give starts 0, 3, 5, 8, 10, so the columns hold 3, 2, 3 and
    // 2 rows; with fewer rows than columns some columns stay empty.
    std::uint64_t begin = 0;
    for (std::uint64_t c = 0; c < cols; ++c) {
        const std::uint64_t end = firstRowOf(c + 1);
        PixelColumn& col = out[c];
        for (std::uint64_t i = begin; i < end; ++i) {
            const double v = values[i];
            if (!IsPlottable(v)) {
                continue;
            }
            if (!col.any) {
                col.first = col.min = col.max = v;
                col.any = true;
            } else {
                col.min = std::min(col.min, v);
                col.max = std::max(col.max, v);
            }
            // Overwritten at each plottable row, so it ends as the column's last plottable value.
            col.last = v;
        }
        begin = end;
    }
    return out;
}

namespace {

// An empty part leaves r as it is; an empty r takes part whole.
void Widen(ValueRange& r, const ValueRange& part) {
    if (!part.any) return;
    if (!r.any) {
        r = part;
        return;
    }
    r.min = std::min(r.min, part.min);
    r.max = std::max(r.max, part.max);
}

}  // namespace

// Setting rows_ to 0 makes Extend start at entry 0 of every level, rebuilding all of them.
void MinMaxIndex::Assign(std::span<const double> values) {
    rows_ = 0;
    levels_.clear();
    Extend(values);
}

void MinMaxIndex::Extend(std::span<const double> values) {
    // A span no longer than the rows indexed changes nothing.
    if (values.size() <= rows_) return;
    const std::size_t from = rows_;
    rows_ = values.size();
    // Only the last entry of each level and the ones after it change.
    std::size_t changed = from / kFanOut;
    // Builds levels until one has a single entry. Example: 5000 rows give 79, then 2, then 1
    // entries; extending from row 4000 rebuilds level 0 from entry 62 and the upper levels from
    // entry 0.
    for (std::size_t level = 0, below = rows_; below > 1; ++level) {
        if (levels_.size() <= level) levels_.emplace_back();
        Rebuild(values, level, changed);
        below = levels_[level].size();
        changed /= kFanOut;
    }
}

void MinMaxIndex::Rebuild(std::span<const double> values, std::size_t level, std::size_t from) {
    std::vector<ValueRange>& entries = levels_[level];
    const std::size_t below = level == 0 ? rows_ : levels_[level - 1].size();
    // The last entry may cover fewer than 64 rows or entries.
    const std::size_t count = (below + kFanOut - 1) / kFanOut;
    entries.resize(count);
    for (std::size_t j = from; j < count; ++j) {
        const std::size_t begin = j * kFanOut;
        const std::size_t end = std::min(begin + kFanOut, below);
        entries[j] = level == 0 ? PlottableRange(values.subspan(begin, end - begin))
                                : LevelRange(level - 1, begin, end);
    }
}

ValueRange MinMaxIndex::LevelRange(std::size_t level, std::size_t begin, std::size_t end) const {
    ValueRange r;
    for (std::size_t j = begin; j < end; ++j) Widen(r, levels_[level][j]);
    return r;
}

ValueRange MinMaxIndex::Range(std::span<const double> values, std::size_t begin,
                              std::size_t end) const {
    // Rows not indexed are never read, even when values holds them.
    end = std::min(end, std::min(rows_, values.size()));
    if (begin >= end) return {};
    // Whole entries of the lowest level inside [begin, end), the rows outside them one by
    // one; then the same one level up for the entries, as long as that saves steps.
    std::size_t lo = (begin + kFanOut - 1) / kFanOut;
    std::size_t hi = end / kFanOut;
    if (levels_.empty() || lo >= hi) return PlottableRange(values.subspan(begin, end - begin));
    // Example: rows [10, 300) scan rows 10 to 63 and 256 to 299, then merge entries 1 to 3 of
    // level 0 for rows 64 to 255.
    ValueRange r = PlottableRange(values.subspan(begin, lo * kFanOut - begin));
    Widen(r, PlottableRange(values.subspan(hi * kFanOut, end - hi * kFanOut)));
    std::size_t level = 0;
    // At each level the entries that do not fill a whole parent entry are merged here; lo and hi
    // then become parent indices.
    while (level + 1 < levels_.size()) {
        const std::size_t upLo = (lo + kFanOut - 1) / kFanOut;
        const std::size_t upHi = hi / kFanOut;
        if (upLo >= upHi) break;
        Widen(r, LevelRange(level, lo, upLo * kFanOut));
        Widen(r, LevelRange(level, upHi * kFanOut, hi));
        lo = upLo;
        hi = upHi;
        ++level;
    }
    Widen(r, LevelRange(level, lo, hi));
    return r;
}

std::vector<std::size_t> EvenColumnStarts(std::size_t n, int columns) {
    // Zero or negative columns give the single entry 0, for which ReduceToColumns returns no
    // columns.
    const std::uint64_t cols = static_cast<std::uint64_t>(std::max(columns, 0));
    std::vector<std::size_t> starts(cols + 1);
    // Row i belongs to column floor(i * cols / n), so column c starts at ceil(c * n / cols).
    for (std::uint64_t c = 0; c <= cols && cols > 0; ++c) starts[c] = (c * n + cols - 1) / cols;
    return starts;
}

std::vector<PixelColumn> ReduceToColumns(const MinMaxIndex& index, std::span<const double> values,
                                         std::size_t first, std::span<const std::size_t> starts) {
    std::vector<PixelColumn> out(starts.empty() ? 0 : starts.size() - 1);
    for (std::size_t c = 0; c < out.size(); ++c) {
        const std::size_t begin = first + starts[c];
        const std::size_t end = first + starts[c + 1];
        const ValueRange range = index.Range(values, begin, end);
        if (!range.any) continue;
        PixelColumn& col = out[c];
        col.any = true;
        col.min = range.min;
        col.max = range.max;
        // Range found a plottable row inside [begin, end), so both scans stop within the column.
        std::size_t i = begin;
        while (!IsPlottable(values[i])) ++i;
        col.first = values[i];
        i = end - 1;
        while (!IsPlottable(values[i])) --i;
        col.last = values[i];
    }
    return out;
}

int ValueAxis::TickCount() const {
    // Rounding absorbs float error in the division. Example: lo 0, hi 1, step 0.2 gives 6 ticks.
    const double count = std::round((hi - lo) / step) + 1;
    // The axis builder keeps this small; the cap protects painting against a
    // hand-made axis.
    return static_cast<int>(std::clamp(count, 2.0, 200.0));
}

double ValueAxis::Tick(int i) const {
    // "+ 0.0" turns -0 into 0 so a tick never reads "-0".
    return (loIndex + i) * step + 0.0;
}

ValueAxis NiceValueAxis(double min, double max, int targetTicks) {
    if (!IsPlottable(min) || !IsPlottable(max)) {
        return {};
    }
    if (min > max) {
        std::swap(min, max);
    }
    const double magnitude = std::max(std::abs(min), std::abs(max));
    // A span that vanishes against the magnitude (or underflows) would give a
    // step below the values' resolution and ticks that collapse into one.
    if (max - min <= magnitude * 1e-9 || magnitude < 1e-250) {
        // Example: min = max = 50 widens to 45..55; values near zero give 0..1.
        if (magnitude < 1e-250) {
            min = 0;
            max = 1;
        } else {
            const double d = magnitude * 0.1;
            min -= d;
            max += d;
        }
    }
    const double raw = (max - min) / std::max(targetTicks, 1);
    int exponent = static_cast<int>(std::floor(std::log10(raw)));
    double power = std::pow(10.0, exponent);
    const double fraction = raw / power;
    // Example: min 0, max 37, 4 ticks: raw step 9.25 rounds up to 10, so the axis runs 0..40 with
    // 0 decimals.
    double mantissa = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    if (mantissa == 10) {
        mantissa = 1;
        ++exponent;
        power *= 10;
    }
    ValueAxis axis;
    axis.step = mantissa * power;
    axis.loIndex = std::floor(min / axis.step);
    double hiIndex = std::ceil(max / axis.step);
    // Keeps at least one interval when max falls at or below the low tick.
    if (hiIndex <= axis.loIndex) {
        hiIndex = axis.loIndex + 1;
    }
    axis.lo = axis.loIndex * axis.step + 0.0;
    axis.hi = hiIndex * axis.step;
    // A step of 0.05 has exponent -2 and shows 2 decimals.
    axis.decimals = std::clamp(-exponent, 0, 17);
    return axis;
}

int CategoryDivisions(int rows) {
    constexpr int kRowsPerDivision = 40;
    if (rows <= kRowsPerDivision) return 0;
    const int whole = rows / kRowsPerDivision;
    const int rest = rows % kRowsPerDivision;
    // Integer arithmetic keeps the tie (a rest of exactly half) exact.
    if (2 * rest > kRowsPerDivision) return whole + 1;
    if (2 * rest == kRowsPerDivision) return whole + (whole % 2);
    return whole;
}

int FittingStride(double slotWidth, double labelWidth, double gap) {
    // A zero, negative, NaN or infinite slot width yields 1.
    if (!(slotWidth > 0) || !std::isfinite(slotWidth)) {
        return 1;
    }
    // Example: 10 px slots, a 48 px label and a 7 px gap give ceil(5.5) = 6.
    const double k = std::ceil((std::max(labelWidth, 0.0) + std::max(gap, 0.0)) / slotWidth);
    return static_cast<int>(std::clamp(k, 1.0, static_cast<double>(INT_MAX / 2)));
}

int StrideAtLeastPixels(int stride, double slotWidth, double minPixels) {
    stride = std::max(stride, 1);
    const double span = stride * slotWidth;
    // A zero, negative or NaN span returns the stride unchanged.
    if (!(span > 0) || span >= minPixels) {
        return stride;
    }
    // Example: stride 2 at 0.3 px slots needs 2 px: ceil(2 / 0.6) = 4 times 2 gives 8, spanning
    // 2.4 px.
    const double k = std::ceil(minPixels / span) * stride;
    return static_cast<int>(std::min(k, static_cast<double>(INT_MAX / 2)));
}

}  // namespace velmira::chart
