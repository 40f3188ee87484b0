#pragma once

// SatNOGS DB's frame exports as logs: text lines "2024-03-05 04:12:40|8A84A4..." and the JSON
// array of its API. Each good line becomes what a KISS log would hold for it: a timestamp
// frame with its reception time, then the data frame 00 followed by the frame's bytes.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "state/Error.h"

namespace velmira {

enum class LogForm : std::uint8_t { Kiss, SatnogsText, SatnogsJson };

// What a UTF-8 text may begin with.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Takes a log's first bytes (up to kLogFormHead of them when the log has that many); returns
// its form: JSON when the first byte other than white space is '[' or '{', SatNOGS text when the
// first line begins with a date YYYY-MM-DD and holds a '|' before any FEND, or is a header
// line (IsSatnogsHeader; as far as the head holds it), else KISS. A UTF-8 byte order mark
// before it all is passed over.
LogForm DetectLogForm(std::span<const std::uint8_t> head);
inline constexpr std::size_t kLogFormHead = 64;

// The bad lines of a SatNOGS log: their count and the numbers (1-based) of the first few;
// entries of the JSON array rather than lines when inJson.
struct BadLines {
    static constexpr std::size_t kKept = 5;
    std::uint64_t count = 0;
    std::vector<std::uint64_t> first;
    bool inJson = false;
    void Add(std::uint64_t number) {
        ++count;
        if (first.size() < kKept) first.push_back(number);
    }
};

// The two frames one SatNOGS line stands for, KISS command byte first.
struct SatnogsFrames {
    std::vector<std::uint8_t> stamp;  // the timestamp frame, text or binary
    std::vector<std::uint8_t> data;   // 00 and the frame's bytes
};

// Takes a SatNOGS reception time: "YYYY-MM-DD HH:MM:SS" or "YYYY-MM-DDTHH:MM:SS", then an
// optional fraction ".d..." and an optional "Z". Writes into stamp the text timestamp frame
// (command byte 00, "YYYY-MM-DD HH:MM:SS") for whole seconds, or gr-satellites' binary one
// (milliseconds, the fraction cut after three digits) when there is a fraction. Returns
// false, leaving stamp unspecified, for any other text or a date or time that does not exist.
bool SatnogsStampFrame(std::string_view time, std::vector<std::uint8_t>& stamp);

// Takes one line of the text form without its line end; returns whether it is a header line,
// the columns' names "timestamp|frame" as an export may begin with: a '|' between names of
// letters and '_' (any case, blanks around them), and no digit, which every frame line has.
bool IsSatnogsHeader(std::string_view line);

// Takes one line of the text form without its line end (a CR at its end is dropped); fills
// frames. Returns false for a bad line: no '|', a bad time, hex of odd length or with a
// character that is no hex digit, or no frame bytes.
bool ParseSatnogsLine(std::string_view line, SatnogsFrames& frames);

// Splits the text form, fed in pieces of any size, into lines and hands each good line's two
// frames to onFrame (a callable taking std::span<const std::uint8_t>). Empty lines (white
// space alone) are passed over, header lines (IsSatnogsHeader) counted and passed over, and
// bad ones counted with their numbers. A byte order mark before the first line is dropped.
template <class OnFrame>
class SatnogsTextFramer {
  public:
    explicit SatnogsTextFramer(OnFrame onFrame) : onFrame_(onFrame) {}

    // Consumes the next piece of the log.
    void Feed(std::span<const std::uint8_t> bytes) {
        std::string_view rest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            if (end == std::string_view::npos) {
                // A line split across two pieces waits for its end; one without an end
                // within kLineLimit is bad however it goes on.
                if (carry_.size() < kLineLimit)
                    carry_.append(rest.substr(0, kLineLimit - carry_.size()));
                carryLong_ = carryLong_ || carry_.size() >= kLineLimit;
                return;
            }
            if (carry_.empty() && !carryLong_) {
                Line(rest.substr(0, end));
            } else {
                if (carry_.size() < kLineLimit)
                    carry_.append(rest.substr(0, std::min(end, kLineLimit - carry_.size())));
                TakeCarried();
            }
            rest.remove_prefix(end + 1);
        }
    }
    // Ends the log: a last line without a line end is taken.
    void Finish() {
        if (!carry_.empty() || carryLong_) TakeCarried();
    }
    const BadLines& Bad() const { return bad_; }
    std::uint64_t HeaderLines() const { return headerLines_; }

    // Lines longer than this are bad: a frame of SatNOGS is a few hundred bytes at most.
    static constexpr std::size_t kLineLimit = std::size_t{1} << 20;

  private:
    // Takes the line gathered across pieces: bad once it reached kLineLimit.
    void TakeCarried() {
        if (carryLong_ || carry_.size() >= kLineLimit) {
            ++lineNumber_;
            bad_.Add(lineNumber_);
        } else {
            Line(carry_);
        }
        carry_.clear();
        carryLong_ = false;
    }
    void Line(std::string_view line) {
        ++lineNumber_;
        // Editors on Windows begin a UTF-8 text with a byte order mark.
        if (lineNumber_ == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(3);
        if (line.find_first_not_of(" \t\r") == std::string_view::npos) return;
        if (IsSatnogsHeader(line)) {
            ++headerLines_;
            return;
        }
        if (!ParseSatnogsLine(line, frames_)) {
            bad_.Add(lineNumber_);
            return;
        }
        onFrame_(std::span<const std::uint8_t>(frames_.stamp));
        onFrame_(std::span<const std::uint8_t>(frames_.data));
    }

    OnFrame onFrame_;
    SatnogsFrames frames_;
    std::string carry_;
    bool carryLong_ = false;
    std::uint64_t lineNumber_ = 0;
    std::uint64_t headerLines_ = 0;
    BadLines bad_;
};

// The largest JSON answer read: it is parsed whole.
inline constexpr std::size_t kSatnogsJsonLimit = std::size_t{256} << 20;

// Takes the whole JSON form (an array of objects with "frame", hex, and "timestamp", ISO
// 8601) from path (for messages); hands each good entry's two frames to onFrame in the order
// of their timestamps (to the millisecond; equal times in the array's order, as the API's
// answer runs newest first) and counts the bad entries in bad, numbered by their place in the
// array. Fails, naming path, when the text is no JSON array.
Status ParseSatnogsJson(std::string_view text, const std::string& path,
                        const std::function<void(std::span<const std::uint8_t>)>& onFrame,
                        BadLines& bad);

// The bad lines as a sentence for messages, e.g. "3 bad lines skipped (lines 2, 5, 9)";
// empty when there are none.
std::string BadLinesText(const BadLines& bad);

}  // namespace velmira
