/*
 * Moves the run's state as a whole and rewinds it to a read mark. After each move the record store
 * is pointed at this object's raw frame log, because the store keeps the log's address. The frame
 * byte table is filled lazily from the frames logged since frameBytesAt_.
 */
#include "state/TelemetryState.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velmira {

TelemetryState::TelemetryState(TelemetryState&& other) noexcept
    : CurrentFile(std::move(other.CurrentFile)),
      TimeText(std::move(other.TimeText)),
      timeTextRef(other.timeTextRef),
      rawLog(std::move(other.rawLog)),
      records(std::move(other.records)),
      SelectedField(other.SelectedField),
      ImagePath(std::move(other.ImagePath)),
      sourceFilter(other.sourceFilter),
      frameBytes_(other.frameBytes_),
      frameBytesAt_(other.frameBytesAt_) {
    records.Rebind(rawLog);
}

TelemetryState& TelemetryState::operator=(TelemetryState&& other) noexcept {
    CurrentFile = std::move(other.CurrentFile);
    TimeText = std::move(other.TimeText);
    timeTextRef = other.timeTextRef;
    rawLog = std::move(other.rawLog);
    records = std::move(other.records);
    records.Rebind(rawLog);
    SelectedField = other.SelectedField;
    ImagePath = std::move(other.ImagePath);
    sourceFilter = other.sourceFilter;
    frameBytes_ = other.frameBytes_;
    frameBytesAt_ = other.frameBytesAt_;
    return *this;
}

FrameBytes& TelemetryState::CurrentFrameBytes() {
    // Frames are applied in log order, so later frames overwrite earlier ones. A 10-byte frame
    // sets entries 1..9 and clears entry 10, leaving entries 11 and up as they were; a 1-byte
    // frame only clears entry 1.
    rawLog.ForEachFrameFrom(frameBytesAt_, [this](std::span<const std::uint8_t> frame) {
        // Entries 1..n-1 take the frame's bytes (at most 512), and entry n is cleared.
        const std::size_t n = frame.size();
        if (n > 1)
            std::memcpy(frameBytes_.data() + 1, frame.data() + 1,
                        std::min<std::size_t>(n - 1, 512));
        if (n >= 1 && n <= 512) frameBytes_[n] = 0;
    });
    frameBytesAt_ = rawLog.End();
    return frameBytes_;
}

void TelemetryState::TakeBackRead(const ReadMark& mark) {
    // Records go before the log does, because they point at frames that the take-back removes.
    records.Reset();
    rawLog.TakeBackTo(mark.log);
    TimeText = mark.timeText;
    timeTextRef = mark.timeTextRef;
    // The frame byte table may hold bytes of lines now gone: made again from the start.
    const RawFrameLog::Position end = rawLog.End();
    // A table brought up to date at or before the new end holds only frames that are still logged,
    // so it is kept.
    if (frameBytesAt_.block > end.block ||
        (frameBytesAt_.block == end.block && frameBytesAt_.offset > end.offset)) {
        frameBytes_ = {};
        frameBytesAt_ = {};
    }
}

}  // namespace velmira
