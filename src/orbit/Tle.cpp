#include "orbit/Tle.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <utility>

#include "state/FileText.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

constexpr std::size_t kLineLength = 69;
// An archive of element sets of one satellite over years is a few MiB; more is not a TLE file.
constexpr std::size_t kMaxTleFileBytes = std::size_t{256} << 20;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A trailing '\r' is stripped, so lines ending in CRLF still measure 69 characters.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Columns are 1-based and inclusive, as the format's tables give them.
std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
    // The caller must ensure the line reaches column last; CheckLine's length test gives that for
    // every column used here. Columns(line, 3, 7) is substr(2, 5).
    return line.substr(first - 1, last - first + 1);
}

// A decimal number with optional sign and point, blanks around it allowed.
std::optional<double> Decimal(std::string_view field) {
    field = Trim(field);
    if (!field.empty() && field.front() == '+') field.remove_prefix(1);
    if (field.empty()) return std::nullopt;
    // from_chars takes no leading point after a minus: "-.5" is read as minus ".5".
    bool negative = false;
    if (field.front() == '-') {
        negative = true;
        field.remove_prefix(1);
    }
    // After the sign, the text must begin with a digit or a point. This refuses a second minus and
    // words such as "inf" or "nan" that from_chars would otherwise accept.
    if (field.empty() || !(IsDigit(field.front()) || field.front() == '.')) return std::nullopt;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::fixed);
    // The whole field must be consumed, so "1.2x" is refused, and so is a value out of range.
    if (ec != std::errc{} || end != field.data() + field.size()) return std::nullopt;
    return negative ? -value : value;
}

// Whole digits with leading blanks allowed, as the catalogue and element numbers are written.
std::optional<int> Whole(std::string_view field) {
    field = Trim(field);
    if (field.empty() || !std::all_of(field.begin(), field.end(), IsDigit)) return std::nullopt;
    int value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// The format's "assumed point" numbers: " 12345-3" is 0.12345e-3; the sign may be blank.
std::optional<double> AssumedPoint(std::string_view field) {
    // Trace of " 12345-3": sign blank, mantissa 12345, exponent -3. The value is 12345 × 1e-5 ×
    // 10^-3 = 1.2345e-4. Blank mantissa digits count as 0.
    if (field.size() != 8) return std::nullopt;
    const char sign = field[0];
    const std::string_view mantissa = field.substr(1, 5);
    const char expSign = field[6];
    const char expDigit = field[7];
    if (sign != ' ' && sign != '+' && sign != '-') return std::nullopt;
    if (!std::all_of(mantissa.begin(), mantissa.end(),
                     [](char c) { return IsDigit(c) || c == ' '; }))
        return std::nullopt;
    if ((expSign != '+' && expSign != '-' && expSign != ' ') || !IsDigit(expDigit)) {
        return std::nullopt;
    }
    double m = 0;
    for (const char c : mantissa) m = m * 10 + (c == ' ' ? 0 : c - '0');
    const int exponent = (expSign == '-' ? -1 : 1) * (expDigit - '0');
    const double value = m * 1e-5 * std::pow(10.0, exponent);
    return sign == '-' ? -value : value;
}

// Digits count their value, a minus sign 1, everything else 0; the sum's last digit.
bool ChecksumHolds(std::string_view line) {
    int sum = 0;
    // This covers columns 1 to 68 only, because column 69 holds the check digit. For example,
    // digits summing to 245 plus three minus signs give 248, so column 69 must read 8.
    for (const char c : line.substr(0, kLineLength - 1)) {
        if (IsDigit(c)) sum += c - '0';
        if (c == '-') ++sum;
    }
    return IsDigit(line[kLineLength - 1]) && sum % 10 == line[kLineLength - 1] - '0';
}

// Length, line number and checksum, common to both lines; returns the reason or empty.
std::string CheckLine(std::string_view line, char number) {
    // The length is tested first, so the indexing below and in ChecksumHolds stays in range.
    if (line.size() != kLineLength) {
        return "line " + std::string(1, number) + " has " + std::to_string(line.size()) +
               " characters, not 69";
    }
    if (line[0] != number || line[1] != ' ') {
        return "line " + std::string(1, number) + " does not start with \"" + number + " \"";
    }
    if (!ChecksumHolds(line)) return "checksum of line " + std::string(1, number) + " is wrong";
    return {};
}

// Returns UTC days since 1949-12-31 00:00 for the format's two-digit year and day of year.
double EpochDays(int twoDigitYear, double dayOfYear) {
    // Two-digit years 57-99 mean 1957-1999, and 00-56 mean 2000-2056. Day of year 1.0 is January
    // 1st 00:00, so 1950-01-01 gives 1. Year 24 with day 1.5 gives 27028 + 1.5 = 27029.5.
    const int year = twoDigitYear < 57 ? 2000 + twoDigitYear : 1900 + twoDigitYear;
    // Days from 1950-01-01 to January 1st of year.
    int days = 0;
    for (int y = 1950; y < year; ++y)
        days += (y % 4 == 0 && (y % 100 != 0 || y % 400 == 0)) ? 366 : 365;
    return days + dayOfYear;
}

// Reads line 1's columns into set; returns the reason it cannot, or empty.
std::string ReadLine1(std::string_view line, ElementSet& set) {
    std::string reason = CheckLine(line, '1');
    if (!reason.empty()) return reason;
    const auto catalog = Whole(Columns(line, 3, 7));
    const auto year = Whole(Columns(line, 19, 20));
    const auto day = Decimal(Columns(line, 21, 32));
    const auto ndot = Decimal(Columns(line, 34, 43));
    const auto nddot = AssumedPoint(Columns(line, 45, 52));
    const auto bstar = AssumedPoint(Columns(line, 54, 61));
    // Every field is parsed before any is checked; the first failing field in column order names
    // the reason. The set's numbers are written only when all pass.
    if (!catalog) return "line 1 columns 3-7: no catalogue number";
    // Whole trims blanks, so a year such as " 5" is refused here instead. A day up to just below
    // 367 lets day 366 of leap years through.
    if (!year || Columns(line, 19, 20).find(' ') != std::string_view::npos || !day || *day < 1 ||
        *day >= 367) {
        return "line 1 columns 19-32: no epoch";
    }
    if (!ndot) return "line 1 columns 34-43: no first derivative of mean motion";
    if (!nddot) return "line 1 columns 45-52: no second derivative of mean motion";
    if (!bstar) return "line 1 columns 54-61: no drag term";
    set.catalogNumber = *catalog;
    set.epochDays = EpochDays(*year, *day);
    set.ndot = *ndot;
    set.nddot = *nddot;
    set.bstar = *bstar;
    return {};
}

// Reads line 2's columns into set, whose line 1 is read; returns the reason it cannot, or empty.
std::string ReadLine2(std::string_view line, ElementSet& set) {
    std::string reason = CheckLine(line, '2');
    if (!reason.empty()) return reason;
    const auto catalog = Whole(Columns(line, 3, 7));
    if (!catalog || *catalog != set.catalogNumber) {
        return "line 2 columns 3-7: catalogue number differs from line 1's";
    }
    const std::string_view eccentricity = Columns(line, 27, 33);
    // The eccentricity has an assumed leading point and must be seven digits with no blanks. That
    // check is what makes the dereference of the Decimal result below hold: "0001234" becomes
    // 0.0001234.
    if (!std::all_of(eccentricity.begin(), eccentricity.end(), IsDigit)) {
        return "line 2 columns 27-33: no eccentricity";
    }
    const struct {
        std::size_t first, last;
        double* into;
        const char* what;
    } fields[] = {
        {9, 16, &set.inclinationDeg, "inclination"},
        {18, 25, &set.raanDeg, "right ascension of the node"},
        {35, 42, &set.argPerigeeDeg, "argument of perigee"},
        {44, 51, &set.meanAnomalyDeg, "mean anomaly"},
        {53, 63, &set.meanMotion, "mean motion"},
    };
    // Fields read before a failing one stay written into set; ParseTle discards the pending set on
    // any reason.
    for (const auto& f : fields) {
        const auto value = Decimal(Columns(line, f.first, f.last));
        if (!value) {
            return "line 2 columns " + std::to_string(f.first) + "-" + std::to_string(f.last) +
                   ": no " + f.what;
        }
        *f.into = *value;
    }
    // The model divides by it; no orbit has none.
    if (set.meanMotion <= 0) return "line 2 columns 53-63: mean motion is not above 0";
    set.eccentricity = *Decimal(std::string("0.") + std::string(eccentricity));
    return {};
}

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        // Only A-Z are folded, so names with non-ASCII letters match only byte for byte.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

}  // namespace

std::string TleFinding::Message() const {
    return file + ":" + std::to_string(line) + ": " + reason;
}

TleFile ParseTle(std::string_view text, std::string_view fileName) {
    TleFile out;
    // Skips a UTF-8 byte order mark so that the first line can still be recognised.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string name;                   // the last name line, for the set that follows it
    std::optional<ElementSet> pending;  // a good line 1 waiting for its line 2
    bool dropLine2 = false;             // the line 1 before was refused: its line 2 goes with it
    int lineNumber = 0;
    const auto finding = [&](int line, std::string reason) {
        out.findings.push_back({std::string(fileName), line, std::move(reason)});
    };
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        // The last line may lack a newline; it then takes the rest of the text.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++lineNumber;
        const std::string_view line = Trim(raw);
        const bool isLine1 = line.size() >= 2 && line[0] == '1' && line[1] == ' ';
        const bool isLine2 = line.size() >= 2 && line[0] == '2' && line[1] == ' ';
        if (pending && !isLine2) {
            finding(pending->line, "line 1 is not followed by a line 2");
            pending.reset();
        }
        if (isLine1) {
            ElementSet set;
            set.name = name;
            set.line = lineNumber;
            std::string reason = ReadLine1(line, set);
            name.clear();
            dropLine2 = !reason.empty();
            if (dropLine2) finding(lineNumber, std::move(reason));
            if (!dropLine2) pending = std::move(set);
        } else if (isLine2) {
            if (pending) {
                std::string reason = ReadLine2(line, *pending);
                if (reason.empty()) out.sets.push_back(std::move(*pending));
                if (!reason.empty()) finding(lineNumber, std::move(reason));
                pending.reset();
            } else if (!dropLine2) {
                finding(lineNumber, "line 2 without a line 1 before it");
            }
            dropLine2 = false;
        } else if (!line.empty()) {
            // In the three-line format, name lines start with "0 ", which is removed. Any other
            // non-empty line also becomes the name and replaces an earlier one.
            name = std::string(line.substr(0, 2) == "0 " ? Trim(line.substr(2)) : line);
            dropLine2 = false;
        }
    }
    if (pending) finding(pending->line, "line 1 is not followed by a line 2");
    return out;
}

Status LoadTleFile(const FsPath& path, TleFile& out) {
    // Cleared first so that out is empty when reading fails.
    out = TleFile{};
    const std::string name = FromFsPath(path);
    std::string text;
    // A set Status from ReadFileText is returned unchanged.
    if (Status s =
            ReadFileText(name, kMaxTleFileBytes, "larger than 256 MiB: not a TLE file", text)) {
        return s;
    }
    out = ParseTle(text, name);
    return std::nullopt;
}

std::vector<ElementSet> SetsOfSatellite(const TleFile& file, std::string_view satellite,
                                        std::string_view fileName, Status& status) {
    status.reset();
    std::vector<ElementSet> out;
    satellite = Trim(satellite);
    if (satellite.empty()) {
        // With no satellite named, distinct catalogue numbers are counted. Zero or one satellite
        // returns all sets, and zero then fails below as "the file holds none".
        std::set<int> numbers;
        for (const ElementSet& s : file.sets) numbers.insert(s.catalogNumber);
        if (numbers.size() > 1) {
            status =
                Error{std::string(fileName), "cannot choose a satellite",
                      "the file holds " + std::to_string(numbers.size()) + " satellites; name one"};
            return out;
        }
        out = file.sets;
    } else if (const auto number = Whole(satellite)) {
        for (const ElementSet& s : file.sets) {
            if (s.catalogNumber == *number) out.push_back(s);
        }
    } else {
        const std::string wanted = Lower(satellite);
        for (const ElementSet& s : file.sets) {
            if (Lower(s.name) == wanted) out.push_back(s);
        }
    }
    if (out.empty()) {
        status = Error{std::string(fileName), "no usable element set",
                       satellite.empty() ? std::string("the file holds none")
                                         : "none for satellite " + std::string(satellite)};
    }
    return out;
}

const ElementSet& NearestSet(std::span<const ElementSet> sets, double unixSeconds) {
    // sets must not be empty, since its first element seeds the search. On equal distance the
    // smaller epochDays wins. With epochs 100 seconds before and after the time, the earlier set
    // is chosen.
    const ElementSet* best = sets.data();
    for (const ElementSet& s : sets) {
        const double d = std::abs(s.EpochUnixSeconds() - unixSeconds);
        const double bestD = std::abs(best->EpochUnixSeconds() - unixSeconds);
        if (d < bestD || (d == bestD && s.epochDays < best->epochDays)) best = &s;
    }
    return *best;
}

}  // namespace velmira
