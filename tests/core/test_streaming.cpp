// The command-line tool's streaming reading against the window's stored reading: the CSV, the
// report and the summary times must be the same bytes, for any selection of logs and any way of
// cutting them into pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "export/Exports.h"
#include "loading/KissReader.h"
#include "streaming/StreamingExport.h"

using namespace velmira;
using namespace velmira::test;
namespace fs = std::filesystem;

namespace {

struct Exports {
    std::string csv;
    std::string report;
    std::string first;
    std::string last;
    std::uint64_t frames = 0;
};

// The window's reading: each log into one TelemetryState, then WriteCsv and WriteReport.
Exports Stored(const std::vector<Bytes>& logs, std::size_t record, std::string_view separator) {
    TelemetryState state;
    Exports out;
    for (const Bytes& log : logs) {
        KissDecoder decoder(state);
        decoder.Feed(log);
        decoder.Finish();
        out.frames += decoder.Stats().frames;
    }
    StringSink csv;
    WriteCsv(state.records, DefaultFieldNames(), separator, csv);
    StringSink report;
    WriteReport(ViewOfRecord(state, record, separator), state.rawLog, report);
    const std::size_t count = state.records.RecordCount();
    out.csv = csv.text;
    out.report = report.text;
    out.first = count > 0 ? std::string(state.records.RxTime(1)) : "";
    out.last = count > 0 ? std::string(state.records.RxTime(count)) : "";
    return out;
}

// The tool's reading, each log fed in pieces whose sizes cycle through pieceSizes.
Exports Streamed(const std::vector<Bytes>& logs, std::size_t record, std::string_view separator,
                 const std::vector<std::size_t>& pieceSizes) {
    StringSink csv;
    StringSink rawLog;
    StreamingExport streamed({.csv = &csv,
                              .rawFrameLog = &rawLog,
                              .decimalSeparator = separator,
                              .captureRecord = record});
    std::size_t turn = 0;
    for (const Bytes& log : logs) {
        for (std::size_t at = 0; at < log.size();) {
            const std::size_t n = std::min(pieceSizes[turn++ % pieceSizes.size()], log.size() - at);
            streamed.Feed(std::span(log).subspan(at, n));
            at += n;
        }
        streamed.EndLog();
    }
    streamed.Flush();
    StringSink report;
    WriteReportHead(ViewOfRecord(streamed.CapturedRecord().value_or(TelemetryRecord{}), separator),
                    report);
    report.Write(rawLog.text);
    WriteReportTail(report);
    return {csv.text, report.text, std::string(streamed.FirstRxTime()),
            std::string(streamed.LastRxTime()), streamed.Stats().frames};
}

// The summary's reading, with no output: the counts and times alone, on their own path.
Exports Counted(const std::vector<Bytes>& logs, std::size_t piece, std::uint64_t& beacons) {
    StreamingExport counted({});
    for (const Bytes& log : logs) {
        for (std::size_t at = 0; at < log.size(); at += piece)
            counted.Feed(std::span(log).subspan(at, std::min(piece, log.size() - at)));
        counted.EndLog();
    }
    beacons = counted.Stats().beacons;
    return {"", "", std::string(counted.FirstRxTime()), std::string(counted.LastRxTime()),
            counted.Stats().frames};
}

// Counting takes frames with escapes as they were read: a binary timestamp whose time needs
// escapes still sets the reception time, and a beacon that needs them is still one.
TEST(Streaming, CountingTakesFramesWithEscapesAsTheStoredReadingDoes) {
    const Bytes stamp = BinaryTimeFrame(0x0000'018C'C0DB'1234);  // C0 and DB among its bytes
    const Bytes beacon = Beacon("CQ", "QX0ZZ", Bytes(kPayloadLength, kFesc));
    const Bytes log = Cat({Kiss(stamp), Kiss(beacon), Kiss(stamp), Kiss(beacon), Kiss(beacon)});
    const Exports stored = Stored({log}, 1, ".");
    ASSERT_FALSE(stored.last.empty());
    std::uint64_t beacons = 0;
    const Exports counted = Counted({log}, log.size(), beacons);
    EXPECT_EQ(beacons, 3u);
    EXPECT_EQ(counted.first, stored.first);
    EXPECT_EQ(counted.last, stored.last);
    EXPECT_EQ(counted.frames, stored.frames);
}

Bytes ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A log of random frames: timestamps (some malformed), beacons with random payloads (so C0 and
// DB occur), other lengths, empty frames, shared FENDs, lone FESCs and junk before the first
// FEND; the last frame is left open now and then.
Bytes RandomLog(std::mt19937& rng, int frames) {
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    Bytes out;
    for (int k = pick(3); k > 0; --k) out.push_back(static_cast<std::uint8_t>(rng()));
    for (int i = 0; i < frames; ++i) {
        Bytes frame;
        switch (pick(6)) {
            case 0:
            case 1: {
                std::string t = "2024-03-05 10:" + std::to_string(10 + pick(50)) + ":0" +
                                std::to_string(pick(10)) + std::string(pick(4), 'x');
                if (pick(8) == 0) t[pick(static_cast<int>(t.size()))] = '\x07';
                frame = TimeFrame(t.substr(0, t.size() - pick(2) * 9));
                break;
            }
            case 2:
            case 3: {
                Bytes payload(kPayloadLength);
                for (auto& b : payload) b = pick(4) == 0 ? 0xC0 + pick(2) * 0x1B : rng() & 0xFF;
                frame = Beacon("CQ", "QX0ZZ", payload);
                break;
            }
            case 4:
                frame.resize(static_cast<std::size_t>(pick(90)));
                for (auto& b : frame) b = static_cast<std::uint8_t>(rng());
                break;
            default:
                frame = B({0x00, 0xDB, 0x41, 0xDB});  // lone FESCs stay as they are
                break;
        }
        const Bytes kiss = Kiss(frame);
        const bool shareFend = !out.empty() && out.back() == 0xC0 && pick(2) == 0;
        out.insert(out.end(), kiss.begin() + (shareFend ? 1 : 0), kiss.end());
    }
    if (pick(3) == 0) out.insert(out.end(), {0x00, 0x41, 0xDB});
    return out;
}

struct Selection {
    std::string name;
    std::vector<Bytes> logs;
};

std::vector<Selection> Selections() {
    const fs::path source = VELMIRA_SOURCE_DIR;
    std::vector<Selection> all;
    all.push_back({"samples",
                   {ReadFile(source / "samples/pass1.kss"), ReadFile(source / "samples/pass2.kss"),
                    ReadFile(source / "samples/Pass3.kss")}});
    std::mt19937 rng(20240305);
    for (int i = 0; i < 4; ++i)
        all.push_back({"random" + std::to_string(i),
                       {RandomLog(rng, 200), RandomLog(rng, 3), RandomLog(rng, 50)}});
    for (const char* folder : {"fuzz/corpus/fuzz_log", "fuzz/regressions/fuzz_log"}) {
        for (const auto& entry : fs::directory_iterator(source / folder))
            all.push_back({entry.path().filename().string(), {ReadFile(entry.path())}});
    }
    return all;
}

TEST(Streaming, WritesWhatTheStoredReadingWrites) {
    const std::vector<std::vector<std::size_t>> cuts = {{1 << 20}, {1}, {7, 1, 64, 3}, {75, 2}};
    for (const Selection& selection : Selections()) {
        const Exports whole = Stored(selection.logs, 1, ".");
        const std::size_t count = std::count(whole.csv.begin(), whole.csv.end(), '\n') - 1;
        if (selection.name.starts_with("random") || selection.name == "samples") {
            EXPECT_GT(count, 0u) << selection.name;
        }
        for (const std::size_t piece : {std::size_t{1} << 20, std::size_t{7}}) {
            std::uint64_t beacons = 0;
            const Exports counted = Counted(selection.logs, piece, beacons);
            EXPECT_EQ(beacons, count) << selection.name << " piece " << piece;
            EXPECT_EQ(counted.first, whole.first) << selection.name << " piece " << piece;
            EXPECT_EQ(counted.last, whole.last) << selection.name << " piece " << piece;
            EXPECT_EQ(counted.frames, whole.frames) << selection.name << " piece " << piece;
        }
        for (const std::size_t record : {std::size_t{1}, count / 2 + 1, count, count + 1}) {
            for (const std::string_view separator : {".", ","}) {
                const Exports stored = Stored(selection.logs, record, separator);
                for (const auto& pieces : cuts) {
                    SCOPED_TRACE(selection.name + " record " + std::to_string(record) + " sep " +
                                 std::string(separator) + " first piece " +
                                 std::to_string(pieces.front()));
                    const Exports streamed = Streamed(selection.logs, record, separator, pieces);
                    ASSERT_EQ(streamed.csv, stored.csv);
                    ASSERT_EQ(streamed.report, stored.report);
                    ASSERT_EQ(streamed.first, stored.first);
                    ASSERT_EQ(streamed.last, stored.last);
                    ASSERT_EQ(streamed.frames, stored.frames);
                }
            }
        }
    }
}

}  // namespace

namespace {

// The tool's CSV alone, without the raw frame log, from the log fed in pieces of piece bytes.
std::string StreamedCsv(const Bytes& log, std::size_t piece, std::uint64_t* longFrames = nullptr) {
    StringSink csv;
    StreamingExport streamed({.csv = &csv});
    for (std::size_t at = 0; at < log.size(); at += piece)
        streamed.Feed(std::span(log).subspan(at, std::min(piece, log.size() - at)));
    streamed.EndLog();
    streamed.Flush();
    if (longFrames != nullptr) *longFrames = streamed.LongFrames();
    return csv.text;
}

// A frame longer than the limit (a FEND lost in a noisy pass) changes none of the records:
// not the beacon after it, nor the reception times.
TEST(Streaming, AFrameOverTheLimitLeavesTheRecordsAsWithoutIt) {
    Bytes junk(StreamingExport::kFrameLimit + 1000, 0x41);
    junk[0] = 0x00;
    junk[100] = 0xDB;  // escapes: the copying path
    junk[101] = 0xDC;
    Bytes dated = TimeFrame("2024-03-05 11:00:00");  // dated text, yet no timestamp: too long
    dated.resize(StreamingExport::kFrameLimit + 1, 'x');
    const Bytes before =
        Cat({Kiss(TimeFrame("2024-03-05 10:15:30")), Kiss(Beacon("CQ", "QX0ZZ", Bytes(54, 0x01)))});
    const Bytes after = Kiss(Beacon("CQ", "QX0ZZ", Bytes(54, 0x02)));
    const Bytes plain = Cat({before, after});
    const std::string expected = StreamedCsv(plain, plain.size());
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 3);

    for (const Bytes& frame : {junk, dated}) {
        // The opening FEND alone, as a log that lost the closing one has it.
        const Bytes log = Cat({before, B({0xC0}), Escape(frame), after});
        for (const std::size_t piece : {log.size(), std::size_t{4096}, std::size_t{1000}}) {
            std::uint64_t longFrames = 0;
            EXPECT_EQ(StreamedCsv(log, piece, &longFrames), expected) << "piece " << piece;
            EXPECT_EQ(longFrames, 1u);
        }
    }
    // The report's raw frame log keeps printing the frame, as the window's does.
    const Bytes log = Cat({before, Kiss(junk), after});
    const Exports stored = Stored({log}, 1, ".");
    const Exports streamed = Streamed({log}, 1, ".", {4096});
    EXPECT_EQ(streamed.report, stored.report);
    EXPECT_EQ(streamed.csv, expected);
    EXPECT_EQ(streamed.frames, 4u);
}

}  // namespace
