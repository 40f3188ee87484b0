#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "state/RawFrameLog.h"
#include "state/SourceFilter.h"
#include "state/TelemetryRecord.h"

namespace velmira {

// Bytes of the current frame, entries 1..512 (entry 0, the KISS command byte, is
// never stored). Entries a frame does not reach keep the bytes of earlier frames.
using FrameBytes = std::array<std::uint8_t, 513>;

// Everything a run of the program accumulates: one instance lives as long as the
// window (or the command-line run) and is shared by loading, decoding and export.
struct TelemetryState {
    TelemetryState() = default;
    // The records move with the raw frame log that holds their frames.
    TelemetryState(TelemetryState&& other) noexcept;
    TelemetryState& operator=(TelemetryState&& other) noexcept;
    // A copy would share nothing sensible: its store would read another object's log.
    TelemetryState(const TelemetryState&) = delete;
    TelemetryState& operator=(const TelemetryState&) = delete;
    ~TelemetryState() = default;

    // Full path of the log file taken up last; empty until then. Exports are named after it.
    std::string CurrentFile;
    // Text of the latest timestamp frame without its command byte; never reset.
    std::string TimeText;
    // Where the records' reception time of TimeText lies, once a timestamp frame set it; a
    // TimeText set otherwise is taken as it is.
    RxTimeRef timeTextRef;
    // The frame byte table after the frames logged so far. Brought up to date when asked
    // for, by replaying the frames logged since, so that reading costs nothing per frame.
    // Returned writable, so a caller may put older bytes in place before the next frames.
    FrameBytes& CurrentFrameBytes();

    // What a read changes, as it stood before the read: the raw frame log and the time in
    // force.
    struct ReadMark {
        RawFrameLog::Checkpoint log;
        std::string timeText;
        RxTimeRef timeTextRef;
    };
    ReadMark MarkRead() const { return {rawLog.Mark(), TimeText, timeTextRef}; }
    // Takes back everything read since mark, for a selection read again in its place: the
    // records go (they are beacons of the lines taken back), and the raw frame log and the
    // time in force are as they were at mark.
    void TakeBackRead(const ReadMark& mark);
    RawFrameLog rawLog;
    // Records are beacons of rawLog, which is declared first so that it is built first.
    RecordStore records{rawLog};
    // Index 0..17 of the charted field.
    std::int32_t SelectedField = 0;
    // Prefix put in front of a snapshot's file name.
    std::string ImagePath;
    // When set, only the beacons from this AX.25 source are decoded; the others are logged.
    std::optional<SourceFilter> sourceFilter;

  private:
    FrameBytes frameBytes_{};
    RawFrameLog::Position frameBytesAt_;  // the log's end when frameBytes_ was brought up to date
};

}  // namespace velmira
