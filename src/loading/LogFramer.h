#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

#include "loading/KissFramer.h"
#include "loading/SatnogsLog.h"
#include "state/Error.h"

namespace velmira {

// What the read of one log found besides its frames' content, known once it has ended.
struct LogFindings {
    LogForm form = LogForm::Kiss;
    std::uint64_t bytes = 0;        // the log's bytes
    std::uint64_t frames = 0;       // the frames it gave, those over the frame limit included
    std::uint64_t headerLines = 0;  // a SatNOGS text export's header lines, passed over
    BadLines bad;                   // a SatNOGS export's bad lines (entries for JSON)

    // True when the log held bytes of which no frame came: no log at all (an image, a text),
    // or a SatNOGS export whose every line is bad. A log of no bytes is an empty log, as a
    // recording of a pass that brought nothing is, and a SatNOGS export of nothing but its
    // header (or an empty array) is one of no frames; neither is this.
    bool NoFrame() const {
        return frames == 0 && bytes > 0 && (form == LogForm::Kiss || bad.count > 0);
    }
};

// What the front ends say of a log for which LogFindings::NoFrame() holds.
inline constexpr std::string_view kNoFrameText = "no KISS frame or SatNOGS line found";

// Frames one log after another, each in the form its first bytes show (DetectLogForm): KISS
// through KissFramer, SatNOGS text line by line, SatNOGS JSON whole at its end. Every form
// hands onFrame the frames a KISS log would hold, so that what follows cannot tell them apart.
template <class OnFrame>
class LogFramer {
  public:
    explicit LogFramer(OnFrame onFrame, std::size_t frameLimit = kNoFrameLimit)
        : onFrame_(onFrame),
          kiss_(Counting{onFrame, &frames_}, frameLimit),
          text_(Counting{onFrame, &frames_}) {}
    // The framers hold the address of frames_.
    LogFramer(const LogFramer&) = delete;
    LogFramer& operator=(const LogFramer&) = delete;

    // Consumes the next piece of the current log.
    void Feed(std::span<const std::uint8_t> bytes) {
        bytes_ += bytes.size();
        if (!decided_) {
            // Until the form is known the head is kept, then handed on as the first piece.
            const std::size_t take = std::min(bytes.size(), kLogFormHead - head_.size());
            head_.append(reinterpret_cast<const char*>(bytes.data()), take);
            bytes = bytes.subspan(take);
            if (head_.size() < kLogFormHead) return;
            Decide();
        }
        FeedDecided(bytes);
    }
    // Ends the current log: what it left open is handed on, and the next Feed starts a new
    // log whose form is told anew. Returns the failure of a JSON log that could not be read.
    Status Finish() {
        if (!decided_) Decide();
        Status error;
        LogFindings found;
        found.form = form_;
        found.bytes = bytes_;
        switch (form_) {
            case LogForm::Kiss:
                kiss_.Finish();
                break;
            case LogForm::SatnogsText:
                text_.Finish();
                found.bad = text_.Bad();
                found.headerLines = text_.HeaderLines();
                text_ = SatnogsTextFramer<Counting>(Counting{onFrame_, &frames_});
                break;
            case LogForm::SatnogsJson:
                error = FinishJson(found.bad);
                break;
        }
        found.frames = frames_ + (kiss_.LongFrames() - longFramesBefore_);
        last_ = std::move(found);
        frames_ = 0;
        bytes_ = 0;
        longFramesBefore_ = kiss_.LongFrames();
        decided_ = false;
        head_.clear();
        return error;
    }
    // KISS logs' frames with escapes are handed on as read, with their pairs counted, where
    // onFrame takes that (KissFramer::HandEscapedFrames); the other forms hand frames as ever.
    void HandEscapedFrames(bool on) requires
        std::is_invocable_v<OnFrame&, std::span<const std::uint8_t>, std::size_t> {
        kiss_.HandEscapedFrames(on);
    }
    // Frames over the frame limit so far (KISS logs only).
    std::uint64_t LongFrames() const { return kiss_.LongFrames(); }
    // The form of the log being read, or of the last one once it has ended.
    LogForm Form() const { return form_; }
    // The bad lines of the log ended last; none for a KISS log.
    const BadLines& LastBadLines() const { return last_.bad; }
    // What the log ended last held besides its frames.
    const LogFindings& LastLog() const { return last_; }

  private:
    // Hands a frame on, counting it for the log's findings.
    struct Counting {
        OnFrame onFrame;
        std::uint64_t* frames;
        void operator()(std::span<const std::uint8_t> frame) {
            ++*frames;
            onFrame(frame);
        }
        void operator()(std::span<const std::uint8_t> frame, std::size_t pairs) requires
            std::is_invocable_v<OnFrame&, std::span<const std::uint8_t>, std::size_t> {
            ++*frames;
            onFrame(frame, pairs);
        }
    };

    void Decide() {
        form_ = DetectLogForm({reinterpret_cast<const std::uint8_t*>(head_.data()), head_.size()});
        decided_ = true;
        std::string head = std::move(head_);
        head_.clear();
        FeedDecided({reinterpret_cast<const std::uint8_t*>(head.data()), head.size()});
    }

    void FeedDecided(std::span<const std::uint8_t> bytes) {
        switch (form_) {
            case LogForm::Kiss:
                kiss_.Feed(bytes);
                break;
            case LogForm::SatnogsText:
                text_.Feed(bytes);
                break;
            case LogForm::SatnogsJson:
                // Past the limit nothing more is kept; Finish refuses the log.
                if (jsonTooLarge_ || json_.size() + bytes.size() > kSatnogsJsonLimit) {
                    jsonTooLarge_ = true;
                    json_ = std::string();
                    return;
                }
                json_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                break;
        }
    }

    Status FinishJson(BadLines& bad) {
        std::string json = std::move(json_);
        json_ = std::string();
        const bool tooLarge = std::exchange(jsonTooLarge_, false);
        if (tooLarge)
            return Error{"", "cannot read",
                         "a JSON log over " + std::to_string(kSatnogsJsonLimit >> 20) + " MiB"};
        return ParseSatnogsJson(
            json, "",
            [this](std::span<const std::uint8_t> frame) {
                ++frames_;
                onFrame_(frame);
            },
            bad);
    }

    OnFrame onFrame_;
    std::uint64_t frames_ = 0;  // of the current log, those over the limit left out
    std::uint64_t bytes_ = 0;   // of the current log
    std::uint64_t longFramesBefore_ = 0;
    KissFramer<Counting> kiss_;
    SatnogsTextFramer<Counting> text_;
    std::string head_;
    std::string json_;
    bool jsonTooLarge_ = false;
    bool decided_ = false;
    LogForm form_ = LogForm::Kiss;
    LogFindings last_;
};

}  // namespace velmira
