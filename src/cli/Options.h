#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/LiveCommands.h"
#include "orbit/OrbitSettings.h"
#include "state/SourceFilter.h"

namespace velmira {

// What a run of velmira-cli does; main hands the run to the mode's own file.
enum class CliMode {
    Batch,        // read the log files and write the exports (one after another or --merge)
    LimitsCheck,  // --limits FILE alone: check the file, read no log
    Live,         // --follow or --kiss-tcp: decode as frames arrive, until interrupted
    Predict,      // --predict HOURS: the satellite's passes over the station, read no log
};

// The run the command line asks for, checked: every combination of options the modes would
// refuse has been refused, and what the options leave out has its default.
struct CliRun {
    CliMode mode = CliMode::Batch;
    std::string programPath;  // argv[0], where the default limits are looked for beside
    // The outputs of a batch run; without any, csvPath is "-" (standard output). No two
    // name the same file.
    std::optional<std::string> csvPath;
    std::optional<std::string> reportPath;
    std::optional<std::string> violationsPath;
    std::optional<std::string> jsonlPath;
    std::optional<std::string> influxPath;
    std::optional<std::string> passesPath;  // --passes PATH: the passes heard
    std::optional<std::string> limitsPath;  // --limits FILE
    long long record = 1;                   // --record N, as given: may lie outside the records
    bool summary = false;
    std::vector<std::string> logs;  // the log files as given, in the order given
    std::optional<SourceFilter> sourceFilter;
    bool merge = false;
    std::optional<double> mergeWindow;  // --merge-window SECONDS
    LiveOptions live;                   // a live run's source, recording and filter
    // The TLE file, satellite, station and frequency (the command line's over conf.ini's);
    // a batch run's exports gain the geometry with a TLE file and a station.
    OrbitSettings orbit;
    std::optional<double> predictHours;  // --predict HOURS
    double predictFromUnix = 0;          // --from, else the time of the run
};

// Reads the command line (argv as UTF-8, argv[0] the program) into run. Returns an exit status
// when the run ends here: 0 after printing --help or --version on standard output, 2 after
// telling bad usage on standard error (an unknown option, a bad value, options that do not go
// together, two outputs in one place). Else nullopt, with run complete.
std::optional<int> ParseCommandLine(int argc, char** argv, CliRun& run);

}  // namespace velmira
