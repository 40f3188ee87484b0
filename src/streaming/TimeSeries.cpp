#include "streaming/TimeSeries.h"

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
// Room for one line's fields: each value's text, its key and its punctuation.
constexpr std::size_t kFieldsRoom = [] {
    std::size_t n = MaxBeaconValuesSize(1);
    for (std::string_view key : kFieldKeys) n += key.size() + 4;
    return n;
}();

constexpr std::int64_t kNsPerMs = 1000000;

// Halves an address byte to the nearest integer, a half going to the even neighbour, as the
// address path does.
char AddressChar(std::uint8_t entry) {
    unsigned v = entry / 2u;
    if ((entry & 1u) != 0 && (v & 1u) != 0) ++v;
    return static_cast<char>(v);
}

// Writes at out, for each field, before and the field's key, between and the value's number
// text (the CSV's, with "."); returns the end. Room: kFieldsRoom, with before and between of
// at most 2 characters each.
char* WriteKeyedValues(char* out, const std::uint8_t* beacon, std::string_view before,
                       std::string_view between) {
    // The CSV's own writer makes the texts, so the two exports cannot tell a value apart.
    std::array<char, MaxBeaconValuesSize(1)> values;
    const char* const end = WriteBeaconValues(values.data(), beacon, ".");
    const char* v = values.data();
    for (std::string_view key : kFieldKeys) {
        std::memcpy(out, before.data(), before.size());
        out += before.size();
        std::memcpy(out, key.data(), key.size());
        out += key.size();
        std::memcpy(out, between.data(), between.size());
        out += between.size();
        const char* semicolon = static_cast<const char*>(std::memchr(v, ';', end - v));
        const auto n = static_cast<std::size_t>(semicolon - v);
        std::memcpy(out, v, n);
        out += n;
        v = semicolon + 1;
    }
    return out;
}

// Writes v in decimal at out (at most 20 characters); returns the end.
char* WriteDecimal(char* out, std::int64_t v) {
    std::array<char, 20> digits;
    std::size_t n = 0;
    const bool negative = v < 0;
    // Works on the magnitude as unsigned, so the lowest value has one too.
    std::uint64_t u = negative ? ~static_cast<std::uint64_t>(v) + 1 : static_cast<std::uint64_t>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u != 0);
    if (negative) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    return out;
}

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

std::string IsoUtcText(std::int64_t ms) {
    using namespace std::chrono;
    const sys_time<milliseconds> t{milliseconds{ms}};
    const sys_days day = floor<days>(t);
    const year_month_day date{day};
    const hh_mm_ss<milliseconds> time{t - day};
    std::array<char, 32> text{};
    const auto written = std::snprintf(
        text.data(), text.size(), "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(date.year()),
        static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
        static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
        static_cast<int>(time.seconds().count()));
    std::string out(text.data(), written > 0 ? static_cast<std::size_t>(written) : 0);
    if (const auto milli = time.subseconds().count(); milli != 0) {
        std::snprintf(text.data(), text.size(), ".%03d", static_cast<int>(milli));
        out += text.data();
    }
    out += 'Z';
    return out;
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
            timeJson_ += IsoUtcText(*ms);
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
        out = WriteKeyedValues(out, beacon, ",\"", "\":");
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
        out = WriteKeyedValues(out, beacon, ",", "=");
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
