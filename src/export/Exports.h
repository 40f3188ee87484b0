#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/BeaconExtras.h"
#include "state/ByteSink.h"
#include "state/Error.h"
#include "state/FileText.h"
#include "state/SourceFilter.h"
#include "state/TelemetryState.h"
#include "state/TimeIndex.h"

namespace velmira {

inline constexpr std::string_view kReportBanner = "VELMIRA Telemetry Decoder - Telemetry Report";

// Writes the CSV export of records 1..RecordCount: a header of "time;" and the 18 field
// names, then per record its reception time and the number texts of its values, every
// field followed by ";", every line ended by CR LF. fieldNames are the column heads. Records
// merged from several stations' logs (RecordStore::Merged) get a last column "stations".
void WriteCsv(const RecordStore& records, const std::array<std::string, kFieldCount>& fieldNames,
              std::string_view decimalSeparator, ByteSink& sink);

// Formats the CSV export into one large buffer and hands it to the sink in large writes.
// WriteCsv and the streaming export both write through it, so their bytes cannot differ.
class CsvWriter {
  public:
    // decimalSeparator is copied; sink (and extras, when given) must outlive the writer. With
    // extras, each line ends with their columns, after all others: the value at the line's
    // reception time with the columns' decimals, or an empty cell where there is none.
    CsvWriter(ByteSink& sink, std::string_view decimalSeparator, BeaconExtras* extras = nullptr);
    CsvWriter(const CsvWriter&) = delete;
    CsvWriter& operator=(const CsvWriter&) = delete;

    // Writes the header: "time;" and each field name followed by ";", then CR LF.
    void WriteHeader(const std::array<std::string, kFieldCount>& fieldNames);
    // Writes the line of a beacon (kBeaconLength bytes, KISS command byte first): its
    // reception time (at most 19 characters) and the number texts of its 18 values, each
    // followed by ";", then CR LF. The values are made from the beacon's bytes.
    void WriteBeacon(std::string_view rxTime, const std::uint8_t* beacon);
    // The header of a merge of stations' logs: WriteHeader's, with "stations;" last.
    void WriteMergedHeader(const std::array<std::string, kFieldCount>& fieldNames);
    // WriteBeacon's line with one more field before the line end: stations, the number of
    // logs that held the beacon.
    void WriteBeacon(std::string_view rxTime, const std::uint8_t* beacon, std::uint32_t stations);
    // Hands what is buffered to the sink; call it before the sink is closed.
    void Flush();

  private:
    void MakeRoom(std::size_t n) {
        if (capacity_ - used_ < n) GrowOrFlush(n);
    }
    void GrowOrFlush(std::size_t n);
    // Makes room for a line and writes its time and values, each followed by ";"; returns the
    // end, where the line goes on.
    char* WriteValues(std::string_view rxTime, const std::uint8_t* beacon, std::size_t more);
    // Writes the extras' cells of a line of reception time rxTime at out; returns the end.
    char* WriteExtras(char* out, std::string_view rxTime);
    void AppendExtrasHeader(std::string& line) const;

    ByteSink& sink_;
    std::string separator_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t used_ = 0;
    // The extras, and where the buffer holds the cells made for the last reception time: the
    // beacons under one timestamp frame share them. A flush or a larger buffer loses them.
    BeaconExtras* extras_ = nullptr;
    std::size_t extrasRoom_ = 0;
    RxTimeReader timeReader_;
    std::array<char, TelemetryRecord::kRxTimeMax> extrasTime_{};
    std::size_t extrasTimeSize_ = 0;
    std::size_t extrasCellsAt_ = 0;
    std::size_t extrasCellsSize_ = 0;
    bool haveExtrasCells_ = false;
};

// The texts of the record view that the report copies: the reception-time label, the field
// names and the value boxes (number text and unit), all as single-byte text.
struct ReportView {
    std::string rxTime;
    std::array<std::string, kFieldCount> names;
    std::array<std::string, kFieldCount> values;
};

// The view of record k (1-based) as the window shows it; with k outside 1..RecordCount
// that of a record of zeros: values "0" with their units, an empty reception time.
ReportView ViewOfRecord(const TelemetryState& state, std::size_t k,
                        std::string_view decimalSeparator);

// The view of record as the window shows it.
ReportView ViewOfRecord(const TelemetryRecord& record, std::string_view decimalSeparator);

// The 18 field names in index order.
std::array<std::string, kFieldCount> DefaultFieldNames();

// Returns text followed by blanks up to width characters; a longer text is not cut.
std::string PadRight(std::string_view text, std::int16_t width);

// Writes the telemetry report: banner, 53 "=", the reception time, the 18 padded field
// lines, then "Raw frames:" and the whole raw frame log, CR LF line ends throughout.
void WriteReport(const ReportView& view, const RawFrameLog& rawLog, ByteSink& sink);
// The report in parts, for a writer that produces the raw frame log as it reads: the part
// before the raw frame log lines (banner to "Raw frames:"), then the part after them.
void WriteReportHead(const ReportView& view, ByteSink& sink);
void WriteReportTail(ByteSink& sink);

// The snapshot folder from the settings text: the value of the last IMAGE_PATH line
// (key matched in any case, value kept as written, blanks around both removed), or
// defaultPath when there is none. Empty lines and lines starting with "#" are skipped.
std::string ImagePathFromSettings(std::string_view settingsText, std::string defaultPath);

// SettingFromText (state/FileText.h) read from the settings file at confPath; a missing or
// unreadable file gives defaultValue.
std::string LoadSetting(const std::string& confPath, std::string_view key,
                        std::string defaultValue);

// Reads the settings file at confPath; a missing or unreadable file gives defaultPath.
std::string LoadImagePath(const std::string& confPath, std::string defaultPath);

// The source filter of the settings files at confPaths, read in order: the SOURCE line of a
// later file wins over an earlier's, and a missing file or key leaves the value before.
// Returns the filter of a value "CALL[-SSID]" (as ParseSourceFilter reads it); nullopt when
// no file sets one or the value is empty. Fails (error names the file and the value, and
// the result is nullopt) when the value that wins is no CALL[-SSID].
std::optional<SourceFilter> LoadSourceFilter(std::span<const std::string> confPaths, Status& error);

}  // namespace velmira
