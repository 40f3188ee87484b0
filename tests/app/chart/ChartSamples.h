#pragma once

// Row labels and category scaling as the window gives them to the chart, shared by the
// chart's tests and its benchmark so that both see what the window draws.

#include <QString>

#include "app/chart/ChartMath.h"
#include "app/chart/TrendChart.h"

namespace velmira::test {

// A time of day for every row, like the labels the window takes from reception times.
inline QString TimeLabel(int row) {
    const int s = row % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

// The category scaling the window applies to n rows.
inline void ApplyWindowScaling(TrendChart& chart, int n) {
    chart.ScaleCategoriesFor(n);
}

}  // namespace velmira::test
