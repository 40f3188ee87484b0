// Timings of the "Passes" window on a live source over a long log: the fill after a read of a
// few records on a store of 10 million records (166 667 passes of 60 beacons, one every 90
// minutes), with each record's elevation from an orbit. Beside it what a read cost before the
// window followed the records: every record grouped again and a table item made for each cell
// of every pass. VELMIRA_BENCH_RECORDS sets another number of records.

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "app/LocaleText.h"
#include "app/form1/Form1.h"
#include "app/orbit/OrbitCommands.h"
#include "app/orbit/PassesWindow.h"
#include "core/KissBytes.h"
#include "loading/KissReader.h"
#include "state/TimeText.h"

namespace {

constexpr std::uint64_t kStartMs = 1709633730000;  // 2024-03-05 10:15:30 UTC
constexpr std::size_t kReadRecords = 5;            // a live read: a few beacons

std::size_t BenchRecords() {
    const char* text = std::getenv("VELMIRA_BENCH_RECORDS");
    if (text == nullptr) return 10'000'000;
    return static_cast<std::size_t>(std::strtoull(text, nullptr, 10));
}

// Appends record i of the log: passes of 60 beacons 10 s apart, one every 90 minutes, each
// beacon after its own timestamp frame, as a station's log is.
void AppendRecord(velmira::TelemetryState& state, std::size_t i) {
    static velmira::ReadStats stats;
    const std::uint64_t ms = kStartMs + (i / 60) * 5'400'000 + (i % 60) * 10'000;
    const auto text = velmira::UtcSecondText(ms);
    velmira::ProcessFrame(
        state, velmira::test::TimeFrame(std::string_view(text.data(), text.size())), stats);
    velmira::test::Bytes payload(54, 0);
    payload[1] = static_cast<std::uint8_t>((i * 7) % 251);
    velmira::ProcessFrame(state, velmira::test::Beacon("QX0ZZ", "CQ", payload), stats);
}

// The window with the big store and an orbit (a sun-synchronous orbit of about 500 km
// without drag: the records span decades, over which a decaying model would fail).
struct BigWindow {
    QTemporaryDir dir;
    std::unique_ptr<velmira::Form1> form;
    std::size_t records = 0;

    BigWindow() {
        const QString tle = dir.filePath("bench.tle");
        QFile file(tle);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(
                "VELMIRA\n"
                "1 99901U 24001A   24065.42000000  .00000000  00000-0  00000-0 0  9998\n"
                "2 99901  97.4000  60.0000 0012000 090.0000 270.0000 15.21000000 12346\n");
        }
        file.close();
        form = std::make_unique<velmira::Form1>();
        velmira::OrbitSettings settings;
        settings.tlePath = tle.toStdString();
        settings.station = velmira::Station{48.5, 9.25, 420};
        form->Orbits().Apply(settings);
        const std::size_t n = BenchRecords();
        for (; records < n; ++records) AppendRecord(form->State(), records);
    }
    void Read(std::size_t n) {
        for (const std::size_t end = records + n; records < end; ++records)
            AppendRecord(form->State(), records);
    }
};

BigWindow& Big() {
    static BigWindow* big = new BigWindow;  // kept for the whole run
    return *big;
}

// A read of a few records, then the fill: range(0) 1 as the window follows the records, 0
// with every record grouped again (Restart), as each read did before.
void BM_FillAfterRead(benchmark::State& state) {
    BigWindow& big = Big();
    if (big.form->Orbits().Orbit() == nullptr) {
        state.SkipWithError("the element set does not read");
        return;
    }
    const auto opening = std::chrono::steady_clock::now();
    velmira::PassesWindow window(*big.form);
    window.show();
    QApplication::processEvents();
    state.counters["first_fill_s"] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - opening).count();
    const bool follow = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        big.Read(kReadRecords);
        if (!follow) window.Restart();
        state.ResumeTiming();
        window.Fill();
        QApplication::processEvents();  // the rows shown anew
    }
    state.counters["records"] = static_cast<double>(big.records);
    state.counters["passes"] = static_cast<double>(window.Table()->model()->rowCount());
}
BENCHMARK(BM_FillAfterRead)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(5);

constexpr std::size_t kMostRecordsBefore = 100'000;

// What a fill after a read did before: every record grouped again, then the whole table of
// items made anew, 8 a pass, as the window was.
void BM_FillAfterReadBefore(benchmark::State& state) {
    BigWindow& big = Big();
    // Its cost grows with the square of the passes (the header measures its columns again for
    // each item): 10 s at 20,000 records, hours at the default 10 million.
    if (big.records > kMostRecordsBefore) {
        state.SkipWithError(
            "takes hours on this many records: run it with "
            "VELMIRA_BENCH_RECORDS=20000");
        return;
    }
    QTableWidget table;
    table.setColumnCount(velmira::PassesWindow::kColumns);
    table.verticalHeader()->hide();
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table.resize(820, 360);
    table.show();
    std::size_t passes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        big.Read(kReadRecords);
        state.ResumeTiming();
        const std::vector<velmira::HeardPass> all = velmira::PassesOfRecords(*big.form);
        const std::string separator = velmira::ui::DecimalSeparator(big.form->TextLocale());
        table.setRowCount(static_cast<int>(all.size()));
        for (std::size_t p = 0; p < all.size(); ++p) {
            const auto cells = velmira::HeardPassCells(all[p], separator, true);
            for (int c = 0; c < velmira::PassesWindow::kColumns; ++c) {
                auto* item = new QTableWidgetItem(  // owned by the table
                    QString::fromStdString(cells[static_cast<std::size_t>(c)]));
                table.setItem(static_cast<int>(p), c, item);
            }
        }
        QApplication::processEvents();
        passes = all.size();
    }
    state.counters["records"] = static_cast<double>(big.records);
    state.counters["passes"] = static_cast<double>(passes);
}
BENCHMARK(BM_FillAfterReadBefore)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
