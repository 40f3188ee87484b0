#pragma once

// The exports for machines: JSON Lines and InfluxDB's line protocol, one beacon per line, as
// the records stream by. Values are the CSV's number texts, made by the same function, with
// "." as the decimal separator whatever the locale.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "export/BeaconExtras.h"
#include "state/ByteSink.h"
#include "state/FieldTable.h"

namespace velmira {

// The fields' keys in both exports, in index order. Written out rather than derived from the
// display names, so that renaming a field on screen never breaks a dashboard or a query.
inline constexpr std::array<std::string_view, kFieldCount> kFieldKeys{{
    "mcu_temperature",
    "pa_temperature",
    "last_rx_rssi",
    "last_rx_rf_error",
    "tx_packets",
    "rx_packets",
    "tx_bytes",
    "rx_bytes",
    "active_configuration",
    "number_of_reboots",
    "cause_of_reboot",
    "last_pkt_timestamp",
    "background_rssi",
    "tx_duty_time",
    "total_tx_packets",
    "total_rx_packets",
    "total_tx_bytes",
    "total_rx_bytes",
}};

// The measurement of the line protocol export.
inline constexpr std::string_view kMeasurement = "velmira_hk";

// Takes a beacon (kBeaconLength bytes, KISS command byte first); returns its AX.25 source
// call sign as the raw frame log's address column reads it (shifted as AX.25 writes it, or
// plain when only the plain bytes make a call sign), without its SSID and the blanks that
// pad it; a character that is no letter, digit or blank becomes "?". Empty when it is all
// blanks.
std::string SourceCallSign(const std::uint8_t* beacon);

// Takes the logs' paths as given ("-" for standard input); returns the name each log has in
// both exports, in the same order: its file name, or where logs at different paths share a
// file name, that name with as many of the folders above it ("stA/pass.kss") as tell the
// logs apart. Logs at one path keep one name.
std::vector<std::string> LogNames(const std::vector<std::string>& paths);

// Takes a time text ("YYYY-MM-DD HH:MM:SS", a binary stamp's "... .mmm", the other forms
// ParseRxTime reads); returns milliseconds since 1970-01-01 UTC, or nullopt when the text
// gives no time.
std::optional<std::int64_t> TimeTextMilliseconds(std::string_view timeText);

// An ISO 8601 UTC time: "YYYY-MM-DDTHH:MM:SSZ" or "YYYY-MM-DDTHH:MM:SS.mmmZ".
struct IsoTimeText {
    std::array<char, 24> chars{};
    std::uint8_t length = 0;
    std::string_view View() const { return {chars.data(), length}; }
};

// Takes milliseconds since 1970 (years 0 to 9999); returns its ISO 8601 UTC text, with
// ".mmm" before the Z when the milliseconds are not 0.
IsoTimeText IsoUtcText(std::int64_t ms);

// Appends text to out as the inside of a JSON string: quote and backslash escaped, control
// characters as \u00XX, each byte sequence that is not UTF-8 as U+FFFD. Other bytes are
// copied as they are.
void AppendJsonEscaped(std::string& out, std::string_view text);

// Appends text (not empty) to out as a line protocol tag value: comma, equals sign and blank
// escaped by a backslash; a backslash as it is, which InfluxDB keeps, except a last one, which
// would escape the separator after it and becomes "?"; a control character, which would end
// the line, becomes "?"; a byte sequence that is not UTF-8 becomes U+FFFD.
void AppendTagEscaped(std::string& out, std::string_view text);

// Remembers the last time text and what it gave, so that the beacons under one timestamp
// frame parse it once.
class TimeTextCache {
  public:
    // Takes a time text; returns its milliseconds as TimeTextMilliseconds does.
    const std::optional<std::int64_t>& Milliseconds(std::string_view timeText);

  private:
    std::string text_;
    std::optional<std::int64_t> ms_;
    bool parsed_ = false;
};

// Writes one JSON object per beacon and line (LF): "time" (ISO 8601 UTC, null when the
// record has no reception time), "record", "source", "log", then each field under its key
// in kFieldKeys with its number as the CSV writes it.
class JsonLinesWriter {
  public:
    // sink must outlive the writer.
    explicit JsonLinesWriter(ByteSink& sink);
    JsonLinesWriter(const JsonLinesWriter&) = delete;
    JsonLinesWriter& operator=(const JsonLinesWriter&) = delete;

    // Takes the file name of the log whose beacons follow ("-" for standard input).
    void StartLog(std::string_view logName);
    // Takes values to add after the fields (none when null; they must outlive the writer):
    // each under its column's name, at the beacon's time, null where there is none.
    void SetExtras(BeaconExtras* extras) { extras_ = extras; }
    // Takes record number record (1-based), the time text in force and the beacon
    // (kBeaconLength bytes, KISS command byte first); writes its line.
    void OnBeacon(std::uint64_t record, std::string_view timeText, const std::uint8_t* beacon);
    // Hands the buffered text to the sink; call it before the sink is closed.
    void Flush();

  private:
    ByteSink& sink_;
    std::string text_;
    std::string logJson_;  // the log's name, escaped
    TimeTextCache times_;
    std::optional<std::int64_t> timeMs_;
    std::string timeJson_;  // that time as JSON: a quoted text or null
    bool haveTime_ = false;
    std::array<std::uint8_t, 6> sourceBytes_{};
    std::string sourceJson_;
    bool haveSource_ = false;
    BeaconExtras* extras_ = nullptr;
};

// Writes one line protocol point per beacon and line (LF): measurement kMeasurement, tags
// log, part (from the second part on) and source (left out when the call sign is empty),
// every field under its key as a float, and the reception time in nanoseconds. InfluxDB keeps
// one point per series and time, so no two points of a log may share both: a beacon at or
// before the time of the point before it in its log (text stamps have whole seconds) is put
// 1 ns after that point, and a log whose reception time steps back (logs joined, a clock set
// back) goes on in a new part, "part=2", "part=3"..., with its times as they are. Logs of one
// name are one log here. A beacon without a usable reception time, or with one beyond what
// nanoseconds since 1970 can hold in 64 bits (before 1677, after 2262), is left out and
// counted: a point of another time would be wrong.
class LineProtocolWriter {
  public:
    // sink must outlive the writer.
    explicit LineProtocolWriter(ByteSink& sink);
    LineProtocolWriter(const LineProtocolWriter&) = delete;
    LineProtocolWriter& operator=(const LineProtocolWriter&) = delete;

    // Takes the file name of the log whose beacons follow ("-" for standard input).
    void StartLog(std::string_view logName);
    // Takes values to add after the fields (none when null; they must outlive the writer):
    // each under its column's name as a float, at the beacon's time; left out where there
    // is none.
    void SetExtras(BeaconExtras* extras) { extras_ = extras; }
    // Takes the time text in force and the beacon (kBeaconLength bytes, KISS command byte
    // first); writes its point or counts it as left out.
    void OnBeacon(std::string_view timeText, const std::uint8_t* beacon);
    // Hands the buffered text to the sink; call it before the sink is closed.
    void Flush();
    // The beacons left out so far for want of a time.
    std::uint64_t LeftOut() const { return leftOut_; }

  private:
    // A log's tag and where its points stand, kept across its starts so that a log named twice
    // goes on.
    struct LogTimes {
        std::string tag;          // ",log=..." escaped, empty without a name
        std::int64_t lastMs = 0;  // of the point before
        std::int64_t lastNs = 0;
        bool any = false;
        std::uint64_t part = 1;
    };

    ByteSink& sink_;
    std::string text_;
    std::string head_;  // measurement and tags, up to the blank before the fields
    TimeTextCache times_;
    std::unordered_map<std::string, LogTimes> logs_;  // by the name StartLog was given
    LogTimes* log_ = nullptr;                         // the log whose beacons follow
    std::array<std::uint8_t, 6> sourceBytes_{};
    bool haveHead_ = false;
    std::uint64_t leftOut_ = 0;
    BeaconExtras* extras_ = nullptr;
};

}  // namespace velmira
