/*
 * Reads limits files into per-field bands and gives a value's state against them. ParseLimits
 * walks the text line by line, tracking the current section's field and turning each bad line into
 * a problem while keeping the rest; LoadLimitsFile feeds it a file's text and MergeLimits lays a
 * later file's named fields over an earlier result. ClassifyValue gives one value's raw state, and
 * PersistenceRun (records fed in order) or StateAt (one record, looking back) apply persistence to
 * it.
 */
#include "limits/Limits.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>
#include <utility>

#include "state/FileText.h"
#include "state/FsPath.h"

namespace velmira {
namespace {

// Larger than any limits file written by hand; a bigger one is the wrong file, and reading
// it whole would only cost memory.
constexpr std::size_t kMaxLimitsFileBytes = 1 << 20;

std::string_view Trim(std::string_view s) {
    // '\r' is blank so CR LF lines lose their CR; '\n' never reaches here, since lines are split
    // on it.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters compare without case; any other byte must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return Lower(x) == Lower(y); });
}

// The field whose name the section gives, -1 for none. Case does not matter, as for the keys
// of conf.ini.
int FieldOfSection(std::string_view name) {
    for (int i = 0; i < kFieldCount; ++i) {
        if (SameIgnoringCase(name, FieldName(i))) return i;
    }
    return -1;
}

// A finite number in C notation ('.' whatever the locale, so that one file serves every
// machine), an optional sign before it.
std::optional<double> ParseNumber(std::string_view text) {
    // from_chars takes no leading '+', so one is removed here; a second one, as in "++5", is
    // refused below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // "inf" and "nan" parse but are refused as not finite; trailing text such as "5 # note" leaves
    // end short of the text's end and is refused.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<unsigned> ParsePersistence(std::string_view text) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign for an unsigned type, so "-1" and "+1" fail; 0 is refused too.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size() || value == 0) {
        return std::nullopt;
    }
    return value;
}

// Set bounds must not cross: red_low <= yellow_low <= yellow_high <= red_high.
bool BoundsInOrder(const FieldLimits& f) {
    const std::optional<double>* order[] = {&f.redLow, &f.yellowLow, &f.yellowHigh, &f.redHigh};
    std::optional<double> last;
    for (const std::optional<double>* bound : order) {
        if (!bound->has_value()) continue;
        // Unset bounds are skipped and equal ones pass: red_low = yellow_low = 5 is in order,
        // red_low 10 with only red_high 5 set is not.
        if (last && **bound < *last) return false;
        last = *bound;
    }
    return true;
}

// A pointer to member lets one assignment in ParseLimits set whichever bound the key names.
std::optional<double> FieldLimits::*BoundOfKey(std::string_view key) {
    if (SameIgnoringCase(key, "red_low")) return &FieldLimits::redLow;
    if (SameIgnoringCase(key, "yellow_low")) return &FieldLimits::yellowLow;
    if (SameIgnoringCase(key, "yellow_high")) return &FieldLimits::yellowHigh;
    if (SameIgnoringCase(key, "red_high")) return &FieldLimits::redHigh;
    return nullptr;
}

}  // namespace

std::string_view LimitStateName(LimitState s) {
    switch (s) {
        case LimitState::Good:
            return "good";
        case LimitState::YellowLow:
            return "yellow_low";
        case LimitState::YellowHigh:
            return "yellow_high";
        case LimitState::RedLow:
            return "red_low";
        case LimitState::RedHigh:
            return "red_high";
    }
    return "good";
}

bool FieldLimits::Any() const {
    return redLow.has_value() || yellowLow.has_value() || yellowHigh.has_value() ||
           redHigh.has_value();
}

bool LimitSet::Any() const {
    return std::any_of(fields.begin(), fields.end(), [](const FieldLimits& f) { return f.Any(); });
}

std::string LimitsProblem::Message() const {
    return file + ":" + std::to_string(line) + ": " + reason;
}

LimitsFile ParseLimits(std::string_view text, std::string_view fileName) {
    LimitsFile out;
    // A byte order mark, as some Windows editors write, is not part of the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

    int field = -1;          // the section's field
    bool inSection = false;  // false before the first section header
    int lineNumber = 0;
    const auto problem = [&](std::string reason) {
        out.problems.push_back({std::string(fileName), lineNumber, std::move(reason)});
    };

    while (!text.empty()) {
        ++lineNumber;
        // A last line without '\n' is still read whole: eol is npos and substr takes the rest.
        const std::size_t eol = text.find('\n');
        const std::string_view line = Trim(text.substr(0, eol));
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Only a whole line is a comment; a '#' after a value stays part of it.
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;

        if (line.front() == '[') {
            inSection = true;
            // Keys after a bad header are skipped, since field is -1, and are not reported as
            // outside a section, since inSection is set.
            if (line.back() != ']' || line.size() < 2) {
                field = -1;
                problem("a section header ends with ']'");
                continue;
            }
            const std::string_view name = Trim(line.substr(1, line.size() - 2));
            field = FieldOfSection(name);
            if (field < 0) {
                problem("unknown field \"" + std::string(name) + "\"");
            } else {
                // A second section for the same field goes on filling the same limits rather than
                // starting over.
                out.named[static_cast<std::size_t>(field)] = true;
            }
            continue;
        }
        if (!inSection) {
            problem("text outside a section: a field's limits follow a line [field name]");
            continue;
        }
        // The keys of a section that names no field were reported with its header.
        if (field < 0) continue;

        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            problem("expected key = value");
            continue;
        }
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        FieldLimits& limits = out.limits.fields[static_cast<std::size_t>(field)];

        // A repeated persistence key overwrites the earlier one; a bad value leaves it as it was.
        if (SameIgnoringCase(key, "persistence")) {
            const std::optional<unsigned> n = ParsePersistence(value);
            if (!n) {
                problem("persistence \"" + std::string(value) +
                        "\" is not a whole number of at least 1");
                continue;
            }
            limits.persistence = *n;
            continue;
        }
        const auto bound = BoundOfKey(key);
        if (bound == nullptr) {
            problem("unknown key \"" + std::string(key) +
                    "\" (red_low, yellow_low, yellow_high, red_high, persistence)");
            continue;
        }
        const std::optional<double> number = ParseNumber(value);
        if (!number) {
            problem("bad number \"" + std::string(value) + "\" for " + std::string(key));
            continue;
        }
        // Checked on a copy, so a rejected bound leaves the earlier ones unchanged; the check
        // follows file order, e.g. red_high = 10 then yellow_low = 20 keeps red_high and rejects
        // yellow_low.
        FieldLimits candidate = limits;
        candidate.*bound = number;
        if (!BoundsInOrder(candidate)) {
            problem(
                std::string(key) +
                " out of order: the bounds go red_low <= yellow_low <= yellow_high <= red_high");
            continue;
        }
        limits = candidate;
    }
    return out;
}

Status LoadLimitsFile(const FsPath& path, LimitsFile& out) {
    // Reset first, so every error return leaves an empty set.
    out = LimitsFile{};
    const std::string name = FromFsPath(path);
    std::string text;
    bool missing = false;
    if (Status s = ReadFileText(name, kMaxLimitsFileBytes, "larger than 1 MiB: not a limits file",
                                text, &missing)) {
        if (missing) return std::nullopt;
        return s;
    }
    out = ParseLimits(text, name);
    return std::nullopt;
}

void MergeLimits(LimitsFile& into, LimitsFile later) {
    for (std::size_t i = 0; i < into.named.size(); ++i) {
        // A named field is replaced whole, persistence included, even when all its lines were bad:
        // a later section whose only line fails leaves that field with no bounds and persistence
        // 1.
        if (!later.named[i]) continue;
        into.limits.fields[i] = later.limits.fields[i];
        into.named[i] = true;
    }
    into.problems.insert(into.problems.end(), std::make_move_iterator(later.problems.begin()),
                         std::make_move_iterator(later.problems.end()));
}

LimitState ClassifyValue(const FieldLimits& f, double value) {
    // Red is tested before yellow, so with yellow_high 80 and red_high 90 a value of 85 is
    // YellowHigh and 95 is RedHigh.
    if (f.redLow && value < *f.redLow) return LimitState::RedLow;
    if (f.redHigh && value > *f.redHigh) return LimitState::RedHigh;
    if (f.yellowLow && value < *f.yellowLow) return LimitState::YellowLow;
    if (f.yellowHigh && value > *f.yellowHigh) return LimitState::YellowHigh;
    return LimitState::Good;
}

// 0 is raised to 1, so then every out-of-band record counts at once.
PersistenceRun::PersistenceRun(unsigned persistence) : persistence_(std::max(persistence, 1U)) {}

LimitState PersistenceRun::Next(LimitState raw) {
    // Any Good record ends the run; yellow and red records add to the same run, whatever their
    // kind.
    if (raw == LimitState::Good) {
        run_ = 0;
        return raw;
    }
    // Saturates: a run longer than persistence counts as long as persistence.
    if (run_ < persistence_) ++run_;
    // With persistence 3, raw YellowHigh, YellowHigh, RedHigh give Good, Good, RedHigh; since run_
    // stays at 3, each further out-of-band record counts at once.
    return run_ >= persistence_ ? raw : LimitState::Good;
}

// Keeps no state, so records may be asked for in any order, at up to persistence calls to valueAt
// each.
LimitState StateAt(const FieldLimits& f, std::size_t index,
                   const std::function<double(std::size_t)>& valueAt) {
    const LimitState raw = ClassifyValue(f, valueAt(index));
    if (raw == LimitState::Good) return raw;
    // With persistence 3, back is 2: index 1 is Good, as only two records reach it, and index 5
    // also needs records 3 and 4 out of band.
    const std::size_t back = std::max(f.persistence, 1U) - 1;
    if (index < back) return LimitState::Good;
    for (std::size_t k = 1; k <= back; ++k) {
        if (ClassifyValue(f, valueAt(index - k)) == LimitState::Good) return LimitState::Good;
    }
    return raw;
}

}  // namespace velmira
