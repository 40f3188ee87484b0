#include "streaming/TimeSeries.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

#include "decoding/Beacon.h"
#include "decoding/FrameHeader.h"
#include "state/FsPath.h"
#include "state/TimeIndex.h"

namespace velmira {

namespace {

// Large writes for the sink, in a buffer that stays in the cache.
constexpr std::size_t kFlushAt = std::size_t{1} << 18;
// Room for one line's fields: each value's text and its padded prefix, with slack.
constexpr std::size_t kFieldsRoom = kFieldCount * (MaxNumberTextSize(1) + 32) + 16;

constexpr std::int64_t kNsPerMs = 1000000;

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the UTF-8 sequence at text's start, or 0 when it is none: a stray or
// overlong byte, a surrogate, a code point past U+10FFFF, or a sequence cut short.
std::size_t Utf8Length(std::string_view text) {
    const auto at = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = at(0);
    if (lead < 0x80) return 1;
    std::size_t n = 0;
    // The range of the byte after the lead, which rules out the overlong forms, surrogates
    // and what lies past U+10FFFF.
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        n = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        n = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        n = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < n || at(1) < low || at(1) > high) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return n;
}

// Calls each(piece, isText) for each UTF-8 character of text, and for each byte that begins
// none with isText false.
template <typename Each>
void ForEachUtf8(std::string_view text, Each&& each) {
    while (!text.empty()) {
        const std::size_t n = Utf8Length(text);
        each(text.substr(0, std::max<std::size_t>(n, 1)), n != 0);
        text.remove_prefix(std::max<std::size_t>(n, 1));
    }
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

// The room the extras' values of one line take at most.
std::size_t ExtrasRoom(const BeaconExtras* extras) {
    if (extras == nullptr) return 0;
    std::size_t room = 0;
    for (const ExtraColumn& c : extras->Columns()) room += c.name.size() + kMaxExtraTextSize + 8;
    return room;
}

// Writes the extras' values at time ms after the fields at out, each after its name as the
// fields are (",\"name\":" in JSON, ",name=" in the line protocol); a value there is not is
// null in JSON and left out of the line protocol. Returns the end.
char* WriteExtras(char* out, BeaconExtras* extras, const std::optional<std::int64_t>& ms,
                  bool json) {
    if (extras == nullptr) return out;
    const std::span<const ExtraColumn> columns = extras->Columns();
    double values[kMaxExtraColumns];
    const std::size_t n = std::min(columns.size(), std::size(values));
    const bool any = ms && extras->At(static_cast<double>(*ms) / 1000, std::span(values, n));
    if (!any && !json) return out;
    const auto put = [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    for (std::size_t i = 0; i < n; ++i) {
        put(json ? ",\"" : ",");
        put(columns[i].name);
        put(json ? "\":" : "=");
        if (any) {
            out = WriteFixed(out, values[i], columns[i].decimals, ".");
        } else {
            put("null");
        }
    }
    return out;
}

}  // namespace

std::string SourceCallSign(const std::uint8_t* beacon) {
    // The raw frame log's reading, so that the exports and the window name a source alike.
    std::string sign =
        Ax25AddressText(std::span(beacon, kBeaconLength), kAx25SourceAt).value_or("");
    // A call sign has no "-", so the first one begins the SSID.
    sign.erase(std::min(sign.find('-'), sign.size()));
    return sign;
}

std::vector<std::string> LogNames(const std::vector<std::string>& paths) {
    // Each log's path, its file name first and then the folders up to the root.
    std::vector<std::vector<std::string>> parts(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        if (paths[i] == "-") {
            parts[i] = {"-"};
            continue;
        }
        std::error_code ec;
        std::filesystem::path path = std::filesystem::absolute(ToFsPath(paths[i]), ec);
        if (ec) path = ToFsPath(paths[i]);
        path = path.lexically_normal();
        for (const auto& part : path) {
            const std::string text = FromFsPath(part);
            if (!text.empty() && text != "/" && text != "\\") parts[i].push_back(text);
        }
        if (parts[i].empty()) parts[i] = {paths[i]};
        std::reverse(parts[i].begin(), parts[i].end());
    }
    // The last depth parts of a path, as a name.
    const auto nameOf = [&parts](std::size_t i, std::size_t depth) {
        std::string name;
        for (std::size_t k = std::min(depth, parts[i].size()); k-- > 0;) {
            name += parts[i][k];
            if (k > 0) name += '/';
        }
        return name;
    };
    std::vector<std::string> names(paths.size());
    for (std::size_t i = 0; i < paths.size(); ++i) {
        std::size_t depth = 1;
        for (std::size_t j = 0; j < paths.size(); ++j) {
            if (parts[j] == parts[i]) continue;
            // Deeper until the two differ; a path that ends first differs by its length.
            while (depth < parts[i].size() && nameOf(i, depth) == nameOf(j, depth)) ++depth;
        }
        names[i] = nameOf(i, depth);
    }
    return names;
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
    static constexpr std::string_view kHex = "0123456789abcdef";
    ForEachUtf8(text, [&out](std::string_view piece, bool isText) {
        const char c = piece[0];
        const auto u = static_cast<unsigned char>(c);
        if (!isText) {
            out += kReplacement;
        } else if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        } else {
            out += piece;
        }
    });
}

void AppendTagEscaped(std::string& out, std::string_view text) {
    // InfluxDB takes a backslash before a comma, equals sign or blank as escaping it and keeps
    // every other backslash as it is, two of them as two. So a backslash is written alone, and
    // only one at the end, which would escape the blank or comma after the value, cannot be.
    const std::size_t last = text.size() - 1;
    std::size_t at = 0;
    ForEachUtf8(text, [&](std::string_view piece, bool isText) {
        const char c = piece[0];
        if (!isText) {
            out += kReplacement;
        } else if (c == ',' || c == '=' || c == ' ') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F || (c == '\\' && at == last)) {
            out += '?';
        } else {
            out += piece;
        }
        at += piece.size();
    });
}

const std::optional<std::int64_t>& TimeTextCache::Milliseconds(std::string_view timeText) {
    if (!parsed_ || timeText != text_) {
        text_.assign(timeText);
        ms_ = TimeTextMilliseconds(timeText);
        parsed_ = true;
    }
    return ms_;
}

// The text grows to kFlushAt as lines come, so that a short log takes no large buffer.
JsonLinesWriter::JsonLinesWriter(ByteSink& sink) : sink_(sink) {}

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
    const std::size_t room =
        timeJson_.size() + sourceJson_.size() + log.size() + 64 + kFieldsRoom + ExtrasRoom(extras_);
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
        out = WriteExtras(out, extras_, ms, true);
        put("}\n");
        return out;
    });
    if (text_.size() >= kFlushAt) Flush();
}

void JsonLinesWriter::Flush() {
    if (!text_.empty()) sink_.Write(text_);
    text_.clear();
}

// The text grows to kFlushAt as lines come, so that a short log takes no large buffer.
LineProtocolWriter::LineProtocolWriter(ByteSink& sink) : sink_(sink) {}

void LineProtocolWriter::StartLog(std::string_view logName) {
    // --merge takes the logs in turns, a start for each turn: the tag is made once a log.
    const auto [it, added] = logs_.try_emplace(std::string(logName));
    log_ = &it->second;
    // An empty tag value is refused by the protocol: such a tag is left out.
    if (added && !logName.empty()) {
        log_->tag = ",log=";
        AppendTagEscaped(log_->tag, logName);
    }
    haveHead_ = false;
}

void LineProtocolWriter::OnBeacon(std::string_view timeText, const std::uint8_t* beacon) {
    const std::optional<std::int64_t>& ms = times_.Milliseconds(timeText);
    constexpr std::int64_t kMaxMs = std::numeric_limits<std::int64_t>::max() / kNsPerMs - 1;
    if (!ms || *ms > kMaxMs || *ms < -kMaxMs) {
        ++leftOut_;
        return;
    }
    if (log_ == nullptr) StartLog({});
    LogTimes& log = *log_;
    std::int64_t ns = *ms * kNsPerMs;
    if (log.any) {
        // A time that steps back would meet the log's earlier points, which are not kept; a new
        // part is a series of its own. Only a million beacons in one millisecond come near
        // the end of the nanoseconds.
        if (*ms < log.lastMs || log.lastNs == std::numeric_limits<std::int64_t>::max()) {
            ++log.part;
            haveHead_ = false;
        } else if (ns <= log.lastNs) {
            ns = log.lastNs + 1;
        }
    }
    log.any = true;
    log.lastMs = *ms;
    log.lastNs = ns;
    if (!haveHead_ || std::memcmp(sourceBytes_.data(), beacon + 8, sourceBytes_.size()) != 0) {
        std::memcpy(sourceBytes_.data(), beacon + 8, sourceBytes_.size());
        // Tags in the order of their keys, which is how InfluxDB sorts them itself.
        head_.assign(kMeasurement);
        head_ += log.tag;
        if (log.part > 1) {
            head_ += ",part=";
            head_ += std::to_string(log.part);
        }
        if (const std::string sign = SourceCallSign(beacon); !sign.empty()) {
            head_ += ",source=";
            AppendTagEscaped(head_, sign);
        }
        haveHead_ = true;
    }
    AppendLine(text_, head_.size() + kFieldsRoom + 24 + ExtrasRoom(extras_), [&](char* out) {
        std::memcpy(out, head_.data(), head_.size());
        out += head_.size();
        char* const fields = out;
        out = kPointPrefixes.Write(out, beacon);
        out = WriteExtras(out, extras_, ms, false);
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
