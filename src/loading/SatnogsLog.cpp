#include "loading/SatnogsLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include "state/TimeText.h"

namespace velmira {

namespace {

constexpr std::uint8_t kFend = 0xC0;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of the n digits at text[at], or -1 when one is no digit.
int Digits(std::string_view text, std::size_t at, std::size_t n) {
    int value = 0;
    for (std::size_t i = at; i < at + n; ++i) {
        if (!IsDigit(text[i])) return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Days from 1970-01-01 to y-m-d (proleptic Gregorian).
std::int64_t DaysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return std::int64_t{era} * 146097 + doe - 719468;
}

// Takes the zone off the end of an ISO 8601 time: "Z", or an offset "+HH:MM", "+HHMM" or
// "+HH" (or with "-"), as Python's isoformat writes "+00:00". Returns the offset in minutes
// east of UTC, 0 when there is no zone (the time is UTC), or nothing for a zone of another
// form.
std::optional<int> TakeZone(std::string_view& time) {
    if (!time.empty() && (time.back() == 'Z' || time.back() == 'z')) {
        time.remove_suffix(1);
        return 0;
    }
    const std::size_t sign = time.find_last_of("+-");
    if (sign == std::string_view::npos || sign < 19) return 0;
    const std::string_view zone = time.substr(sign + 1);
    int hours = -1;
    int minutes = 0;
    if (zone.size() == 2) {
        hours = Digits(zone, 0, 2);
    } else if (zone.size() == 4 || (zone.size() == 5 && zone[2] == ':')) {
        hours = Digits(zone, 0, 2);
        minutes = Digits(zone, zone.size() - 2, 2);
    }
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59) return std::nullopt;
    const int east = time[sign] == '-' ? -1 : 1;
    time = time.substr(0, sign);
    return east * (hours * 60 + minutes);
}

bool ParseHex(std::string_view hex, std::vector<std::uint8_t>& data) {
    if (hex.empty() || hex.size() % 2 != 0) return false;
    data.resize(1 + hex.size() / 2);
    data[0] = 0x00;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int hi = HexValue(hex[i]);
        const int lo = HexValue(hex[i + 1]);
        if (hi < 0 || lo < 0) return false;
        data[1 + i / 2] = static_cast<std::uint8_t>(hi << 4 | lo);
    }
    return true;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace

LogForm DetectLogForm(std::span<const std::uint8_t> head) {
    std::size_t i = 0;
    // A byte order mark, as editors on Windows write, is passed over.
    if (std::string_view(reinterpret_cast<const char*>(head.data()), head.size())
            .starts_with(kByteOrderMark))
        i = kByteOrderMark.size();
    while (i < head.size() && IsSpace(static_cast<char>(head[i]))) ++i;
    // An object is no export of frames, but is JSON: refused as such rather than read as KISS
    // bytes that hold no frame.
    if (i < head.size() && (head[i] == '[' || head[i] == '{')) return LogForm::SatnogsJson;
    const std::string_view text(reinterpret_cast<const char*>(head.data()) + i, head.size() - i);
    // A header line is told as far as the head holds it: its end may lie beyond.
    if (IsSatnogsHeader(text.substr(0, text.find('\n')))) return LogForm::SatnogsText;
    if (text.size() < 11 || Digits(text, 0, 4) < 0 || text[4] != '-' || Digits(text, 5, 2) < 0 ||
        text[7] != '-' || Digits(text, 8, 2) < 0)
        return LogForm::Kiss;
    for (const char c : text) {
        if (c == '|') return LogForm::SatnogsText;
        if (static_cast<std::uint8_t>(c) == kFend || c == '\n') break;
    }
    return LogForm::Kiss;
}

namespace {

// A SatNOGS reception time taken apart.
struct SatnogsTime {
    std::string_view text;     // "YYYY-MM-DD?HH:MM:SS" and the fraction, zone taken off
    int zone = 0;              // the offset taken off, in minutes east of UTC
    std::int64_t seconds = 0;  // UTC, from 1970-01-01
    int millis = 0;            // the fraction cut after three digits
    bool fraction = false;     // written with a fraction
    // Milliseconds from 1970-01-01 UTC: what puts receptions in order.
    std::int64_t Millis() const { return seconds * 1000 + millis; }
};

// Takes a reception time as SatnogsStampFrame does; nothing for a text of another form or a
// date or time that does not exist.
std::optional<SatnogsTime> ParseSatnogsTime(std::string_view time) {
    SatnogsTime t;
    time = Trim(time);
    const std::optional<int> zone = TakeZone(time);
    if (!zone) return std::nullopt;
    if (time.size() < 19 || time[4] != '-' || time[7] != '-' ||
        (time[10] != ' ' && time[10] != 'T') || time[13] != ':' || time[16] != ':')
        return std::nullopt;
    const int year = Digits(time, 0, 4);
    const int month = Digits(time, 5, 2);
    const int day = Digits(time, 8, 2);
    const int hour = Digits(time, 11, 2);
    const int minute = Digits(time, 14, 2);
    const int second = Digits(time, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
        hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 60)
        return std::nullopt;
    t.text = time;
    t.zone = *zone;
    t.seconds = DaysFromCivil(year, month, day) * 86400 + std::int64_t{hour} * 3600 +
                std::int64_t{minute} * 60 + second - std::int64_t{*zone} * 60;
    if (time.size() == 19) return t;
    if (time[19] != '.' || time.size() == 20) return std::nullopt;
    for (std::size_t i = 20; i < time.size(); ++i) {
        if (!IsDigit(time[i])) return std::nullopt;
        if (i < 23) t.millis += (time[i] - '0') * (i == 20 ? 100 : i == 21 ? 10 : 1);
    }
    t.fraction = true;
    return t;
}

// Writes into stamp the timestamp frame of t, as SatnogsStampFrame says; false for a time
// before 1970 that only a binary stamp or a UTC text made here could hold.
bool StampFrameOf(const SatnogsTime& t, std::vector<std::uint8_t>& stamp) {
    if (!t.fraction && t.zone != 0) {
        if (t.seconds < 0) return false;  // before 1970: UtcSecondText cannot write it
        const std::array<char, 19> text =
            UtcSecondText(static_cast<std::uint64_t>(t.seconds) * 1000);
        stamp.resize(20);
        stamp[0] = 0x00;
        std::memcpy(stamp.data() + 1, text.data(), text.size());
        return true;
    }
    if (!t.fraction) {
        stamp.resize(20);
        stamp[0] = 0x00;
        for (std::size_t i = 0; i < 19; ++i) stamp[1 + i] = static_cast<std::uint8_t>(t.text[i]);
        stamp[11] = ' ';
        return true;
    }
    if (t.seconds < 0) return false;  // before 1970: no binary stamp holds it
    const std::uint64_t ms = static_cast<std::uint64_t>(t.Millis());
    stamp.resize(kBinaryTimeFrameLength);
    stamp[0] = kBinaryTimeCommand;
    for (std::size_t i = 1; i < kBinaryTimeFrameLength; ++i)
        stamp[i] = static_cast<std::uint8_t>(ms >> (8 * (kBinaryTimeFrameLength - 1 - i)));
    return true;
}

}  // namespace

bool SatnogsStampFrame(std::string_view time, std::vector<std::uint8_t>& stamp) {
    const std::optional<SatnogsTime> t = ParseSatnogsTime(time);
    return t && StampFrameOf(*t, stamp);
}

bool IsSatnogsHeader(std::string_view line) {
    bool bar = false;
    bool letter = false;
    for (const char c : line) {
        const bool isLetter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        if (!isLetter && c != '|' && !IsSpace(c)) return false;
        bar = bar || c == '|';
        letter = letter || isLetter;
    }
    return bar && letter;
}

bool ParseSatnogsLine(std::string_view line, SatnogsFrames& frames) {
    const std::size_t bar = line.find('|');
    if (bar == std::string_view::npos) return false;
    return SatnogsStampFrame(line.substr(0, bar), frames.stamp) &&
           ParseHex(Trim(line.substr(bar + 1)), frames.data);
}

namespace {

// Takes one entry of the JSON form; fills frames and returns its reception time, or nothing
// for a bad entry.
std::optional<SatnogsTime> JsonEntryFrames(const nlohmann::json& item, SatnogsFrames& frames) {
    if (!item.is_object()) return std::nullopt;
    const auto frame = item.find("frame");
    const auto time = item.find("timestamp");
    if (frame == item.end() || time == item.end() || !frame->is_string() || !time->is_string())
        return std::nullopt;
    std::optional<SatnogsTime> parsed = ParseSatnogsTime(time->get_ref<const std::string&>());
    if (!parsed || !StampFrameOf(*parsed, frames.stamp) ||
        !ParseHex(Trim(frame->get_ref<const std::string&>()), frames.data))
        return std::nullopt;
    return parsed;
}

}  // namespace

Status ParseSatnogsJson(std::string_view text, const std::string& path,
                        const std::function<void(std::span<const std::uint8_t>)>& onFrame,
                        BadLines& bad) {
    bad.inJson = true;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return Error{path, "cannot read", "not a valid JSON text"};
    if (!doc.is_array()) return Error{path, "cannot read", "not a JSON array of frames"};
    // The API answers newest first: the good entries are put in the order of their times,
    // as a station's KISS log holds them, so that the exports run forward.
    struct Entry {
        std::int64_t millis;
        std::size_t index;
    };
    std::vector<Entry> good;
    good.reserve(doc.size());
    SatnogsFrames frames;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (const std::optional<SatnogsTime> t = JsonEntryFrames(doc[i], frames)) {
            good.push_back({t->Millis(), i});
        } else {
            bad.Add(i + 1);
        }
    }
    std::stable_sort(good.begin(), good.end(),
                     [](const Entry& a, const Entry& b) { return a.millis < b.millis; });
    for (const Entry& e : good) {
        JsonEntryFrames(doc[e.index], frames);
        onFrame(frames.stamp);
        onFrame(frames.data);
    }
    return std::nullopt;
}

std::string BadLinesText(const BadLines& bad) {
    if (bad.count == 0) return {};
    const auto unit = [&bad](std::size_t n) -> std::string {
        if (bad.inJson) return n == 1 ? "entry" : "entries";
        return n == 1 ? "line" : "lines";
    };
    std::string text = std::to_string(bad.count) + " bad " + unit(bad.count) + " skipped (" +
                       unit(bad.first.size()) + " ";
    for (std::size_t i = 0; i < bad.first.size(); ++i) {
        if (i > 0) text += ", ";
        text += std::to_string(bad.first[i]);
    }
    if (bad.count > bad.first.size()) text += ", ...";
    text += ")";
    return text;
}

}  // namespace velmira
