// Timings of the "Plots" window on 10 million records: opening it (time index, field blocks,
// first paint) with one pane and with four, a zoom or pan frame of four panes over all
// records and over one pass, without and with millions of violations marked, and the time
// index alone with its bytes per record; the same frame with geometry fields of an orbit.

#include <QApplication>
#include <QPixmap>
#include <QSettings>

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/DesktopSettings.h"
#include "app/UserDialogs.h"
#include "app/plots/GeometrySeries.h"
#include "app/plots/PlotArea.h"
#include "app/plots/PlotsWindow.h"
#include "core/KissBytes.h"
#include "loading/KissReader.h"
#include "orbit/SatelliteOrbit.h"
#include "orbit/Tle.h"
#include "state/TelemetryState.h"
#include "state/TimeIndex.h"
#include "state/TimeText.h"

namespace {

constexpr std::size_t kRecords = 10'000'000;
constexpr std::uint64_t kStartMs = 1709633730000;  // 2024-03-05 10:15:30 UTC

// Passes of 60 beacons 10 s apart, one every 90 minutes, each after its own timestamp frame,
// as a station's logs are.
const velmira::TelemetryState& BigState() {
    static const velmira::TelemetryState* state = [] {
        auto* s = new velmira::TelemetryState;  // kept for the whole run
        velmira::ReadStats stats;
        velmira::test::Bytes payload(54, 0);
        for (std::size_t i = 0; i < kRecords; ++i) {
            const std::uint64_t ms = kStartMs + (i / 60) * 5'400'000 + (i % 60) * 10'000;
            const auto text = velmira::UtcSecondText(ms);
            ProcessFrame(*s, velmira::test::TimeFrame(std::string_view(text.data(), text.size())),
                         stats);
            const auto wave = static_cast<std::uint8_t>((i * 7) % 251);
            payload[0] = 0;
            payload[1] = wave;  // field 0
            payload[4] = 0xFF;
            payload[5] = static_cast<std::uint8_t>(100 + i % 60);  // field 2
            payload[6] = 0xFF;
            payload[7] = static_cast<std::uint8_t>(wave ^ 0x55);  // field 3
            payload[35] = 0xFF;
            payload[36] = static_cast<std::uint8_t>(140 + i % 13);  // field 12
            ProcessFrame(*s, velmira::test::Beacon("QX0ZZ", "CQ", payload), stats);
        }
        return s;
    }();
    return *state;
}

void SetRememberedPanes(int panes) {
    QSettings settings(velmira::ui::SettingsFilePath(), QSettings::IniFormat);
    const QStringList four{"line:0", "line:2", "points:3", "bars:12"};
    settings.setValue("Plots/panes", four.mid(0, panes));
    settings.remove("Plots/geometry");
}

// Creating the window over all records, showing it and painting it once.
void BM_OpenPlots(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    velmira::ui::QtUserDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        SetRememberedPanes(static_cast<int>(state.range(0)));
        state.ResumeTiming();
        velmira::PlotsWindow window(s.records, dialogs, nullptr);
        window.resize(1280, 800);
        window.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(window.grab().cacheKey());
    }
    state.counters["records"] = static_cast<double>(s.records.RecordCount());
}
BENCHMARK(BM_OpenPlots)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(3);

// One frame of zooming or panning four panes: the view moves, the area is drawn. With
// range(1) 1, limits on fields 0 and 2 put about 4 million of their values out of band: their
// marks are drawn too.
void BM_ZoomPanFrame(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    velmira::ui::QtUserDialogs dialogs;
    SetRememberedPanes(4);
    velmira::PlotsWindow window(s.records, dialogs, nullptr);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    velmira::PlotArea& area = *window.Plots();
    if (state.range(1) == 1) {
        velmira::LimitSet limits;
        limits.fields[0].redHigh = 20;
        limits.fields[2].yellowHigh = -110;
        area.SetLimits(limits);
        state.counters["violations"] = static_cast<double>(area.Violations().size());
    }
    const auto [all0, all1] = area.View();
    // range(0) 0: all records in view; 1: one day (16 passes) from the first record, not from
    // the margin before it, where a day holds no record.
    const double t0 = state.range(0) == 0 ? all0 : area.Index().Time(0);
    const double span = state.range(0) == 0 ? all1 - all0 : 86400;
    double shift = 0;
    for (auto _ : state) {
        shift = shift > span ? 0 : shift + span / 100;
        area.SetView(t0 + shift, t0 + shift + span);
        QPixmap frame(area.size());
        area.render(&frame);
        benchmark::DoNotOptimize(frame.cacheKey());
    }
}
BENCHMARK(BM_ZoomPanFrame)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

// A frame as BM_ZoomPanFrame's (range(0) the same), of four panes of which two plot the
// geometry of an orbit: RF error with Doppler, and Elevation. Their values are computed when
// the window first paints, before the frames are timed.
std::optional<velmira::PlotOrbit> BenchOrbit() {
    // A sun-synchronous orbit of about 500 km, its epoch at the first record, without drag: the
    // records span decades, over which a decaying model would fail.
    constexpr std::string_view kTle =
        "VELMIRA\n"
        "1 99901U 24001A   24065.42000000  .00000000  00000-0  00000-0 0  9998\n"
        "2 99901  97.4000  60.0000 0012000 090.0000 270.0000 15.21000000 12346\n";
    velmira::TleFile file = velmira::ParseTle(kTle, "bench.tle");
    velmira::Status status;
    auto sets = velmira::SetsOfSatellite(file, "", "bench.tle", status);
    if (status || sets.empty()) return std::nullopt;
    return velmira::PlotOrbit{std::make_shared<const velmira::SatelliteOrbit>(std::move(sets)),
                              velmira::Station{48.5, 9.25, 420}, 437.25};
}

// Two geometry fields computed together for every record, as the first paint of their panes
// does.
void BM_GeometrySeries(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    const std::optional<velmira::PlotOrbit> orbit = BenchOrbit();
    if (!orbit) {
        state.SkipWithError("the element set does not read");
        return;
    }
    for (auto _ : state) {
        velmira::GeometrySeries doppler(*orbit, velmira::kDopplerField);
        velmira::GeometrySeries elevation(*orbit, velmira::kElevationField);
        const std::array<velmira::GeometrySeries*, 2> both{&doppler, &elevation};
        velmira::GeometrySeries::SyncTogether(both, s.records);
        benchmark::DoNotOptimize(doppler.Values().data());
    }
    state.counters["ns_per_record"] = benchmark::Counter(
        static_cast<double>(kRecords),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GeometrySeries)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ZoomPanGeometryFrame(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    velmira::ui::QtUserDialogs dialogs;
    const std::optional<velmira::PlotOrbit> orbit = BenchOrbit();
    if (!orbit) {
        state.SkipWithError("the element set does not read");
        return;
    }
    QSettings settings(velmira::ui::SettingsFilePath(), QSettings::IniFormat);
    settings.setValue("Plots/panes", QStringList{"line:0", "line:6,22", "points:18", "bars:12"});
    settings.sync();
    // The first paint computes both geometry fields for every record: said, not timed.
    const auto opening = std::chrono::steady_clock::now();
    velmira::PlotsWindow window(s.records, dialogs, nullptr, *orbit);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();
    velmira::PlotArea& area = *window.Plots();
    benchmark::DoNotOptimize(window.grab().cacheKey());
    state.counters["first_paint_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
    const auto [all0, all1] = area.View();
    const double t0 = state.range(0) == 0 ? all0 : area.Index().Time(0);
    const double span = state.range(0) == 0 ? all1 - all0 : 86400;
    double shift = 0;
    for (auto _ : state) {
        shift = shift > span ? 0 : shift + span / 100;
        area.SetView(t0 + shift, t0 + shift + span);
        QPixmap frame(area.size());
        area.render(&frame);
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    state.counters["panes"] = static_cast<double>(area.Panes().size());
}
BENCHMARK(BM_ZoomPanGeometryFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The time index alone: the reception times read and parsed, as the on-board index is made
// when chosen; beside it the bytes of the reception index the store kept while loading.
void BM_TimeIndex(benchmark::State& state) {
    const velmira::TelemetryState& s = BigState();
    std::size_t bytes = 0;
    for (auto _ : state) {
        velmira::TimeIndex index;
        index.Update(s.records);
        bytes = index.MemoryBytes();
        benchmark::DoNotOptimize(index.Size());
    }
    state.counters["bytes_per_record"] = static_cast<double>(bytes) / static_cast<double>(kRecords);
    state.counters["kept_bytes_per_record"] =
        static_cast<double>(s.records.RxTimeIndex().MemoryBytes()) / static_cast<double>(kRecords);
}
BENCHMARK(BM_TimeIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
