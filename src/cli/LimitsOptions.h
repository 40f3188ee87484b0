#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "limits/Limits.h"
#include "streaming/Violations.h"

namespace velmira {

// Reads the limits of a run into limits: the file named by --limits (limitsPath), else
// limits.ini beside the program (argv0 when the system cannot say where it is) and then in the
// user's configuration folder, where the window looks, a field the second names replacing the
// first's. Each bad line is told as one line "velmira-cli: FILE:LINE: reason" on standard
// error and left out. A default file that is missing is no error, one that cannot be read is
// told and left out. Fails, telling nothing, when the named file is missing or cannot be read:
// the user asked for those limits and a run without them would pass for a good one.
Status LoadRunLimits(const std::optional<std::string>& limitsPath, std::string_view argv0,
                     LimitSet& limits);

// Returns the UTF-8 paths of the settings file fileName (e.g. "conf.ini") in the order the
// window reads them: beside the program (argv0 when the system cannot say where it is), then
// in the user's configuration folder when the environment names one.
std::vector<std::string> DefaultSettingsPaths(std::string_view argv0, std::string_view fileName);

// Checks the limits file at path alone (--limits FILE without a log): tells each bad line as
// "velmira-cli: FILE:LINE: reason" on standard error. Returns whether the file was read and
// has no bad line; fails with the file's error, telling nothing, when it cannot be read
// (missing included).
Status CheckLimitsFile(const std::string& path, bool& good);

// Prints, for each field with a limit set, the number of records in each state of
// violation: "Violations:", then "  NAME: red_low N, yellow_low N, yellow_high N, red_high N".
void PrintViolationSummary(const LimitSet& limits, const ViolationsWriter& violations);

}  // namespace velmira
