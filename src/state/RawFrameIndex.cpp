/*
 * Builds and queries the index of the raw frame log. Update appends one kind byte per new line
 * and, every kLinesPerMark lines, a mark holding the log position, the count of earlier beacons
 * and the timestamp in force. Frame and TimeText look up a single line through ForEachLineFrom,
 * which reads forward from the nearest mark. BeaconsBefore and RecordOf count from a mark over the
 * kind bytes alone.
 */
#include "state/RawFrameIndex.h"

#include "state/FieldTable.h"

namespace velmira {

std::string_view RawFrameIndex::TextOf(std::span<const std::uint8_t> stampFrame) {
    if (stampFrame.empty()) return {};
    // The first byte of the frame is skipped, and the rest is taken as the time text; an empty
    // frame gives empty text.
    return {reinterpret_cast<const char*>(stampFrame.data() + 1), stampFrame.size() - 1};
}

std::size_t RawFrameIndex::Update() {
    if (log_->TakeBacks() != takeBacks_) {
        // Lines this index holds may be gone: it starts over, a pass over the log.
        kinds_.clear();
        marks_.clear();
        end_ = {};
        beacons_ = 0;
        lastStamp_ = {};
        hasStamp_ = false;
        takeBacks_ = log_->TakeBacks();
    }
    const std::size_t before = kinds_.size();
    kinds_.reserve(log_->LineCount());
    log_->ForEachRefFrom(end_, [this](RawFrameLog::Position at, FrameRef ref, bool isStamp) {
        // The mark is pushed before this line's kind, so mark k describes line k * kLinesPerMark,
        // which is the layout BeaconsBefore and ForEachLineFrom rely on.
        if (kinds_.size() % kLinesPerMark == 0)
            marks_.push_back(Mark{at, beacons_, lastStamp_, hasStamp_});
        Kind kind = Kind::Other;
        const std::span<const std::uint8_t> frame = log_->Frame(ref);
        // Without a filter pointer, or when the optional is empty, every frame of the beacon
        // length is a beacon. A stamp bit is kept apart from the kind, so a beacon can also update
        // the time in force.
        if (frame.size() == kBeaconLength && (sourceFilter_ == nullptr || !*sourceFilter_ ||
                                              SourceMatches(**sourceFilter_, frame))) {
            kind = Kind::Beacon;
            ++beacons_;
        } else if (isStamp) {
            kind = Kind::Timestamp;
        }
        if (isStamp) {
            lastStamp_ = ref;
            hasStamp_ = true;
        }
        kinds_.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(kind) |
                                                   (isStamp ? kStampBit : 0u)));
        return true;
    });
    // The next Update resumes from here and visits only the lines logged since.
    end_ = log_->End();
    return kinds_.size() - before;
}

std::span<const std::uint8_t> RawFrameIndex::Frame(std::size_t line) const {
    std::span<const std::uint8_t> found;
    // Returning false stops after the first visited line, so a line past Size() leaves found
    // empty.
    ForEachLineFrom(line, [&](std::size_t, std::string_view, std::span<const std::uint8_t> f) {
        found = f;
        return false;
    });
    return found;
}

std::string_view RawFrameIndex::TimeText(std::size_t line) const {
    std::string_view found;
    ForEachLineFrom(line, [&](std::size_t, std::string_view time, std::span<const std::uint8_t>) {
        found = time;
        return false;
    });
    return found;
}

std::size_t RawFrameIndex::BeaconsBefore(std::size_t line) const {
    if (line >= Size()) return beacons_;
    const std::size_t first = line - line % kLinesPerMark;
    std::size_t count = marks_[line / kLinesPerMark].beaconsBefore;
    for (std::size_t i = first; i < line; ++i)
        if (KindOf(i) == Kind::Beacon) ++count;
    return count;
}

std::optional<std::size_t> RawFrameIndex::RecordOf(std::size_t line,
                                                   std::size_t recordCount) const {
    if (line >= Size() || KindOf(line) != Kind::Beacon) return std::nullopt;
    const std::size_t ordinal = BeaconsBefore(line);  // 0-based among all beacons
    // The store holds beacon ordinals beacons_ - recordCount onward. For example, with 10 beacons
    // and 4 records, ordinal 6 becomes record 1, ordinal 9 becomes record 4, and ordinal 5 gives
    // nullopt.
    if (recordCount > beacons_ || ordinal < beacons_ - recordCount) return std::nullopt;
    return ordinal - (beacons_ - recordCount) + 1;
}

std::vector<std::uint32_t> RawFrameIndex::LinesOfKind(Kind kind) const {
    std::vector<std::uint32_t> lines;
    const std::size_t size = Size();
    for (std::size_t line = 0; line < size; ++line)
        if (KindOf(line) == kind) lines.push_back(static_cast<std::uint32_t>(line));
    return lines;
}

}  // namespace velmira
