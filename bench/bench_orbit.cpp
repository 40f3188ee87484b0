// The orbit layer's costs: one SGP4 propagation (near-Earth and deep-space), one propagation
// with the station's look angles, the sampled geometry of a record, and a week of predicted
// passes; the passes heard, one record at a time.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "orbit/HeardPasses.h"
#include "orbit/Passes.h"
#include "orbit/RecordGeometry.h"

using namespace velmira;

namespace {

// CBERS 2 (sun-synchronous, 780 km) and Molniya 2-14 (12-hour resonance), from the SGP4
// verification set.
constexpr const char* kSets =
    "1 28057U 03049A   06177.78615833  .00000060  00000-0  35940-4 0  1836\n"
    "2 28057  98.4283 247.6961 0000884  88.1964 271.9322 14.35478080140550\n"
    "1 08195U 75081A   06176.33215444  .00000099  00000-0  11873-3 0   813\n"
    "2 08195  64.1586 279.0717 6877146 264.7651  20.2257  2.00491383225656\n";

const ElementSet& Set(int index) {
    static const TleFile file = ParseTle(kSets, "bench");
    return file.sets.at(static_cast<std::size_t>(index));
}

void BM_Propagate(benchmark::State& state) {
    const Sgp4 model(Set(static_cast<int>(state.range(0))));
    TemeState out;
    double t = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(model.Propagate(t, out));
        benchmark::DoNotOptimize(out);
        t += 0.37;  // minutes; a day's worth over a few thousand iterations
        if (t > 1440) t = 0;
    }
}
// 0: near-Earth, 1: deep-space with resonance (integrated from epoch, so it grows with time).
BENCHMARK(BM_Propagate)->Arg(0)->Arg(1);

void BM_LookAt(benchmark::State& state) {
    const Sgp4 model(Set(0));
    const Station station{50.08, 14.42, 300};
    const double epoch = Set(0).EpochUnixSeconds();
    double t = 0;
    LookAngles look;
    for (auto _ : state) {
        benchmark::DoNotOptimize(LookAt(model, station, epoch + t, look));
        benchmark::DoNotOptimize(look);
        t += 22.2;
        if (t > 86400) t = 0;
    }
}
BENCHMARK(BM_LookAt);

// The geometry and Doppler of one record, as the CSV asks for each: Arg is the time between
// records in milliseconds (a dense log, gen_kiss's 10 s, or one beacon a minute).
void BM_OrbitSampler(benchmark::State& state) {
    const SatelliteOrbit orbit({Set(0)});
    OrbitSampler sampler(orbit, {50.08, 14.42, 300}, 437.525);
    const double epoch = Set(0).EpochUnixSeconds();
    const double step = static_cast<double>(state.range(0)) / 1000;
    double t = 0;
    RecordGeometry g;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sampler.At(epoch + t, g));
        benchmark::DoNotOptimize(g);
        t += step;
        if (t > 86400) t = 0;
    }
}
BENCHMARK(BM_OrbitSampler)->Arg(100)->Arg(10000)->Arg(60000);

void BM_PredictWeek(benchmark::State& state) {
    const Sgp4 model(Set(0));
    const Station station{50.08, 14.42, 300};
    const double epoch = Set(0).EpochUnixSeconds();
    for (auto _ : state) {
        Sgp4Error error = Sgp4Error::None;
        benchmark::DoNotOptimize(PredictPasses(model, station, epoch, epoch + 7 * 86400, 0, error));
    }
}
BENCHMARK(BM_PredictWeek)->Unit(benchmark::kMillisecond);

// One record handed to the passes heard, with its elevation and time text: passes of 120
// beacons 5 s apart, 90 minutes between them.
void BM_HeardPassGrouper(benchmark::State& state) {
    HeardPassGrouper grouper({});
    const std::string text = "2024-03-05 10:15:30";
    std::uint64_t k = 0;
    for (auto _ : state) {
        const double t = static_cast<double>(k / 120) * 5400 + static_cast<double>(k % 120) * 5;
        grouper.Add(t, k & 1, static_cast<double>(k % 120) - 10, text);
        ++k;
    }
    benchmark::DoNotOptimize(grouper.Finish());
}
BENCHMARK(BM_HeardPassGrouper);

}  // namespace

BENCHMARK_MAIN();
