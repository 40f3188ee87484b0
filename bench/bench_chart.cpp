// Timings of the trend chart: repaint, bulk fill of a million rows, and the
// per-cell fill path. The widget is shown (offscreen) so update() costs what
// it costs in the window.

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

#include "TrendChart.h"

using velmira::TrendChart;

namespace {

constexpr int kMillion = 1'000'000;

QString timeLabel(int row) {
    const int s = row % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

std::vector<double> makeValues(int n) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        values[static_cast<std::size_t>(i)] = std::round(100 * std::sin(i * 0.001) + (i % 13)) / 10;
    }
    return values;
}

void scaleLikeTheWindow(TrendChart& chart, int n) {
    chart.setCategoryAutoScale(n <= 40);
    const int d = static_cast<int>(std::nearbyint(n / 40.0));
    chart.setDivisionsPerLabel(d);
    chart.setDivisionsPerTick(d);
}

struct ShownChart {
    ShownChart() {
        chart.resize(657, 249);
        chart.show();
        QApplication::processEvents();
    }
    void render() {
        image.fill(Qt::white);
        chart.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    TrendChart chart;
    QImage image{657, 249, QImage::Format_RGB32};
};

// Repaint with warm caches; the argument is the row count.
void BM_Repaint(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ShownChart s;
    s.chart.setChartType(static_cast<int>(state.range(1)));
    s.chart.setSeries(makeValues(n), timeLabel);
    scaleLikeTheWindow(s.chart, n);
    s.render();
    for (auto _ : state) {
        s.render();
    }
}
BENCHMARK(BM_Repaint)
    ->ArgNames({"rows", "type"})
    ->ArgsProduct({{1000, kMillion}, {TrendChart::kBarChart, TrendChart::kLineChart}})
    ->Unit(benchmark::kMillisecond);

// Building the value vector, handing it over with setSeries, and the first render.
void BM_SetSeriesAndRender(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ShownChart s;
    for (auto _ : state) {
        s.chart.setSeries(makeValues(n), timeLabel);
        scaleLikeTheWindow(s.chart, n);
        s.render();
    }
}
BENCHMARK(BM_SetSeriesAndRender)->Arg(kMillion)->Unit(benchmark::kMillisecond);

// The window's cell-by-cell fill; number texts and labels are made beforehand
// so only the chart's share is timed.
void BM_PerCellFillAndRender(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::vector<double> values = makeValues(n);
    std::vector<QString> texts;
    std::vector<QString> labels;
    texts.reserve(static_cast<std::size_t>(n));
    labels.reserve(static_cast<std::size_t>(n));
    for (int r = 1; r <= n; ++r) {
        texts.push_back(QString::number(values[static_cast<std::size_t>(r - 1)], 'g', 15));
        labels.push_back(timeLabel(r));
    }
    ShownChart s;
    for (auto _ : state) {
        s.chart.setRowCount(0);
        s.chart.setRowCount(n);
        scaleLikeTheWindow(s.chart, n);
        for (int r = 1; r <= n; ++r) {
            s.chart.setRow(r);
            s.chart.setColumn(1);
            s.chart.setData(texts[static_cast<std::size_t>(r - 1)]);
            s.chart.setRowLabel(labels[static_cast<std::size_t>(r - 1)]);
        }
        s.render();
    }
}
BENCHMARK(BM_PerCellFillAndRender)
    ->Arg(1000)
    ->Arg(100'000)
    ->Arg(kMillion)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
