#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "state/RawFrameLog.h"
#include "state/SourceFilter.h"

namespace velmira {

// Random access to the lines of a raw frame log, for a viewer that shows any line at once.
// The log itself is read sequentially; this keeps one byte a line (its kind) and, every
// kLinesPerMark lines, where that line starts, how many beacons came before it and the
// timestamp frame in force. A line is found by reading forward from its mark, so millions of
// lines cost a few megabytes and the index is built in one pass without touching much memory.
class RawFrameIndex {
  public:
    enum class Kind : std::uint8_t { Timestamp, Beacon, Other };

    // An index of log, which must outlive it; empty until Update(). sourceFilter, when given,
    // must outlive the index too: it is the filter the frames were read with, so that a
    // beacon-length frame from another source is no beacon here either.
    explicit RawFrameIndex(const RawFrameLog& log,
                           const std::optional<SourceFilter>* sourceFilter = nullptr)
        : log_(&log), sourceFilter_(sourceFilter) {}

    // Indexes the lines logged since the last update, or the whole log again once it was
    // taken back. Returns how many lines were added (all of them after a take back).
    std::size_t Update();

    // Lines indexed, 0-based below.
    std::size_t Size() const { return kinds_.size(); }
    std::span<const std::uint8_t> Frame(std::size_t line) const;
    // A frame of the beacon length (and of the filter's source) is a beacon (it became a record)
    // even if it was also a timestamp frame; else a marked timestamp frame; else other.
    Kind KindOf(std::size_t line) const { return static_cast<Kind>(kinds_[line] & kKindBits); }
    // The line's time text, as the raw frame log text writes it: the text of the latest
    // timestamp frame at or before the line, empty before the first.
    std::string_view TimeText(std::size_t line) const;
    // Number of beacons among lines 0..line-1.
    std::size_t BeaconsBefore(std::size_t line) const;
    // Number of beacon lines indexed.
    std::size_t BeaconCount() const { return beacons_; }
    // The record number (1-based) of the beacon at line in a store that holds the last
    // recordCount beacons of the log, as the record store does after a load; nullopt for a
    // line that is no beacon or whose beacon was read before those records.
    std::optional<std::size_t> RecordOf(std::size_t line, std::size_t recordCount) const;

    // The lines of one kind, ascending. One pass over the kinds, no frame is read.
    std::vector<std::uint32_t> LinesOfKind(Kind kind) const;

    // Calls visit(line, timeText, frame) for lines first, first + 1, ... in order, until
    // visit returns false or the indexed lines end. Reads the log sequentially: the way to
    // look at many lines.
    template <typename Visit>
    void ForEachLineFrom(std::size_t first, Visit&& visit) const;

    static constexpr std::size_t kLinesPerMark = 64;

  private:
    static constexpr std::uint8_t kKindBits = 0x3;
    static constexpr std::uint8_t kStampBit = 0x4;  // marked timestamp frame (any kind)
    struct Mark {
        RawFrameLog::Position at;         // start of the mark's first line
        std::uint64_t beaconsBefore = 0;  // beacons among the lines before it
        FrameRef stamp;                   // timestamp frame in force before it
        bool hasStamp = false;
    };
    static std::string_view TextOf(std::span<const std::uint8_t> stampFrame);

    const RawFrameLog* log_;
    const std::optional<SourceFilter>* sourceFilter_;
    RawFrameLog::Position end_;
    std::vector<std::uint8_t> kinds_;
    std::vector<Mark> marks_;
    std::size_t beacons_ = 0;
    std::uint64_t takeBacks_ = 0;  // the log's count of take backs when last indexed
    FrameRef lastStamp_;
    bool hasStamp_ = false;
};

template <typename Visit>
void RawFrameIndex::ForEachLineFrom(std::size_t first, Visit&& visit) const {
    if (first >= Size()) return;
    const Mark& mark = marks_[first / kLinesPerMark];
    std::size_t line = first - first % kLinesPerMark;
    std::string_view time = mark.hasStamp ? TextOf(log_->Frame(mark.stamp)) : std::string_view();
    const std::size_t size = Size();
    log_->ForEachRefFrom(mark.at, [&](RawFrameLog::Position, FrameRef ref, bool isStamp) {
        if (line >= size) return false;
        const std::span<const std::uint8_t> frame = log_->Frame(ref);
        if (isStamp) time = TextOf(frame);
        const bool goOn = line < first || visit(line, time, frame);
        ++line;
        return goOn;
    });
}

}  // namespace velmira
