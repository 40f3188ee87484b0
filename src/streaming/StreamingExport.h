#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "export/Exports.h"
#include "loading/KissReader.h"
#include "loading/LogFramer.h"
#include "loading/LogInput.h"
#include "state/ByteSink.h"
#include "state/Error.h"
#include "state/SourceFilter.h"
#include "state/TelemetryRecord.h"
#include "state/TimeText.h"

namespace velmira {

// Takes the frames of a selection of logs as the window's reading does (ProcessFrame: the
// time text, the beacons and their reception times, the counts) but keeps none of them: the
// CSV and the raw frame log text are written as the frames arrive, through the same line
// formatters as WriteCsv and WriteRawFrameLog, and only the counts, the first and last
// reception time and one chosen record are kept. Memory does not grow with the logs.
class StreamingExport {
  public:
    // Frames longer than this are counted and neither decoded nor kept, as the live
    // sources drop them: a log with a FEND missing would otherwise hold all that follows
    // it in memory. The raw frame log, which must print every frame, still gets them whole.
    static constexpr std::size_t kFrameLimit = std::size_t{64} << 10;

    // Takes a beacon's record number (1-based), a time text and its kBeaconLength bytes (KISS
    // command byte first).
    using BeaconHandler = std::function<void(std::uint64_t record, std::string_view time,
                                             const std::uint8_t* beacon)>;

    struct Outputs {
        ByteSink* csv = nullptr;          // the CSV export, header included; none when null
        ByteSink* rawFrameLog = nullptr;  // the raw frame log lines; none when null
        // Columns the CSV gains after all others (CsvWriter); none when null. Must outlive
        // the export.
        BeaconExtras* csvExtras = nullptr;
        std::string_view decimalSeparator = ".";
        std::size_t captureRecord = 0;  // the record (1-based) to keep; 0 for none
        // Called with each beacon as it is read: its record number (1-based), reception
        // time and bytes (kBeaconLength, KISS command byte first); none when empty.
        BeaconHandler onBeacon{};
        // Called as onBeacon, but with the time text in force up to kWholeTimeMax characters
        // rather than the reception time's 19, so that a binary stamp's milliseconds reach
        // the exports that keep them; none when empty.
        BeaconHandler onBeaconWholeTime{};
        // When set, a beacon-length frame from another AX.25 source is no beacon: it is
        // counted in ReadStats::otherSources and only the raw frame log gets it.
        std::optional<SourceFilter> sourceFilter{};
    };
    // What onBeaconWholeTime is given of a time text at most: "YYYY-MM-DD HH:MM:SS.mmm".
    static constexpr std::size_t kWholeTimeMax = MillisecondTimeText::kLength;

    // Writes the CSV header at once when there is a CSV output.
    explicit StreamingExport(const Outputs& outputs);
    StreamingExport(const StreamingExport&) = delete;
    StreamingExport& operator=(const StreamingExport&) = delete;

    // Handles one un-escaped frame (KISS command byte first), as ProcessFrame does.
    void OnFrame(std::span<const std::uint8_t> frame);

    // Frames the log's bytes, fed in pieces, and hands each frame to OnFrame; a SatNOGS
    // export gives the frames a KISS log would. Each log is its own byte stream; the time
    // text carries over from one log to the next.
    void Feed(std::span<const std::uint8_t> bytes) {
        stats_.bytes += bytes.size();
        framer_.Feed(bytes);
    }
    // Ends one log: a frame left open by its end is handled. Returns the failure of a
    // SatNOGS JSON log that could not be read (its path left empty).
    Status EndLog() { return framer_.Finish(); }
    // The bad lines of the log ended last, when it was a SatNOGS export.
    const BadLines& LastBadLines() const { return framer_.LastBadLines(); }
    // What the log ended last held besides its frames (LogFindings::NoFrame).
    const LogFindings& LastLog() const { return framer_.LastLog(); }

    // Hands the buffered text to the sinks; call it before they are closed.
    void Flush();

    // Counts so far, bytes included; the long frames count as frames.
    ReadStats Stats() const {
        ReadStats stats = stats_;
        stats.frames += framer_.LongFrames();
        return stats;
    }
    // Frames longer than kFrameLimit so far.
    std::uint64_t LongFrames() const { return longFrames_ + framer_.LongFrames(); }
    // Reception times of the first and the last record; empty when there is none.
    std::string_view FirstRxTime() const { return firstRxTime_.View(); }
    std::string_view LastRxTime() const { return lastRxTime_.View(); }
    // The record asked for as Outputs::captureRecord once it has been read, with its values
    // and reception time (not its address path, which no export shows); else nullopt.
    const std::optional<TelemetryRecord>& CapturedRecord() const { return captured_; }

  private:
    struct ToExport {
        StreamingExport* to;
        // The framer keeps no frame over kFrameLimit when only counts are asked for, so
        // CountFrame needs no length check of its own.
        void operator()(std::span<const std::uint8_t> frame) const {
            if (to->countOnly_) {
                to->CountFrame(frame);
            } else {
                to->OnFrame(frame);
            }
        }
        // A frame with escapes as read, when only counts are asked for (HandEscapedFrames).
        void operator()(std::span<const std::uint8_t> frame, std::size_t pairs) const {
            to->CountFrame(frame, pairs);
        }
    };

    // OnFrame when only the counts and the first and last reception times are asked for;
    // frame may be as read, with pairs FESC pairs still in it (KissFramer::HandEscapedFrames).
    void CountFrame(std::span<const std::uint8_t> frame, std::size_t pairs = 0);
    // Makes text (a timestamp frame's time text) the current reception time.
    void TakeTimeText(std::string_view text);
    // Appends the frame's line to the raw frame log text, handing it on when it is large.
    void LogRawFrame(std::span<const std::uint8_t> frame);

    std::unique_ptr<CsvWriter> csv_;
    ByteSink* rawFrameLog_ = nullptr;
    std::string rawText_;
    std::size_t captureRecord_ = 0;
    BeaconHandler onBeacon_;
    BeaconHandler onBeaconWholeTime_;
    std::optional<TelemetryRecord> captured_;
    std::optional<SourceFilter> sourceFilter_;
    // A reception time: at most the first 19 characters of a time text. Fixed, so that
    // taking one per frame is a copy of a few words, not a string assignment.
    struct RxText {
        std::array<char, TelemetryRecord::kRxTimeMax> chars{};
        std::uint8_t length = 0;
        std::string_view View() const { return {chars.data(), length}; }
    };

    RxText rxTime_;         // that of the current time text
    std::string timeText_;  // the whole time text; kept only for the raw frame log
    RxText firstRxTime_;
    RxText lastRxTime_;
    RxText spareRxTime_;  // takes the current time after a frame that is no beacon
    std::array<char, kWholeTimeMax> wholeTime_{};  // the current time text's head, when asked
    std::uint8_t wholeTimeLength_ = 0;
    ReadStats stats_;
    bool countOnly_ = false;        // no output wants the frames themselves
    std::uint64_t longFrames_ = 0;  // those that the raw frame log kept
    LogFramer<ToExport> framer_;
};

}  // namespace velmira
