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

// Frames one log after another, each in the form its first bytes show (DetectLogForm): KISS
// through KissFramer, SatNOGS text line by line, SatNOGS JSON whole at its end. Every form
// hands onFrame the frames a KISS log would hold, so that what follows cannot tell them apart.
template <class OnFrame>
class LogFramer {
  public:
    explicit LogFramer(OnFrame onFrame, std::size_t frameLimit = kNoFrameLimit)
        : onFrame_(onFrame), kiss_(onFrame, frameLimit), text_(onFrame) {}

    // Consumes the next piece of the current log.
    void Feed(std::span<const std::uint8_t> bytes) {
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
        switch (form_) {
            case LogForm::Kiss:
                kiss_.Finish();
                break;
            case LogForm::SatnogsText:
                text_.Finish();
                bad_ = text_.Bad();
                text_ = SatnogsTextFramer<OnFrame>(onFrame_);
                break;
            case LogForm::SatnogsJson:
                error = FinishJson();
                break;
        }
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
    const BadLines& LastBadLines() const { return bad_; }

  private:
    void Decide() {
        form_ = DetectLogForm({reinterpret_cast<const std::uint8_t*>(head_.data()), head_.size()});
        decided_ = true;
        bad_ = BadLines{};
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

    Status FinishJson() {
        std::string json = std::move(json_);
        json_ = std::string();
        const bool tooLarge = std::exchange(jsonTooLarge_, false);
        if (tooLarge)
            return Error{"", "cannot read",
                         "a JSON log over " + std::to_string(kSatnogsJsonLimit >> 20) + " MiB"};
        Status error = ParseSatnogsJson(
            json, "", [this](std::span<const std::uint8_t> frame) { onFrame_(frame); }, bad_);
        return error;
    }

    OnFrame onFrame_;
    KissFramer<OnFrame> kiss_;
    SatnogsTextFramer<OnFrame> text_;
    std::string head_;
    std::string json_;
    bool jsonTooLarge_ = false;
    bool decided_ = false;
    LogForm form_ = LogForm::Kiss;
    BadLines bad_;
};

}  // namespace velmira
