#include "loading/KissReader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>

#include "decoding/Beacon.h"
#include "loading/LogInput.h"

namespace velmira {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ByteToHex(std::uint8_t value) {
    return std::string{kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

std::int32_t HexToLong(std::string_view text) {
    if (text.size() >= 2) {
        const char a = text[0];
        const char b = static_cast<char>(text[1] & ~0x20);  // upper case of a letter
        if ((a == '0' && b == 'X') || (a == '&' && b == 'H')) text.remove_prefix(2);
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
        if (value > 0xFFFFFFFFull) return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

void ProcessFrame(TelemetryState& state, std::span<const std::uint8_t> frame, ReadStats& stats) {
    const std::size_t n = frame.size();
    const TimestampKind kind = TimestampKindOf(frame);
    const bool isTimestamp = kind != TimestampKind::None;
    if (isTimestamp) {
        MillisecondTimeText binaryText;
        state.TimeText.assign(TimeTextOf(frame, kind, binaryText));
    }
    const FrameRef stored = state.rawLog.Append(frame, isTimestamp);
    if (isTimestamp) {
        // A text timestamp's time is its own bytes in the log; a binary one's is made here.
        state.timeTextRef = kind == TimestampKind::Binary
                                ? state.records.TimeInTable(state.TimeText)
                                : state.records.TimeInLog(stored, n - 1);
        ++stats.timestamps;
    }
    ++stats.frames;
    if (n == kBeaconLength && state.sourceFilter && !SourceMatches(*state.sourceFilter, frame)) {
        ++stats.otherSources;
        return;
    }
    if (n == kBeaconLength) {
        const std::string_view rxTime =
            std::string_view(state.TimeText).substr(0, TelemetryRecord::kRxTimeMax);
        // TimeText may have been set by other means than a timestamp frame: then it is taken
        // as it is, and its reference follows it.
        if (state.records.TextOf(state.timeTextRef) != rxTime)
            state.timeTextRef = state.records.TimeInTable(rxTime);
        DecodeBeacon(state.records, stored, state.timeTextRef);
        ++stats.beacons;
    }
}

std::unique_ptr<KissFileReader> KissFileReader::Open(TelemetryState& state, const std::string& path,
                                                     Status& error) {
    std::unique_ptr<LogInput> in = LogInput::Open(path, false, error);
    if (!in) return nullptr;
    return std::unique_ptr<KissFileReader>(new KissFileReader(state, std::move(in)));
}

KissFileReader::KissFileReader(TelemetryState& state, std::unique_ptr<LogInput> in)
    : in_(std::move(in)),
      buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kReadBlockSize)),
      decoder_(state) {
    // The reception time index grows by a double a record: room for the most beacons the file
    // can hold spares it copying itself over as it doubles. Pages not filled cost nothing.
    state.records.ReserveFor(in_->Size());
}

KissFileReader::~KissFileReader() = default;

bool KissFileReader::ReadNextBlock() {
    if (ended_) return false;
    const std::size_t got = in_->Read(std::span(buffer_.get(), kReadBlockSize), error_);
    if (got == 0) {
        ended_ = true;
        if (Status failed = decoder_.Finish(); failed && !error_) {
            failed->path = in_->Path();
            error_ = std::move(failed);
        }
        return false;
    }
    decoder_.Feed(std::span<const std::uint8_t>(buffer_.get(), got));
    return true;
}

Status ReadKissFile(TelemetryState& state, const std::string& path, ReadStats* stats,
                    const ReadProgress& progress, BadLines* bad) {
    Status result;
    const std::unique_ptr<KissFileReader> reader = KissFileReader::Open(state, path, result);
    if (!reader) return result;
    // Room for the whole file at once, where nothing waits for the read: making it room
    // costs seconds for a gigabyte, which a reader that yields between blocks cannot spend.
    state.rawLog.ReserveFor(reader->Size());
    while (reader->ReadNextBlock()) {
        if (progress) progress(reader->BytesRead(), reader->Size());
    }
    if (stats != nullptr) *stats += reader->Stats();
    if (bad != nullptr) *bad = reader->Bad();
    return reader->Error();
}

}  // namespace velmira
