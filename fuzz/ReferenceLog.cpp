/*
 * Reads a KISS log a second time, one byte at a time, for the fuzz harness to compare the decoder
 * against. The constructor un-escapes every frame into one byte buffer and, for each dated text
 * frame or binary timestamp frame, appends its time text to a second buffer. It records each frame
 * as offsets and turns them into views only at the end. The free functions then work from those
 * frames: they build the raw frame log text, read one beacon field by its table row, and spell out
 * a beacon's address path.
 */
#include "fuzz/ReferenceLog.h"

#include <cmath>
#include <cstdio>

#include "fuzz/Check.h"

namespace velmira::fuzz {

namespace {

constexpr std::uint8_t kFend = 0xC0, kFesc = 0xDB, kTfend = 0xDC, kTfesc = 0xDD;

// A dated text frame: command byte, "YYYY-MM-DD", then printable ASCII only.
FUZZ_UNTRACED bool IsTimestamp(std::span<const std::uint8_t> f) {
    // The command byte and ten date characters must be there before f[1 + i] is read.
    if (f.size() < 11) return false;
    static constexpr char kPattern[] = "9999-99-99";
    for (std::size_t i = 0; i < 10; ++i) {
        const bool digit = f[1 + i] >= '0' && f[1 + i] <= '9';
        // A '9' in the pattern asks for a digit; every other position must hold '-'.
        if (kPattern[i] == '9' ? !digit : f[1 + i] != '-') return false;
    }
    // Starts at 1: the command byte is exempt from the printable test.
    for (std::size_t i = 1; i < f.size(); ++i)
        if (f[i] < 0x20 || f[i] > 0x7E) return false;
    return true;
}

// gr-satellites' reception time: 0x09 and 8 bytes of ms since 1970, before the year 10000.
FUZZ_UNTRACED bool IsBinaryTimestamp(std::span<const std::uint8_t> f, std::uint64_t& ms) {
    if (f.size() != 9 || f[0] != 0x09) return false;
    ms = 0;
    // Big-endian: bytes 00 00 00 00 00 00 03 E8 give 1000 ms.
    for (std::size_t i = 1; i < 9; ++i) ms = ms * 256 + f[i];
    // The limit keeps the year that MillisecondText prints to four digits.
    return ms < 253402300800000ULL;
}

// "YYYY-MM-DD HH:MM:SS.mmm" by counting whole years and months from 1970, a different way
// from the decoder's calendar arithmetic.
FUZZ_UNTRACED std::string MillisecondText(std::uint64_t ms) {
    // For example, ms 90123004 gives days 1 and inDay 3723004, printed as 1970-01-02 01:02:03.004.
    std::uint64_t days = ms / 86400000;
    const std::uint64_t inDay = ms % 86400000;
    // Whole 400-year cycles first (146097 days each), so that a time near the year 9999
    // takes a few dozen steps rather than eight thousand.
    int year = 1970 + 400 * static_cast<int>(days / 146097);
    days %= 146097;
    const auto leap = [](int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; };
    while (days >= (leap(year) ? 366u : 365u)) days -= leap(year++) ? 366 : 365;
    static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 0;
    while (true) {
        // February takes 29 days in a leap year; since days is below the year's length, month
        // never passes 11.
        const int length = kMonthDays[month] + (month == 1 && leap(year) ? 1 : 0);
        if (days < static_cast<std::uint64_t>(length)) break;
        days -= static_cast<std::uint64_t>(length);
        ++month;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", year, month + 1,
                  static_cast<int>(days) + 1, static_cast<int>(inDay / 3600000),
                  static_cast<int>(inDay / 60000 % 60), static_cast<int>(inDay / 1000 % 60),
                  static_cast<int>(inDay % 1000));
    return text;
}

}  // namespace

FUZZ_UNTRACED ReferenceLog::ReferenceLog(std::span<const std::uint8_t> log) {
    // Where each frame and its time text lie in the buffers; views are made once both have
    // stopped growing.
    struct Place {
        std::size_t at, size, timeAt, timeSize;
        bool isTimestamp;
    };
    std::vector<Place> places;
    std::size_t timeAt = 0;
    std::size_t timeSize = 0;
    std::size_t start = 0;
    // The frame is whatever was appended since start, so two FENDs in a row give an empty frame,
    // which is dropped. timeAt and timeSize outlive the call, so an ordinary frame takes the last
    // time text read, or an empty one before any.
    auto close = [&]() FUZZ_UNTRACED {
        const std::span<const std::uint8_t> frame(bytes_.data() + start, bytes_.size() - start);
        if (frame.empty()) return;
        std::uint64_t ms = 0;
        const bool binary = IsBinaryTimestamp(frame, ms);
        const bool isTimestamp = binary || IsTimestamp(frame);
        if (isTimestamp) {
            timeAt = times_.size();
            if (binary) {
                times_ += MillisecondText(ms);
            } else {
                times_.append(reinterpret_cast<const char*>(frame.data()) + 1, frame.size() - 1);
            }
            timeSize = times_.size() - timeAt;
        }
        places.push_back({start, frame.size(), timeAt, timeSize, isTimestamp});
        // The next frame starts where this one ended.
        start = bytes_.size();
    };
    // Un-escaping never adds bytes, so bytes_ needs at most the log's size.
    bytes_.reserve(log.size());
    bool inFrame = false;
    for (std::size_t i = 0; i < log.size(); ++i) {
        const std::uint8_t b = log[i];
        if (b == kFend) {
            // Each FEND closes the frame in progress and opens a new one; bytes before the first
            // are skipped.
            if (inFrame) close();
            inFrame = true;
        } else if (!inFrame) {
            continue;
        } else if (b == kFesc && i + 1 < log.size() && log[i + 1] == kTfend) {
            bytes_.push_back(kFend);
            ++i;
        } else if (b == kFesc && i + 1 < log.size() && log[i + 1] == kTfesc) {
            bytes_.push_back(kFesc);
            ++i;
        } else {
            bytes_.push_back(b);
        }
    }
    // A final frame with no closing FEND still counts.
    if (inFrame) close();
    frames_.reserve(places.size());
    // Views are made only now, because growing bytes_ or times_ could move their storage.
    for (const Place& p : places) {
        frames_.push_back({std::span<const std::uint8_t>(bytes_.data() + p.at, p.size),
                           std::string_view(times_).substr(p.timeAt, p.timeSize), p.isTimestamp});
    }
}

FUZZ_UNTRACED std::string ReferenceRawLog(const std::vector<ReferenceFrame>& frames) {
    std::size_t length = 0;
    // Exact length: time text, " | ", two hex digits per byte and CR LF; the check after the loop
    // confirms it.
    for (const ReferenceFrame& f : frames) length += f.timeText.size() + 3 + 2 * f.bytes.size() + 2;
    std::string text(length, '\0');
    std::size_t at = 0;
    const auto put = [&](std::string_view piece) FUZZ_UNTRACED {
        piece.copy(text.data() + at, piece.size());
        at += piece.size();
    };
    for (const ReferenceFrame& f : frames) {
        put(f.timeText);
        put(" | ");
        static constexpr char kDigits[] = "0123456789ABCDEF";
        for (const std::uint8_t b : f.bytes) {
            text[at++] = kDigits[b / 16];
            text[at++] = kDigits[b % 16];
        }
        put("\r\n");
    }
    FUZZ_CHECK(at == text.size());
    return text;
}

FUZZ_UNTRACED double ReferenceFieldValue(std::span<const std::uint8_t> beacon,
                                         const FieldSpec& field) {
    const auto at = static_cast<std::size_t>(field.position);
    // U8 reads 1 byte, U32BE reads 4, and every other reader reads 2.
    const std::size_t width = field.reader == FieldReader::U8      ? 1
                              : field.reader == FieldReader::U32BE ? 4
                                                                   : 2;
    FUZZ_CHECK(at + width <= beacon.size());
    std::uint64_t raw = 0;
    for (std::size_t i = 0; i < width; ++i) raw = raw * 256 + beacon[at + i];
    double reading = static_cast<double>(raw);
    // Two's complement: raw 0xFFFE gives 65534 − 65536 = −2 before the divisor.
    if (field.reader == FieldReader::S16BE && raw >= 0x8000) reading -= 65536;
    return reading / field.divisor;
}

FUZZ_UNTRACED std::string ReferencePath(std::span<const std::uint8_t> beacon) {
    FUZZ_CHECK(beacon.size() >= 14);
    std::string path;
    // Two six-byte calls, at bytes 1 to 6 and 8 to 13, hence the 14-byte minimum.
    for (std::size_t start : {std::size_t{1}, std::size_t{8}}) {
        if (!path.empty()) path += " -> ";
        for (std::size_t i = 0; i < 6; ++i)
            path += static_cast<char>(
                static_cast<unsigned char>(std::nearbyint(beacon[start + i] / 2.0)));
    }
    return path;
}

}  // namespace velmira::fuzz
