/*
 * Writes the CSV export and the text report, and reads single values from settings files.
 * CsvWriter formats each line straight into its own buffer. WriteValues reserves room for the
 * whole line and writes the time and values. A WriteBeacon overload then adds the stations count
 * and the extras' cells, and only after that advances used_. Flush, or a buffer at its largest
 * size, hands the bytes to the sink. Headers flush what is buffered first, then go to the sink
 * directly. The report is written as head, raw frame log, tail.
 */
#include "export/Exports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "decoding/Beacon.h"
#include "export/RawFrameLogText.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

constexpr std::string_view kCrLf = "\r\n";
// Large enough that the sink sees few writes, small enough to stay in the cache.
constexpr std::size_t kCsvBufferSize = std::size_t{1} << 18;
// The buffer starts small and doubles up to kCsvBufferSize, so that the CSV of a short log
// (the fuzzer writes thousands a second) does not map and fault in a quarter megabyte.
constexpr std::size_t kCsvFirstBuffer = std::size_t{1} << 14;

}  // namespace

CsvWriter::CsvWriter(ByteSink& sink, std::string_view decimalSeparator, BeaconExtras* extras)
    : sink_(sink),
      separator_(decimalSeparator),
      buffer_(std::make_unique_for_overwrite<char[]>(kCsvFirstBuffer)),
      capacity_(kCsvFirstBuffer),
      extras_(extras) {
    if (extras_ != nullptr) {
        // Each extra cell needs at most 24 characters, the separator and ';'. With 3 columns and
        // "," that reserves 3 * 26 = 78 bytes per line.
        extrasRoom_ = extras_->Columns().size() * (kMaxExtraTextSize + separator_.size() + 1);
    }
}

// Below 256 KiB the buffer grows and keeps its bytes. At that size it is flushed, and growing
// follows only for a line longer than the whole buffer. Example: capacity 16384, used 16300, n 200
// gives max(32768, 16500) = 32768.
void CsvWriter::GrowOrFlush(std::size_t n) {
    if (capacity_ >= kCsvBufferSize) {
        Flush();
        if (capacity_ >= n) return;
    }
    const std::size_t capacity = std::max(capacity_ * 2, used_ + n);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(grown.get(), buffer_.get(), used_);
    haveExtrasCells_ = false;
    buffer_ = std::move(grown);
    capacity_ = capacity;
}

// Flushing first keeps the header after any lines already buffered.
void CsvWriter::WriteHeader(const std::array<std::string, kFieldCount>& fieldNames) {
    std::string line = "time;";
    for (const std::string& name : fieldNames) {
        line += name;
        line += ';';
    }
    AppendExtrasHeader(line);
    line += kCrLf;
    Flush();
    sink_.Write(line);
}

void CsvWriter::AppendExtrasHeader(std::string& line) const {
    if (extras_ == nullptr) return;
    for (const ExtraColumn& c : extras_->Columns()) {
        line += c.name;
        line += ';';
    }
}

char* CsvWriter::WriteExtras(char* out, std::string_view rxTime) {
    // Lines with the same reception time reuse the previous line's cells, copied from where they
    // lie in the buffer, and At is not called again.
    if (haveExtrasCells_ && rxTime == std::string_view(extrasTime_.data(), extrasTimeSize_)) {
        std::memmove(out, buffer_.get() + extrasCellsAt_, extrasCellsSize_);
        return out + extrasCellsSize_;
    }
    const std::span<const ExtraColumn> columns = extras_->Columns();
    double values[kMaxExtraColumns];
    // No more than kMaxExtraColumns values are read.
    const std::size_t n = std::min(columns.size(), std::size(values));
    const std::optional<double> t = timeReader_(rxTime);
    // A time that does not parse, or At returning false, still writes one ';' per column. With 2
    // columns that gives ";;".
    const bool any = t && extras_->At(*t, std::span<double>(values, n));
    char* const start = out;
    for (std::size_t i = 0; i < n; ++i) {
        if (any) out = WriteFixed(out, values[i], columns[i].decimals, separator_);
        *out++ = ';';
    }
    if (rxTime.size() == extrasTime_.size()) {
        std::memcpy(extrasTime_.data(), rxTime.data(), extrasTime_.size());  // no call
    } else {
        std::memcpy(extrasTime_.data(), rxTime.data(), rxTime.size());
    }
    extrasTimeSize_ = rxTime.size();
    // Kept as an offset from the buffer's start, not as a pointer.
    extrasCellsAt_ = static_cast<std::size_t>(start - buffer_.get());
    extrasCellsSize_ = static_cast<std::size_t>(out - start);
    haveExtrasCells_ = true;
    return out;
}

void CsvWriter::WriteBeacon(std::string_view rxTime, const std::uint8_t* beacon) {
    char* out = WriteValues(rxTime, beacon, 0);
    if (extras_ != nullptr) out = WriteExtras(out, rxTime.substr(0, TelemetryRecord::kRxTimeMax));
    *out++ = '\r';
    *out++ = '\n';
    // used_ moves only once the whole line is in place, inside the room WriteValues reserved.
    used_ = static_cast<std::size_t>(out - buffer_.get());
}

char* CsvWriter::WriteValues(std::string_view rxTime, const std::uint8_t* beacon,
                             std::size_t more) {
    rxTime = rxTime.substr(0, TelemetryRecord::kRxTimeMax);
    // The 3 covers the ';' after the time and the CR LF. more is the merged line's stations cell:
    // 12 stations give 2 digits + ';' = 3.
    MakeRoom(rxTime.size() + MaxBeaconValuesSize(separator_.size()) + 3 + more + extrasRoom_);
    char* out = buffer_.get() + used_;
    if (rxTime.size() == TelemetryRecord::kRxTimeMax) {
        // The usual "YYYY-MM-DD HH:MM:SS": a copy of a size known here, without a call.
        std::memcpy(out, rxTime.data(), TelemetryRecord::kRxTimeMax);
    } else if (!rxTime.empty()) {
        std::memcpy(out, rxTime.data(), rxTime.size());
    }
    out += rxTime.size();
    *out++ = ';';
    return WriteBeaconValues(out, beacon, separator_);
}

void CsvWriter::WriteMergedHeader(const std::array<std::string, kFieldCount>& fieldNames) {
    std::string line = "time;";
    for (const std::string& name : fieldNames) {
        line += name;
        line += ';';
    }
    line += "stations;";
    AppendExtrasHeader(line);
    line += kCrLf;
    Flush();
    sink_.Write(line);
}

void CsvWriter::WriteBeacon(std::string_view rxTime, const std::uint8_t* beacon,
                            std::uint32_t stations) {
    char count[16];
    // A 32-bit count has at most 10 digits, so 16 bytes suffice.
    const int digits = std::snprintf(count, sizeof count, "%u", static_cast<unsigned>(stations));
    char* out = WriteValues(rxTime, beacon, static_cast<std::size_t>(digits) + 1);
    std::memcpy(out, count, static_cast<std::size_t>(digits));
    out += digits;
    *out++ = ';';
    if (extras_ != nullptr) out = WriteExtras(out, rxTime.substr(0, TelemetryRecord::kRxTimeMax));
    *out++ = '\r';
    *out++ = '\n';
    used_ = static_cast<std::size_t>(out - buffer_.get());
}

void CsvWriter::Flush() {
    if (used_ == 0) return;
    sink_.Write(std::string_view(buffer_.get(), used_));
    used_ = 0;
    haveExtrasCells_ = false;
}

void WriteCsv(const RecordStore& records, const std::array<std::string, kFieldCount>& fieldNames,
              std::string_view decimalSeparator, ByteSink& sink) {
    // This writer has no extras, so its lines carry no extra columns.
    CsvWriter writer(sink, decimalSeparator);
    const std::size_t count = records.RecordCount();
    if (records.Merged()) {
        writer.WriteMergedHeader(fieldNames);
        // Records are numbered from 1, so k runs 1..count.
        for (std::size_t k = 1; k <= count; ++k)
            writer.WriteBeacon(records.RxTime(k), records.BeaconBytes(k), records.Stations(k));
        // Without this last Flush, the tail of the buffer would never reach the sink.
        writer.Flush();
        return;
    }
    writer.WriteHeader(fieldNames);
    for (std::size_t k = 1; k <= count; ++k) {
        writer.WriteBeacon(records.RxTime(k), records.BeaconBytes(k));
    }
    writer.Flush();
}

std::array<std::string, kFieldCount> DefaultFieldNames() {
    std::array<std::string, kFieldCount> names;
    for (int i = 0; i < kFieldCount; ++i)
        names[static_cast<std::size_t>(i)] = std::string(FieldName(i));
    return names;
}

ReportView ViewOfRecord(const TelemetryState& state, std::size_t k,
                        std::string_view decimalSeparator) {
    // Where there is no record the window shows one of zeros (with units) and an empty
    // reception time; the report of the command-line tool must read the same.
    const bool valid = k >= 1 && k <= state.records.RecordCount();
    // Any k outside the records, 0 included, shows the default record.
    return ViewOfRecord(valid ? state.records.Record(k) : TelemetryRecord{}, decimalSeparator);
}

ReportView ViewOfRecord(const TelemetryRecord& r, std::string_view decimalSeparator) {
    ReportView view;
    view.names = DefaultFieldNames();
    view.rxTime = std::string(r.RxTime());
    for (int i = 0; i < kFieldCount; ++i)
        view.values[static_cast<std::size_t>(i)] =
            ValueText(r.Values[static_cast<std::size_t>(i)], i, decimalSeparator);
    return view;
}

std::string PadRight(std::string_view text, std::int16_t width) {
    std::string out(text);
    // A text longer than width gives a negative count, and nothing is appended. "time" at width 20
    // gets 16 blanks.
    const auto blanks = static_cast<std::int16_t>(width - static_cast<std::int32_t>(text.size()));
    if (blanks > 0) out.append(static_cast<std::size_t>(blanks), ' ');
    return out;
}

void WriteReport(const ReportView& view, const RawFrameLog& rawLog, ByteSink& sink) {
    // The raw frame log lines come between the head's "Raw frames:" and the tail's final line end.
    WriteReportHead(view, sink);
    WriteRawFrameLog(rawLog, sink);
    WriteReportTail(sink);
}

void WriteReportHead(const ReportView& view, ByteSink& sink) {
    std::string head;
    head += kReportBanner;
    head += kCrLf;
    head.append(53, '=');
    head += kCrLf;
    head += kCrLf;
    head += view.rxTime;
    head += kCrLf;
    head += kCrLf;
    for (std::size_t i = 0; i < view.names.size(); ++i) {
        // Names are padded to 20 columns, so the ": " separators line up.
        head += PadRight(view.names[i], 20);
        head += ": ";
        head += view.values[i];
        head += kCrLf;
    }
    head += kCrLf;
    head += "Raw frames:";
    head += kCrLf;
    sink.Write(head);
}

void WriteReportTail(ByteSink& sink) {
    sink.Write(kCrLf);
}

std::string ImagePathFromSettings(std::string_view text, std::string defaultPath) {
    return SettingFromText(text, "IMAGE_PATH", std::move(defaultPath));
}

std::string LoadSetting(const std::string& confPath, std::string_view key,
                        std::string defaultValue) {
    std::ifstream in(ToFsPath(confPath), std::ios::binary);
    if (!in) return defaultValue;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SettingFromText(text, key, std::move(defaultValue));
}

std::string LoadImagePath(const std::string& confPath, std::string defaultPath) {
    return LoadSetting(confPath, "IMAGE_PATH", std::move(defaultPath));
}

std::optional<SourceFilter> LoadSourceFilter(std::span<const std::string> confPaths,
                                             Status& error) {
    // A value never holds a line end, so this one stands for "not set in this file".
    const std::string unset = "\n";
    std::string value;
    const std::string* from = nullptr;
    // Every file is read; the last one that sets SOURCE wins, and from remembers it for the error.
    for (const std::string& path : confPaths) {
        std::string v = LoadSetting(path, "SOURCE", unset);
        if (v == unset) continue;
        value = std::move(v);
        from = &path;
    }
    error.reset();
    // When the winning value is empty there is no filter, even if an earlier file set one.
    if (from == nullptr || value.empty()) return std::nullopt;
    std::optional<SourceFilter> filter = ParseSourceFilter(value);
    if (!filter) {
        // On a bad value, the error names the file the value came from, and nullopt is returned.
        error = Error{*from, "cannot use SOURCE",
                      "not CALL[-SSID] (a call sign of 1 to 6 letters and digits, an SSID of 0 "
                      "to 15): " +
                          value + "; no source filter"};
    }
    return filter;
}

}  // namespace velmira
