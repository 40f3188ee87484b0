// Throughput of the core on a generated log of realistic shape: a timestamp frame before
// each beacon, now and then another frame, and bytes that need escaping.
// The log size is VELMIRA_BENCH_MB megabytes (default 320).

#include <benchmark/benchmark.h>

#include <cstdio>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "decoding/Beacon.h"
#include "export/Exports.h"
#include "export/RawFrameLogText.h"
#include "loading/KissReader.h"

using namespace velmira;

namespace {

void PutFrame(std::vector<std::uint8_t>& out, const test::Bytes& frame) {
    const test::Bytes kiss = test::Kiss(frame);
    out.insert(out.end(), kiss.begin(), kiss.end());
}

const std::vector<std::uint8_t>& Log() {
    static const std::vector<std::uint8_t> log = [] {
        const char* env = std::getenv("VELMIRA_BENCH_MB");
        const std::size_t size = (env != nullptr ? std::strtoull(env, nullptr, 10) : 320) << 20;
        std::vector<std::uint8_t> out;
        out.reserve(size + 4096);
        std::uint32_t counter = 0;
        test::Bytes beacon =
            test::B({0x00, 0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60, 0xA2, 0xB0, 0x60,
                     0xB4, 0xB4, 0x40, 0x61, 0x03, 0xF0, 0x81, 0x02, 0x03, 0x04});
        beacon.resize(kBeaconLength);
        test::Bytes other = test::B({0x00, 0x86, 0xA2, 0x40, 0x40, 0x40, 0x40, 0x60});
        other.resize(40);
        char time[64];
        while (out.size() < size) {
            const unsigned s = counter % 86400;
            std::snprintf(time, sizeof time, "2024-03-05 %02u:%02u:%02u", s / 3600, s / 60 % 60,
                          s % 60);
            PutFrame(out, test::TimeFrame(time));
            for (std::size_t i = test::kPayloadStart; i < kBeaconLength; ++i)
                beacon[i] = static_cast<std::uint8_t>((counter * 7 + i * 13) >> (i % 5));
            beacon[29] = static_cast<std::uint8_t>(counter >> 24);
            beacon[32] = static_cast<std::uint8_t>(counter);  // crosses C0 and DB now and then
            PutFrame(out, beacon);
            if (counter % 16 == 0) PutFrame(out, other);
            ++counter;
        }
        return out;
    }();
    return log;
}

void Decode(TelemetryState& state, const std::vector<std::uint8_t>& log) {
    KissDecoder decoder(state);
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    for (std::size_t at = 0; at < log.size(); at += kChunk)
        decoder.Feed(std::span(log).subspan(at, std::min(kChunk, log.size() - at)));
    decoder.Finish();
}

// Frames, records and the raw frame log, from bytes in memory.
void BM_Decode(benchmark::State& st) {
    const auto& log = Log();
    for (auto _ : st) {
        TelemetryState state;
        Decode(state, log);
        benchmark::DoNotOptimize(state.records.RecordCount());
        st.counters["records"] = static_cast<double>(state.records.RecordCount());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * log.size()));
}
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same through ReadKissFile from a file in the page cache.
void BM_ReadKissFile(benchmark::State& st) {
    const auto& log = Log();
    const std::string path = "/tmp/velmira-bench.kss";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        std::fwrite(log.data(), 1, log.size(), f);
        std::fclose(f);
    }
    for (auto _ : st) {
        TelemetryState state;
        if (ReadKissFile(state, path)) st.SkipWithError("read failed");
        benchmark::DoNotOptimize(state.records.RecordCount());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * log.size()));
    std::remove(path.c_str());
}
BENCHMARK(BM_ReadKissFile)->Unit(benchmark::kMillisecond)->UseRealTime();

class CountingSink final : public ByteSink {
  public:
    void Write(std::string_view bytes) override { size += bytes.size(); }
    std::size_t size = 0;
};

TelemetryState& Decoded() {
    static TelemetryState state = [] {
        TelemetryState s;
        Decode(s, Log());
        return s;
    }();
    return state;
}

void BM_Csv(benchmark::State& st) {
    const TelemetryState& state = Decoded();
    const auto names = DefaultFieldNames();
    for (auto _ : st) {
        CountingSink sink;
        WriteCsv(state.records, names, ".", sink);
        benchmark::DoNotOptimize(sink.size);
    }
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * state.records.RecordCount()));
}
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawFrameLogText(benchmark::State& st) {
    const TelemetryState& state = Decoded();
    for (auto _ : st) {
        CountingSink sink;
        WriteRawFrameLog(state.rawLog, sink);
        benchmark::DoNotOptimize(sink.size);
        st.counters["text_MB"] = static_cast<double>(sink.size) / (1 << 20);
    }
    st.SetItemsProcessed(static_cast<std::int64_t>(st.iterations() * state.rawLog.LineCount()));
}
BENCHMARK(BM_RawFrameLogText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The decoder's own rate: the same work as BM_Decode, with the allocator told to keep freed
// memory so that the stores land on pages touched before. On machines where first-touch
// page faults are slow (virtual machines), BM_Decode is bounded by them, not by decoding.
void BM_DecodeWarm(benchmark::State& st) {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest value glibc accepts
    mallopt(M_TRIM_THRESHOLD, -1);
#endif
    const auto& log = Log();
    {
        TelemetryState warmup;
        Decode(warmup, log);
    }
    for (auto _ : st) {
        TelemetryState state;
        Decode(state, log);
        benchmark::DoNotOptimize(state.records.RecordCount());
    }
    st.SetBytesProcessed(static_cast<std::int64_t>(st.iterations() * log.size()));
}
BENCHMARK(BM_DecodeWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// One value's CSV text from its reading, by divisor: the integer path every field takes
// (here with the divisor as a variable, where the CSV has it as a constant) against the
// general number text of the divided value, which divisors other than 1 and 10 once took.
void BM_ReadingText(benchmark::State& st) {
    const auto divisor = static_cast<double>(st.range(0));
    const auto precision = static_cast<int>(st.range(1));
    const bool general = st.range(2) != 0;
    char out[MaxNumberTextSize(1)];
    std::uint32_t reading = 12345;
    for (auto _ : st) {
        reading = reading * 1664525u + 1013904223u;  // every digit count, no pattern to learn
        char* end = general ? WriteNumberText(out, static_cast<double>(reading) / divisor, ".")
                            : WriteReadingText(out, reading, divisor, precision, ".");
        benchmark::DoNotOptimize(end);
    }
    st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_ReadingText)
    ->ArgNames({"divisor", "precision", "general"})
    ->Args({1, 0, 0})
    ->Args({10, 1, 0})
    ->Args({1000, 3, 0})
    ->Args({1000, 3, 1});

}  // namespace

BENCHMARK_MAIN();
