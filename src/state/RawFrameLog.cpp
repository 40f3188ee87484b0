#include "state/RawFrameLog.h"

#include <cstring>
#include <limits>

namespace velmira {

std::uint8_t* RawFrameLog::Reserve(std::size_t n) {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().used < n) {
        // Blocks grow from small to kBlockSize, so that a short log takes little memory; a
        // frame larger than a block gets a block of its own size, so no entry is split.
        const std::size_t grown =
            blocks_.size() >= 6 ? kBlockSize : kBlockSize >> (6 - blocks_.size());
        const std::size_t capacity = n > grown ? n : grown;
        blocks_.push_back(Block{AllocateLargeBlock<std::uint8_t>(capacity), capacity, 0});
    }
    Block& block = blocks_.back();
    std::uint8_t* at = block.bytes.get() + block.used;
    block.used += n;
    return at;
}

void RawFrameLog::ReserveFor(std::uint64_t bytes) {
    // Each frame's header takes no more than the FEND before it in the file, but for frames
    // of 64 bytes and more, whose header may take one byte beyond it.
    const std::uint64_t room = bytes + bytes / 32 + 16;
    if (room > std::numeric_limits<std::size_t>::max() / 2) return;
    const auto want = static_cast<std::size_t>(room);
    if (!blocks_.empty() && blocks_.back().capacity - blocks_.back().used >= want) return;
    if (want <= kBlockSize) return;  // the usual blocks serve as well
    blocks_.push_back(Block{AllocateLargeBlock<std::uint8_t>(want), want, 0});
}

void RawFrameLog::TakeBackTo(const Checkpoint& mark) {
    if (mark.takeBacks != takeBacks_ || mark.lines > lines_) return;  // not a mark of this log
    if (mark.lines == 0) {
        blocks_.clear();
    } else {
        // The blocks begun after the mark go; the mark's own block keeps its bytes up to it.
        blocks_.resize(mark.at.block + 1);
        blocks_.back().used = mark.at.offset;
    }
    lines_ = mark.lines;
    ++takeBacks_;
}

FrameRef RawFrameLog::Append(std::span<const std::uint8_t> frame, bool isTimestamp) {
    std::uint8_t header[10];
    std::size_t headerLength = 0;
    std::uint64_t value = (std::uint64_t{frame.size()} << 1) | (isTimestamp ? 1u : 0u);
    do {
        std::uint8_t b = value & 0x7Fu;
        value >>= 7;
        if (value != 0) b |= 0x80u;
        header[headerLength++] = b;
    } while (value != 0);

    std::uint8_t* at = Reserve(headerLength + frame.size());
    std::memcpy(at, header, headerLength);
    if (!frame.empty()) std::memcpy(at + headerLength, frame.data(), frame.size());
    ++lines_;
    const Block& block = blocks_.back();
    const auto offset = static_cast<std::size_t>(at - block.bytes.get()) + headerLength;
    return FrameRef(static_cast<std::uint32_t>(blocks_.size() - 1),
                    static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(frame.size()));
}

}  // namespace velmira
