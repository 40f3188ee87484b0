// velmira-cli: reads KISS logs as the window's Open command does and writes the CSV
// export, the telemetry report or a summary, for scripts and for machines without a display.
// It streams: frames go to the exports as they are read and are not kept, so memory does not
// grow with the logs.

#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#define isatty _isatty
#define fileno _fileno
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/LimitsOptions.h"
#include "cli/LiveCommands.h"
#include "decoding/Beacon.h"
#include "export/AtomicOutputFile.h"
#include "export/Exports.h"
#include "live/TcpStream.h"
#include "loading/KissReader.h"
#include "loading/LogInput.h"
#include "loading/SatnogsLog.h"
#include "loading/Selection.h"
#include "state/CommandLine.h"
#include "state/FsPath.h"
#include "state/SourceFilter.h"
#include "streaming/MergingExport.h"
#include "streaming/StreamingExport.h"
#include "streaming/TimeSeries.h"
#include "velmira/Version.h"

namespace {

using namespace velmira;

// Exit statuses: each failure class has its own so scripts can tell them apart.
constexpr int kExitOk = 0;
constexpr int kExitIo = 1;
constexpr int kExitUsage = 2;

// The pieces logs are read in when merged: small, since each log holds one piece's beacons
// waiting while the merge takes the others'.
constexpr std::size_t kMergeReadSize = std::size_t{64} << 10;

constexpr const char* kUsage =
    "usage: velmira-cli [--csv PATH] [--report PATH] [--record N] [--summary]\n"
    "                   [--limits FILE] [--violations PATH] [--jsonl PATH]\n"
    "                   [--influx PATH] [--source CALL[-SSID]]\n"
    "                   [--merge [--merge-window SECONDS]] LOGFILE...\n"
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
    "  --source CALL[-SSID]  decode only the beacons whose AX.25 source is CALL (1 to 6\n"
    "                 letters and digits, any case), shifted as AX.25 writes it or plain;\n"
    "                 without -SSID any SSID, with it (0 to 15) only that one\n"
    "  --merge        read the logs as several stations' logs of the same passes: the beacons\n"
    "                 in reception-time order, a beacon received more than once kept once,\n"
    "                 and the CSV's last column \"stations\" says how many logs held it\n"
    "  --merge-window SECONDS  with --merge: equal beacons at most this far apart are one\n"
    "                 (default 60)\n"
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
    "Without --csv, --report, --summary, --violations, --jsonl or --influx the CSV export goes\n"
    "to standard output.\n"
    "--follow and --kiss-tcp write the CSV header, then each beacon's line as it is decoded,\n"
    "to standard output, and their notes to standard error.\n"
    "Exit status: 0 success, 1 a log or the limits file named cannot be read or an output\n"
    "cannot be written (or the limits file checked alone has bad lines), 2 bad usage.\n";

struct Options {
    std::optional<std::string> csvPath;
    std::optional<std::string> reportPath;
    std::optional<std::string> limitsPath;
    std::optional<std::string> violationsPath;
    std::optional<std::string> jsonlPath;
    std::optional<std::string> influxPath;
    long long record = 1;
    bool summary = false;
    std::vector<std::string> logs;
    LiveOptions live;
    bool noReconnect = false;
    std::optional<SourceFilter> sourceFilter;
    bool merge = false;
    std::optional<double> mergeWindow;
    bool checkLimits = false;  // --limits FILE alone: check the file, read no log
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "velmira-cli: %s\nTry 'velmira-cli --help' for more information.\n",
                 message.c_str());
    return kExitUsage;
}

// Takes a text; returns its number of seconds, a finite decimal of at least 0, or nullopt.
std::optional<double> ParseSeconds(const char* text) {
    if (*text == '\0') return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const double seconds = std::strtod(text, &end);
    if (errno != 0 || *end != '\0' || !(seconds >= 0) || seconds > 1e9) return std::nullopt;
    return seconds;
}

bool ParseRecordNumber(const char* text, long long& out) {
    if (*text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtoll(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// Returns an exit status when the run should end here, else nullopt.
std::optional<int> ParseArguments(int argc, char** argv, Options& opt) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
            opt.logs.push_back(arg);
            continue;
        }
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) return nullptr;
            (void)name;
            return argv[++i];
        };
        if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return kExitOk;
        } else if (arg == "--version") {
            std::printf("velmira-cli %.*s\n", static_cast<int>(kVersion.size()), kVersion.data());
            return kExitOk;
        } else if (arg == "--summary") {
            opt.summary = true;
        } else if (arg == "--merge") {
            opt.merge = true;
        } else if (arg == "--merge-window") {
            const char* v = value(arg.c_str());
            if (v == nullptr) return UsageError("option " + arg + " needs a value");
            opt.mergeWindow = ParseSeconds(v);
            if (!opt.mergeWindow) return UsageError(std::string("not a number of seconds: ") + v);
        } else if (arg == "--no-reconnect") {
            opt.noReconnect = true;
        } else if (arg == "--follow" || arg == "--kiss-tcp" || arg == "--record-to") {
            const char* v = value(arg.c_str());
            if (v == nullptr) return UsageError("option " + arg + " needs a value");
            if (arg == "--follow") opt.live.followPath = v;
            if (arg == "--kiss-tcp") opt.live.server = v;
            if (arg == "--record-to") opt.live.recordPath = v;
        } else if (arg == "--limits" || arg == "--violations") {
            const char* v = value(arg.c_str());
            if (v == nullptr) return UsageError("option " + arg + " needs a value");
            (arg == "--limits" ? opt.limitsPath : opt.violationsPath) = v;
        } else if (arg == "--source") {
            const char* v = value(arg.c_str());
            if (v == nullptr) return UsageError("option " + arg + " needs a value");
            opt.sourceFilter = ParseSourceFilter(v);
            if (!opt.sourceFilter)
                return UsageError(std::string("not a source CALL[-SSID] (a call sign of 1 to 6 "
                                              "letters and digits, an SSID of 0 to 15): ") +
                                  v);
            opt.live.sourceFilter = opt.sourceFilter;
        } else if (arg == "--jsonl" || arg == "--influx") {
            const char* v = value(arg.c_str());
            if (v == nullptr) return UsageError("option " + arg + " needs a value");
            (arg == "--jsonl" ? opt.jsonlPath : opt.influxPath) = v;
        } else if (arg == "--csv" || arg == "--report" || arg == "--record") {
            const char* v = value(arg.c_str());
            if (v == nullptr) return UsageError("option " + arg + " needs a value");
            if (arg == "--csv") opt.csvPath = v;
            if (arg == "--report") opt.reportPath = v;
            if (arg == "--record" && !ParseRecordNumber(v, opt.record))
                return UsageError(std::string("not a record number: ") + v);
        } else {
            return UsageError("unknown option " + arg);
        }
    }
    const bool live = opt.live.followPath || opt.live.server;
    if (live) {
        if (opt.live.followPath && opt.live.server)
            return UsageError("--follow and --kiss-tcp cannot be used together");
        if (opt.merge || opt.mergeWindow)
            return UsageError("--merge cannot be used with --follow or --kiss-tcp");
        if (!opt.logs.empty() || opt.csvPath || opt.reportPath || opt.summary || opt.limitsPath ||
            opt.violationsPath || opt.jsonlPath || opt.influxPath)
            return UsageError("--follow and --kiss-tcp take no other log files or outputs");
        if (opt.noReconnect && !opt.live.server)
            return UsageError("--no-reconnect needs --kiss-tcp");
        if (opt.live.server && !ParseHostPort(*opt.live.server, opt.live.host, opt.live.port))
            return UsageError("not HOST:PORT: " + *opt.live.server);
        opt.live.reconnect = !opt.noReconnect;
        return std::nullopt;
    }
    if (opt.live.recordPath) return UsageError("--record-to needs --follow or --kiss-tcp");
    if (opt.noReconnect) return UsageError("--no-reconnect needs --kiss-tcp");
    if (opt.mergeWindow && !opt.merge) return UsageError("--merge-window needs --merge");
    const bool anythingElse = opt.csvPath || opt.reportPath || opt.summary || opt.violationsPath ||
                              opt.jsonlPath || opt.influxPath || opt.sourceFilter || opt.merge ||
                              opt.record != 1;
    if (opt.logs.empty() && opt.limitsPath && !anythingElse) {
        opt.checkLimits = true;
        return std::nullopt;
    }
    if (opt.logs.empty()) return UsageError("no log file given");
    return std::nullopt;
}

// Takes an output path; returns whether it names the file that standard output is (such as
// /dev/stdout, or the file standard output was sent to). False when either cannot be looked
// at. Windows has no inode numbers in stat, but a file's volume and index say the same.
bool IsStandardOutput(const std::string& path) {
#ifdef _WIN32
    const auto out = reinterpret_cast<HANDLE>(::_get_osfhandle(fileno(stdout)));
    BY_HANDLE_FILE_INFORMATION outInfo{};
    if (out == INVALID_HANDLE_VALUE || ::GetFileType(out) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(out, &outInfo))
        return false;
    const HANDLE named = ::CreateFileW(ToFsPath(path).c_str(), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (named == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION namedInfo{};
    const bool same = ::GetFileInformationByHandle(named, &namedInfo) &&
                      namedInfo.dwVolumeSerialNumber == outInfo.dwVolumeSerialNumber &&
                      namedInfo.nFileIndexHigh == outInfo.nFileIndexHigh &&
                      namedInfo.nFileIndexLow == outInfo.nFileIndexLow;
    ::CloseHandle(named);
    return same;
#else
    struct stat out {};
    struct stat named {};
    return ::fstat(fileno(stdout), &out) == 0 && ::stat(path.c_str(), &named) == 0 &&
           out.st_dev == named.st_dev && out.st_ino == named.st_ino;
#endif
}

// Takes a path; returns it absolute, with its existing part's links resolved and "." and
// ".." removed, so that two spellings of a file not yet made compare equal.
std::filesystem::path Normalised(const std::filesystem::path& p) {
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    if (ec) absolute = p;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, ec);
    return (ec ? absolute : canonical).lexically_normal();
}

// Takes two output paths ("-" is standard output); returns whether they would land in one
// file. Existing files are compared by identity, so hard and symbolic links count; paths
// that do not exist yet by their normalised form. Cannot fail: what cannot be looked at is
// compared by its spelling.
bool SameOutput(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return a == b || IsStandardOutput(a == "-" ? b : a);
    const std::filesystem::path pa = ToFsPath(a);
    const std::filesystem::path pb = ToFsPath(b);
    std::error_code ec;
    if (std::filesystem::exists(pa, ec) && std::filesystem::exists(pb, ec)) {
        const bool same = std::filesystem::equivalent(pa, pb, ec);
        if (!ec) return same;
    }
    return Normalised(pa) == Normalised(pb);
}

// The locale's decimal separator as it gives it (UTF-8 under a UTF-8 locale).
std::string DecimalSeparatorFromEnvironment() {
    // LC_ALL, LC_NUMERIC and LANG decide, as for any C program; only LC_NUMERIC is taken.
    if (std::setlocale(LC_NUMERIC, "") == nullptr) return ".";
    const std::lconv* conv = std::localeconv();
    std::string sep =
        conv != nullptr && conv->decimal_point != nullptr && *conv->decimal_point != '\0'
            ? conv->decimal_point
            : ".";
    std::setlocale(LC_NUMERIC, "C");
    return sep;
}

// Takes a log's path as given; returns its file name, which the machine exports name it by
// ("-" stays "-": standard input has no name).
std::unique_ptr<AtomicOutputFile> OpenOutput(const std::string& path, Status& error) {
    if (path == "-") return AtomicOutputFile::StandardOutput();
    return AtomicOutputFile::Open(path, error);
}

int Fail(const Error& e) {
    std::fprintf(stderr, "velmira-cli: %s\n", e.Message().c_str());
    return kExitIo;
}

int Run(int argc, char** argv) {
    Options opt;
    if (auto status = ParseArguments(argc, argv, opt)) return *status;
    if (opt.checkLimits) {
        bool good = false;
        if (const Status failed = CheckLimitsFile(*opt.limitsPath, good)) return Fail(*failed);
        return good ? kExitOk : kExitIo;
    }
    if (opt.live.followPath || opt.live.server) {
        // A live run never ends by itself: its lines must reach a pipe at once.
        return RunLive(opt.live, ExportDecimalSeparator(DecimalSeparatorFromEnvironment()));
    }
    if (!opt.csvPath && !opt.reportPath && !opt.summary && !opt.violationsPath && !opt.jsonlPath &&
        !opt.influxPath)
        opt.csvPath = "-";
    // Each output has its own buffer and temporary file, so two in one place would
    // interleave or the later would replace the earlier; refuse before reading any log.
    const std::array<std::pair<const char*, const std::optional<std::string>*>, 5> named{{
        {"--csv", &opt.csvPath},
        {"--report", &opt.reportPath},
        {"--violations", &opt.violationsPath},
        {"--jsonl", &opt.jsonlPath},
        {"--influx", &opt.influxPath},
    }};
    for (std::size_t a = 0; a < named.size(); ++a) {
        for (std::size_t b = a + 1; b < named.size(); ++b) {
            const auto& [nameA, pathA] = named[a];
            const auto& [nameB, pathB] = named[b];
            if (!*pathA || !*pathB || !SameOutput(**pathA, **pathB)) continue;
            std::fprintf(stderr, "velmira-cli: %s %s and %s %s are the same output\n", nameA,
                         (*pathA)->c_str(), nameB, (*pathB)->c_str());
            return kExitUsage;
        }
    }
    const std::string sep = ExportDecimalSeparator(DecimalSeparatorFromEnvironment());
    // Only the outputs that show violations read the default limits, so that a bad limits file
    // does not speak up in a plain CSV run. A file named on the command line that cannot be read
    // ends the run before anything is written.
    LimitSet limits;
    if (opt.limitsPath || opt.violationsPath || opt.summary) {
        if (const Status failed = LoadRunLimits(opt.limitsPath, argc > 0 ? argv[0] : "", limits))
            return Fail(*failed);
    }

    SortByFullPath(opt.logs);
    // Every log is opened before anything is written, so that a missing or unreadable one
    // leaves no output behind, standard output included.
    std::vector<std::unique_ptr<LogInput>> inputs;
    for (const std::string& log : opt.logs) {
        Status error;
        inputs.push_back(LogInput::Open(log, true, error));
        if (!inputs.back()) return Fail(*error);
    }
    const bool showProgress = isatty(fileno(stderr)) != 0;
    // The bytes of each stream, kept by a first pass for the second: a stream reads once.
    std::vector<std::vector<std::vector<std::uint8_t>>> spooled(inputs.size());
    // Told of each log before its bytes, with its index in inputs; none when empty.
    std::function<void(std::size_t)> onLogStart;
    // The bad lines of each SatNOGS export, by log, from the pass that writes.
    std::vector<std::pair<std::string, BadLines>> badLines;
    // Whether each log held bytes but gave no frame (LogFindings::NoFrame), from that pass.
    std::vector<bool> frameless(inputs.size(), false);
    auto endLog = [&](StreamingExport& exporter, std::size_t i, bool spool) -> Status {
        if (Status failed = exporter.EndLog()) {
            failed->path = inputs[i]->Path();
            return failed;
        }
        if (!spool && exporter.LastBadLines().count > 0)
            badLines.emplace_back(inputs[i]->Path(), exporter.LastBadLines());
        if (!spool) frameless[i] = exporter.LastLog().NoFrame();
        return std::nullopt;
    };
    // Reads every log into exporter; spool keeps the streams' bytes, replay takes them back.
    auto readAll = [&](StreamingExport& exporter, bool spool) -> Status {
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            LogInput& in = *inputs[i];
            if (onLogStart) onLogStart(i);
            if (in.IsStream() && !spool && !spooled[i].empty()) {
                for (const auto& block : spooled[i]) exporter.Feed(block);
                if (const Status s = endLog(exporter, i, spool)) return s;
                continue;
            }
            ReadProgress progress;
            if (showProgress) {
                progress = [&in](std::uint64_t done, std::uint64_t total) {
                    if (total >= (std::uint64_t{32} << 20))
                        std::fprintf(stderr, "\rreading %s: %3d%%", in.Path().c_str(),
                                     static_cast<int>(done * 100 / total));
                };
            }
            const bool keep = spool && in.IsStream();
            const Status status = ReadBlocks(
                in,
                [&](std::span<const std::uint8_t> block) {
                    exporter.Feed(block);
                    if (keep) spooled[i].emplace_back(block.begin(), block.end());
                },
                progress);
            if (showProgress) std::fprintf(stderr, "\r\033[K");
            if (status) return status;
            if (const Status s = endLog(exporter, i, spool)) return s;
        }
        return std::nullopt;
    };

    // Several stations' logs, read at once and merged (--merge). The logs take turns: each is
    // read only while the merge waits for its next beacon, so one piece of each is held.
    const double mergeWindow = opt.mergeWindow.value_or(kDefaultMergeWindowSeconds);
    auto readMerged = [&](MergingExport& merged, bool spool) -> Status {
        std::vector<std::size_t> nextBlock(inputs.size(), 0);
        const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kMergeReadSize);
        while (!merged.Done()) {
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                LogInput& in = *inputs[i];
                while (merged.Wants(i)) {
                    std::span<const std::uint8_t> piece;
                    if (in.IsStream() && !spool && !spooled[i].empty()) {
                        if (nextBlock[i] < spooled[i].size()) piece = spooled[i][nextBlock[i]++];
                    } else {
                        Status error;
                        piece = {buffer.get(), in.Read({buffer.get(), kMergeReadSize}, error)};
                        if (error) return error;
                        if (spool && in.IsStream() && !piece.empty())
                            spooled[i].emplace_back(piece.begin(), piece.end());
                    }
                    if (piece.empty()) {
                        if (Status failed = merged.EndLog(i)) {
                            failed->path = in.Path();
                            return failed;
                        }
                        break;
                    }
                    merged.Feed(i, piece);
                }
            }
            merged.Drain();
        }
        if (!spool) {
            for (std::size_t i = 0; i < inputs.size(); ++i)
                if (merged.BadLinesOf(i).count > 0)
                    badLines.emplace_back(inputs[i]->Path(), merged.BadLinesOf(i));
            for (std::size_t i = 0; i < inputs.size(); ++i)
                frameless[i] = merged.FindingsOf(i).NoFrame();
        }
        return std::nullopt;
    };

    // The report needs record N before the raw frame log, and a record number outside the
    // records must be refused before any output is written: both take a first pass that
    // counts. Record 1 is never refused (with no records it is the record of zeros the window
    // shows), so a CSV or summary alone reads once.
    const bool firstPass = opt.reportPath.has_value() || opt.record != 1;
    std::optional<TelemetryRecord> shown;
    if (firstPass) {
        const std::size_t capture = opt.record >= 1 ? static_cast<std::size_t>(opt.record) : 0;
        std::uint64_t count = 0;
        if (opt.merge) {
            MergingExport counter(inputs.size(), {.captureRecord = capture,
                                                  .windowSeconds = mergeWindow,
                                                  .sourceFilter = opt.sourceFilter});
            if (const Status s = readMerged(counter, true)) return Fail(*s);
            count = counter.Records();
            shown = counter.CapturedRecord();
        } else {
            StreamingExport counter({.captureRecord = capture, .sourceFilter = opt.sourceFilter});
            if (const Status s = readAll(counter, true)) return Fail(*s);
            count = counter.Stats().beacons;
            shown = counter.CapturedRecord();
        }
        if (opt.record != 1 &&
            (opt.record < 1 || static_cast<unsigned long long>(opt.record) > count))
            return UsageError("record " + std::to_string(opt.record) +
                              (count == 0 ? " is outside the records: the logs hold none"
                                          : " is outside 1 to " + std::to_string(count)));
        for (const auto& in : inputs)
            if (!in->IsStream())
                if (const Status s = in->Rewind()) return Fail(*s);
    }

    // Open every output before writing any, so a bad path leaves nothing written.
    Status error;
    std::unique_ptr<AtomicOutputFile> csv;
    std::unique_ptr<AtomicOutputFile> report;
    std::unique_ptr<AtomicOutputFile> violationsCsv;
    std::unique_ptr<AtomicOutputFile> jsonl;
    std::unique_ptr<AtomicOutputFile> influx;
    if (opt.csvPath && !(csv = OpenOutput(*opt.csvPath, error))) return Fail(*error);
    if (opt.reportPath && !(report = OpenOutput(*opt.reportPath, error))) return Fail(*error);
    if (opt.violationsPath && !(violationsCsv = OpenOutput(*opt.violationsPath, error)))
        return Fail(*error);
    if (opt.jsonlPath && !(jsonl = OpenOutput(*opt.jsonlPath, error))) return Fail(*error);
    if (opt.influxPath && !(influx = OpenOutput(*opt.influxPath, error))) return Fail(*error);
    // With no records the report shows the window's record of zeros.
    if (report) WriteReportHead(ViewOfRecord(shown.value_or(TelemetryRecord{}), sep), *report);
    ViolationsWriter violations(limits, violationsCsv.get(), sep);
    StreamingExport::Outputs outputs{
        .csv = csv.get(), .rawFrameLog = report.get(), .decimalSeparator = sep};
    outputs.sourceFilter = opt.sourceFilter;
    // Without limits no record is looked at twice.
    if (limits.Any()) {
        outputs.onBeacon = [&violations](std::uint64_t record, std::string_view rxTime,
                                         const std::uint8_t* beacon) {
            violations.OnBeacon(record, rxTime, beacon);
        };
    }
    std::optional<JsonLinesWriter> jsonLines;
    std::optional<LineProtocolWriter> points;
    if (jsonl) jsonLines.emplace(*jsonl);
    if (influx) points.emplace(*influx);
    if (jsonl || influx) {
        outputs.onBeaconWholeTime = [&](std::uint64_t record, std::string_view timeText,
                                        const std::uint8_t* beacon) {
            if (jsonLines) jsonLines->OnBeacon(record, timeText, beacon);
            if (points) points->OnBeacon(timeText, beacon);
        };
        onLogStart = [&, names = LogNames(opt.logs)](std::size_t i) {
            if (jsonLines) jsonLines->StartLog(names[i]);
            if (points) points->StartLog(names[i]);
        };
    }
    ReadStats stats;
    std::uint64_t longFrames = 0;
    std::string firstRxTime;
    std::string lastRxTime;
    std::optional<std::uint64_t> duplicates;
    std::string unmergedHint;  // what a merge that dropped nothing should say of it
    if (opt.merge) {
        MergingExport::Outputs mergedOutputs{.csv = csv.get(),
                                             .decimalSeparator = sep,
                                             .windowSeconds = mergeWindow,
                                             .onBeacon = outputs.onBeacon,
                                             .onBeaconWholeTime = outputs.onBeaconWholeTime,
                                             .onLog = onLogStart,
                                             .sourceFilter = opt.sourceFilter};
        MergingExport merged(inputs.size(), mergedOutputs);
        if (const Status s = readMerged(merged, false)) return Fail(*s);
        merged.Flush();
        stats = merged.Stats();
        longFrames = merged.LongFrames();
        firstRxTime = merged.FirstRxTime();
        lastRxTime = merged.LastRxTime();
        duplicates = merged.DuplicatesMerged();
        unmergedHint = UnmergedHint({*duplicates, merged.NearestUnmerged()}, mergeWindow);
        if (report) {
            // The raw frame log is every frame as read, log after log, duplicates included.
            for (const auto& in : inputs)
                if (!in->IsStream())
                    if (const Status s = in->Rewind()) return Fail(*s);
            onLogStart = nullptr;
            const auto seen = badLines;
            StreamingExport rawLog({.rawFrameLog = report.get()});
            if (const Status s = readAll(rawLog, false)) return Fail(*s);
            rawLog.Flush();
            badLines = seen;
        }
    } else {
        StreamingExport exporter(outputs);
        if (const Status s = readAll(exporter, false)) return Fail(*s);
        exporter.Flush();
        stats = exporter.Stats();
        longFrames = exporter.LongFrames();
        firstRxTime = exporter.FirstRxTime();
        lastRxTime = exporter.LastRxTime();
    }
    // A file that gave no frame is no log, or not one this tool reads: said, where an empty
    // log is not. When no file gave one, nothing was read, and no output is written.
    std::size_t framelessLogs = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!frameless[i]) continue;
        ++framelessLogs;
        std::fprintf(stderr, "velmira-cli: %s: %.*s\n", inputs[i]->Path().c_str(),
                     static_cast<int>(kNoFrameText.size()), kNoFrameText.data());
    }
    if (framelessLogs == inputs.size()) return kExitIo;
    violations.Flush();
    if (jsonLines) jsonLines->Flush();
    if (points) points->Flush();
    if (report) WriteReportTail(*report);
    for (AtomicOutputFile* out :
         {csv.get(), report.get(), violationsCsv.get(), jsonl.get(), influx.get()}) {
        if (out == nullptr) continue;
        if (const Status s = out->Commit()) return Fail(*s);
    }
    if (points && points->LeftOut() > 0) {
        std::fprintf(
            stderr,
            "velmira-cli: --influx %s: beacons left out for want of a usable reception time: "
            "%llu\n",
            opt.influxPath->c_str(), static_cast<unsigned long long>(points->LeftOut()));
    }
    // A station clock that is off merges nothing: the summary says why, else a note does.
    if (!unmergedHint.empty() && !opt.summary)
        std::fprintf(stderr, "velmira-cli: --merge: %s\n", unmergedHint.c_str());

    if (opt.summary) {
        std::printf("Files read: %zu\n", opt.logs.size());
        for (const std::string& log : opt.logs) std::printf("  %s\n", log.c_str());
        std::printf("Frames: %llu\nBeacons: %llu\nTimestamp frames: %llu\n",
                    static_cast<unsigned long long>(stats.frames),
                    static_cast<unsigned long long>(stats.beacons),
                    static_cast<unsigned long long>(stats.timestamps));
        if (longFrames > 0)
            std::printf("Frames longer than %zu KiB, skipped: %llu\n",
                        StreamingExport::kFrameLimit >> 10,
                        static_cast<unsigned long long>(longFrames));
        for (const auto& [path, bad] : badLines)
            std::printf("%s: %s\n", path.c_str(), BadLinesText(bad).c_str());
        if (opt.sourceFilter)
            std::printf("Frames from other sources, skipped: %llu\n",
                        static_cast<unsigned long long>(stats.otherSources));
        if (duplicates)
            std::printf("Duplicate beacons merged: %llu\n",
                        static_cast<unsigned long long>(*duplicates));
        if (!unmergedHint.empty()) std::printf("%s\n", unmergedHint.c_str());
        std::printf("First reception time: %s\nLast reception time: %s\n", firstRxTime.c_str(),
                    lastRxTime.c_str());
        if (limits.Any()) PrintViolationSummary(limits, violations);
        if (std::fflush(stdout) != 0) return Fail(Error{"-", "cannot write", std::strerror(errno)});
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard output must not become the recording.
    if (!velmira::OpenStandardDescriptors()) return kExitIo;
    // Every export and message is bytes: the CSV's CR LF must reach standard output as it is.
    velmira::SetBinaryStandardOutput();
    try {
        std::vector<std::string> args = velmira::Utf8Arguments(argc, argv);
        std::vector<char*> utf8Argv = velmira::ArgumentPointers(args);
        return Run(static_cast<int>(args.size()), utf8Argv.data());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "velmira-cli: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmira-cli: %s\n", e.what());
    }
    return kExitIo;
}
