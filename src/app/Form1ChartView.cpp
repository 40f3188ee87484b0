// The trend chart of the selected field over all records.

#include <QCheckBox>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/ChartRules.h"
#include "app/Form1.h"
#include "app/chart/TrendChart.h"

namespace velmira {

namespace ui {

std::string_view RowLabelPart(std::string_view rxTime) {
    constexpr std::size_t kFirst = 11;  // character 12, counted from 1
    constexpr std::size_t kLength = 8;
    if (rxTime.size() <= kFirst) return {};
    return rxTime.substr(kFirst, kLength);
}

QString RowLabelOf(std::string_view rxTime) {
    const std::string_view part = RowLabelPart(rxTime);
    return QString::fromLatin1(part.data(), static_cast<qsizetype>(part.size()));
}

}  // namespace ui

namespace {

// The row labels of one draw: at most 8 single-byte characters per row.
class CompactLabels {
  public:
    explicit CompactLabels(std::size_t rows) : chars_(rows * kWidth), lengths_(rows) {}

    // Keeps the label of row k (1-based) taken from its reception time.
    void Set(std::size_t k, std::string_view rxTime) {
        const std::string_view part = ui::RowLabelPart(rxTime);
        std::copy(part.begin(), part.end(),
                  chars_.begin() + static_cast<std::ptrdiff_t>((k - 1) * kWidth));
        lengths_[k - 1] = static_cast<std::uint8_t>(part.size());
    }
    // The label of row r (1-based); empty outside the rows kept.
    QString Get(int r) const {
        if (r < 1 || static_cast<std::size_t>(r) > lengths_.size()) return {};
        const auto k = static_cast<std::size_t>(r - 1);
        return QString::fromLatin1(chars_.data() + k * kWidth, lengths_[k]);
    }

  private:
    static constexpr std::size_t kWidth = 8;
    std::vector<char> chars_;
    std::vector<std::uint8_t> lengths_;
};

}  // namespace

void Form1::DrawChart(int index) {
    if (index < 0 || index >= kFieldCount) return;
    TrendChart& chart = *ui_.MSChart1;
    if (ui_.Check1->isChecked()) {
        chart.SetChartType(TrendChart::kBarChart);
        chart.SetSeriesWidth(1.0f);
    } else {
        chart.SetChartType(TrendChart::kLineChart);
        chart.SetSeriesWidth(30.0f);
    }

    const RecordStore& records = state_.records;
    const int n = static_cast<int>(std::min<std::size_t>(records.RecordCount(), INT_MAX));
    if (const int divisions = ui::CategoryDivisions(n); divisions > 0) {
        chart.SetCategoryAutoScale(false);
        chart.SetDivisionsPerTick(divisions);
        chart.SetDivisionsPerLabel(divisions);
    } else {
        chart.SetCategoryAutoScale(true);
    }

    std::vector<double> values(static_cast<std::size_t>(n));
    for (std::size_t k = 1; k <= values.size(); ++k) values[k - 1] = records.Value(k, index);
    // The chart keeps what it was given until the next draw, labels included: an Open that
    // reads nothing empties the store but leaves the chart as it was. So the labels are
    // copied here, compactly; the chart turns only the few it draws into text.
    auto labels = std::make_shared<CompactLabels>(static_cast<std::size_t>(n));
    for (std::size_t k = 1; k <= values.size(); ++k) labels->Set(k, records.RxTime(k));
    chart.SetSeries(std::move(values), [labels](int r) -> QString { return labels->Get(r); });
}

void Form1::Check1_Click() {
    DrawChart(state_.SelectedField);
}

}  // namespace velmira
