#include "loading/KissReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>

#include "decoding/Beacon.h"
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

bool IsDigit(std::uint8_t b) {
    return b >= '0' && b <= '9';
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

bool IsTimestampFrame(std::span<const std::uint8_t> frame) {
    if (frame.size() < 11) return false;
    const std::uint8_t* d = frame.data() + 1;
    // YYYY-MM-DD first: it rejects nearly every radio frame at its first byte.
    if (!(IsDigit(d[0]) && IsDigit(d[1]) && IsDigit(d[2]) && IsDigit(d[3]) && d[4] == '-' &&
          IsDigit(d[5]) && IsDigit(d[6]) && d[7] == '-' && IsDigit(d[8]) && IsDigit(d[9])))
        return false;
    return std::all_of(frame.begin() + 1, frame.end(),
                       [](std::uint8_t b) { return b >= 0x20 && b <= 0x7E; });
}

void ProcessFrame(TelemetryState& state, std::span<const std::uint8_t> frame, ReadStats& stats) {
    const std::size_t n = frame.size();
    const bool isTimestamp = IsTimestampFrame(frame);
    if (isTimestamp) {
        state.TimeText.assign(reinterpret_cast<const char*>(frame.data() + 1), n - 1);
        ++stats.timestamps;
    }
    const FrameRef stored = state.rawLog.Append(frame, isTimestamp);
    ++stats.frames;
    if (n == kBeaconLength) {
        DecodeBeacon(state.records, stored, state.TimeText);
        ++stats.beacons;
    }
}

void KissDecoder::EndFrame() {
    if (!frame_.empty()) ProcessFrame(state_, frame_, stats_);
    frame_.clear();
}

void KissDecoder::Feed(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;  // an empty span may have no data pointer, which memchr must not get
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    stats_.bytes += bytes.size();
    if (!inFrame_) {
        const auto* first = static_cast<const std::uint8_t*>(std::memchr(p, kFend, bytes.size()));
        if (first == nullptr) return;
        inFrame_ = true;
        p = first + 1;
    }
    while (p < end) {
        if (pendingEscape_) {
            // The previous piece ended in FESC; its pair decides now.
            pendingEscape_ = false;
            if (*p == kTfend) {
                frame_.push_back(kFend);
                ++p;
            } else if (*p == kTfesc) {
                frame_.push_back(kFesc);
                ++p;
            } else {
                frame_.push_back(kFesc);
            }
            continue;
        }
        const auto* fendAt = static_cast<const std::uint8_t*>(
            std::memchr(p, kFend, static_cast<std::size_t>(end - p)));
        const std::uint8_t* const segEnd = fendAt != nullptr ? fendAt : end;
        const auto* esc = static_cast<const std::uint8_t*>(
            std::memchr(p, kFesc, static_cast<std::size_t>(segEnd - p)));
        if (esc == nullptr && fendAt != nullptr && frame_.empty()) {
            // The common case: a whole frame without escapes in this piece; no copy needed.
            if (fendAt != p) ProcessFrame(state_, std::span(p, fendAt), stats_);
            p = fendAt + 1;
            continue;
        }
        while (p < segEnd) {
            if (esc == nullptr) {
                frame_.insert(frame_.end(), p, segEnd);
                p = segEnd;
                break;
            }
            frame_.insert(frame_.end(), p, esc);
            if (esc + 1 < segEnd) {
                if (esc[1] == kTfend) {
                    frame_.push_back(kFend);
                    p = esc + 2;
                } else if (esc[1] == kTfesc) {
                    frame_.push_back(kFesc);
                    p = esc + 2;
                } else {
                    frame_.push_back(kFesc);  // a lone FESC stays; the next byte counts alone
                    p = esc + 1;
                }
            } else if (fendAt != nullptr) {
                frame_.push_back(kFesc);  // FESC as the frame's last byte is kept
                p = segEnd;
            } else {
                pendingEscape_ = true;
                p = segEnd;
            }
            esc = p < segEnd ? static_cast<const std::uint8_t*>(
                                   std::memchr(p, kFesc, static_cast<std::size_t>(segEnd - p)))
                             : nullptr;
        }
        if (fendAt != nullptr) {
            EndFrame();
            p = fendAt + 1;
        }
    }
}

void KissDecoder::Finish() {
    if (pendingEscape_) {
        frame_.push_back(kFesc);
        pendingEscape_ = false;
    }
    if (inFrame_) EndFrame();
    inFrame_ = false;
}

Status ReadKissFile(TelemetryState& state, const std::string& path, ReadStats* stats,
                    const ReadProgress& progress) {
    const std::filesystem::path fsPath = ToFsPath(path);
    std::error_code ec;
    const auto status = std::filesystem::status(fsPath, ec);
    if (!std::filesystem::exists(status))
        return Error{path, "cannot open", ec ? ec.message() : "No such file or directory"};
    if (std::filesystem::is_directory(status)) return Error{path, "cannot read", "is a directory"};
    // A FIFO or device would block or never end; a log is always a plain file.
    if (!std::filesystem::is_regular_file(status))
        return Error{path, "cannot read", "not a regular file"};

    errno = 0;
    std::ifstream in(fsPath, std::ios::binary);
    if (!in) {
        const int err = errno;
        return Error{path, "cannot open", err != 0 ? std::strerror(err) : "Permission denied"};
    }
    const std::uint64_t total = std::filesystem::file_size(fsPath, ec);

    KissDecoder decoder(state);
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kChunk);
    Status result;
    while (true) {
        in.read(reinterpret_cast<char*>(buffer.get()), kChunk);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got > 0) decoder.Feed(std::span(buffer.get(), got));
        if (progress) progress(decoder.Stats().bytes, total);
        if (in.bad()) {
            result = Error{path, "read failed", std::strerror(errno != 0 ? errno : EIO)};
            break;
        }
        if (in.eof() || got == 0) break;
    }
    decoder.Finish();
    if (stats != nullptr) *stats += decoder.Stats();
    return result;
}

}  // namespace velmira
