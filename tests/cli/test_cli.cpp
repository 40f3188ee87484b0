// End-to-end runs of velmira-cli on small fixtures: exit statuses, messages and outputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include "core/KissBytes.h"
#include "core/LoopbackServer.h"
#include "core/Process.h"
#include "core/Unprivileged.h"
#include "orbit/Passes.h"
#include "orbit/SatelliteOrbit.h"
#include "state/FsPath.h"
#include "state/TimeText.h"

namespace fs = std::filesystem;
using namespace velmira::test;
using velmira::FromFsPath;
using velmira::ToFsPath;

namespace {

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& p, const Bytes& bytes) {
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

class Cli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              (std::string("velmira-cli-") +
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + UserTag());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool with argv (no shell involved), extra environment entries and standard
    // input read from input (nothing when empty).
    Result Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const fs::path& input = {}, const fs::path& program = Runnable(VELMIRA_CLI)) {
        const fs::path outPath = dir / ".stdout";
        const fs::path errPath = dir / ".stderr";
        std::vector<std::string> environment;
        for (const std::string& entry : CurrentEnvironment()) {
            if (entry.starts_with("LC_") || entry.starts_with("LANG=")) continue;
            // A variable the test sets replaces the inherited one: Windows reads the first.
            const std::string name = entry.substr(0, entry.find('=') + 1);
            if (std::any_of(env.begin(), env.end(),
                            [&](const std::string& e) { return e.starts_with(name); }))
                continue;
            environment.push_back(entry);
        }
        environment.insert(environment.end(), env.begin(), env.end());
        Result r;
        r.status = RunProgram(program, args, environment, {input, outPath, errPath});
        r.out = ReadAll(outPath);
        r.err = ReadAll(errPath);
        return r;
    }

#ifndef _WIN32
    // Runs the tool as Run does, through the shell: shellBefore runs first (a trap, a limit)
    // and redirections (closing a descriptor) apply to the tool alone.
    Result RunFromShell(const std::string& shellBefore, const std::string& redirections,
                        const std::vector<std::string>& args) {
        std::vector<std::string> all{"-c", shellBefore + " exec \"$0\" \"$@\" " + redirections,
                                     Runnable(VELMIRA_CLI).string()};
        all.insert(all.end(), args.begin(), args.end());
        return Run(all, {}, {}, "/bin/sh");
    }
#endif

    // A log of n beacons, each after a timestamp frame 10:15:3k.
    fs::path Log(const std::string& name, int n, int firstSecond = 0) {
        Bytes bytes;
        for (int k = 0; k < n; ++k) {
            Bytes payload(kPayloadLength, 0);
            payload[0] = 0xFF;  // -3.5 C
            payload[1] = 0xDD;
            payload[11] = static_cast<std::uint8_t>(firstSecond + k);  // TX packets
            const std::string time =
                "2024-03-05 10:15:" + std::string(firstSecond + k < 10 ? "0" : "") +
                std::to_string(firstSecond + k);
            bytes = Cat({bytes, Kiss(TimeFrame(time)), Kiss(Beacon("CQ", "QX0ZZ", payload))});
        }
        const fs::path p = dir / ToFsPath(name);
        WriteFile(p, bytes);
        return p;
    }

    fs::path dir;
};

const std::string kHeader =
    "time;MCU Temperature;PA Temperature;Last RX RSSI;Last RX RF Error;TX Packets;RX Packets;TX "
    "Bytes;"
    "RX Bytes;Active Configuration;Number of Reboots;Cause of Reboot;last Pkt Timestamp;Background "
    "RSSI;"
    "TX Duty Time;Total TX Packets;Total RX Packets;Total TX Bytes;Total RX Bytes;\r\n";

#ifdef _WIN32
const char kNullDevice[] = "NUL";
#else
const char kNullDevice[] = "/dev/null";
#endif

// Standard error as text with "\n" line ends: a Windows program writes it in text mode, with
// CR LF.
std::string ErrorText(std::string s) {
    std::erase(s, '\r');
    return s;
}

int CountLines(const std::string& s) {
    return static_cast<int>(std::count(s.begin(), s.end(), '\n'));
}

// Offset of the first byte where a and b differ (the shorter one's size when one is a prefix of
// the other), or npos when they are equal: a short message rather than two whole exports.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
    if (a == b) return std::string::npos;
    const auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return static_cast<std::size_t>(ia - a.begin());
}

TEST_F(Cli, UsageErrors) {
    const std::string log = FromFsPath(Log("a.kss", 2));
    const std::string none = FromFsPath(Log("none.kss", 0));
    struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{}, "no log file"},
        {{"--bogus", log}, "unknown option --bogus"},
        {{"--csv"}, "needs a value"},
        {{"--record", "x", log}, "not a record number"},
        {{"--report", "-", "--record", "3", log}, "outside 1 to 2"},
        {{"--report", "-", "--record", "0", log}, "outside 1 to 2"},
        // Without records only record 1, the record of zeros, can be shown.
        {{"--report", "-", "--record", "999", none},
         "record 999 is outside the records: the logs hold none"},
        {{"--csv", "-", "--record", "0", none}, "record 0 is outside the records"},
        {{log, "--limits"}, "needs a value"},
        {{"--follow", log, "--violations", "-"}, "take no other log files or outputs"},
        {{"--csv", "-", "--violations", "-", log},
         "--csv - and --violations - are the same output"},
        {{"--jsonl"}, "needs a value"},
        {{log, "--influx"}, "needs a value"},
        {{"--follow", log, "--jsonl", "-"}, "take no other log files or outputs"},
        {{"--jsonl", "-", "--influx", "-", log}, "--jsonl - and --influx - are the same output"},
        {{"--influx", "-", "--csv", "-", log}, "--csv - and --influx - are the same output"},
        {{"--source", "TOOLONG", log}, "not a source CALL[-SSID]"},
        {{"--source", "AB-16", log}, "not a source CALL[-SSID]"},
        {{log, "--source"}, "needs a value"},
        {{"--merge", "--follow", log}, "--merge cannot be used with --follow or --kiss-tcp"},
        {{"--merge", "--merge-window", "-1", log}, "not a number of seconds: -1"},
        {{"--merge-window", "30", log}, "--merge-window needs --merge"},
        {{log, "--passes"}, "needs a value"},
        {{"--follow", log, "--passes", "-"}, "take no other log files or outputs"},
        {{"--passes", "-", "--csv", "-", log}, "--csv - and --passes - are the same output"},
        {{"--jsonl", "-", "--passes", "-", log}, "--jsonl - and --passes - are the same output"},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_EQ(Run({"--version"}).out, "velmira-cli 0.1\n");
}

// Two outputs in one place would interleave or replace each other, however the place is
// spelt; the run must refuse before it reads or writes anything.
TEST_F(Cli, TwoOutputsInOnePlaceAreRefused) {
    const fs::path log = Log("a.kss", 2);
    const fs::path csv = dir / "x.csv";
    const fs::path old = dir / "old.csv";
    { std::ofstream(old) << "old"; }
    fs::create_hard_link(old, dir / "link.csv");
#ifndef _WIN32  // MinGW makes no symbolic links, and Windows allows them to few users
    fs::create_symlink(old, dir / "sym.csv");
#endif
    struct {
        std::string csv;
        std::string report;
        fs::path log;
    } cases[] = {
        {"-", "-", log},
        {FromFsPath(csv), FromFsPath(csv), log},
        {FromFsPath(csv), FromFsPath(dir / "." / "x.csv"), log},
        {FromFsPath(csv), FromFsPath(dir / "nowhere" / ".." / "x.csv"), log},
        {FromFsPath(old), FromFsPath(dir / "link.csv"), log},
#ifndef _WIN32
        {FromFsPath(dir / "sym.csv"), FromFsPath(old), log},
        // /dev/fd/1 rather than /dev/stdout: should the refusal fail, the output's rename
        // could replace the /dev/stdout link itself, but nothing can be made in /proc.
        {"/dev/fd/1", "-", log},
#endif
        {"-", FromFsPath(dir / ".stdout"), log},
        {FromFsPath(csv), FromFsPath(csv), dir / "missing.kss"},  // refused before any log is read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv + " and " + c.report);
        const Result r = Run({"--csv", c.csv, "--report", c.report, FromFsPath(c.log)});
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("same output"), std::string::npos) << r.err;
        EXPECT_EQ(CountLines(r.err), 1) << r.err;
        EXPECT_TRUE(r.out.empty());
        EXPECT_FALSE(fs::exists(csv));
        EXPECT_EQ(ReadAll(old), "old");
        fs::remove(csv);
    }
}

TEST_F(Cli, DefaultWritesCsvToStandardOutputInSortedOrder) {
    Log("b.kss", 1, 20);
    Log("A.kss", 1, 10);
    Log("c.kss", 1, 30);
    const Result r =
        Run({FromFsPath(dir / "c.kss"), FromFsPath(dir / "b.kss"), FromFsPath(dir / "A.kss")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kHeader + "2024-03-05 10:15:10;-3.5;0;0;0;10;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n" +
                         "2024-03-05 10:15:20;-3.5;0;0;0;20;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n" +
                         "2024-03-05 10:15:30;-3.5;0;0;0;30;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n");
}

TEST_F(Cli, ReportAndSummary) {
    const fs::path log = Log("pass.kss", 3);
    const fs::path report = dir / "out.tlm";
    const Result r =
        Run({"--summary", "--report", FromFsPath(report), "--record", "2", FromFsPath(log)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Frames: 6\nBeacons: 3\nTimestamp frames: 3\n"), std::string::npos)
        << r.out;
    EXPECT_NE(
        r.out.find(
            "First reception time: 2024-03-05 10:15:00\nLast reception time: 2024-03-05 10:15:02"),
        std::string::npos);
    const std::string text = ReadAll(report);
    EXPECT_NE(text.find("\r\n\r\n2024-03-05 10:15:01\r\n\r\nMCU Temperature     : -3.5 C\r\n"),
              std::string::npos);
    EXPECT_EQ(CountLines(text), 25 + 6 + 1);
}

const std::string kPassesHeader =
    "pass;start;end;duration_s;beacons;stations;max_elevation_deg;below_horizon\r\n";

// The sample logs hold passes about 90 minutes apart, a beacon every 5 s or so: each pass is a
// row, whichever log it came from, and the CSV beside it is the one it always was. PASS_GAP
// comes from conf.ini where the window reads it; a bad one is named and the default stands.
TEST_F(Cli, PassesHeardAreOneRowEach) {
    const fs::path samples = VELMIRA_SAMPLES;
    const std::string pass1 = FromFsPath(samples / "pass1.kss");
    const std::string pass2 = FromFsPath(samples / "pass2.kss");
    const fs::path passes = dir / "passes.csv";
    fs::create_directories(dir / "config" / "velmira-decoder");
    const fs::path conf = dir / "config" / "velmira-decoder" / "conf.ini";
    const std::string config = "VELMIRA_CONFIG_HOME=" + FromFsPath(dir / "config");
    // Hand-checked against the sample CSVs: the first and last time of each run of beacons
    // less than 600 s apart, and their count (220 in pass1, 310 in pass2).
    const std::string byDefault = kPassesHeader +
                                  "1;2024-03-05 04:12:40;2024-03-05 04:23:07;627;125;1;;\r\n"
                                  "2;2024-03-05 05:46:34;2024-03-05 05:54:22;468;95;1;;\r\n"
                                  "3;2024-03-05 09:37:05;2024-03-05 09:46:17;552;111;1;;\r\n"
                                  "4;2024-03-05 11:19:22;2024-03-05 11:31:49;747;148;1;;\r\n"
                                  "5;2024-03-05 13:01:55;2024-03-05 13:06:05;250;51;1;;\r\n";
    const struct {
        const char* conf;
        std::string rows;
        const char* says;
    } cases[] = {
        {"", byDefault, ""},
        {"PASS_GAP = abc\n", byDefault, "conf.ini: PASS_GAP=abc: "},
        // Two hours join the passes of each log, not the logs, 3.5 hours apart.
        {"PASS_GAP=7200\n",
         kPassesHeader + "1;2024-03-05 04:12:40;2024-03-05 05:54:22;6102;220;1;;\r\n"
                         "2;2024-03-05 09:37:05;2024-03-05 13:06:05;12540;310;1;;\r\n",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conf);
        { std::ofstream(conf, std::ios::binary) << c.conf; }
        const Result r =
            Run({"--passes", FromFsPath(passes), "--csv", "-", pass2, pass1}, {config});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(ReadAll(passes), c.rows);
        EXPECT_EQ(r.out, ReadAll(samples / "pass1.csv") +
                             ReadAll(samples / "pass2.csv").substr(kHeader.size()));
        if (*c.says == '\0') {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        }
    }
    // The passes alone send no CSV to standard output; they may go there themselves.
    const Result alone = Run({"--passes", "-", pass1}, {config});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_TRUE(alone.out.starts_with(kPassesHeader + "1;2024-03-05 04:12:40;")) << alone.out;
    // Refused like any other two outputs in one place, before anything is written.
    const Result same = Run({"--passes", FromFsPath(dir / "x.csv"), "--violations",
                             FromFsPath(dir / "." / "x.csv"), pass1});
    EXPECT_EQ(same.status, 2);
    EXPECT_NE(same.err.find("same output"), std::string::npos) << same.err;
    EXPECT_FALSE(fs::exists(dir / "x.csv"));
}

// Under --merge the passes are those of the merged stream, and a pass's stations are the logs
// its beacons came from, duplicates merged away included: B heard one beacon of A's first pass
// (a merged duplicate) and, alone, a third pass. Logs read one after another count each log
// that a pass runs into.
TEST_F(Cli, MergedPassesCountTheirStations) {
    const auto beacon = [](const std::string& time, int n) {
        Bytes payload(kPayloadLength, 0);
        payload[11] = static_cast<std::uint8_t>(n);  // TX packets
        return Cat({Kiss(TimeFrame("2024-03-05 " + time)), Kiss(Beacon("CQ", "QX0ZZ", payload))});
    };
    WriteFile(dir / "a.kss", Cat({beacon("10:00:00", 0), beacon("10:00:05", 1),
                                  beacon("10:00:10", 2), beacon("11:30:00", 3)}));
    WriteFile(dir / "b.kss", Cat({beacon("10:00:07", 1), beacon("13:00:00", 4)}));
    const fs::path empty = dir / "empty";
    fs::create_directories(empty);
    const Result r =
        Run({"--merge", "--passes", "-", FromFsPath(dir / "b.kss"), FromFsPath(dir / "a.kss")},
            {"VELMIRA_CONFIG_HOME=" + FromFsPath(empty)});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kPassesHeader +
                         "1;2024-03-05 10:00:00;2024-03-05 10:00:10;10;3;2;;\r\n"
                         "2;2024-03-05 11:30:00;2024-03-05 11:30:00;0;1;1;;\r\n"
                         "3;2024-03-05 13:00:00;2024-03-05 13:00:00;0;1;1;;\r\n");
    // Read one after another, a log that carries on A's second pass adds its station to it.
    WriteFile(dir / "c.kss", beacon("11:30:30", 5));
    const Result plain =
        Run({"--passes", "-", FromFsPath(dir / "c.kss"), FromFsPath(dir / "a.kss")},
            {"VELMIRA_CONFIG_HOME=" + FromFsPath(empty)});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out, kPassesHeader +
                             "1;2024-03-05 10:00:00;2024-03-05 10:00:10;10;3;1;;\r\n"
                             "2;2024-03-05 11:30:00;2024-03-05 11:30:30;30;2;2;;\r\n");
}

// Two stations heard one pass: B heard beacons 2 and 3 a second after A, beacon 9 that A
// missed at A's second 1, and 4 after A's log ends. --merge orders them by time (A first at
// equal times) and keeps each beacon once, saying how many logs held it.
TEST_F(Cli, MergeOfTwoOverlappingStations) {
    const auto beacon = [](int second, int n) {
        Bytes payload(kPayloadLength, 0);
        payload[0] = 0xFF;  // -3.5 C
        payload[1] = 0xDD;
        payload[11] = static_cast<std::uint8_t>(n);  // TX packets
        return Cat({Kiss(TimeFrame("2024-03-05 10:15:0" + std::to_string(second))),
                    Kiss(Beacon("CQ", "QX0ZZ", payload))});
    };
    WriteFile(dir / "a.kss", Cat({beacon(0, 0), beacon(1, 1), beacon(2, 2), beacon(3, 3)}));
    WriteFile(dir / "b.kss", Cat({beacon(1, 9), beacon(3, 2), beacon(4, 3), beacon(5, 4)}));
    const std::string a = FromFsPath(dir / "a.kss");
    const std::string b = FromFsPath(dir / "b.kss");
    const auto line = [](int second, int n, const std::string& stations) {
        return "2024-03-05 10:15:0" + std::to_string(second) + ";-3.5;0;0;0;" + std::to_string(n) +
               ";0;0;0;0;0;0;0;0;0;0;0;0;0;" + stations + "\r\n";
    };
    const std::string header = kHeader.substr(0, kHeader.size() - 2) + "stations;\r\n";
    struct {
        std::vector<std::string> window;
        std::string csv;
    } cases[] = {
        {{},
         header + line(0, 0, "1;") + line(1, 1, "1;") + line(1, 9, "1;") + line(2, 2, "2;") +
             line(3, 3, "2;") + line(5, 4, "1;")},
        // Half a second apart is another reception.
        {{"--merge-window", "0.5"},
         header + line(0, 0, "1;") + line(1, 1, "1;") + line(1, 9, "1;") + line(2, 2, "1;") +
             line(3, 3, "1;") + line(3, 2, "1;") + line(4, 3, "1;") + line(5, 4, "1;")},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--merge", "--csv", "-", b, a};
        args.insert(args.begin() + 1, c.window.begin(), c.window.end());
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.csv);
        // A merge that merged says nothing more; one that merged nothing for a window too
        // narrow says how far apart the equal beacons were.
        EXPECT_EQ(ErrorText(r.err), c.window.empty()
                                        ? ""
                                        : "velmira-cli: --merge: 0 duplicates within 0.5 s; "
                                          "the nearest equal beacons are 1 s apart\n");
    }

    const Result summary = Run({"--merge", "--summary", a, b});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find("Frames: 16\nBeacons: 8\nTimestamp frames: 8\n"
                               "Duplicate beacons merged: 2\n"
                               "First reception time: 2024-03-05 10:15:00\n"
                               "Last reception time: 2024-03-05 10:15:05\n"),
              std::string::npos)
        << summary.out;
    EXPECT_EQ(Run({"--summary", a, b}).out.find("merged"), std::string::npos);

    // The report shows merged record 3 as it shows any record; its raw frame log keeps
    // every frame as read.
    const Result report = Run({"--merge", "--report", "-", "--record", "3", a, b});
    EXPECT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("\r\n\r\n2024-03-05 10:15:01\r\n\r\nMCU Temperature     : -3.5 C"
                              "\r\nPA Temperature      : 0 C\r\nLast RX RSSI        : 0 dBm\r\n"
                              "Last RX RF Error    : 0\r\nTX Packets          : 9\r\n"),
              std::string::npos)
        << report.out;
    EXPECT_EQ(CountLines(report.out), 25 + 16 + 1);
}

// Station B's clock is 90 s behind: nothing is merged, and where the merge's result is
// told (the summary, else standard error) it says how far apart the equal beacons lay;
// the CSV is the one it always was.
TEST_F(Cli, MergeThatMergesNothingSaysHowFarTheEqualBeaconsLay) {
    const auto beacon = [](const std::string& time, int n) {
        Bytes payload(kPayloadLength, 0);
        payload[11] = static_cast<std::uint8_t>(n);  // TX packets
        return Cat(
            {Kiss(TimeFrame("2024-03-05 10:" + time)), Kiss(Beacon("CQ", "QX0ZZ", payload))});
    };
    WriteFile(dir / "a.kss", Cat({beacon("15:00", 1), beacon("15:10", 2)}));
    WriteFile(dir / "b.kss", Cat({beacon("16:30", 1), beacon("16:45", 2)}));
    const std::string a = FromFsPath(dir / "a.kss");
    const std::string b = FromFsPath(dir / "b.kss");
    const std::string hint = "0 duplicates within 60 s; the nearest equal beacons are 90 s apart";

    const Result summary = Run({"--merge", "--summary", a, b});
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find("Duplicate beacons merged: 0\n" + hint +
                               "\nFirst reception time: 2024-03-05 10:15:00\n"),
              std::string::npos)
        << summary.out;
    EXPECT_EQ(summary.err, "");

    const Result csv = Run({"--merge", "--csv", "-", a, b});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(ErrorText(csv.err), "velmira-cli: --merge: " + hint + "\n");
    EXPECT_EQ(csv.out.find("duplicates"), std::string::npos);
    EXPECT_EQ(csv.out, Run({"--merge", "--merge-window", "1", "--csv", "-", a, b}).out);

    // A window that takes them in merges them and says nothing more.
    const Result wide = Run({"--merge", "--merge-window", "120", "--summary", a, b});
    EXPECT_NE(wide.out.find("Duplicate beacons merged: 2\nFirst reception time:"),
              std::string::npos)
        << wide.out;
}

// A FEND lost in a pass: the frame it should have closed runs on past 64 KiB. The CSV is
// that of the log without it, and the summary says it was skipped.
TEST_F(Cli, AFrameOverTheLimitIsSkippedAndNamedInTheSummary) {
    const fs::path log = Log("pass.kss", 2);
    const Bytes withLog = Cat({B({0xC0}), Bytes(100 << 10, 0x41), [&] {
                                   const std::string s = ReadAll(log);
                                   return Bytes(s.begin(), s.end());
                               }()});
    const fs::path longLog = dir / "long.kss";
    WriteFile(longLog, withLog);
    const Result csv = Run({"--csv", "-", FromFsPath(longLog)});
    EXPECT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out, Run({FromFsPath(log)}).out);
    const Result summary = Run({"--summary", FromFsPath(longLog)});
    EXPECT_NE(summary.out.find("Frames: 5\nBeacons: 2\nTimestamp frames: 2\n"
                               "Frames longer than 64 KiB, skipped: 1\n"),
              std::string::npos)
        << summary.out;
    EXPECT_EQ(Run({"--summary", FromFsPath(log)}).out.find("64 KiB"), std::string::npos);
}

// A SatNOGS DB text export, from a file or standard input, gives the CSV of the KISS log of
// the same beacons; its bad line is named in the summary once, though --report reads twice.
TEST_F(Cli, ASatnogsExportReadsAsItsKissLogAndNamesItsBadLines) {
    const std::string kiss = ReadAll(Log("pass.kss", 2));
    // The log's frames hold no byte to escape: its beacons are the 75-byte runs between FENDs.
    std::string lines;
    int second = 0;
    for (std::size_t at = 0; at < kiss.size();) {
        const std::size_t end = kiss.find('\xC0', at);
        if (end - at == 75) {
            std::string hex;
            for (std::size_t i = at + 1; i < end; ++i) {
                char two[3];
                std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(kiss[i]));
                hex += two;
            }
            lines += "2024-03-05T10:15:0" + std::to_string(second++) + "Z|" + hex + "\n";
            if (second == 1) lines += "2024-03-05 10:15:00|ABC\n";
        }
        at = end + 1;
    }
    ASSERT_EQ(second, 2);
    const fs::path satnogs = dir / "pass.txt";
    WriteFile(satnogs, Text(lines));
    const std::string want = Run({FromFsPath(dir / "pass.kss")}).out;
    ASSERT_NE(want, kHeader);
    EXPECT_EQ(Run({FromFsPath(satnogs)}).out, want);
    EXPECT_EQ(Run({"-"}, {}, satnogs).out, want);
    const Result summary =
        Run({"--summary", "--report", FromFsPath(dir / "r.tlm"), "-"}, {}, satnogs);
    EXPECT_EQ(summary.status, 0) << summary.err;
    EXPECT_NE(summary.out.find("Beacons: 2\nTimestamp frames: 2\n"
                               "-: 1 bad line skipped (line 2)\nFirst reception time"),
              std::string::npos)
        << summary.out;
}

// A shared ground station's log holds two satellites' beacons of the same length: --source
// keeps ours, in every export and in the live modes, and the summary counts the others.
TEST_F(Cli, SourceKeepsOneSatellitesBeacons) {
    auto beacon = [](std::string_view src, int second) {
        Bytes payload(kPayloadLength, 0);
        payload[11] = static_cast<std::uint8_t>(second);  // TX packets
        Bytes f = Beacon("CQ", src, payload);
        f[14] = 0x62;  // SSID 1
        return Kiss(f);
    };
    const Bytes bytes =
        Cat({Kiss(TimeFrame("2024-03-05 10:15:00")), beacon("VELMRA", 0), beacon("OTHER", 1),
             Kiss(TimeFrame("2024-03-05 10:15:02")), beacon("OTHER", 2), beacon("VELMRA", 3)});
    const fs::path log = dir / "shared.kss";
    WriteFile(log, bytes);
    const std::string line0 = "2024-03-05 10:15:00;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n";
    const std::string line1 = "2024-03-05 10:15:00;0;0;0;0;1;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n";
    const std::string line2 = "2024-03-05 10:15:02;0;0;0;0;2;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n";
    const std::string line3 = "2024-03-05 10:15:02;0;0;0;0;3;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n";
    const std::string ours = kHeader + line0 + line3;
    struct {
        std::vector<std::string> source;
        std::string csv;
    } cases[] = {
        {{}, kHeader + line0 + line1 + line2 + line3},
        {{"--source", "velmra"}, ours},
        {{"--source", "VELMRA-1"}, ours},
        {{"--source", "VELMRA-2"}, kHeader},
        {{"--source", "OTHER"}, kHeader + line1 + line2},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.source;
        args.push_back(FromFsPath(log));
        const Result r = Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.csv) << (c.source.empty() ? "" : c.source[1]);
    }
    const Result summary = Run({"--summary", "--source", "VELMRA", FromFsPath(log)});
    EXPECT_NE(summary.out.find("Frames: 6\nBeacons: 2\nTimestamp frames: 2\n"
                               "Frames from other sources, skipped: 2\n"),
              std::string::npos)
        << summary.out;
    EXPECT_EQ(Run({"--summary", FromFsPath(log)}).out.find("other sources"), std::string::npos);
    const fs::path jsonl = dir / "out.jsonl";
    EXPECT_EQ(Run({"--source", "VELMRA", "--jsonl", FromFsPath(jsonl), FromFsPath(log)}).status, 0);
    EXPECT_EQ(CountLines(ReadAll(jsonl)), 2);

#ifndef _WIN32  // the loopback test server is POSIX sockets only
    LoopbackServer server;
    std::thread sender([&] {
        server.Accept();
        server.Send(bytes);
        server.CloseClient();
    });
    const Result live = Run({"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()),
                             "--no-reconnect", "--source", "VELMRA"});
    sender.join();
    EXPECT_EQ(live.status, 0) << live.err;
    EXPECT_EQ(live.out, ours);
#endif
}

TEST_F(Cli, CommaLocale) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes the separator from the regional settings, not LC_ALL or LANG";
#endif
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::setlocale(LC_NUMERIC, "C");
    const fs::path log = Log("a.kss", 1);
    EXPECT_NE(Run({FromFsPath(log)}, {"LC_ALL=de_DE.UTF-8"}).out.find(";-3,5;"), std::string::npos);
    EXPECT_NE(Run({FromFsPath(log)}, {"LANG=de_DE.UTF-8"}).out.find(";-3,5;"), std::string::npos);
    EXPECT_NE(Run({FromFsPath(log)}, {"LANG=de_DE.UTF-8", "LC_NUMERIC=C"}).out.find(";-3.5;"),
              std::string::npos);
}

// ps_AF writes tenths with U+066B, two bytes in UTF-8; the exports are single-byte text and
// cannot hold it, so both fall back to ".".
TEST_F(Cli, AMultiByteSeparatorGivesAPointInBothExports) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes the separator from the regional settings, not LC_ALL or LANG";
#endif
    const char* const locale = "ps_AF.UTF-8";
    if (std::setlocale(LC_NUMERIC, locale) == nullptr)
        GTEST_SKIP() << locale << " is not installed (scripts/deps makes it)";
    const std::string sep = std::localeconv()->decimal_point;
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(sep, "\xD9\xAB");
    const fs::path log = Log("a.kss", 1);
    const fs::path csv = dir / "a.csv";
    const fs::path report = dir / "a.tlm";
    const Result r =
        Run({"--csv", FromFsPath(csv), "--report", FromFsPath(report), FromFsPath(log)},
            {std::string("LC_ALL=") + locale});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(ReadAll(csv).find(";-3.5;"), std::string::npos) << ReadAll(csv);
    EXPECT_NE(ReadAll(report).find("MCU Temperature     : -3.5 C\r\n"), std::string::npos);
    for (const fs::path& p : {csv, report}) {
        const std::string text = ReadAll(p);
        EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x80;
        })) << p;
    }
}

TEST_F(Cli, EmptyLogsGiveTheHeaderAlone) {
    WriteFile(dir / "empty.kss", {});
    WriteFile(dir / "header.txt", Text("timestamp|frame\r\n"));
    for (const char* name : {"empty.kss", "header.txt"}) {
        const Result r = Run({FromFsPath(dir / name)});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, kHeader) << name;
        EXPECT_EQ(r.err, "") << name;
    }
    // With no records the report of record 1 shows a record of zeros.
    const Result r = Run({"--report", "-", FromFsPath(dir / "empty.kss")});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("MCU Temperature     : 0 C\r\n"), std::string::npos);
}

// A file with bytes but no frame is no log (an image, a text) or an export of bad lines
// alone: it is named, and when every file is such, nothing was read and nothing is written.
TEST_F(Cli, AFileThatGivesNoFrameIsNamed) {
    const fs::path log = Log("pass.kss", 2);
    WriteFile(dir / "nofend.kss", B({0x00, 0x41, 0x42, 0x43}));
    WriteFile(dir / "fends.kss", Bytes(1000, 0xC0));
    WriteFile(dir / "plot.png", B({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13}));
    WriteFile(dir / "bad.txt", Text("2024-03-05 04:12:40|8A8\n"));
    const auto says = [](const fs::path& p) {
        return "velmira-cli: " + FromFsPath(p) + ": no KISS frame or SatNOGS line found";
    };
    const fs::path csv = dir / "out.csv";
    for (const char* name : {"nofend.kss", "fends.kss", "plot.png", "bad.txt"}) {
        SCOPED_TRACE(name);
        const Result alone = Run({"--csv", FromFsPath(csv), "--summary", FromFsPath(dir / name)});
        EXPECT_EQ(alone.status, 1);
        EXPECT_EQ(alone.out, "");
        std::string err = alone.err;
        std::erase(err, '\r');
        EXPECT_EQ(err, says(dir / name) + "\n");
        EXPECT_FALSE(fs::exists(csv));
    }
    // Beside a log, a note; the run reads the log as it would alone.
    for (const bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        std::vector<std::string> args{"--csv", "-", FromFsPath(dir / "plot.png"), FromFsPath(log)};
        if (merge) args.insert(args.begin(), "--merge");
        const Result both = Run(args);
        EXPECT_EQ(both.status, 0) << both.err;
        std::vector<std::string> alone{"--csv", "-", FromFsPath(log)};
        if (merge) alone.insert(alone.begin(), "--merge");
        EXPECT_EQ(both.out, Run(alone).out);
        EXPECT_NE(both.err.find(says(dir / "plot.png")), std::string::npos) << both.err;
        EXPECT_EQ(CountLines(both.err), 1) << both.err;
    }
}

// A SatNOGS text export that begins with its columns' names is read as one.
TEST_F(Cli, ASatnogsExportWithAHeaderIsRead) {
    Bytes payload(kPayloadLength, 0);
    payload[0] = 0xFF;  // -3.5 C
    payload[1] = 0xDD;
    const Bytes beacon = Beacon("CQ", "QX0ZZ", payload);
    std::string hex;
    for (std::size_t i = 1; i < beacon.size(); ++i) {
        static const char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[beacon[i] >> 4];
        hex += kDigits[beacon[i] & 15];
    }
    WriteFile(dir / "export.txt",
              Text("\xEF\xBB\xBFtimestamp|frame\r\n2024-03-05 10:15:30|" + hex + "\r\n"));
    const Result r = Run({"--summary", FromFsPath(dir / "export.txt")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Frames: 2\nBeacons: 1\nTimestamp frames: 1\n"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.find("bad"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// The logs are read in the order of their full paths, however they are typed: a relative
// name sorts by the current folder's path before it.
TEST_F(Cli, LogsAreReadInTheOrderOfTheirFullPaths) {
    Log("a3.kss", 1, 10);
    const std::string b = FromFsPath(Log("b.kss", 1, 20));
    const fs::path before = fs::current_path();
    fs::create_directories(dir / "sub");
    fs::current_path(dir);
    const Result r = Run({"--summary", "b.kss", "sub/../a3.kss"});
    const Result mixed = Run({"--csv", "-", "a3.kss", b});
    fs::current_path(before);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Files read: 2\n  sub/../a3.kss\n  b.kss\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("First reception time: 2024-03-05 10:15:10\n"), std::string::npos);
    EXPECT_EQ(mixed.status, 0) << mixed.err;
    EXPECT_EQ(mixed.out, kHeader +
                             "2024-03-05 10:15:10;-3.5;0;0;0;10;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n" +
                             "2024-03-05 10:15:20;-3.5;0;0;0;20;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n");
}

// The exports of the sample logs are committed beside them (samples/README.md), so any change
// to decoding or formatting shows up as a difference here.
TEST_F(Cli, SampleExportsMatchTheCommittedFiles) {
    const fs::path samples = VELMIRA_SAMPLES;
    struct {
        const char* log;
        const char* option;
        const char* expected;
        std::vector<std::string> more;
    } cases[] = {
        {"pass1.kss", "--csv", "pass1.csv", {}},
        {"pass2.kss", "--csv", "pass2.csv", {}},
        {"Pass3.kss", "--csv", "Pass3.csv", {}},
        {"pass1.kss", "--report", "pass1.tlm", {"--record", "100"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        const std::string expected = ReadAll(samples / c.expected);
        ASSERT_FALSE(expected.empty());
        const fs::path out = dir / c.expected;
        std::vector<std::string> args{c.option, FromFsPath(out)};
        args.insert(args.end(), c.more.begin(), c.more.end());
        args.push_back(FromFsPath(samples / c.log));
        const Result r = Run(args, {"LC_ALL=C"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string written = ReadAll(out);
        EXPECT_EQ(FirstDifference(written, expected), std::string::npos)
            << written.size() << " bytes written, " << expected.size() << " expected";
        // Standard output gets the same bytes: Windows' text mode would write CR CR LF.
        args[1] = "-";
        const Result toStdout = Run(args, {"LC_ALL=C"});
        ASSERT_EQ(toStdout.status, 0) << toStdout.err;
        EXPECT_EQ(FirstDifference(toStdout.out, expected), std::string::npos)
            << toStdout.out.size() << " bytes on standard output, " << expected.size()
            << " expected";
    }
}

TEST_F(Cli, UnreadableLogsFailAndWriteNothing) {
    const fs::path good = Log("a.kss", 1);
    fs::create_directory(dir / "folder.kss");
    const fs::path csv = dir / "out.csv";
    struct {
        fs::path log;
        const char* says;
    } cases[] = {
        {dir / "missing.kss", "No such file"},
        {dir / "folder.kss", "is a directory"},
    };
    for (const auto& c : cases) {
        const Result r = Run({"--csv", FromFsPath(csv), FromFsPath(good), FromFsPath(c.log)});
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.err.find(FromFsPath(c.log)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(CountLines(r.err), 1);
        EXPECT_FALSE(fs::exists(csv));
    }
}

// Standard input ("-") and a named pipe are read as streams: every output must be what the
// same bytes give from a file, the report too, which reads a stream's bytes twice.
// The machine exports name each record's log by its file name, "-" for standard input, and
// leave out of the line protocol, with a note, the beacons that have no time.
TEST_F(Cli, MachineExportsNameTheLogsAndSayWhatIsLeftOut) {
    Log("b.kss", 2, 20);
    const fs::path untimed = dir / "A.kss";
    WriteFile(untimed, Kiss(Beacon("CQ", "QX0ZZ", Bytes(kPayloadLength, 0))));
    const fs::path jsonl = dir / "out.jsonl";
    const Result r = Run({"--influx", "-", "--jsonl", FromFsPath(jsonl), FromFsPath(dir / "b.kss"),
                          FromFsPath(untimed), "-"},
                         {}, Log("stdin.kss", 1, 40));
    EXPECT_EQ(r.status, 0) << r.err;
    // Sorted: "-", A.kss, b.kss; A.kss's beacon comes after standard input's time.
    auto point = [](const std::string& log, const std::string& mcu, int txPackets,
                    const std::string& ns) {
        return "velmira_hk,log=" + log + ",source=QX0ZZ mcu_temperature=" + mcu +
               ",pa_temperature=0,last_rx_rssi=0,last_rx_rf_error=0,tx_packets=" +
               std::to_string(txPackets) +
               ",rx_packets=0,tx_bytes=0,rx_bytes=0,active_configuration=0,number_of_reboots=0,"
               "cause_of_reboot=0,last_pkt_timestamp=0,background_rssi=0,tx_duty_time=0,"
               "total_tx_packets=0,total_rx_packets=0,total_tx_bytes=0,total_rx_bytes=0 " +
               ns + "\n";
    };
    EXPECT_EQ(r.out, point("-", "-3.5", 40, "1709633740000000000") +
                         point("A.kss", "0", 0, "1709633740000000000") +
                         point("b.kss", "-3.5", 20, "1709633720000000000") +
                         point("b.kss", "-3.5", 21, "1709633721000000000"));
    EXPECT_EQ(r.err, "");
    const std::string json = ReadAll(jsonl);
    EXPECT_EQ(CountLines(json), 4) << json;
    for (const char* part : {"\"record\":1,\"source\":\"QX0ZZ\",\"log\":\"-\"",
                             "\"record\":2,\"source\":\"QX0ZZ\",\"log\":\"A.kss\"",
                             "{\"time\":\"2024-03-05T10:15:21Z\",\"record\":4,"})
        EXPECT_NE(json.find(part), std::string::npos) << part;

    // Without a time before it, a beacon has no point: it is counted on standard error.
    const Result alone = Run({"--influx", "-", "--jsonl", FromFsPath(jsonl), FromFsPath(untimed)});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.out, "");
    // Standard error is text on Windows, where its line ends become CR LF.
    std::string err = alone.err;
    std::erase(err, '\r');
    EXPECT_EQ(err,
              "velmira-cli: --influx -: beacons left out for want of a usable reception time: 1\n");
    EXPECT_TRUE(ReadAll(jsonl).starts_with("{\"time\":null,"));
}

// Every CSV row is a point of its own: two stations' logs of one file name stay apart, named
// by their folders, and a log whose time steps back (two logs joined) goes on in a new part.
TEST_F(Cli, EveryRowIsAPointWhateverTheLogsAreNamed) {
    fs::create_directories(dir / "stA");
    fs::create_directories(dir / "stB");
    const fs::path a = Log("stA/pass.kss", 3, 10);
    const fs::path b = Log("stB/pass.kss", 2, 10);
    const std::string joinedText = ReadAll(a) + ReadAll(b);
    const fs::path joined = dir / "joined.kss";
    WriteFile(joined, Bytes(joinedText.begin(), joinedText.end()));
    const fs::path jsonl = dir / "out.jsonl";
    const Result r = Run({"--influx", "-", "--jsonl", FromFsPath(jsonl), FromFsPath(b),
                          FromFsPath(a), FromFsPath(joined)});
    EXPECT_EQ(r.status, 0) << r.err;
    std::string seriesAndTimes;
    for (std::size_t at = 0; at < r.out.size();) {
        const std::size_t end = r.out.find('\n', at);
        const std::string line = r.out.substr(at, end - at);
        seriesAndTimes += line.substr(0, line.find(' ')) + line.substr(line.rfind(' ')) + "\n";
        at = end + 1;
    }
    EXPECT_EQ(seriesAndTimes,
              "velmira_hk,log=joined.kss,source=QX0ZZ 1709633710000000000\n"
              "velmira_hk,log=joined.kss,source=QX0ZZ 1709633711000000000\n"
              "velmira_hk,log=joined.kss,source=QX0ZZ 1709633712000000000\n"
              "velmira_hk,log=joined.kss,part=2,source=QX0ZZ 1709633710000000000\n"
              "velmira_hk,log=joined.kss,part=2,source=QX0ZZ 1709633711000000000\n"
              "velmira_hk,log=stA/pass.kss,source=QX0ZZ 1709633710000000000\n"
              "velmira_hk,log=stA/pass.kss,source=QX0ZZ 1709633711000000000\n"
              "velmira_hk,log=stA/pass.kss,source=QX0ZZ 1709633712000000000\n"
              "velmira_hk,log=stB/pass.kss,source=QX0ZZ 1709633710000000000\n"
              "velmira_hk,log=stB/pass.kss,source=QX0ZZ 1709633711000000000\n");
    const std::string json = ReadAll(jsonl);
    EXPECT_NE(json.find("\"record\":6,\"source\":\"QX0ZZ\",\"log\":\"stA/pass.kss\""),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"record\":9,\"source\":\"QX0ZZ\",\"log\":\"stB/pass.kss\""),
              std::string::npos)
        << json;
}

TEST_F(Cli, StandardInputAndPipesReadLikeFiles) {
    const fs::path log = Log("pass.kss", 4);
    // Read after the stream in both runs ("-" sorts first); its beacon takes the stream's
    // last time.
    const fs::path after = dir / "zz-after.kss";
    WriteFile(after, Kiss(Beacon("CQ", "QX0ZZ", Bytes(kPayloadLength, 7))));
    const std::string bytes = ReadAll(log);
#ifndef _WIN32  // Windows has no FIFOs in the file system; standard input is its pipe
    const fs::path fifo = dir / "pipe.kss";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
#endif
    const std::vector<std::vector<std::string>> optionSets = {
        {},
        {"--summary"},
        {"--csv", "-", "--record", "3"},
        {"--report", "-", "--record", "2", "--summary"},
    };
    for (const auto& options : optionSets) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> args = options;
        args.push_back(FromFsPath(after));
        auto withLog = [&](const std::string& name) {
            std::vector<std::string> a = args;
            a.push_back(name);
            return a;
        };
        const Result fromFile = Run(withLog(FromFsPath(log)));
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        // The file's name is in the summary; the stream's is its own.
        auto named = [&](std::string out, const std::string& name) {
            const std::size_t at = out.find(FromFsPath(log));
            if (at != std::string::npos) out.replace(at, FromFsPath(log).size(), name);
            return out;
        };
        const Result fromStdin = Run(withLog("-"), {}, log);
        EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
        EXPECT_EQ(fromStdin.out, named(fromFile.out, "-"));

#ifndef _WIN32
        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
        const Result fromPipe = Run(withLog(FromFsPath(fifo)));
        writer.join();
        EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
        EXPECT_EQ(fromPipe.out, named(fromFile.out, FromFsPath(fifo)));
#endif
    }
}

TEST_F(Cli, PermissionsAreReported) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX permissions and the user nobody; ReadOnlyTargetIsKept is Windows'";
#else
    if (RerunAsNobody({VELMIRA_CLI})) return;
    const fs::path log = Log("locked.kss", 1);
    fs::permissions(log, fs::perms::none);
    Result r = Run({FromFsPath(log)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    fs::permissions(log, fs::perms::owner_read);

    fs::create_directory(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    r = Run({"--csv", FromFsPath(dir / "ro" / "x.csv"), FromFsPath(log)});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    fs::permissions(dir / "ro", fs::perms::owner_all);
#endif
}

TEST_F(Cli, UnwritableOutputsFailAndKeepWhatWasThere) {
    const fs::path log = Log("a.kss", 1);
    const fs::path keep = dir / "keep.csv";
    { std::ofstream(keep) << "old"; }
    struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--csv", FromFsPath(dir / "no" / "x.csv")}, "No such file"},
        {{"--csv", FromFsPath(dir)}, "is a directory"},
#ifndef _WIN32
        {{"--csv", "/dev/full"}, "No space left"},
#endif
        {{"--csv", FromFsPath(keep), "--report", FromFsPath(dir / "no" / "x.tlm")}, "No such file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(FromFsPath(log));
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadAll(keep), "old");
    EXPECT_EQ(Run({"--csv", kNullDevice, FromFsPath(log)}).status, 0);
}

TEST_F(Cli, AwkwardFileNamesAreTakenLiterally) {
    for (const std::string name : {"with blank.kss", "Größe.kss", "-dash.kss",
#ifdef _WIN32  // no '"' in Windows names; these mean something to cmd.exe
                                   "it's 100% & ^.kss",
#else
                                   "quo\"te's.kss",
#endif
                                   "$(touch pwned).kss"}) {
        const fs::path log = Log(name, 1);
        const fs::path csv = dir / ToFsPath(name + ".csv");
        const Result r = Run({"--csv", FromFsPath(csv), "--", FromFsPath(log)});
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(CountLines(ReadAll(csv)), 2) << name;
    }
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

// Windows paths: a drive letter, "\\" or "/" between names, and the doubled "\\" that
// joining a drive's root folder ("C:\\") with "\\" and a name gives.
TEST_F(Cli, WindowsPathSpellings) {
#ifndef _WIN32
    GTEST_SKIP() << "drive letters and \\ as a separator are Windows'";
#else
    const std::string folder = FromFsPath(dir);  // C:\...\velmira-cli-...
    ASSERT_TRUE(folder.size() > 3 && folder[1] == ':' && folder[2] == '\\') << folder;
    Log("a.kss", 2);
    std::string forward = folder;
    std::replace(forward.begin(), forward.end(), '\\', '/');
    const std::string spellings[][2] = {
        {folder + "\\a.kss", folder + "\\b.csv"},
        {forward + "/a.kss", forward + "/b.csv"},
        {folder + "\\\\a.kss", folder + "\\\\b.csv"},
    };
    for (const auto& [log, csv] : spellings) {
        SCOPED_TRACE(log);
        const Result r = Run({"--csv", csv, log});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(CountLines(ReadAll(dir / "b.csv")), 3);
        fs::remove(dir / "b.csv");
    }
    // The root folder of a drive itself, where it can be written (not on a Windows whose
    // user may not write to C:\\).
    const std::string root = folder.substr(0, 3);
    const std::string name = "velmira-cli-root-" + UserTag();
    const std::string log = root + "\\" + name + ".kss";
    try {
        fs::copy_file(dir / "a.kss", ToFsPath(log));
    } catch (const fs::filesystem_error&) {
        GTEST_SKIP() << root << " is not writable here";
    }
    const Result r = Run({"--csv", root + "\\" + name + ".csv", log});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(CountLines(ReadAll(ToFsPath(root + name + ".csv"))), 3);
    fs::remove(ToFsPath(log));
    fs::remove(ToFsPath(root + name + ".csv"));
#endif
}

// A file marked read-only cannot be replaced on Windows: the tool must say so before it
// writes anything, and leave the file and the folder as they were.
TEST_F(Cli, ReadOnlyTargetIsKept) {
#ifndef _WIN32
    GTEST_SKIP() << "the read-only attribute is Windows'; POSIX permissions are tested above";
#else
    const fs::path log = Log("a.kss", 1);
    const fs::path target = dir / ToFsPath("Größe.csv");
    { std::ofstream(target) << "old"; }
    ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_READONLY));
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--csv", FromFsPath(target)},
          std::vector<std::string>{"--csv", "-", "--report", FromFsPath(target)}}) {
        std::vector<std::string> args = options;
        args.push_back(FromFsPath(log));
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(FromFsPath(target)), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty());
    }
    ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll(target), "old");
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.push_back(FromFsPath(e.path().filename()));
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{".stderr", ".stdout", "Größe.csv", "a.kss"}));
#endif
}

}  // namespace

#ifndef _WIN32
// A KISS server on the loopback that sends a log in pieces and closes: with --no-reconnect
// the tool ends with status 0, its lines are those of the same bytes read from a file, and
// the recording reopens to the same lines.
TEST_F(Cli, KissServerStreamsTheLinesOfTheFileAndRecordsThem) {
    const fs::path log = Log("pass.kss", 12);
    const std::string bytes = ReadAll(log);
    LoopbackServer server;
    std::thread sender([&] {
        server.Accept();
        for (std::size_t at = 0; at < bytes.size(); at += 37) {
            const std::string piece = bytes.substr(at, 37);
            server.Send(
                std::span(reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()));
        }
        server.CloseClient();
    });
    const fs::path recording = dir / "rec.kss";
    const Result live = Run({"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()),
                             "--no-reconnect", "--record-to", FromFsPath(recording)});
    sender.join();
    EXPECT_EQ(live.status, 0) << live.err;
    const Result fromFile = Run({FromFsPath(log)});
    EXPECT_EQ(live.out, fromFile.out);
    EXPECT_EQ(Run({FromFsPath(recording)}).out, fromFile.out);
}

TEST_F(Cli, LiveSourcesThatCannotBeReadFailWithOneLine) {
    LoopbackServer server;
    const std::uint16_t port = server.Port();
    server.StopListening();
    struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--kiss-tcp", "127.0.0.1:" + std::to_string(port)}, 1},
        {{"--follow", FromFsPath(dir / "missing.kss")}, 1},
        {{"--kiss-tcp", "no-port"}, 2},
        {{"--follow", "a.kss", "b.kss"}, 2},
        {{"--record-to", "x.kss", "a.kss"}, 2},
    };
    for (const auto& c : cases) {
        const Result r = Run(c.args);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), c.status == 1 ? 1 : 2) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

// Standard output failing in a live run is said in the line a file run prints.
TEST_F(Cli, LiveRunsSayWhenStandardOutputFails) {
    const fs::path log = Log("pass.kss", 2);
    LoopbackServer server;
    std::thread acceptor([&] {
        server.Accept();
        server.CloseClient();
    });
    for (const std::string source : {"--follow", "--kiss-tcp"}) {
        const std::string from =
            source == "--follow" ? FromFsPath(log) : "127.0.0.1:" + std::to_string(server.Port());
        const Result r = RunFromShell("", ">/dev/full", {source, from});
        EXPECT_EQ(r.status, 1) << source;
        EXPECT_EQ(r.err, "velmira-cli: -: cannot write: No space left on device\n") << source;
    }
    acceptor.join();
}

// A KISS server sends a log whole and closes. A closed standard output must not let the
// recording become descriptor 1, which would put the CSV into it; a write limit stopping the
// recording must leave it ending in a whole frame, and the CSV without the line of the frame
// that was not recorded.
TEST_F(Cli, RecordingStaysWholeAndMatchesTheCsv) {
    const fs::path log = Log("pass.kss", 12);
    const std::string bytes = ReadAll(log);
    const fs::path recording = dir / "rec.kss";
    struct {
        const char* what;
        std::string shellBefore;
        std::string redirections;
        int status;
    } cases[] = {
        {"standard output closed", "", ">&-", 0},
        // 1024 bytes (dash counts 512-byte blocks): ten beacons and a timestamp whole, the
        // eleventh beacon cut; the CSV (header and lines) stays under the limit.
        {"file size limit", "trap '' XFSZ; ulimit -f 2;", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(recording);
        LoopbackServer server;
        std::thread sender([&] {
            server.Accept();
            server.Send(
                std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
            server.CloseClient();
        });
        const Result live =
            RunFromShell(c.shellBefore, c.redirections,
                         {"--kiss-tcp", "127.0.0.1:" + std::to_string(server.Port()),
                          "--no-reconnect", "--record-to", FromFsPath(recording)});
        sender.join();
        EXPECT_EQ(live.status, c.status) << live.err;
        const std::string recorded = ReadAll(recording);
        ASSERT_FALSE(recorded.empty());
        EXPECT_TRUE(bytes.starts_with(recorded)) << recorded.size() << " bytes recorded";
        EXPECT_EQ(recorded.back(), '\xC0');
        if (c.status == 0) {
            EXPECT_EQ(FirstDifference(recorded, bytes), std::string::npos)
                << recorded.size() << " bytes recorded, " << bytes.size() << " sent";
            continue;
        }
        EXPECT_NE(live.err.find(FromFsPath(recording) + ": cannot write: File too large"),
                  std::string::npos)
            << live.err;
        EXPECT_GT(CountLines(live.out), 1);
        EXPECT_EQ(live.out, Run({FromFsPath(recording)}).out);
    }
}
#endif

namespace {

// A beacon at the given second with an MCU temperature (in tenths, as sent) and a background
// RSSI, after its timestamp frame.
Bytes TimedBeacon(int second, int mcuTenths, int backgroundRssi) {
    Bytes payload(54, 0);
    const auto put16 = [&](std::size_t at, int v) {
        payload[at] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        payload[at + 1] = static_cast<std::uint8_t>(v & 0xFF);
    };
    put16(0, mcuTenths);        // position 21
    put16(35, backgroundRssi);  // position 56
    const std::string time = "2024-03-05 10:15:0" + std::to_string(second);
    return Cat({Kiss(TimeFrame(time)), Kiss(Beacon("CQ", "QX0ZZ", payload))});
}

const char kLimits[] =
    "# bands of two fields\n"
    "[MCU Temperature]\n"
    "yellow_high = 40\n"
    "red_high = 50\n"
    "persistence = 2\n"
    "[Background RSSI]\n"
    "red_low = -120\n"
    "[No Such Field]\n";

}  // namespace

// Persistence runs on across the logs of one selection; bounds are inclusive on the good side;
// rows go by record, then by CSV column; a bad line is told and the run still succeeds.
TEST_F(Cli, ViolationsAndTheirSummary) {
    WriteFile(dir / "a.kss", TimedBeacon(0, 450, -110));
    WriteFile(dir / "b.kss", Cat({TimedBeacon(1, 555, -121), TimedBeacon(2, 400, -120),
                                  TimedBeacon(3, 410, -130), TimedBeacon(4, 500, 0)}));
    const fs::path limits = dir / "limits.ini";
    { std::ofstream(limits, std::ios::binary) << kLimits; }
    const fs::path out = dir / "violations.csv";
    const Result r = Run({"--limits", FromFsPath(limits), "--violations", FromFsPath(out),
                          "--summary", FromFsPath(dir / "b.kss"), FromFsPath(dir / "a.kss")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadAll(out),
              "time;record;field;value;state\r\n"
              "2024-03-05 10:15:01;2;MCU Temperature;55.5;red_high\r\n"
              "2024-03-05 10:15:01;2;Background RSSI;-121;red_low\r\n"
              "2024-03-05 10:15:03;4;Background RSSI;-130;red_low\r\n"
              "2024-03-05 10:15:04;5;MCU Temperature;50;yellow_high\r\n");
    EXPECT_NE(r.out.find("Last reception time: 2024-03-05 10:15:04\n"
                         "Violations:\n"
                         "  MCU Temperature: red_low 0, yellow_low 0, yellow_high 1, red_high 1\n"
                         "  Background RSSI: red_low 2, yellow_low 0, yellow_high 0, red_high 0\n"),
              std::string::npos)
        << r.out;
    // Standard error is text on Windows, where its line ends become CR LF.
    std::string err = r.err;
    std::erase(err, '\r');
    EXPECT_EQ(err, "velmira-cli: " + FromFsPath(limits) + ":8: unknown field \"No Such Field\"\n");
    // --violations alone writes no CSV export to standard output.
    EXPECT_TRUE(Run({"--limits", FromFsPath(limits), "--violations", FromFsPath(out),
                     FromFsPath(dir / "a.kss")})
                    .out.empty());
}

// Without --limits the window's limits.ini is read from the user's configuration folder; a
// summary without any limit set stays as it was.
TEST_F(Cli, LimitsFileWhereTheWindowLooks) {
    WriteFile(dir / "a.kss", Cat({TimedBeacon(0, 600, 0), TimedBeacon(1, 600, 0)}));
    fs::create_directories(dir / "config" / "velmira-decoder");
    { std::ofstream(dir / "config" / "velmira-decoder" / "limits.ini") << kLimits; }
    fs::create_directories(dir / "empty");
    const std::string log = FromFsPath(dir / "a.kss");
#ifdef _WIN32
    const std::string configVariable = "LOCALAPPDATA=";
#else
    const std::string configVariable = "XDG_CONFIG_HOME=";
#endif
    const std::string config = configVariable + FromFsPath(dir / "config");

    const Result found = Run({"--summary", log}, {config});
    EXPECT_EQ(found.status, 0);
    EXPECT_NE(found.out.find("MCU Temperature: red_low 0, yellow_low 0, yellow_high 0, red_high 1"),
              std::string::npos)
        << found.out;
    EXPECT_NE(found.err.find("limits.ini:8: unknown field"), std::string::npos) << found.err;
    // VELMIRA_CONFIG_HOME names the folder whatever the platform's variable says, as in the
    // window.
    const Result own =
        Run({"--summary", log}, {configVariable + FromFsPath(dir / "empty"),
                                 "VELMIRA_CONFIG_HOME=" + FromFsPath(dir / "config")});
    EXPECT_EQ(own.out, found.out);

    const Result none =
        Run({"--summary", "--violations", "-", log}, {configVariable + FromFsPath(dir / "empty")});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out.find("Violations"), std::string::npos) << none.out;
    EXPECT_TRUE(none.out.starts_with("time;record;field;value;state\r\nFiles read: 1\n"))
        << none.out;
    EXPECT_TRUE(none.err.empty()) << none.err;

    // A named file replaces the default one; a missing one ends the run (see
    // Cli.NamedLimitsFileThatCannotBeReadEndsTheRun).
    const Result missing =
        Run({"--limits", FromFsPath(dir / "nope.ini"), "--summary", log}, {config});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.out.empty()) << missing.out;
    EXPECT_NE(missing.err.find("nope.ini: cannot open"), std::string::npos) << missing.err;
}

// A limits file named on the command line that cannot be read (a typo in a cron job) fails the
// run before anything is written: status 1, one line without a line number, no output file and
// nothing on standard output. A run that did not ask for limits writes its CSV as before.
TEST_F(Cli, NamedLimitsFileThatCannotBeReadEndsTheRun) {
    WriteFile(dir / "a.kss", Cat({TimedBeacon(0, 600, 0), TimedBeacon(1, 600, 0)}));
    const std::string log = FromFsPath(dir / "a.kss");
    fs::create_directories(dir / "folder.ini");
    const fs::path out = dir / "violations.csv";
    const struct {
        std::string limits;
        const char* says;
    } files[] = {
        {FromFsPath(dir / "limtis.ini"), ": cannot open: "},
        {FromFsPath(dir / "folder.ini"), ": cannot read: is a folder"},
    };
    const std::vector<std::vector<std::string>> runs = {
        {"--violations", FromFsPath(out), log},
        {"--summary", "--violations", "-", log},
        {log},  // the CSV on standard output
        {"--csv", FromFsPath(dir / "a.csv"), log},
    };
    for (const auto& f : files) {
        for (const std::vector<std::string>& run : runs) {
            std::vector<std::string> args{"--limits", f.limits};
            args.insert(args.end(), run.begin(), run.end());
            SCOPED_TRACE(f.limits + " " + run.front());
            const Result r = Run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_TRUE(r.out.empty()) << r.out;
            std::string err = r.err;
            std::erase(err, '\r');
            EXPECT_TRUE(err.starts_with("velmira-cli: " + f.limits + f.says)) << err;
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            EXPECT_FALSE(fs::exists(out));
            EXPECT_FALSE(fs::exists(dir / "a.csv"));
        }
    }
}

// --limits FILE without a log checks FILE: its bad lines on standard error and status 1, a good
// file says nothing and gives 0; with any other option it is still a run that lacks its logs.
TEST_F(Cli, LimitsFileCheckedAlone) {
    const fs::path bad = dir / "bad.ini";
    { std::ofstream(bad, std::ios::binary) << kLimits << "[MCU Temperature]\nred_high = 30 C\n"; }
    const fs::path good = dir / "good.ini";
    { std::ofstream(good, std::ios::binary) << "# none yet\n[MCU Temperature]\nred_high = 60\n"; }
    const fs::path empty = dir / "empty.ini";
    { std::ofstream(empty, std::ios::binary) << ""; }
    const struct {
        fs::path file;
        int status;
        std::string err;
    } cases[] = {
        {bad, 1,
         "velmira-cli: " + FromFsPath(bad) + ":8: unknown field \"No Such Field\"\n" +
             "velmira-cli: " + FromFsPath(bad) + ":10: bad number \"30 C\" for red_high\n"},
        {good, 0, ""},
        {empty, 0, ""},
        {dir / "nope.ini", 1, "velmira-cli: " + FromFsPath(dir / "nope.ini") + ": cannot open: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FromFsPath(c.file));
        const Result r = Run({"--limits", FromFsPath(c.file)});
        EXPECT_EQ(r.status, c.status);
        EXPECT_TRUE(r.out.empty()) << r.out;
        std::string err = r.err;
        std::erase(err, '\r');
        EXPECT_TRUE(err.starts_with(c.err)) << err;
        if (c.status == 0) {
            EXPECT_TRUE(err.empty()) << err;
        }
    }
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--limits", FromFsPath(good), "--summary"},
          std::vector<std::string>{"--violations", "-", "--limits", FromFsPath(good)}}) {
        const Result r = Run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("no log file given"), std::string::npos) << r.err;
    }
}

namespace {

// The fixture's element sets: VELMIRA-TEST (99901, sun-synchronous at about 500 km) and
// another satellite, both of 2024-03-05, the day of the logs the tests make.
const std::string kTle = std::string(VELMIRA_CLI_DATA) + "/velmira-test.tle";
const velmira::Station kStation{50.1, 14.4, 300};
constexpr const char* kStationText = "50.1,14.4,300";
constexpr double kMHz = 437.525;

std::vector<std::string> Split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (std::size_t next; (next = text.find(by, at)) != std::string::npos; at = next + by.size())
        parts.push_back(text.substr(at, next - at));
    if (at < text.size()) parts.push_back(text.substr(at));
    return parts;
}

// Seconds since 1970 of "2024-03-05 10:15:SS".
double LogSecond(int second) {
    return 1709633700.0 + second;
}

velmira::SatelliteOrbit FixtureOrbit() {
    std::optional<velmira::SatelliteOrbit> orbit;
    std::vector<velmira::TleFinding> findings;
    EXPECT_FALSE(velmira::LoadSatelliteOrbit(kTle, "VELMIRA-TEST", orbit, findings));
    return *orbit;
}

// Checks the last cells of a CSV line (each followed by ";") against a direct look at time t,
// or that they are empty where t is none.
void ExpectGeometryCells(const std::vector<std::string>& cells, std::size_t first,
                         std::optional<double> t, bool doppler, char separator = '.') {
    ASSERT_EQ(cells.size(), first + (doppler ? 5 : 4) + 1);  // the last ";" leaves an empty one
    if (!t) {
        for (std::size_t i = first; i + 1 < cells.size(); ++i) EXPECT_EQ(cells[i], "") << i;
        return;
    }
    velmira::LookAngles look;
    ASSERT_EQ(FixtureOrbit().LookAt(kStation, *t, look), velmira::Sgp4Error::None);
    const double expected[] = {look.elevationDeg, look.azimuthDeg, look.rangeKm, look.rangeRateKmS,
                               velmira::DopplerShiftHz(kMHz * 1e6, look.rangeRateKmS)};
    for (std::size_t i = 0; i < (doppler ? 5u : 4u); ++i) {
        std::string cell = cells[first + i];
        const std::size_t point = cell.find(separator);
        // Three decimals, doppler_hz in whole hertz.
        EXPECT_EQ(point == std::string::npos ? 0 : cell.size() - point - 1, i == 4 ? 0u : 3u)
            << cell;
        if (point != std::string::npos) cell[point] = '.';
        // Rounding, and the interpolation between propagations.
        EXPECT_NEAR(std::stod(cell), expected[i], i == 4 ? 0.6 : 0.0006) << i;
    }
}

}  // namespace

// The geometry columns come after all others, the stations column of a merge included; a
// beacon without a reception time has empty cells; JSON Lines and the line protocol have the
// CSV's values under the same names.
TEST_F(Cli, GeometryColumnsFollowAllOthers) {
    Bytes untimed(kPayloadLength, 0);
    // First in the order of the paths: the time text carries over from one log to the next.
    WriteFile(dir / "0untimed.kss", Kiss(Beacon("CQ", "QX0ZZ", untimed)));
    const std::string a = FromFsPath(Log("a.kss", 3));
    const std::string b = FromFsPath(Log("b.kss", 3, 5));
    const std::string untimedLog = FromFsPath(dir / "0untimed.kss");
    const std::vector<std::string> orbit = {"--tle",        kTle,        "--satellite",
                                            "velmira-test", "--station", kStationText};
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool merge, doppler;
    } cases[] = {
        {"plain", {untimedLog, a, b}, false, false},
        {"plain, Doppler", {"--frequency", "437.525", untimedLog, a, b}, false, true},
        {"merge, Doppler", {"--merge", "--frequency", "437.525", untimedLog, a, b}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> args = orbit;
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const std::vector<std::string> lines = Split(r.out, "\r\n");
        ASSERT_EQ(lines.size(), 1u + 7u);
        const std::string head = kHeader.substr(0, kHeader.size() - 2) +
                                 (c.merge ? "stations;" : "") +
                                 "elevation_deg;azimuth_deg;range_km;range_rate_km_s;" +
                                 (c.doppler ? "doppler_hz;" : "");
        EXPECT_EQ(lines[0], head);
        const std::size_t first = 1 + 18 + (c.merge ? 1 : 0);
        for (std::size_t k = 1; k < lines.size(); ++k) {
            SCOPED_TRACE(lines[k]);
            const std::vector<std::string> cells = Split(lines[k], ";");
            std::optional<double> t;
            if (!cells[0].empty()) t = LogSecond(std::stoi(cells[0].substr(17)));
            ExpectGeometryCells(Split(lines[k] + " ", ";"), first, t, c.doppler);
        }
    }
    // The machine exports: the same texts under the same names.
    std::vector<std::string> args = orbit;
    args.insert(args.end(), {"--frequency", "437.525", "--csv", FromFsPath(dir / "o.csv"),
                             "--jsonl", FromFsPath(dir / "o.jsonl"), "--influx",
                             FromFsPath(dir / "o.influx"), untimedLog, a});
    ASSERT_EQ(Run(args).status, 0);
    const std::vector<std::string> csv = Split(ReadAll(dir / "o.csv"), "\r\n");
    const std::vector<std::string> json = Split(ReadAll(dir / "o.jsonl"), "\n");
    const std::vector<std::string> points = Split(ReadAll(dir / "o.influx"), "\n");
    ASSERT_EQ(csv.size(), 5u);
    ASSERT_EQ(json.size(), 4u);
    ASSERT_EQ(points.size(), 3u);  // the beacon without a time is no point
    EXPECT_NE(json[0].find(",\"elevation_deg\":null,\"azimuth_deg\":null,\"range_km\":null,"
                           "\"range_rate_km_s\":null,\"doppler_hz\":null}"),
              std::string::npos)
        << json[0];
    const char* names[] = {"elevation_deg", "azimuth_deg", "range_km", "range_rate_km_s",
                           "doppler_hz"};
    for (std::size_t k = 1; k < 4; ++k) {
        const std::vector<std::string> cells = Split(csv[k + 1], ";");
        std::string jsonTail, pointTail;
        for (std::size_t i = 0; i < 5; ++i) {
            jsonTail += std::string(",\"") + names[i] + "\":" + cells[19 + i];
            pointTail += std::string(",") + names[i] + "=" + cells[19 + i];
        }
        EXPECT_NE(json[k].find(jsonTail + "}"), std::string::npos) << json[k];
        EXPECT_NE(points[k - 1].find(pointTail + " "), std::string::npos) << points[k - 1];
    }
}

TEST_F(Cli, GeometryTakesTheCsvDecimalSeparator) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows takes the separator from the regional settings, not LC_ALL or LANG";
#endif
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::setlocale(LC_NUMERIC, "C");
    const Result r = Run({"--tle", kTle, "--satellite", "99901", "--station", kStationText,
                          "--frequency", "437.525", FromFsPath(Log("a.kss", 1))},
                         {"LC_ALL=de_DE.UTF-8"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Split(r.out, "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    ExpectGeometryCells(Split(lines[1] + " ", ";"), 19, LogSecond(0), true, ',');
}

// conf.ini beside the program and in the user's folder set what the options leave out; a bad
// value is named on standard error and ignored; the command line wins.
TEST_F(Cli, OrbitKeysOfConfIni) {
    const fs::path config = dir / "config" / "velmira-decoder";
    fs::create_directories(config);
    fs::copy_file(ToFsPath(kTle), config / "sats.tle");
    {
        // A relative TLE path is taken from conf.ini's folder.
        std::ofstream(config / "conf.ini", std::ios::binary)
            << "TLE=sats.tle\nSATELLITE=99901\nSTATION=" << kStationText
            << "\nFREQUENCY=fast\nELEVATION_MASK=10\n";
    }
    const std::string env = "VELMIRA_CONFIG_HOME=" + FromFsPath(dir / "config");
    const std::string log = FromFsPath(Log("a.kss", 1));
    const std::string badLine =
        "velmira-cli: " + FromFsPath(config / "conf.ini") + ": FREQUENCY=fast: ";

    const Result fromConf = Run({log}, {env});
    ASSERT_EQ(fromConf.status, 0) << fromConf.err;
    EXPECT_TRUE(ErrorText(fromConf.err).starts_with(badLine)) << fromConf.err;
    EXPECT_EQ(CountLines(ErrorText(fromConf.err)), 1);
    std::vector<std::string> lines = Split(fromConf.out, "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    ExpectGeometryCells(Split(lines[1] + " ", ";"), 19, LogSecond(0), false);

    const Result overridden = Run({"--frequency", "437.525", log}, {env});
    ASSERT_EQ(overridden.status, 0) << overridden.err;
    lines = Split(overridden.out, "\r\n");
    ASSERT_EQ(lines.size(), 2u);
    ExpectGeometryCells(Split(lines[1] + " ", ";"), 19, LogSecond(0), true);

    // The mask of conf.ini holds for --predict: every pass rises above 10 degrees.
    const Result predicted = Run({"--predict", "24", "--from", "2024-03-05 00:00:00"}, {env});
    ASSERT_EQ(predicted.status, 0) << predicted.err;
    lines = Split(predicted.out, "\r\n");
    ASSERT_GT(lines.size(), 1u);
    for (std::size_t k = 1; k < lines.size(); ++k)
        EXPECT_GT(std::stod(Split(lines[k], ";")[3]), 10) << lines[k];
}

// Each bad line of the TLE file is a note, and the run goes on; a file that cannot be read
// or holds no set for the satellite ends it with status 1, naming the file; a bad option is
// bad usage. Nothing is written in either case.
TEST_F(Cli, OrbitErrors) {
    const std::string log = FromFsPath(Log("a.kss", 1));
    const std::string fixture = ReadAll(ToFsPath(kTle));
    {
        std::string broken = fixture;
        broken[broken.find("\n1 99902") + 69] ^= 1;  // line 5: its checksum no longer holds
        std::ofstream(dir / "broken.tle", std::ios::binary) << broken;
    }
    const std::string broken = FromFsPath(dir / "broken.tle");
    const std::string missing = FromFsPath(dir / "missing.tle");
    const fs::path out = dir / "out.csv";
    const struct {
        std::vector<std::string> args;
        int status;
        std::string err;  // the start of standard error's first line after "velmira-cli: "
    } cases[] = {
        {{"--tle", broken, "--station", kStationText, "--csv", FromFsPath(out), log},
         0,
         broken + ":5: "},
        {{"--tle", missing, "--satellite", "1", "--station", kStationText, log}, 1, missing + ": "},
        {{"--tle", kTle, "--station", kStationText, log}, 1, kTle + ": cannot choose a satellite"},
        {{"--tle", kTle, "--satellite", "12345", "--station", kStationText, log},
         1,
         kTle + ": no usable element set"},
        {{"--predict", "5", "--tle", missing, "--station", kStationText}, 1, missing + ": "},
        {{"--tle", kTle, "--satellite", "99901", "--station", "91,0", log}, 2, "--station 91,0"},
        {{"--tle", kTle, "--satellite", "99901", "--station", "50", log}, 2, "--station 50"},
        {{"--tle", kTle, "--satellite", " ", "--station", kStationText, log}, 2, "--satellite"},
        {{"--tle", kTle, "--satellite", "99901", "--station", kStationText, "--frequency", "-1",
          log},
         2,
         "--frequency -1"},
        {{"--tle", kTle, "--satellite", "99901", log}, 2, "--tle needs a station"},
        {{"--station", kStationText, log}, 2, "--satellite, --station and --frequency need"},
        {{"--predict", "0", "--tle", kTle, "--station", kStationText}, 2, "--predict 0"},
        {{"--predict", "1", "--tle", kTle, "--satellite", "99901"}, 2, "--predict needs a station"},
        {{"--predict", "1", "--station", kStationText}, 2, "--predict need a TLE file"},
        {{"--predict", "1", "--tle", kTle, "--satellite", "99901", "--station", kStationText, log},
         2,
         "--predict reads no log"},
        {{"--predict", "1", "--from", "2024-03-05", "--tle", kTle, "--satellite", "99901",
          "--station", kStationText},
         2,
         "--from 2024-03-05"},
        {{"--from", "2024-03-05 00:00:00", "--tle", kTle, "--satellite", "99901", "--station",
          kStationText, log},
         2,
         "--from needs --predict"},
        {{"--follow", log, "--tle", kTle}, 2, "--follow and --kiss-tcp take no orbit options"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.err);
        fs::remove(out);
        const Result r = Run(c.args, {"VELMIRA_CONFIG_HOME=" + FromFsPath(dir / "none")});
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_TRUE(ErrorText(r.err).starts_with("velmira-cli: " + c.err)) << r.err;
        if (c.status != 0) {
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(fs::exists(out));
        }
    }
}

// --predict writes the core's passes over the window, times rounded to the second.
TEST_F(Cli, PredictWritesTheCoresPasses) {
    const double from = LogSecond(0) - 10 * 3600 - 15 * 60;  // 2024-03-05 00:00:00
    const Result r = Run({"--predict", "30", "--from", "2024-03-05 00:00:00", "--tle", kTle,
                          "--satellite", "VELMIRA-TEST", "--station", kStationText},
                         {"VELMIRA_CONFIG_HOME=" + FromFsPath(dir / "none")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const velmira::SatelliteOrbit orbit = FixtureOrbit();
    velmira::Sgp4Error error = velmira::Sgp4Error::None;
    const std::vector<velmira::PredictedPass> passes =
        velmira::PredictPasses(orbit.ModelAt(from), kStation, from, from + 30 * 3600, 0, error);
    ASSERT_EQ(error, velmira::Sgp4Error::None);
    const std::vector<std::string> lines = Split(r.out, "\r\n");
    ASSERT_EQ(lines.size(), passes.size() + 1);
    ASSERT_GE(passes.size(), 4u);
    EXPECT_EQ(lines[0], "aos;tca;los;max_elevation_deg;aos_azimuth_deg;los_azimuth_deg");
    const auto text = [](double t) {
        const std::time_t s = static_cast<std::time_t>(std::floor(t + 0.5));
        char buffer[32];
        std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", std::gmtime(&s));
        return std::string(buffer);
    };
    for (std::size_t k = 0; k < passes.size(); ++k) {
        const velmira::PredictedPass& p = passes[k];
        const std::vector<std::string> cells = Split(lines[k + 1], ";");
        ASSERT_EQ(cells.size(), 6u) << lines[k + 1];
        EXPECT_EQ(cells[0], text(p.aosUnix));
        EXPECT_EQ(cells[1], text(p.tcaUnix));
        EXPECT_EQ(cells[2], text(p.losUnix));
        EXPECT_NEAR(std::stod(cells[3]), p.maxElevationDeg, 0.0005);
        EXPECT_NEAR(std::stod(cells[4]), p.aosAzimuthDeg, 0.0005);
        EXPECT_NEAR(std::stod(cells[5]), p.losAzimuthDeg, 0.0005);
    }
}

// With an orbit, a pass heard gets the satellite's greatest elevation at its beacons and the
// number received while it was below the horizon: a station that logged beacons minutes
// before AOS and after LOS (its clock off, or the element set) shows them there.
TEST_F(Cli, PassesHeardWithAnOrbitCountBeaconsBelowTheHorizon) {
    const velmira::SatelliteOrbit orbit = FixtureOrbit();
    const double day = 1709596800;  // 2024-03-05 00:00:00
    velmira::Sgp4Error error = velmira::Sgp4Error::None;
    const std::vector<velmira::PredictedPass> predicted =
        velmira::PredictPasses(orbit.ModelAt(day), kStation, day, day + 86400, 0, error);
    ASSERT_EQ(error, velmira::Sgp4Error::None);
    const auto high = std::find_if(predicted.begin(), predicted.end(),
                                   [](const auto& p) { return p.maxElevationDeg > 20; });
    ASSERT_NE(high, predicted.end());
    const double tca = std::floor(high->tcaUnix);
    // Two beacons below the horizon, three above, less than the gap apart: one pass.
    const double times[] = {std::floor(high->aosUnix) - 240, std::floor(high->aosUnix) + 60, tca,
                            std::floor(high->losUnix) - 60, std::floor(high->losUnix) + 120};
    Bytes log;
    double greatest = -90;
    int below = 0;
    for (const double t : times) {
        velmira::LookAngles look;
        ASSERT_EQ(orbit.LookAt(kStation, t, look), velmira::Sgp4Error::None);
        // Clear of the horizon, so that interpolation cannot move a beacon across it.
        ASSERT_GT(std::abs(look.elevationDeg), 0.1) << t;
        greatest = std::max(greatest, look.elevationDeg);
        below += look.elevationDeg < 0 ? 1 : 0;
        const std::array<char, 19> text =
            velmira::UtcSecondText(static_cast<std::uint64_t>(t) * 1000);
        log = Cat({log, Kiss(TimeFrame(std::string(text.begin(), text.end()))),
                   Kiss(Beacon("CQ", "QX0ZZ", Bytes(kPayloadLength, 0)))});
    }
    ASSERT_EQ(below, 2);
    WriteFile(dir / "pass.kss", log);
    const Result r = Run({"--tle", kTle, "--satellite", "99901", "--station", kStationText,
                          "--passes", "-", FromFsPath(dir / "pass.kss")},
                         {"VELMIRA_CONFIG_HOME=" + FromFsPath(dir / "none")});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Split(r.out, "\r\n");
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0] + "\r\n", kPassesHeader);
    const std::vector<std::string> cells = Split(lines[1], ";");
    ASSERT_EQ(cells.size(), 8u) << lines[1];
    EXPECT_EQ(cells[0], "1");
    EXPECT_EQ(cells[3], std::to_string(static_cast<long long>(times[4] - times[0])));
    EXPECT_EQ(cells[4], "5");
    EXPECT_EQ(cells[5], "1");
    EXPECT_EQ(cells[6].size() - cells[6].find('.'), 4u) << cells[6];
    EXPECT_NEAR(std::stod(cells[6]), greatest, 0.0015);
    EXPECT_EQ(cells[7], "2");
}
