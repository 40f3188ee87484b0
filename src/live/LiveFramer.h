#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "loading/KissFramer.h"
#include "loading/SatnogsLog.h"

namespace velmira {

// Frames a live stream (a followed file, a KISS TCP server) as files are framed, and adds
// what a stream that never ends needs:
// - a frame that grows past a limit without a FEND is dropped (a file keeps every frame
//   whole, but a stream of junk would otherwise grow one without bound);
// - optionally, while the stream has sent no timestamp frame of its own, each frame is
//   preceded by a text timestamp frame of its arrival time, so that its records get a
//   reception time; once the stream sends its own (text or binary), those are used.
// Frames, the made-up timestamp frames included, go to onFrame in order.
class LiveFramer {
  public:
    using FrameHandler = std::function<void(std::span<const std::uint8_t>)>;
    using NoteHandler = std::function<void(const std::string&)>;
    using Clock = std::function<std::uint64_t()>;  // ms since 1970-01-01 UTC

    static constexpr std::size_t kFrameLimit = std::size_t{64} << 10;

    struct Options {
        bool stampArrivals = false;
        Clock clock;         // the system clock when empty
        NoteHandler onNote;  // told of dropped frames; may be empty
    };

    LiveFramer(FrameHandler onFrame, Options options);
    LiveFramer(const LiveFramer&) = delete;
    LiveFramer& operator=(const LiveFramer&) = delete;

    // Frames the next piece of the stream.
    void Feed(std::span<const std::uint8_t> bytes);
    // Drops a frame in progress and starts over, as at the start of a stream: for a file
    // that was truncated or replaced, or a connection made again. Whether the stream has
    // sent its own timestamps is kept.
    void Restart();
    // Takes what follows as the lines of a SatNOGS DB text export rather than KISS bytes: a
    // followed export grows by lines. Bad lines are told to onNote as they come.
    void ReadSatnogsLines();
    // Takes the form of what follows from its first bytes, as a log's is told
    // (DetectLogForm): a SatNOGS text export is read by lines, anything else as KISS. For a
    // followed file that may be empty when it is first looked at. The head is held until its
    // first line or frame end, or kLogFormHead bytes, so that a short file is not held back.
    void DetectForm();

    // Frames dropped for growing past the limit so far.
    std::uint64_t DroppedFrames() const { return dropped_; }
    // Whether the stream has sent a timestamp frame of its own.
    bool HasOwnTimestamps() const { return ownTimestamps_; }
    // Takes a frame as onFrame is handed it; returns whether it is a timestamp frame of the
    // arrival time that this framer made up, rather than one the stream sent.
    bool IsArrivalStamp(std::span<const std::uint8_t> frame) const {
        return !stamp_.empty() && frame.data() == stamp_.data() && frame.size() == stamp_.size();
    }

    // The system clock: ms since 1970-01-01 UTC.
    static std::uint64_t SystemClockMs();

  private:
    void OnFramed(std::span<const std::uint8_t> frame);
    void Drop();

    struct ToSelf {
        LiveFramer* self;
        void operator()(std::span<const std::uint8_t> frame) const { self->OnFramed(frame); }
    };

    FrameHandler onFrame_;
    Options options_;
    KissFramer<ToSelf> framer_{ToSelf{this}};
    std::unique_ptr<SatnogsTextFramer<ToSelf>> lines_;  // set for a SatNOGS export
    bool detecting_ = false;                            // DetectForm: the form is not known yet
    std::vector<std::uint8_t> head_;                    // the bytes fed while detecting
    std::size_t openBytes_ = 0;  // bytes fed since the last FEND
    bool dropping_ = false;      // skipping to the next FEND after a drop
    bool ownTimestamps_ = false;
    std::uint64_t dropped_ = 0;
    std::vector<std::uint8_t> stamp_;
};

// A text timestamp frame: command byte 0x00, then "YYYY-MM-DD HH:MM:SS" of ms (UTC).
std::vector<std::uint8_t> TextTimestampFrame(std::uint64_t ms);

}  // namespace velmira
