#pragma once

// Operating limits of the housekeeping values: the bands a value should stay in, read from
// limits.ini, and the state a record counts with once a value has left its band for long
// enough. The window colours its value boxes by it, velmira-cli lists and counts the
// violations, and the plots draw the bands.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "state/Error.h"
#include "state/FieldTable.h"

namespace velmira {

using FsPath = std::filesystem::path;

// The name of the limits file, looked for where conf.ini is.
inline constexpr std::string_view kLimitsFileName = "limits.ini";

enum class LimitState : std::uint8_t { Good, YellowLow, YellowHigh, RedLow, RedHigh };

// Returns the state's name as the limits file and the violations CSV write it: "good",
// "yellow_low", "yellow_high", "red_low" or "red_high".
std::string_view LimitStateName(LimitState s);

// The limits of one field, in the unit the value box shows (degrees, not tenths).
struct FieldLimits {
    std::optional<double> redLow, yellowLow, yellowHigh, redHigh;
    unsigned persistence = 1;  // records in a row out of band before a state counts
    // Returns whether at least one bound is set.
    bool Any() const;
    bool operator==(const FieldLimits&) const = default;
};

// The limits of every field, by field index.
struct LimitSet {
    std::array<FieldLimits, kFieldCount> fields{};
    // Returns whether any field has a bound set.
    bool Any() const;
    bool operator==(const LimitSet&) const = default;
};

// One bad line of a limits file.
struct LimitsProblem {
    std::string file;  // the path as given, UTF-8
    int line = 0;      // 1-based
    std::string reason;
    // Returns "FILE:LINE: reason".
    std::string Message() const;
};

struct LimitsFile {
    LimitSet limits;
    std::vector<LimitsProblem> problems;
    // The fields the file has a section for, even an empty one: a later file that names a
    // field replaces that field's limits (see MergeLimits).
    std::array<bool, kFieldCount> named{};
};

// Takes the text of a limits file and the name to report problems under; returns the limits
// it sets. Never fails: a bad line becomes a problem and is skipped, the rest still counts.
LimitsFile ParseLimits(std::string_view text, std::string_view fileName);

// Reads and parses the limits file at path into out (problems name the path as UTF-8).
// A missing file gives an empty set and no error; fails with an Error when the file exists
// but cannot be read (a folder, no permission, larger than a limits file can be), and then
// out is an empty set.
Status LoadLimitsFile(const FsPath& path, LimitsFile& out);

// Takes the limits read so far and those of a file read after them: each field the later
// file has a section for takes its limits from it, the others keep theirs; the problems of
// both are kept, in reading order.
void MergeLimits(LimitsFile& into, LimitsFile later);

// Takes a field's limits and a value; returns the value's own state, without persistence:
// red beyond a red bound, yellow beyond a yellow one, good otherwise. A bound is inclusive
// on the good side (a value equal to yellow_high is good, equal to red_high yellow_high).
LimitState ClassifyValue(const FieldLimits& f, double value);

// Persistence over records in order: feed each record's raw state (ClassifyValue); Next
// returns the state the record counts with, Good while the run of out-of-band records,
// itself included, is shorter than persistence (0 counts as 1).
class PersistenceRun {
  public:
    explicit PersistenceRun(unsigned persistence);
    LimitState Next(LimitState raw);

  private:
    unsigned persistence_;
    unsigned run_ = 0;
};

// Takes a field's limits, a 0-based record index and the field's value of any record up to
// it; returns the state record index counts with, looking back at most persistence-1 records
// through valueAt.
LimitState StateAt(const FieldLimits& f, std::size_t index,
                   const std::function<double(std::size_t)>& valueAt);

}  // namespace velmira
