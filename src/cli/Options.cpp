/*
 * Turns the command line into a checked CliRun in two stages. ReadArguments walks argv once,
 * putting bare words in the log list and sending each option to TakeFlag or TakeValue; orbit
 * options go on to TakeOrbitValue. ParseCommandLine then chooses CheckLive or CheckBatch by
 * whether --follow or --kiss-tcp was given. Each refuses the combinations its mode cannot use and
 * sets run.mode. Batch and predict runs then get their orbit settings from SettleOrbit, and every
 * refusal comes back as an exit status.
 */
#include "cli/Options.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "cli/CliCommon.h"
#include "cli/OrbitOptions.h"
#include "live/TcpStream.h"
#include "velmira/Version.h"

namespace velmira {

namespace {

// Printed on standard output by --help or -h.
constexpr const char* kUsage =
    "usage: velmira-cli [--csv PATH] [--report PATH] [--record N] [--summary]\n"
    "                   [--limits FILE] [--violations PATH] [--jsonl PATH]\n"
    "                   [--influx PATH] [--passes PATH] [--source CALL[-SSID]]\n"
    "                   [--merge [--merge-window SECONDS]]\n"
    "                   [--tle FILE [--satellite NORAD|NAME] --station LAT,LON[,HEIGHT_M]\n"
    "                    [--frequency MHZ]] LOGFILE...\n"
    "       velmira-cli --predict HOURS [--from \"YYYY-MM-DD HH:MM:SS\"] --tle FILE\n"
    "                   [--satellite NORAD|NAME] --station LAT,LON[,HEIGHT_M]\n"
    "       velmira-cli --limits FILE\n"
    "       velmira-cli --follow LOGFILE [--record-to FILE.kss] [--source CALL[-SSID]]\n"
    "       velmira-cli --kiss-tcp HOST:PORT [--no-reconnect] [--record-to FILE.kss]\n"
    "                   [--source CALL[-SSID]]\n"
    "\n"
    "Reads the KISS log files, sorted by full path without regard to letter case, into\n"
    "one data set and writes what the options ask for. \"-\" reads standard input; pipes\n"
    "are read as streams.\n"
    "\n"
    "  --csv PATH     write the CSV export to PATH (\"-\" for standard output)\n"
    "  --report PATH  write the telemetry report of record N to PATH (\"-\" for standard output)\n"
    "  --record N     the record shown in the report, 1 to the number of records (default 1;\n"
    "                 with no records, 1 shows a record of zeros)\n"
    "  --summary      print the files read, frame counts and the first and last reception time,\n"
    "                 and the violations per field and state when a limit is set\n"
    "  --limits FILE  the limits to check (default: limits.ini beside the program, then in\n"
    "                 the window's configuration folder); without a log file, checks FILE\n"
    "                 alone: each bad line on standard error, status 1 when it has any\n"
    "  --violations PATH  write each record and field outside its limits as CSV\n"
    "                 (\"-\" for standard output)\n"
    "  --jsonl PATH   write one JSON object per beacon to PATH (\"-\" for standard output)\n"
    "  --influx PATH  write one InfluxDB line protocol point per beacon to PATH (\"-\" for\n"
    "                 standard output); beacons without a usable reception time are\n"
    "                 left out\n"
    "  --passes PATH  write one CSV row per pass heard to PATH (\"-\" for standard output):\n"
    "                 a pass ends where the reception time jumps by more than PASS_GAP\n"
    "                 seconds (conf.ini, default 600)\n"
    "  --source CALL[-SSID]  decode only the beacons whose AX.25 source is CALL (1 to 6\n"
    "                 letters and digits, any case), shifted as AX.25 writes it or plain;\n"
    "                 without -SSID any SSID, with it (0 to 15) only that one\n"
    "  --merge        read the logs as several stations' logs of the same passes: the beacons\n"
    "                 in reception-time order, a beacon received more than once kept once,\n"
    "                 and the CSV's last column \"stations\" says how many logs held it\n"
    "  --merge-window SECONDS  with --merge: equal beacons at most this far apart are one\n"
    "                 (default 60)\n"
    "  --tle FILE     the satellite's element sets (two- or three-line TLE, any number of\n"
    "                 sets; each time is seen with the set of the nearest epoch); with\n"
    "                 --station the CSV gains elevation_deg;azimuth_deg;range_km;\n"
    "                 range_rate_km_s after all other columns, and --jsonl and --influx the\n"
    "                 same values; empty cells where a beacon has no usable reception time\n"
    "  --satellite NORAD|NAME  the satellite in the TLE file (needed when it holds several)\n"
    "  --station LAT,LON[,HEIGHT_M]  the station: degrees north and east, metres above the\n"
    "                 WGS-84 ellipsoid (default 0)\n"
    "  --frequency MHZ  the satellite's transmit frequency: a column doppler_hz too\n"
    "  --predict HOURS  print the passes over the station from --from (default now) for\n"
    "                 HOURS, above the ELEVATION_MASK of conf.ini (default 0 degrees): AOS,\n"
    "                 TCA and LOS in UTC, the greatest elevation, the azimuths; reads no log\n"
    "  --from \"YYYY-MM-DD HH:MM:SS\"  with --predict: the start, UTC\n"
    "  --follow LOGFILE     read LOGFILE, then what is appended to it, until interrupted;\n"
    "                       a truncated or replaced file is read again from its start\n"
    "  --kiss-tcp HOST:PORT read frames from a KISS TCP server (direwolf, gr-satellites),\n"
    "                       connecting again after a loss, until interrupted\n"
    "  --no-reconnect       with --kiss-tcp: end (status 0) when the server closes\n"
    "  --record-to FILE.kss append every frame that arrives to FILE.kss, each after a\n"
    "                       timestamp frame of its arrival unless the stream sends its own\n"
    "  --help         print this help\n"
    "  --version      print the version\n"
    "  --             end of options; later arguments are log files\n"
    "\n"
    "Without --csv, --report, --summary, --violations, --jsonl, --influx or --passes the CSV\n"
    "export goes to standard output.\n"
    "--follow and --kiss-tcp write the CSV header, then each beacon's line as it is decoded,\n"
    "to standard output, and their notes to standard error.\n"
    "conf.ini beside the program and in the user's configuration folder may set TLE=,\n"
    "SATELLITE=, STATION=, FREQUENCY=, ELEVATION_MASK= and PASS_GAP=; the options win.\n"
    "Exit status: 0 success, 1 a log, the limits file or the TLE file named cannot be read\n"
    "(or holds no set of the satellite) or an output cannot be written (or the limits file\n"
    "checked alone has bad lines), 2 bad usage.\n";

// The command line as read, before its options are checked together.
struct Parsed {
    // Its mode stays Batch until CheckLive or CheckBatch sets another.
    CliRun run;
    // Held apart from run.live.reconnect until the mode is known: CheckLive turns it into
    // reconnect, and CheckBatch refuses it.
    bool noReconnect = false;
    // The orbit options as given, before SettleOrbit lays them over conf.ini's values.
    OrbitOptions orbit;
};

// Takes a text; returns its number of seconds, a finite decimal of at least 0, or nullopt.
std::optional<double> ParseSeconds(const char* text) {
    // An empty text is refused here because strtod would consume nothing and leave end on the
    // terminating NUL, which would pass the test below as zero.
    if (*text == '\0') return std::nullopt;
    char* end = nullptr;
    // Cleared so that an errno left by an earlier call is not taken for an overflow.
    errno = 0;
    const double seconds = std::strtod(text, &end);
    // !(seconds >= 0) also refuses NaN, and the 1e9 bound also refuses infinity. Example: "60"
    // gives 60, while "60s" stops at 's', and "-1", "nan" and "inf" all fail.
    if (errno != 0 || *end != '\0' || !(seconds >= 0) || seconds > 1e9) return std::nullopt;
    return seconds;
}

// Takes a text; returns whether it is a whole number, which it leaves in out.
bool ParseRecordNumber(const char* text, long long& out) {
    // As with ParseSeconds, an empty text would otherwise parse as 0.
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    // Base 10, so "010" is ten. An out-of-range value sets ERANGE and fails, and "1.5" stops at
    // '.' and fails. A negative number passes, since the record is checked against the records
    // later.
    out = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// Takes an option; returns whether a value follows it on the command line.
bool TakesValue(const std::string& arg) {
    // Every orbit option takes a value, so they are asked about first.
    if (IsOrbitOption(arg)) return true;
    // An option left out of this list is read as a flag and, unless TakeFlag knows it, refused as
    // unknown.
    static constexpr std::array<const char*, 13> kValued = {
        "--merge-window", "--follow", "--kiss-tcp", "--record-to", "--limits",
        "--violations",   "--source", "--jsonl",    "--influx",    "--csv",
        "--report",       "--record", "--passes"};
    for (const char* name : kValued)
        if (arg == name) return true;
    return false;
}

// Takes an option that TakesValue and its value v; keeps it in p. Returns an exit status
// when v is no value the option takes (told), else nullopt.
std::optional<int> TakeValue(const std::string& arg, const char* v, Parsed& p) {
    CliRun& run = p.run;
    // Orbit values are checked and kept in p.orbit, not in run, until SettleOrbit.
    if (IsOrbitOption(arg)) return TakeOrbitValue(arg, v, p.orbit);
    if (arg == "--merge-window") {
        // A repeated option overwrites the earlier value, so the last one given counts.
        run.mergeWindow = ParseSeconds(v);
        if (!run.mergeWindow) return UsageError(std::string("not a number of seconds: ") + v);
    } else if (arg == "--follow") {
        run.live.followPath = v;
    } else if (arg == "--kiss-tcp") {
        run.live.server = v;
    } else if (arg == "--record-to") {
        run.live.recordPath = v;
    } else if (arg == "--limits" || arg == "--violations") {
        (arg == "--limits" ? run.limitsPath : run.violationsPath) = v;
    } else if (arg == "--source") {
        run.sourceFilter = ParseSourceFilter(v);
        if (!run.sourceFilter)
            return UsageError(std::string("not a source CALL[-SSID] (a call sign of 1 to 6 "
                                          "letters and digits, an SSID of 0 to 15): ") +
                              v);
        // Copied into the live options too, since a live run takes its filter from run.live.
        run.live.sourceFilter = run.sourceFilter;
    } else if (arg == "--jsonl" || arg == "--influx") {
        (arg == "--jsonl" ? run.jsonlPath : run.influxPath) = v;
    } else if (arg == "--passes") {
        run.passesPath = v;
    } else if (arg == "--csv" || arg == "--report") {
        (arg == "--csv" ? run.csvPath : run.reportPath) = v;
    } else if (arg == "--record" && !ParseRecordNumber(v, run.record)) {
        // Reached only for --record with a value that does not parse. A good one, such as "3", has
        // already left run.record at 3 and falls through.
        return UsageError(std::string("not a record number: ") + v);
    }
    // Each name in kValued has a branch above, so no valued option is silently dropped.
    return std::nullopt;
}

// Takes an option that takes no value; keeps it in p. Returns an exit status when the run
// ends here (--help, --version, an unknown option), else nullopt.
std::optional<int> TakeFlag(const std::string& arg, Parsed& p) {
    // -h is accepted as well, though the usage text names only --help.
    if (arg == "--help" || arg == "-h") {
        std::fputs(kUsage, stdout);
        return kExitOk;
    }
    if (arg == "--version") {
        // %.*s takes the length from size(), so the version text needs no terminating NUL.
        std::printf("velmira-cli %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
        return kExitOk;
    }
    if (arg == "--summary") {
        p.run.summary = true;
    } else if (arg == "--merge") {
        p.run.merge = true;
    } else if (arg == "--no-reconnect") {
        p.noReconnect = true;
    } else {
        // Any other dash-led word that takes no value, such as "--csvx", ends the run with a usage
        // error.
        return UsageError("unknown option " + arg);
    }
    return std::nullopt;
}

// Reads every argument into p, in order. Returns an exit status when the run ends here.
std::optional<int> ReadArguments(int argc, char** argv, Parsed& p) {
    // Once "--" has been seen, every later word is a log file, even one starting with a dash.
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Empty words, words not starting with '-', and "-" itself (standard input) are log files,
        // kept in the order given.
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            p.run.logs.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (!TakesValue(arg)) {
            // --help and --version end the read at once, so the arguments after them are never
            // checked: "--help --bogus" prints the help and exits 0.
            if (const std::optional<int> status = TakeFlag(arg, p)) return status;
        } else if (i + 1 >= argc) {
            // A valued option given as the last word has nothing to take.
            return UsageError("option " + arg + " needs a value");
        } else if (const std::optional<int> status = TakeValue(arg, argv[++i], p)) {
            // The value was consumed by ++i in the test above, so it is never read as an option
            // itself: "--csv --summary" names a CSV file called --summary.
            return status;
        }
    }
    return std::nullopt;
}

// Checks the options of a live run (--follow or --kiss-tcp) together and parses its server.
std::optional<int> CheckLive(Parsed& p) {
    CliRun& run = p.run;
    if (run.live.followPath && run.live.server)
        return UsageError("--follow and --kiss-tcp cannot be used together");
    // mergeWindow is tested on its own so that --merge-window without --merge is refused here too.
    if (run.merge || run.mergeWindow)
        return UsageError("--merge cannot be used with --follow or --kiss-tcp");
    // A live run writes only its CSV to standard output, so any log file or batch output ends the
    // run.
    if (!run.logs.empty() || run.csvPath || run.reportPath || run.summary || run.limitsPath ||
        run.violationsPath || run.jsonlPath || run.influxPath || run.passesPath)
        return UsageError("--follow and --kiss-tcp take no other log files or outputs");
    if (p.noReconnect && !run.live.server) return UsageError("--no-reconnect needs --kiss-tcp");
    if (p.orbit.Any()) return UsageError("--follow and --kiss-tcp take no orbit options");
    // On success, ParseHostPort leaves the host and port in run.live, ready for RunLive.
    if (run.live.server && !ParseHostPort(*run.live.server, run.live.host, run.live.port))
        return UsageError("not HOST:PORT: " + *run.live.server);
    run.live.reconnect = !p.noReconnect;
    run.mode = CliMode::Live;
    return std::nullopt;
}

// Refuses two outputs that would land in one file: each has its own buffer and temporary
// file, so they would interleave or the later would replace the earlier.
std::optional<int> CheckOutputsApart(const CliRun& run) {
    // Holds pointers to the optional paths, so one table covers all six outputs without copying
    // them.
    const std::array<std::pair<const char*, const std::optional<std::string>*>, 6> named{{
        {"--csv", &run.csvPath},
        {"--report", &run.reportPath},
        {"--violations", &run.violationsPath},
        {"--jsonl", &run.jsonlPath},
        {"--influx", &run.influxPath},
        {"--passes", &run.passesPath},
    }};
    // Visits every pair once, because b starts after a: 15 comparisons for 6 outputs.
    for (std::size_t a = 0; a < named.size(); ++a) {
        for (std::size_t b = a + 1; b < named.size(); ++b) {
            const auto& [nameA, pathA] = named[a];
            const auto& [nameB, pathB] = named[b];
            // Pairs with an unset path are skipped. Example: --csv out.csv --jsonl out.csv ends
            // the run naming both options and paths.
            if (!*pathA || !*pathB || !SameOutput(**pathA, **pathB)) continue;
            std::fprintf(stderr, "velmira-cli: %s %s and %s %s are the same output\n", nameA,
                         (*pathA)->c_str(), nameB, (*pathB)->c_str());
            return kExitUsage;
        }
    }
    return std::nullopt;
}

// Checks the options of a run that reads no live source together: a batch run, or the
// limits file checked alone.
std::optional<int> CheckBatch(Parsed& p) {
    CliRun& run = p.run;
    // --record-to and --no-reconnect only mean something with a live source.
    if (run.live.recordPath) return UsageError("--record-to needs --follow or --kiss-tcp");
    if (p.noReconnect) return UsageError("--no-reconnect needs --kiss-tcp");
    if (run.mergeWindow && !run.merge) return UsageError("--merge-window needs --merge");
    // Besides real outputs, this also counts --source, --merge and a --record other than 1. These
    // shape the exports, so any of them keeps a run from being a prediction or a lone limits
    // check.
    const bool anyOutput = run.csvPath || run.reportPath || run.summary || run.violationsPath ||
                           run.jsonlPath || run.influxPath || run.passesPath || run.sourceFilter ||
                           run.merge || run.record != 1;
    // Orbit options are left out of anyOutput because --predict needs them; they count only
    // against the lone limits check.
    const bool anythingElse = anyOutput || p.orbit.Any();
    // Prediction is decided first, so --predict together with --limits is refused rather than
    // taken for a limits check.
    if (p.orbit.predictHours) {
        if (!run.logs.empty() || anyOutput || run.limitsPath)
            return UsageError("--predict reads no log and writes no other output");
        run.mode = CliMode::Predict;
        return std::nullopt;
    }
    // Example: "--limits my.ini" alone checks the file, while "--limits my.ini --summary" with no
    // log falls through to "no log file given".
    if (run.logs.empty() && run.limitsPath && !anythingElse) {
        run.mode = CliMode::LimitsCheck;
        return std::nullopt;
    }
    if (run.logs.empty()) return UsageError("no log file given");
    // --limits is not an output here, so "--limits f a.kss" also writes the CSV to standard
    // output.
    if (!run.csvPath && !run.reportPath && !run.summary && !run.violationsPath && !run.jsonlPath &&
        !run.influxPath && !run.passesPath)
        run.csvPath = "-";
    // Comes last, once every output path has its final value.
    return CheckOutputsApart(run);
}

}  // namespace

std::optional<int> ParseCommandLine(int argc, char** argv, CliRun& run) {
    Parsed p;
    // argv may be empty, in which case programPath stays empty.
    if (argc > 0) p.run.programPath = argv[0];
    if (const std::optional<int> status = ReadArguments(argc, argv, p)) return status;
    // Either live option makes the run live. CheckLive then refuses every batch output, so the two
    // checks never see the same run.
    const bool live = p.run.live.followPath || p.run.live.server;
    if (const std::optional<int> status = live ? CheckLive(p) : CheckBatch(p)) return status;
    // Live and limits-check runs skip SettleOrbit, so they never read the orbit keys of conf.ini.
    if (p.run.mode == CliMode::Batch || p.run.mode == CliMode::Predict) {
        if (const std::optional<int> status = SettleOrbit(p.orbit, p.run)) return status;
    }
    // run is assigned only here, so whenever a status is returned the caller's run is left as it
    // was.
    run = std::move(p.run);
    return std::nullopt;
}

}  // namespace velmira
