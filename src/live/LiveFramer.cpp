/*
 * Turns the bytes of a live stream into frames for onFrame_. While DetectForm is pending, Feed
 * holds a head of the stream; after that it hands bytes either to a SatNOGS line framer or, cut at
 * each FEND, to the KISS framer, with a cap on each frame's size. Both framers call back through
 * ToSelf into OnFramed, which puts an arrival timestamp frame before each frame until the stream
 * sends one of its own. Restart resets the framing state but keeps ownTimestamps_.
 */
#include "live/LiveFramer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

#include "loading/TimestampFrame.h"
#include "state/TimeText.h"

namespace velmira {

// The 19 characters of UtcSecondText follow command byte 0x00, so the frame is 20 bytes with no
// terminator.
std::vector<std::uint8_t> TextTimestampFrame(std::uint64_t ms) {
    const std::array<char, 19> text = UtcSecondText(ms);
    std::vector<std::uint8_t> frame(1 + text.size(), 0x00);
    std::memcpy(frame.data() + 1, text.data(), text.size());
    return frame;
}

std::uint64_t LiveFramer::SystemClockMs() {
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

LiveFramer::LiveFramer(FrameHandler onFrame, Options options)
    : onFrame_(std::move(onFrame)), options_(std::move(options)) {
    // An empty clock falls back to the system clock, so OnFramed can always call options_.clock.
    if (!options_.clock) options_.clock = &LiveFramer::SystemClockMs;
}

void LiveFramer::ReadSatnogsLines() {
    // From now on Feed hands every byte to this framer and skips the KISS path; an earlier line
    // framer is replaced.
    lines_ = std::make_unique<SatnogsTextFramer<ToSelf>>(ToSelf{this});
}

void LiveFramer::DetectForm() {
    detecting_ = true;
    head_.clear();
}

void LiveFramer::Feed(std::span<const std::uint8_t> bytes) {
    if (detecting_) {
        head_.insert(head_.end(), bytes.begin(), bytes.end());
        // Detection waits for a newline, a FEND or kLogFormHead bytes; a 10-byte first piece that
        // ends in a newline is decided at once.
        const bool ended = std::any_of(head_.begin(), head_.end(),
                                       [](std::uint8_t b) { return b == '\n' || b == kFend; });
        if (!ended && head_.size() < kLogFormHead) return;
        detecting_ = false;
        if (DetectLogForm(std::span(head_).first(std::min(head_.size(), kLogFormHead))) ==
            LogForm::SatnogsText)
            ReadSatnogsLines();
        // With detecting_ now false, the held head is fed again through lines_ or the KISS path,
        // and head_ is left empty.
        const std::vector<std::uint8_t> head = std::move(head_);
        head_.clear();
        Feed(head);
        return;
    }
    if (lines_) {
        // A line is bounded by the framer's own limit; its bad lines are told one by one.
        const std::uint64_t badBefore = lines_->Bad().count;
        lines_->Feed(bytes);
        if (lines_->Bad().count != badBefore && options_.onNote)
            options_.onNote(BadLinesText(lines_->Bad()));
        return;
    }
    // openBytes_ counts the bytes since the last FEND across pieces: with 60 KiB open, a 5 KiB
    // piece without a FEND makes 65 KiB, which is over kFrameLimit, so the frame is dropped.
    while (!bytes.empty()) {
        const auto* fend =
            static_cast<const std::uint8_t*>(std::memchr(bytes.data(), kFend, bytes.size()));
        const std::size_t before =
            fend != nullptr ? static_cast<std::size_t>(fend - bytes.data()) : bytes.size();
        if (dropping_) {
            // The rest of a dropped frame: nothing of it is kept.
            if (fend == nullptr) return;
            dropping_ = false;
        } else if (openBytes_ + before > kFrameLimit) {
            Drop();
            if (fend == nullptr) return;
            dropping_ = false;
        } else {
            // Up to and with the FEND, so that the frame it closes is handed on now.
            const std::size_t take = fend != nullptr ? before + 1 : before;
            framer_.Feed(bytes.first(take));
            openBytes_ = fend != nullptr ? 0 : openBytes_ + before;
            bytes = bytes.subspan(take);
            continue;
        }
        // From the FEND on, as a new start.
        openBytes_ = 0;
        // The FEND itself is kept, so the next pass feeds it to framer_, which is waiting for a
        // FEND after Discard, and it opens the next frame.
        bytes = bytes.subspan(before);
    }
}

void LiveFramer::Drop() {
    // Discard makes framer_ ignore bytes up to the next FEND, in step with dropping_.
    framer_.Discard();
    ++dropped_;
    dropping_ = true;
    openBytes_ = 0;
    if (options_.onNote)
        options_.onNote("a frame longer than " + std::to_string(kFrameLimit / 1024) +
                        " KiB without a FEND was dropped");
}

void LiveFramer::Restart() {
    // A new line framer loses any partial line. The KISS framer is discarded too, whichever path
    // is in use.
    if (lines_) lines_ = std::make_unique<SatnogsTextFramer<ToSelf>>(ToSelf{this});
    head_.clear();
    framer_.Discard();
    openBytes_ = 0;
    dropping_ = false;
}

void LiveFramer::OnFramed(std::span<const std::uint8_t> frame) {
    // Once the stream sends a timestamp frame, no arrival stamps are made again, even after
    // Restart.
    if (IsTimestampFrame(frame)) {
        ownTimestamps_ = true;
    } else if (options_.stampArrivals && !ownTimestamps_) {
        // The stamp lives in stamp_, so that IsArrivalStamp can tell it apart by its address while
        // onFrame_ is handling it.
        stamp_ = TextTimestampFrame(options_.clock());
        onFrame_(stamp_);
    }
    onFrame_(frame);
}

}  // namespace velmira
