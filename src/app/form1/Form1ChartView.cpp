// The trend chart of the selected field over all records.

#include <QCheckBox>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "app/ChartRules.h"
#include "app/form1/Form1.h"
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

namespace ui {

ChartLabels::ChartLabels(const RecordStore& store, std::size_t rows)
    : store_(&store), rows_(rows) {}

void ChartLabels::Freeze() {
    if (store_ == nullptr) return;
    const std::size_t rows = std::min(rows_, store_->RecordCount());
    chars_.resize(rows * kWidth);
    lengths_.resize(rows);
    for (std::size_t k = 1; k <= rows; ++k) {
        const std::string_view part = RowLabelPart(store_->RxTime(k));
        std::copy(part.begin(), part.end(),
                  chars_.begin() + static_cast<std::ptrdiff_t>((k - 1) * kWidth));
        lengths_[k - 1] = static_cast<std::uint8_t>(part.size());
    }
    store_ = nullptr;
}

QString ChartLabels::Get(int r) const {
    if (r < 1) return {};
    const auto k = static_cast<std::size_t>(r);
    if (store_ != nullptr)
        return k <= rows_ && k <= store_->RecordCount() ? RowLabelOf(store_->RxTime(k)) : QString();
    if (k > lengths_.size()) return {};
    return QString::fromLatin1(chars_.data() + (k - 1) * kWidth, lengths_[k - 1]);
}

}  // namespace ui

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
    chart.ScaleCategoriesFor(n);

    // The chart already holds the field's first rows of this data set when it only grew
    // since: a live source's redraw then costs the new records, not all of them.
    const auto rows = static_cast<std::size_t>(n);
    const bool grown = index == chartField_ && chart.RowCount() == static_cast<int>(chartRows_) &&
                       rows >= chartRows_;
    const std::size_t from = grown ? chartRows_ : 0;
    // Values a load has read ahead for this draw are taken over, not read again.
    std::vector<double> values;
    chart::MinMaxIndex valueIndex;
    if (index == kRefreshField) {
        if (stagedFrom_ == from && from + stagedValues_.size() <= rows) {
            values = std::move(stagedValues_);
            valueIndex = std::move(stagedIndex_);
        }
        stagedValues_ = {};
        stagedIndex_ = {};
    }
    // Reserved, not sized: a million rows would otherwise be zeroed and then written again.
    values.reserve(rows - from);
    for (std::size_t k = from + values.size() + 1; k <= rows; ++k)
        values.push_back(records.Value(k, index));
    // The labels are read from the store when drawn, until the store is reset: then they are
    // frozen, so that the chart keeps what it drew until the next draw.
    chartLabels_ = std::make_shared<ui::ChartLabels>(records, rows);
    auto labelOf = [labels = chartLabels_](int r) -> QString { return labels->Get(r); };
    if (grown) {
        chart.AppendRows(values, std::move(labelOf));
    } else {
        valueIndex.Extend(values);
        chart.SetIndexedSeries(std::move(values), std::move(valueIndex), std::move(labelOf));
    }
    chartField_ = index;
    chartRows_ = rows;
}

void Form1::RedrawLiveChart() {
    DrawChart(state_.SelectedField);
    emit LogRead();
}

void Form1::Check1_Click() {
    DrawChart(state_.SelectedField);
}

}  // namespace velmira
