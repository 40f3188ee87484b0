#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loading/LogFramer.h"
#include "loading/LogInput.h"
#include "loading/TimestampFrame.h"
#include "state/Error.h"
#include "state/TelemetryState.h"

namespace velmira {

// Counts of what a read produced; summed over files by the callers.
struct ReadStats {
    std::uint64_t bytes = 0;
    std::uint64_t frames = 0;
    std::uint64_t beacons = 0;
    std::uint64_t timestamps = 0;
    std::uint64_t otherSources = 0;  // beacon-length frames the source filter left out
    ReadStats& operator+=(const ReadStats& o) {
        bytes += o.bytes;
        frames += o.frames;
        beacons += o.beacons;
        timestamps += o.timestamps;
        otherSources += o.otherSources;
        return *this;
    }
};

// Two upper-case hex digits of a byte: 0 -> "00", 171 -> "AB".
std::string ByteToHex(std::uint8_t value);

// Reads hex digits after an optional "0x"/"&H" prefix (any case) up to the first non-digit.
// Returns 0 for a text without digits and for values above 32 bits; values from 0x80000000
// wrap to negative, as hex literals of 32-bit integers do.
std::int32_t HexToLong(std::string_view text);

// Handles one un-escaped frame: sets the time text when it is a timestamp frame, logs the
// frame (which is what the frame byte table follows) and decodes it when it is a beacon: of
// kBeaconLength bytes and, when state has a source filter, from that source. Updates stats.
void ProcessFrame(TelemetryState& state, std::span<const std::uint8_t> frame, ReadStats& stats);

// Splits a log fed in pieces of any size into frames (LogFramer: a KISS byte stream
// un-escaped, or a SatNOGS export) and hands the frames to ProcessFrame: the window's reading.
class KissDecoder {
  public:
    explicit KissDecoder(TelemetryState& state) : framer_(ToState{&state, &stats_}) {}
    // The framer holds the address of stats_.
    KissDecoder(const KissDecoder&) = delete;
    KissDecoder& operator=(const KissDecoder&) = delete;

    // Consumes the next piece of the stream.
    void Feed(std::span<const std::uint8_t> bytes) {
        stats_.bytes += bytes.size();
        framer_.Feed(bytes);
    }
    // Ends the stream: a frame left open by the end of the data is processed. Returns the
    // failure of a SatNOGS JSON log that could not be read (its path left empty).
    Status Finish() { return framer_.Finish(); }
    const ReadStats& Stats() const { return stats_; }
    // The bad lines of a SatNOGS log, once it has ended.
    const BadLines& LastBadLines() const { return framer_.LastBadLines(); }
    // What the log held besides its frames, once it has ended.
    const LogFindings& LastLog() const { return framer_.LastLog(); }

  private:
    struct ToState {
        TelemetryState* state;
        ReadStats* stats;
        void operator()(std::span<const std::uint8_t> frame) const {
            ProcessFrame(*state, frame, *stats);
        }
    };

    ReadStats stats_;
    LogFramer<ToState> framer_;
};

// Where a KissFileReader stops.
enum class ReadEnd : std::uint8_t {
    // At the file's end: a frame left open by it is handed on, as a closed log's last frame.
    FileEnd,
    // After the last complete frame of the file as it was when opened: its last FEND, or a
    // SatNOGS text export's last line end (a JSON log is read whole). The bytes after it,
    // which a writer may still be part-way through, are neither read nor counted, so that a
    // follower that reads on from BytesRead() gets that frame whole.
    LastFrameEnd,
};

// One log file read into state a block at a time, so that the caller can do other work
// between two blocks, or stop. The frame log grows as the blocks come, so that no step
// takes long.
class KissFileReader {
  public:
    // Opens the log at path (UTF-8) to be read into state, which must outlive the reader.
    // Returns nullptr, setting error, when the file is missing, is a directory or not a
    // regular file, or cannot be opened. end says where the read stops.
    static std::unique_ptr<KissFileReader> Open(TelemetryState& state, const std::string& path,
                                                Status& error, ReadEnd end = ReadEnd::FileEnd);
    ~KissFileReader();
    KissFileReader(const KissFileReader&) = delete;
    KissFileReader& operator=(const KissFileReader&) = delete;

    // Reads the next block (at most kReadBlockSize bytes) and hands its frames on. Returns
    // false, having read nothing, once the file has ended or the read has reached the end
    // that Open was told (a frame left open there is then handed on) or a read has failed
    // (Error() tells); it then reads no more.
    bool ReadNextBlock();
    // The failure of a read part-way, naming the path; none at the end of a sound read.
    const Status& Error() const { return error_; }
    // The bytes read so far, and the file's size when opened.
    std::uint64_t BytesRead() const { return decoder_.Stats().bytes; }
    std::uint64_t Size() const { return in_->Size(); }
    const ReadStats& Stats() const { return decoder_.Stats(); }
    // The bad lines skipped when the file is a SatNOGS export; known once it has ended.
    const BadLines& Bad() const { return decoder_.LastBadLines(); }
    // What the file held besides its frames (LogFindings::NoFrame); known once it has ended.
    const LogFindings& Findings() const { return decoder_.LastLog(); }

  private:
    KissFileReader(TelemetryState& state, std::unique_ptr<LogInput> in);

    std::unique_ptr<LogInput> in_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    KissDecoder decoder_;
    Status error_;
    std::uint64_t limit_ = ~std::uint64_t{0};  // the bytes to read at most
    bool ended_ = false;
};

// Reads the log file at path (UTF-8) into state, appending its frames to those read before;
// a SatNOGS export's bad lines go to bad when given. Returns an error when the file is
// missing, is a directory or not a regular file, cannot be opened, a read fails part-way or
// a SatNOGS JSON log is no JSON array; frames read before a failure stay in state.
Status ReadKissFile(TelemetryState& state, const std::string& path, ReadStats* stats = nullptr,
                    const ReadProgress& progress = {}, BadLines* bad = nullptr);

}  // namespace velmira
