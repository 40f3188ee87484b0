// The trend chart of the selected field over all records.

#include <QCheckBox>

#include <algorithm>
#include <climits>
#include <vector>

#include "ChartRules.h"
#include "Form1.h"
#include "TrendChart.h"

namespace velmira {

namespace ui {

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

QString RowLabelOf(std::string_view rxTime) {
    constexpr std::size_t kFirst = 11;  // character 12, counted from 1
    constexpr std::size_t kLength = 8;
    if (rxTime.size() <= kFirst) return {};
    const std::string_view part = rxTime.substr(kFirst, kLength);
    return QString::fromLatin1(part.data(), static_cast<qsizetype>(part.size()));
}

}  // namespace ui

void Form1::DrawChart(int Index) {
    if (Index < 0 || Index >= kFieldCount) return;
    TrendChart& chart = *ui_.MSChart1;
    if (ui_.Check1->isChecked()) {
        chart.setChartType(TrendChart::kBarChart);
        chart.setSeriesWidth(1.0f);
    } else {
        chart.setChartType(TrendChart::kLineChart);
        chart.setSeriesWidth(30.0f);
    }

    const RecordStore& records = state_.records;
    chart.setRowCount(static_cast<int>(std::min<std::size_t>(records.RecordCount(), INT_MAX)));
    const int n = chart.rowCount();
    if (const int divisions = ui::CategoryDivisions(n); divisions > 0) {
        chart.setCategoryAutoScale(false);
        chart.setDivisionsPerTick(divisions);
        chart.setDivisionsPerLabel(divisions);
    } else {
        chart.setCategoryAutoScale(true);
    }

    std::vector<double> values(static_cast<std::size_t>(n));
    for (std::size_t k = 1; k <= values.size(); ++k) values[k - 1] = records.Value(k, Index);
    // One call fills every row with what setting each cell's number text would give, at any
    // size. The labels are read from the store when drawn. Records only ever grow until the next
    // reset, so rows drawn now keep their labels; after a reset, rows the store no longer
    // holds get empty labels until the next redraw, which the load runs after its first file.
    chart.setSeries(std::move(values), [&records](int r) -> QString {
        if (r < 1 || static_cast<std::size_t>(r) > records.RecordCount()) return {};
        return ui::RowLabelOf(records.RxTime(static_cast<std::size_t>(r)));
    });
}

void Form1::Check1_Click() {
    DrawChart(state_.SelectedField);
}

}  // namespace velmira
