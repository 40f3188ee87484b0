#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "limits/Limits.h"
#include "streaming/Violations.h"

namespace velmira {

// Reads the limits of a run: the file named by --limits (limitsPath), else limits.ini beside
// the program (argv0 when the system cannot say where it is) and then in the user's
// configuration folder, where the window looks, a field the second names replacing the
// first's. Each bad line and each file that cannot be read is told as one line on standard
// error and left out; a missing default file is no error, a missing named one is. Never
// fails: the run goes on with the limits that could be read.
LimitSet LoadRunLimits(const std::optional<std::string>& limitsPath, std::string_view argv0);

// Prints, for each field with a limit set, the number of records in each state of
// violation: "Violations:", then "  NAME: red_low N, yellow_low N, yellow_high N, red_high N".
void PrintViolationSummary(const LimitSet& limits, const ViolationsWriter& violations);

}  // namespace velmira
