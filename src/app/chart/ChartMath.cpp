#include "app/chart/ChartMath.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace velmira::chart {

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
    if (n == 0 || columns <= 0) {
        return out;
    }
    const std::uint64_t cols = static_cast<std::uint64_t>(columns);
    // Row i belongs to column floor(i * cols / n), so column c starts at
    // ceil(c * n / cols); integer bounds keep every row in exactly one column.
    auto firstRowOf = [&](std::uint64_t c) { return (c * n + cols - 1) / cols; };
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
            col.last = v;
        }
        begin = end;
    }
    return out;
}

int ValueAxis::TickCount() const {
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
    if (hiIndex <= axis.loIndex) {
        hiIndex = axis.loIndex + 1;
    }
    axis.lo = axis.loIndex * axis.step + 0.0;
    axis.hi = hiIndex * axis.step;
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
    if (!(slotWidth > 0) || !std::isfinite(slotWidth)) {
        return 1;
    }
    const double k = std::ceil((std::max(labelWidth, 0.0) + std::max(gap, 0.0)) / slotWidth);
    return static_cast<int>(std::clamp(k, 1.0, static_cast<double>(INT_MAX / 2)));
}

int StrideAtLeastPixels(int stride, double slotWidth, double minPixels) {
    stride = std::max(stride, 1);
    const double span = stride * slotWidth;
    if (!(span > 0) || span >= minPixels) {
        return stride;
    }
    const double k = std::ceil(minPixels / span) * stride;
    return static_cast<int>(std::min(k, static_cast<double>(INT_MAX / 2)));
}

}  // namespace velmira::chart
