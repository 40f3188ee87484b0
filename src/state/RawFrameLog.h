#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "state/LargeBlock.h"
#include "state/TimeText.h"

namespace velmira {

// The log of every raw frame read, one line per frame in reading order, never cleared; only
// a read taken back whole (the same selection read again) leaves it.
//
// Each line is "<time text> | <frame in hex>". Holding it as that text would take more
// than twice the size of the logs read, so only the un-escaped frame bytes are kept with
// a mark on the timestamp frames; the time text of a line is the text of the latest
// timestamp frame before it (or of the frame itself), which is exactly how it was formed
// while reading. The text is produced again on demand.
class RawFrameLog;

// Where the log keeps one frame. Only the log that handed it out can resolve it, and the
// log is never cleared, so a reference stays good for the life of that log, unless its line
// is taken back.
class FrameRef {
  public:
    FrameRef() = default;

  private:
    friend class RawFrameLog;
    FrameRef(std::uint32_t block, std::uint32_t offset, std::uint32_t length)
        : block_(block), offset_(offset), length_(length) {}
    std::uint32_t block_ = 0;
    std::uint32_t offset_ = 0;
    std::uint32_t length_ = 0;
};

// Where the log keeps one frame whose length its holder knows: a FrameRef without the
// length, for a store that keeps millions of frames of one length.
class FramePlace {
  public:
    FramePlace() = default;

  private:
    friend class RawFrameLog;
    FramePlace(std::uint32_t block, std::uint32_t offset) : block_(block), offset_(offset) {}
    std::uint32_t block_ = 0;
    std::uint32_t offset_ = 0;
};

class RawFrameLog {
  public:
    // Appends one frame (KISS command byte first; may be empty). isTimestamp marks a frame
    // that set the time text; its own line then starts with its own text. Returns where the
    // frame's bytes are kept.
    FrameRef Append(std::span<const std::uint8_t> frame, bool isTimestamp);

    // The bytes of a frame this log appended, KISS command byte first.
    std::span<const std::uint8_t> Frame(FrameRef ref) const {
        return {blocks_[ref.block_].bytes.get() + ref.offset_, ref.length_};
    }

    // The place of the frame at ref, without its length.
    static FramePlace PlaceOf(FrameRef ref) { return {ref.block_, ref.offset_}; }
    // The block and the offset in it of the frame at ref, for stores that pack them tighter.
    static std::uint32_t BlockOf(FrameRef ref) { return ref.block_; }
    static std::uint32_t OffsetOf(FrameRef ref) { return ref.offset_; }
    // The bytes at offset in block, as a store packed them from BlockOf and OffsetOf.
    const std::uint8_t* BytesAt(std::uint32_t block, std::uint32_t offset) const {
        return blocks_[block].bytes.get() + offset;
    }
    // The bytes of the frame of length bytes at place.
    const std::uint8_t* FrameBytes(FramePlace place) const {
        return blocks_[place.block_].bytes.get() + place.offset_;
    }

    // Makes room for about bytes more of frames in one block, so that a log read whole lands
    // in one allocation whose pages (huge ones where the system allows) are first touched by
    // the frames themselves. A hint only: appends beyond it grow the log as usual.
    void ReserveFor(std::uint64_t bytes);

    // Number of lines (frames) logged.
    std::size_t LineCount() const { return lines_; }

    // A place between two lines of the log; the default one is its start.
    struct Position {
        std::size_t block = 0;
        std::size_t offset = 0;
    };
    // The place after the last line logged so far.
    Position End() const {
        return blocks_.empty() ? Position{} : Position{blocks_.size() - 1, blocks_.back().used};
    }
    // The log as it stands, to take back to later.
    struct Checkpoint {
        Position at;
        std::size_t lines = 0;
        std::uint64_t takeBacks = 0;
        friend bool operator==(const Checkpoint& a, const Checkpoint& b) {
            return a.at.block == b.at.block && a.at.offset == b.at.offset && a.lines == b.lines &&
                   a.takeBacks == b.takeBacks;
        }
    };
    Checkpoint Mark() const { return {End(), lines_, takeBacks_}; }
    // Forgets the lines logged after mark, a checkpoint of this log made since its last take
    // back. References to the forgotten lines go bad: their holders must let go of them first.
    void TakeBackTo(const Checkpoint& mark);
    // How many times the log was taken back: an index of its lines that saw another count
    // must index it again.
    std::uint64_t TakeBacks() const { return takeBacks_; }

    // Calls visit(frame) for each frame logged from position from on, in order.
    template <typename Visit>
    void ForEachFrameFrom(Position from, Visit&& visit) const;

    // Calls visit(at, ref, isTimestamp) for each frame logged from position from (which must
    // be the start of a line) on, in order, until visit returns false: where its line starts,
    // where its bytes are kept, and whether it was marked as a timestamp frame.
    template <typename Visit>
    void ForEachRefFrom(Position from, Visit&& visit) const;

    // Calls visit(timeText, frame) for each line in order. timeText is the frame's time
    // text (the latest timestamp frame's bytes after its command byte, or the text of its
    // time when it is a binary one), empty before the first one.
    template <typename Visit>
    void ForEachLine(Visit&& visit) const;

  private:
    static constexpr std::size_t kBlockSize = std::size_t{4} << 20;
    struct Block {
        std::unique_ptr<std::uint8_t[], FreeDeleter> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
    };
    std::uint8_t* Reserve(std::size_t n);
    // Reads an entry's header at p and moves p past it.
    static std::uint64_t ReadHeader(const std::uint8_t*& p) {
        std::uint64_t header = 0;
        int shift = 0;
        while (true) {
            const std::uint8_t b = *p++;
            header |= std::uint64_t{b & 0x7Fu} << shift;
            if ((b & 0x80u) == 0) return header;
            shift += 7;
        }
    }

    std::vector<Block> blocks_;
    std::size_t lines_ = 0;
    std::uint64_t takeBacks_ = 0;
};

template <typename Visit>
void RawFrameLog::ForEachFrameFrom(Position from, Visit&& visit) const {
    for (std::size_t b = from.block; b < blocks_.size(); ++b) {
        const std::uint8_t* p = blocks_[b].bytes.get() + (b == from.block ? from.offset : 0);
        const std::uint8_t* end = blocks_[b].bytes.get() + blocks_[b].used;
        while (p < end) {
            const std::uint64_t header = ReadHeader(p);
            const std::size_t length = static_cast<std::size_t>(header >> 1);
            visit(std::span<const std::uint8_t>(p, length));
            p += length;
        }
    }
}

template <typename Visit>
void RawFrameLog::ForEachRefFrom(Position from, Visit&& visit) const {
    for (std::size_t b = from.block; b < blocks_.size(); ++b) {
        const std::uint8_t* start = blocks_[b].bytes.get();
        const std::uint8_t* p = start + (b == from.block ? from.offset : 0);
        const std::uint8_t* end = start + blocks_[b].used;
        while (p < end) {
            const Position at{b, static_cast<std::size_t>(p - start)};
            const std::uint64_t header = ReadHeader(p);
            const auto length = static_cast<std::uint32_t>(header >> 1);
            const FrameRef ref(static_cast<std::uint32_t>(b), static_cast<std::uint32_t>(p - start),
                               length);
            if (!visit(at, ref, (header & 1u) != 0)) return;
            p += length;
        }
    }
}

// Entry layout inside a block: a LEB128 varint of (length << 1 | isTimestamp), then the
// frame's bytes. Entries never span two blocks.
template <typename Visit>
void RawFrameLog::ForEachLine(Visit&& visit) const {
    std::string_view timeText;
    MillisecondTimeText binaryTime;  // the text of the latest binary timestamp frame
    for (const Block& block : blocks_) {
        const std::uint8_t* p = block.bytes.get();
        const std::uint8_t* end = p + block.used;
        while (p < end) {
            const std::uint64_t header = ReadHeader(p);
            const std::size_t length = static_cast<std::size_t>(header >> 1);
            const std::span<const std::uint8_t> frame(p, length);
            if ((header & 1u) != 0 && length > 0) {
                if (IsBinaryTimestampFrame(frame)) {
                    binaryTime = BinaryTimeText(frame);
                    timeText = binaryTime.View();
                } else {
                    timeText = std::string_view(reinterpret_cast<const char*>(p + 1), length - 1);
                }
            }
            visit(timeText, frame);
            p += length;
        }
    }
}

}  // namespace velmira
