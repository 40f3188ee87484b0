// Timings of the trend chart: repaint, the fill of a million rows, and a live redraw. The widget is
// shown (offscreen) so update() costs what it costs in the window.

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>

#include "app/chart/ChartSamples.h"
#include "app/chart/TrendChart.h"

using velmira::TrendChart;
using velmira::test::ApplyWindowScaling;
using velmira::test::TimeLabel;

namespace {

constexpr int kMillion = 1'000'000;

std::vector<double> MakeValues(int n) {
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        values[static_cast<std::size_t>(i)] = std::round(100 * std::sin(i * 0.001) + (i % 13)) / 10;
    }
    return values;
}

struct ShownChart {
    ShownChart() {
        chart.resize(657, 249);
        chart.show();
        QApplication::processEvents();
    }
    void Render() {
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
    s.chart.SetChartType(static_cast<int>(state.range(1)));
    s.chart.SetSeries(MakeValues(n), TimeLabel);
    ApplyWindowScaling(s.chart, n);
    s.Render();
    for (auto _ : state) {
        s.Render();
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
        s.chart.SetSeries(MakeValues(n), TimeLabel);
        ApplyWindowScaling(s.chart, n);
        s.Render();
    }
}
BENCHMARK(BM_SetSeriesAndRender)->Arg(kMillion)->Unit(benchmark::kMillisecond);

// A live source's redraw: the rows added since the last one (2500, a quarter second at
// 10,000 records a second) handed over, and the render. The argument: the rows held before.
void BM_LiveRedraw(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ShownChart s;
    s.chart.SetChartType(static_cast<int>(state.range(1)));
    // Room for the rows the iterations add: the copy a vector makes when it outgrows its
    // room (once per doubling of the rows) is not a redraw's cost and is left out.
    std::vector<double> values = MakeValues(n);
    values.reserve(values.size() + 4'000'000);
    s.chart.SetSeries(std::move(values), TimeLabel);
    ApplyWindowScaling(s.chart, n);
    s.Render();
    const std::vector<double> batch = MakeValues(2500);
    for (auto _ : state) {
        s.chart.AppendRows(batch, TimeLabel);
        ApplyWindowScaling(s.chart, s.chart.RowCount());
        s.Render();
    }
}
BENCHMARK(BM_LiveRedraw)
    ->ArgNames({"rows", "type"})
    ->ArgsProduct({{10'000, 10'000'000}, {TrendChart::kBarChart, TrendChart::kLineChart}})
    ->Unit(benchmark::kMillisecond);

// One frame of exploring a million rows: a wheel step (zoom in, then out again) or a drag
// step, each followed by the render it causes. The argument: 0 zoom, 1 pan.
void BM_ZoomPanFrame(benchmark::State& state) {
    ShownChart s;
    s.chart.SetSeries(MakeValues(kMillion), TimeLabel);
    ApplyWindowScaling(s.chart, kMillion);
    s.chart.SetView(kMillion / 4, kMillion / 2);
    s.Render();
    const bool zoom = state.range(0) == 0;
    double direction = 1;
    for (auto _ : state) {
        if (zoom) {
            s.chart.ZoomAt(300, direction > 0 ? 1.25 : 0.8);
        } else {
            s.chart.PanByPixels(direction * 7);
        }
        direction = -direction;
        s.Render();
    }
}
BENCHMARK(BM_ZoomPanFrame)->ArgName("pan")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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
