// Timings of the "Raw Frames" window on a log of 3 million frames: opening it (index, model,
// first paint), filtering by kind, and a search that finds nothing and so reads every frame.

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "app/rawframes/RawFrameModel.h"
#include "app/rawframes/RawFramesWindow.h"
#include "core/KissBytes.h"
#include "state/TelemetryState.h"

namespace {

constexpr int kFrames = 3'000'000;

// A log shaped like a pass: a timestamp frame, a beacon, and every other time a short reply.
// Only the raw frame log is filled; the viewer reads nothing else of the state.
const velmira::TelemetryState& BigState() {
    static const velmira::TelemetryState* state = [] {
        auto* s = new velmira::TelemetryState;  // kept for the whole run
        const velmira::test::Bytes stamp = velmira::test::TimeFrame("2024-03-05 10:15:30");
        velmira::test::Bytes beacon = velmira::test::Beacon("QX0ZZ", "CQ", {});
        const velmira::test::Bytes reply(24, 0x5A);
        for (int i = 0; s->rawLog.LineCount() < static_cast<std::size_t>(kFrames); ++i) {
            s->rawLog.Append(stamp, true);
            beacon[30] = static_cast<std::uint8_t>(i);
            s->rawLog.Append(beacon, false);
            if (i % 2 == 0) s->rawLog.Append(reply, false);
        }
        return s;
    }();
    return *state;
}

// Creating the window over the whole log, showing it and painting it once.
void BM_OpenViewer(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    for (auto _ : state) {
        velmira::RawFramesWindow window(s.rawLog, s.records, nullptr);
        window.show();
        QApplication::processEvents();
        const QPixmap shot = window.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    state.counters["frames"] = static_cast<double>(s.rawLog.LineCount());
}
BENCHMARK(BM_OpenViewer)->Unit(benchmark::kMillisecond);

// The index alone, which opening the window builds.
void BM_IndexLog(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    for (auto _ : state) {
        velmira::RawFrameIndex index(s.rawLog);
        benchmark::DoNotOptimize(index.Update());
    }
}
BENCHMARK(BM_IndexLog)->Unit(benchmark::kMillisecond);

// Switching the kind filter to beacons and back to all, painting each.
void BM_FilterBeacons(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    velmira::RawFramesWindow window(s.rawLog, s.records, nullptr);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        window.KindBox()->setCurrentIndex(2);
        benchmark::DoNotOptimize(window.grab().cacheKey());
        window.KindBox()->setCurrentIndex(0);
        benchmark::DoNotOptimize(window.grab().cacheKey());
    }
}
BENCHMARK(BM_FilterBeacons)->Unit(benchmark::kMillisecond);

// A search for bytes no frame holds: the worst case, every frame turned to hex.
void BM_SearchMiss(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    velmira::RawFrameModel model(s.rawLog);
    model.Refresh();
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.Find(QStringLiteral("DEADBEEF"), 0));
    }
}
BENCHMARK(BM_SearchMiss)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    QApplication app(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
