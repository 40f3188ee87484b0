#include "streaming/TimeSeries.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "decoding/Beacon.h"
#include "state/TimeIndex.h"

namespace velmira {

namespace {

// Large writes for the sink, in a buffer that stays in the cache.
constexpr std::size_t kFlushAt = std::size_t{1} << 18;
// Room for one line's fields: each value's text and its padded prefix, with slack.
constexpr std::size_t kFieldsRoom = kFieldCount * (MaxNumberTextSize(1) + 32) + 16;

constexpr std::int64_t kNsPerMs = 1000000;

// Halves an address byte to the nearest integer, a half going to the even neighbour, as the
// address path does.
char AddressChar(std::uint8_t entry) {
    unsigned v = entry / 2u;
    if ((entry & 1u) != 0 && (v & 1u) != 0) ++v;
    return static_cast<char>(v);
}

// Writes v in decimal at out (at most 20 characters); returns the end. Two digits a step:
// a timestamp in nanoseconds has 19.
char* WriteDecimal(char* out, std::int64_t v) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::array<char, 20> digits;
    std::size_t n = digits.size();
    const bool negative = v < 0;
    // Works on the magnitude as unsigned, so the lowest value has one too.
    std::uint64_t u = negative ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
    while (u >= 100) {
        const std::size_t pair = static_cast<std::size_t>(u % 100) * 2;
        u /= 100;
        n -= 2;
        digits[n] = kPairs[pair];
        digits[n + 1] = kPairs[pair + 1];
    }
    if (u >= 10) {
        n -= 2;
        digits[n] = kPairs[u * 2];
        digits[n + 1] = kPairs[u * 2 + 1];
    } else {
        digits[--n] = static_cast<char>('0' + u);
    }
    if (negative) *out++ = '-';
    const std::size_t count = digits.size() - n;
    std::memcpy(out, digits.data() + n, count);
    return out + count;
}

// The length of the number text at v, which ends at a ";" within its first 16 characters.
// Eight bytes a step, as in strlen: each byte that is ";" sets its high bit in found.
std::size_t NumberLength(const char* v) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    for (std::size_t at = 0;; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, v + at, sizeof word);
        if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
        const std::uint64_t x = word ^ (kOnes * ';');
        const std::uint64_t found = (x - kOnes) & ~x & kHighs;
        if (found != 0) return at + static_cast<std::size_t>(std::countr_zero(found)) / 8;
    }
}

// The text before each field's value: a separator, the field's key and what comes between
// key and value, padded so that it is copied in one move of a size known at compile time.
class FieldPrefixes {
  public:
    static constexpr std::size_t kPad = 32;

    FieldPrefixes(std::string_view before, std::string_view between) {
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            const std::string text =
                std::string(before) + std::string(kFieldKeys[i]) + std::string(between);
            std::memcpy(text_[i].data(), text.data(), std::min(text.size(), kPad));
            size_[i] = std::min(text.size(), kPad);
        }
    }

    // Writes, for each field, its prefix and its value's number text (the CSV's, with "."),
    // at out; returns the end. out must have room for kFieldsRoom characters.
    char* Write(char* out, const std::uint8_t* beacon) const {
        // The CSV's own writer makes the texts, so the two exports cannot tell a value apart.
        // Slack after them lets each be copied in one fixed move before its length is known.
        std::array<char, MaxBeaconValuesSize(1) + kValueMove> values;
        char* const end = WriteBeaconValues(values.data(), beacon, ".");
        std::memset(end, 0, kValueMove);
        const char* v = values.data();
        for (std::size_t i = 0; i < kFieldCount; ++i) {
            std::memcpy(out, text_[i].data(), kPad);
            out += size_[i];
            std::memcpy(out, v, kValueMove);
            const std::size_t n = NumberLength(v);
            out += n;
            v += n + 1;
        }
        return out;
    }

  private:
    // Every number text is shorter: a 32-bit reading has at most 11 characters.
    static constexpr std::size_t kValueMove = 16;

    std::array<std::array<char, kPad>, kFieldCount> text_{};
    std::array<std::size_t, kFieldCount> size_{};
};

// Appends the line at text's end: grows it by room, lets write fill it from the old end and
// cuts it to where write ended.
template <typename Write>
void AppendLine(std::string& text, std::size_t room, Write&& write) {
    const std::size_t at = text.size();
    text.resize(at + room);
    char* const begin = text.data() + at;
    char* const end = write(begin);
    text.resize(at + static_cast<std::size_t>(end - begin));
}

const FieldPrefixes kJsonPrefixes(",\"", "\":");
const FieldPrefixes kPointPrefixes(",", "=");

}  // namespace

std::string SourceCallSign(const std::uint8_t* beacon) {
    std::string sign(6, ' ');
    for (std::size_t i = 0; i < sign.size(); ++i) {
        const char c = AddressChar(beacon[8 + i]);
        sign[i] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    while (!sign.empty() && sign.back() == ' ') sign.pop_back();
    return sign;
}

std::optional<std::int64_t> TimeTextMilliseconds(std::string_view timeText) {
    const std::optional<double> seconds = ParseRxTime(timeText);
    if (!seconds) return std::nullopt;
    return static_cast<std::int64_t>(std::llround(*seconds * 1000));
}

IsoTimeText IsoUtcText(std::int64_t ms) {
    using namespace std::chrono;
    const sys_time<milliseconds> t{milliseconds{ms}};
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{t - day};
    // Written digit by digit: this runs for every beacon, and a formatted print costs more than
    // the rest of the line.
    IsoTimeText text;
    char* p = text.chars.data();
    const auto digits = [&p](unsigned value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            p[i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        p += count;
    };
    digits(static_cast<unsigned>(static_cast<int>(date.year())), 4);
    *p++ = '-';
    digits(static_cast<unsigned>(date.month()), 2);
    *p++ = '-';
    digits(static_cast<unsigned>(date.day()), 2);
    *p++ = 'T';
    digits(static_cast<unsigned>(time.hours().count()), 2);
    *p++ = ':';
    digits(static_cast<unsigned>(time.minutes().count()), 2);
    *p++ = ':';
    digits(static_cast<unsigned>(time.seconds().count()), 2);
    if (const auto milli = time.subseconds().count(); milli != 0) {
        *p++ = '.';
        digits(static_cast<unsigned>(milli), 3);
    }
    *p++ = 'Z';
    text.length = static_cast<std::uint8_t>(p - text.chars.data());
    return text;
}

void AppendJsonEscaped(std::string& out, std::string_view text) {
    constexpr std::string_view kHex = "0123456789abcdef";
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += c;
        }
    }
}

void AppendTagEscaped(std::string& out, std::string_view text) {
    for (const char c : text) {
        if (c == ',' || c == '=' || c == ' ' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            out += '?';
        } else {
            out += c;
        }
    }
}

const std::optional<std::int64_t>& TimeTextCache::Milliseconds(std::string_view timeText) {
    if (!parsed_ || timeText != text_) {
        text_.assign(timeText);
        ms_ = TimeTextMilliseconds(timeText);
        parsed_ = true;
    }
    return ms_;
}

JsonLinesWriter::JsonLinesWriter(ByteSink& sink) : sink_(sink) {
    text_.reserve(kFlushAt + 4096);
}

void JsonLinesWriter::StartLog(std::string_view logName) {
    logJson_.assign(1, '"');
    AppendJsonEscaped(logJson_, logName);
    logJson_ += '"';
}

void JsonLinesWriter::OnBeacon(std::uint64_t record, std::string_view timeText,
                               const std::uint8_t* beacon) {
    const std::optional<std::int64_t>& ms = times_.Milliseconds(timeText);
    // Beacons under one timestamp frame share the text made for the first of them.
    if (!haveTime_ || ms != timeMs_) {
        if (ms) {
            timeJson_.assign(1, '"');
            timeJson_ += IsoUtcText(*ms).View();
            timeJson_ += '"';
        } else {
            timeJson_.assign("null");
        }
        timeMs_ = ms;
        haveTime_ = true;
    }
    if (!haveSource_ || std::memcmp(sourceBytes_.data(), beacon + 8, sourceBytes_.size()) != 0) {
        std::memcpy(sourceBytes_.data(), beacon + 8, sourceBytes_.size());
        sourceJson_.assign(1, '"');
        AppendJsonEscaped(sourceJson_, SourceCallSign(beacon));
        sourceJson_ += '"';
        haveSource_ = true;
    }
    const std::string_view log = logJson_.empty() ? std::string_view("null") : logJson_;
    const std::size_t room = timeJson_.size() + sourceJson_.size() + log.size() + 64 + kFieldsRoom;
    AppendLine(text_, room, [&](char* out) {
        auto put = [&out](std::string_view s) {
            std::memcpy(out, s.data(), s.size());
            out += s.size();
        };
        put("{\"time\":");
        put(timeJson_);
        put(",\"record\":");
        out = WriteDecimal(out, static_cast<std::int64_t>(record));
        put(",\"source\":");
        put(sourceJson_);
        put(",\"log\":");
        put(log);
        out = kJsonPrefixes.Write(out, beacon);
        put("}\n");
        return out;
    });
    if (text_.size() >= kFlushAt) Flush();
}

void JsonLinesWriter::Flush() {
    if (!text_.empty()) sink_.Write(text_);
    text_.clear();
}

LineProtocolWriter::LineProtocolWriter(ByteSink& sink) : sink_(sink) {
    text_.reserve(kFlushAt + 4096);
}

void LineProtocolWriter::StartLog(std::string_view logName) {
    logTag_ = ",log=";
    AppendTagEscaped(logTag_, logName);
    // An empty tag value is refused by the protocol: such a tag is left out.
    if (logName.empty()) logTag_.clear();
    haveHead_ = false;
    lastMs_.reset();
}

void LineProtocolWriter::OnBeacon(std::string_view timeText, const std::uint8_t* beacon) {
    const std::optional<std::int64_t>& ms = times_.Milliseconds(timeText);
    constexpr std::int64_t kMaxMs = std::numeric_limits<std::int64_t>::max() / kNsPerMs - 1;
    if (!ms || *ms > kMaxMs || *ms < -kMaxMs) {
        ++leftOut_;
        return;
    }
    repeats_ = lastMs_ == ms ? repeats_ + 1 : 0;
    lastMs_ = ms;
    const std::int64_t ns = *ms * kNsPerMs + repeats_;
    if (!haveHead_ || std::memcmp(sourceBytes_.data(), beacon + 8, sourceBytes_.size()) != 0) {
        std::memcpy(sourceBytes_.data(), beacon + 8, sourceBytes_.size());
        // Tags in the order of their keys, which is how InfluxDB sorts them itself.
        head_.assign(kMeasurement);
        head_ += logTag_;
        if (const std::string sign = SourceCallSign(beacon); !sign.empty()) {
            head_ += ",source=";
            AppendTagEscaped(head_, sign);
        }
        haveHead_ = true;
    }
    AppendLine(text_, head_.size() + kFieldsRoom + 24, [&](char* out) {
        std::memcpy(out, head_.data(), head_.size());
        out += head_.size();
        char* const fields = out;
        out = kPointPrefixes.Write(out, beacon);
        *fields = ' ';  // the first field follows the tags after a blank, not a comma
        *out++ = ' ';
        out = WriteDecimal(out, ns);
        *out++ = '\n';
        return out;
    });
    if (text_.size() >= kFlushAt) Flush();
}

void LineProtocolWriter::Flush() {
    if (!text_.empty()) sink_.Write(text_);
    text_.clear();
}

}  // namespace velmira
