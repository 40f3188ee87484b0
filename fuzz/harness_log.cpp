#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/Beacon.h"
#include "export/Exports.h"
#include "export/RawFrameLogText.h"
#include "fuzz/Check.h"
#include "fuzz/Harnesses.h"
#include "fuzz/LineSink.h"
#include "fuzz/ReferenceLog.h"
#include "loading/KissReader.h"
#include "loading/SatnogsLog.h"
#include "streaming/StreamingExport.h"
#include "streaming/TimeSeries.h"

namespace velmira::fuzz {

namespace {

// Lines of a report before the raw frame log: banner, rule, blank, time, blank, 18 fields,
// blank, "Raw frames:"; one more blank line follows the log.
constexpr std::size_t kReportFixedLines = 2 + 1 + 1 + 1 + kFieldCount + 1 + 1;

// Cut points come from the input itself, so the fuzzer moves them as it mutates. Half of
// them fall just after an FESC, where a piece boundary splits an escape pair; the others
// anywhere. An empty piece with no data behind it is fed too, as callers may do.
template <typename Decoder>
void FeedInPieces(Decoder& decoder, std::span<const std::uint8_t> bytes) {
    std::uint32_t seed = 0x9E3779B9u ^ static_cast<std::uint32_t>(bytes.size());
    if (!bytes.empty()) seed ^= static_cast<std::uint32_t>(bytes.back()) * 0x01000193u;
    std::array<std::size_t, 3> cuts{};
    for (std::size_t& cut : cuts) {
        seed = seed * 1664525u + 1013904223u;
        cut = (seed >> 8) % (bytes.size() + 1);
        if ((seed & 0x80u) != 0 && cut < bytes.size()) {
            const auto* esc = static_cast<const std::uint8_t*>(
                std::memchr(bytes.data() + cut, kFesc, bytes.size() - cut));
            if (esc != nullptr) cut = static_cast<std::size_t>(esc - bytes.data()) + 1;
        }
    }
    std::sort(cuts.begin(), cuts.end());
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        decoder.Feed(bytes.subspan(at, cut - at));
        at = cut;
    }
    decoder.Feed(std::span<const std::uint8_t>{});
    decoder.Feed(bytes.subspan(at));
}

// The CSV header's names, made once: the fuzzer writes a CSV for every input.
const std::array<std::string, kFieldCount>& FieldNames() {
    static const std::array<std::string, kFieldCount> names = DefaultFieldNames();
    return names;
}

// The record view shows each value as its number text and unit; reading the number back
// must give the stored value exactly, whichever decimal separator was used.
void CheckView(const ReportView& view, const TelemetryRecord& record, char separator) {
    FUZZ_CHECK(view.rxTime == record.RxTime());
    for (int i = 0; i < kFieldCount; ++i) {
        std::string text = view.values[static_cast<std::size_t>(i)];
        std::replace(text.begin(), text.end(), separator, '.');
        double parsed = 0;
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), parsed);
        FUZZ_CHECK(ec == std::errc{});
        FUZZ_CHECK(parsed == record.Values[static_cast<std::size_t>(i)]);
        FUZZ_CHECK(std::string_view(end, text.data() + text.size()) == UnitText(i));
    }
}

// Every record reads the same through Record, Value and RxTime, and as the reference
// reads the beacon frames of the log.
void CheckRecords(const RecordStore& records, const std::vector<ReferenceFrame>& frames) {
    std::size_t k = 0;
    for (const ReferenceFrame& f : frames) {
        if (f.bytes.size() != kBeaconLength) continue;
        ++k;
        FUZZ_CHECK(k <= records.RecordCount());
        const TelemetryRecord r = records.Record(k);
        FUZZ_CHECK(records.RxTime(k) == std::string_view(f.timeText).substr(0, 19));
        FUZZ_CHECK(r.RxTime() == records.RxTime(k));
        FUZZ_CHECK(r.Path() == ReferencePath(f.bytes));
        for (int i = 0; i < kFieldCount; ++i) {
            const double value = r.Values[static_cast<std::size_t>(i)];
            FUZZ_CHECK(value ==
                       ReferenceFieldValue(f.bytes, FieldTable()[static_cast<std::size_t>(i)]));
            FUZZ_CHECK(records.Value(k, i) == value);
        }
        FUZZ_CHECK(records.Value(k, -1) == 0 && records.Value(k, kFieldCount) == 0);
    }
    FUZZ_CHECK(k == records.RecordCount());
}

// The CSV has a header and one line per record, every field closed by ";".
void CheckCsv(const RecordStore& records, std::string_view separator) {
    LineSink csv;
    WriteCsv(records, FieldNames(), separator, csv);
    FUZZ_CHECK(csv.lines == records.RecordCount() + 1);
    FUZZ_CHECK(csv.semicolonLines == csv.lines);
    FUZZ_CHECK(csv.strayBreaks == 0 && csv.EndsWithLineBreak());
}

// The report of record k (outside the store, the window's record of zeros) shows the
// record's values and holds the whole raw frame log.
void CheckReport(const TelemetryState& state, std::size_t k, std::string_view separator) {
    const ReportView view = ViewOfRecord(state, k, separator);
    const bool stored = k >= 1 && k <= state.records.RecordCount();
    CheckView(view, stored ? state.records.Record(k) : TelemetryRecord{}, separator.front());
    LineSink report;
    WriteReport(view, state.rawLog, report);
    FUZZ_CHECK(report.lines == kReportFixedLines + state.rawLog.LineCount() + 1);
    FUZZ_CHECK(report.strayBreaks == 0 && report.EndsWithLineBreak());
}

// The command-line tool's streaming reading must write the very bytes that the window's
// stored reading gives: CSV, report (of the last record, or of zeros) and summary times.
// storedRawLog is the stored reading's raw frame log text; full compares the reports
// byte for byte rather than by their parts.
void CheckStreaming(const TelemetryState& state, std::span<const std::uint8_t> bytes,
                    std::string_view separator, std::string_view storedRawLog, bool full) {
    const std::size_t count = state.records.RecordCount();
    StringSink csv;
    StringSink rawLog;
    StringSink jsonl;
    StringSink points;
    JsonLinesWriter json(jsonl);
    LineProtocolWriter lines(points);
    json.StartLog("fuzz.kss");
    lines.StartLog("fuzz.kss");
    StreamingExport streamed(
        {.csv = &csv,
         .rawFrameLog = &rawLog,
         .decimalSeparator = separator,
         .captureRecord = count,
         .onBeaconWholeTime = [&](std::uint64_t record, std::string_view timeText,
                                  const std::uint8_t* beacon) {
             json.OnBeacon(record, timeText, beacon);
             lines.OnBeacon(timeText, beacon);
         }});
    FeedInPieces(streamed, bytes);
    streamed.EndLog();
    streamed.Flush();
    json.Flush();
    lines.Flush();

    // One line per beacon (a point only for those with a time), whatever bytes the time
    // texts and call signs hold: no control character may end a line early.
    const auto lineCount = [](std::string_view text) FUZZ_UNTRACED {
        std::size_t n = 0;
        for (const char c : text) {
            FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 || c == '\n');
            n += static_cast<std::size_t>(c == '\n');
        }
        return n;
    };
    FUZZ_CHECK(lineCount(jsonl.text) == count);
    FUZZ_CHECK(lineCount(points.text) + lines.LeftOut() == count);
    // InfluxDB keeps one point per series (measurement and tags) and time: none may share both,
    // however the times step.
    std::vector<std::pair<std::string_view, std::string_view>> seriesAndTimes;
    for (std::size_t at = 0; at < points.text.size();) {
        const std::size_t end = points.text.find('\n', at);
        const std::string_view line(points.text.data() + at, end - at);
        seriesAndTimes.emplace_back(line.substr(0, line.find(' ')), line.substr(line.rfind(' ')));
        at = end + 1;
    }
    std::sort(seriesAndTimes.begin(), seriesAndTimes.end());
    FUZZ_CHECK(std::adjacent_find(seriesAndTimes.begin(), seriesAndTimes.end()) ==
               seriesAndTimes.end());

    StringSink storedCsv;
    WriteCsv(state.records, FieldNames(), separator, storedCsv);
    FUZZ_CHECK(csv.text == storedCsv.text);

    // A report is a head, made from the view of one record, which shows only its reception
    // time and values; then the raw frame log and a fixed tail. So the reports agree when the
    // captured record shows what the stored one does and the raw frame logs agree. Making
    // and comparing the whole reports takes two views and heads of a hundred allocations
    // between them, which under ASan cost more than the rest of the comparison: that is
    // left to the inputs checked fully.
    const TelemetryRecord captured = streamed.CapturedRecord().value_or(TelemetryRecord{});
    const TelemetryRecord last = count > 0 ? state.records.Record(count) : TelemetryRecord{};
    FUZZ_CHECK(captured.RxTime() == last.RxTime() && captured.Values == last.Values);
    FUZZ_CHECK(rawLog.text == storedRawLog);
    if (full) {
        StringSink report;
        WriteReportHead(ViewOfRecord(captured, separator), report);
        report.Write(rawLog.text);
        WriteReportTail(report);
        StringSink storedReport;
        WriteReport(ViewOfRecord(state, count, separator), state.rawLog, storedReport);
        FUZZ_CHECK(report.text == storedReport.text);
    }

    FUZZ_CHECK(streamed.Stats().beacons == count);
    FUZZ_CHECK(streamed.FirstRxTime() == (count > 0 ? state.records.RxTime(1) : ""));
    FUZZ_CHECK(streamed.LastRxTime() == (count > 0 ? state.records.RxTime(count) : ""));
}

// However the stream is cut, a KISS log must read as the plain reading of it whole does.
// storedRawLog is the raw frame log text of the state.
void CheckAgainstReference(const TelemetryState& state, const ReadStats& stats,
                           std::span<const std::uint8_t> bytes, std::string_view storedRawLog) {
    const ReferenceLog reference(bytes);
    const std::vector<ReferenceFrame>& frames = reference.Frames();
    const auto count = [&](auto pred) {
        return static_cast<std::uint64_t>(std::count_if(frames.begin(), frames.end(), pred));
    };
    FUZZ_CHECK(stats.frames == frames.size() && state.rawLog.LineCount() == frames.size());
    FUZZ_CHECK(stats.timestamps == count([](const ReferenceFrame& f) { return f.isTimestamp; }));
    FUZZ_CHECK(stats.beacons ==
               count([](const ReferenceFrame& f) { return f.bytes.size() == kBeaconLength; }));

    FUZZ_CHECK(storedRawLog == ReferenceRawLog(frames));

    CheckRecords(state.records, frames);
}

bool everyLogFully = false;

// FNV-1a: a cheap hash that any change of the input moves.
FUZZ_UNTRACED std::uint32_t HashOf(std::span<const std::uint8_t> bytes) {
    std::uint32_t hash = 2166136261u;
    for (const std::uint8_t b : bytes) hash = (hash ^ b) * 16777619u;
    return hash;
}

}  // namespace

void CheckEveryLogFully(bool full) {
    everyLogFully = full;
}

int FuzzLog(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    TelemetryState state;
    KissDecoder decoder(state);
    FeedInPieces(decoder, bytes);
    decoder.Finish();
    const ReadStats& stats = decoder.Stats();
    FUZZ_CHECK(stats.bytes == size);
    FUZZ_CHECK(stats.beacons == state.records.RecordCount());

    // The reference reads KISS only: a log that its head shows to be a SatNOGS export (text
    // lines, or JSON from its first '[' or '{') is held to the streaming reading alone.
    StringSink storedRawLog;
    WriteRawFrameLog(state.rawLog, storedRawLog);
    if (DetectLogForm(bytes.first(std::min(size, kLogFormHead))) == LogForm::Kiss)
        CheckAgainstReference(state, stats, bytes, storedRawLog.text);
    const bool full = everyLogFully || HashOf(bytes) % kLogLayoutSample == 0;
    CheckStreaming(state, bytes, ",", storedRawLog.text, full);
    if (full) {
        CheckCsv(state.records, ".");
        CheckCsv(state.records, ",");
        const std::size_t last = state.records.RecordCount();
        CheckReport(state, 1, ".");
        CheckReport(state, last, ",");  // record 0 when there is none: the record of zeros
    }
    return 0;
}

}  // namespace velmira::fuzz
