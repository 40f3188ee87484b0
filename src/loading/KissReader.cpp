#include "loading/KissReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "decoding/Beacon.h"
#include "loading/KissFramer.h"
#include "loading/LogInput.h"
#include "loading/SatnogsLog.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Where the complete frames among the first size bytes of the log at path end (ReadEnd::
// LastFrameEnd); 0 when no frame ends there or the file cannot be read again. The scan goes
// back from size: the last frame's end is a few dozen bytes before it in a log of frames.
std::uint64_t LastFrameEnd(const std::string& path, std::uint64_t size) {
    const FilePtr file(OpenFile(path, "rb"));
    if (!file) return 0;
    std::array<std::uint8_t, kLogFormHead> head{};
    const std::size_t got =
        std::fread(head.data(), 1, std::min<std::uint64_t>(size, head.size()), file.get());
    const LogForm form = DetectLogForm(std::span(head).first(got));
    // A JSON log gives its frames only at its end, all at once.
    if (form == LogForm::SatnogsJson) return size;
    const std::uint8_t last = form == LogForm::Kiss ? kFend : std::uint8_t{'\n'};
    constexpr std::size_t kScanBlock = std::size_t{64} << 10;
    std::vector<std::uint8_t> block(kScanBlock);
    for (std::uint64_t to = size; to > 0;) {
        const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(to, kScanBlock));
        const std::uint64_t from = to - n;
        if (!SeekTo(file.get(), from) || std::fread(block.data(), 1, n, file.get()) != n) return 0;
        for (std::size_t i = n; i > 0; --i) {
            if (block[i - 1] == last) return from + i;
        }
        to = from;
    }
    return 0;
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
                                                     Status& error, ReadEnd end) {
    std::unique_ptr<LogInput> in = LogInput::Open(path, false, error);
    if (!in) return nullptr;
    // Taken from the size seen at the opening: a writer appends after it, and changes
    // nothing before it.
    const std::uint64_t limit =
        end == ReadEnd::LastFrameEnd ? LastFrameEnd(path, in->Size()) : ~std::uint64_t{0};
    std::unique_ptr<KissFileReader> reader(new KissFileReader(state, std::move(in)));
    reader->limit_ = limit;
    return reader;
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
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(kReadBlockSize, limit_ - BytesRead()));
    const std::size_t got = want == 0 ? 0 : in_->Read(std::span(buffer_.get(), want), error_);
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
