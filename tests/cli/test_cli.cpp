// End-to-end runs of velmira-cli on small fixtures: exit statuses, messages and outputs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/KissBytes.h"
#include "core/Unprivileged.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace velmira::test;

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
               ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
               std::to_string(::geteuid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the tool with argv (no shell involved), extra environment entries and standard
    // input read from input.
    Result Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               const fs::path& input = "/dev/null") {
        const fs::path outPath = dir / ".stdout";
        const fs::path errPath = dir / ".stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<std::string> all{VELMIRA_CLI};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envStrings;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.starts_with("LC_") || entry.starts_with("LANG=")) continue;
            envStrings.push_back(entry);
        }
        envStrings.insert(envStrings.end(), env.begin(), env.end());
        std::vector<char*> envp;
        for (std::string& e : envStrings) envp.push_back(e.data());
        envp.push_back(nullptr);
        pid_t pid = 0;
        Result r;
        if (posix_spawn(&pid, VELMIRA_CLI, &actions, nullptr, argv.data(), envp.data()) == 0) {
            int wstatus = 0;
            waitpid(pid, &wstatus, 0);
            r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
        }
        posix_spawn_file_actions_destroy(&actions);
        r.out = ReadAll(outPath);
        r.err = ReadAll(errPath);
        return r;
    }

    // A log of n beacons, each after a timestamp frame 10:15:3k.
    fs::path Log(const std::string& name, int n, int firstSecond = 0) {
        Bytes bytes;
        for (int k = 0; k < n; ++k) {
            Bytes payload(54, 0);
            payload[0] = 0xFF;  // -3.5 C
            payload[1] = 0xDD;
            payload[11] = static_cast<std::uint8_t>(firstSecond + k);  // TX packets
            const std::string time =
                "2024-03-05 10:15:" + std::string(firstSecond + k < 10 ? "0" : "") +
                std::to_string(firstSecond + k);
            bytes = Cat({bytes, Kiss(TimeFrame(time)), Kiss(Beacon("CQ", "QX0ZZ", payload))});
        }
        const fs::path p = dir / name;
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
    const fs::path log = Log("a.kss", 2);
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
    fs::create_symlink(old, dir / "sym.csv");
    struct {
        std::string csv;
        std::string report;
        fs::path log;
    } cases[] = {
        {"-", "-", log},
        {csv.string(), csv.string(), log},
        {csv.string(), (dir / "." / "x.csv").string(), log},
        {csv.string(), (dir / "nowhere" / ".." / "x.csv").string(), log},
        {old.string(), (dir / "link.csv").string(), log},
        {(dir / "sym.csv").string(), old.string(), log},
        // /dev/fd/1 rather than /dev/stdout: should the refusal fail, the output's rename
        // could replace the /dev/stdout link itself, but nothing can be made in /proc.
        {"/dev/fd/1", "-", log},
        {"-", (dir / ".stdout").string(), log},
        {csv.string(), csv.string(), dir / "missing.kss"},  // refused before any log is read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.csv + " and " + c.report);
        const Result r = Run({"--csv", c.csv, "--report", c.report, c.log.string()});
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
        Run({(dir / "c.kss").string(), (dir / "b.kss").string(), (dir / "A.kss").string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kHeader + "2024-03-05 10:15:10;-3.5;0;0;0;10;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n" +
                         "2024-03-05 10:15:20;-3.5;0;0;0;20;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n" +
                         "2024-03-05 10:15:30;-3.5;0;0;0;30;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n");
}

TEST_F(Cli, ReportAndSummary) {
    const fs::path log = Log("pass.kss", 3);
    const fs::path report = dir / "out.tlm";
    const Result r = Run({"--summary", "--report", report.string(), "--record", "2", log.string()});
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

TEST_F(Cli, CommaLocale) {
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    std::setlocale(LC_NUMERIC, "C");
    const fs::path log = Log("a.kss", 1);
    EXPECT_NE(Run({log.string()}, {"LC_ALL=de_DE.UTF-8"}).out.find(";-3,5;"), std::string::npos);
    EXPECT_NE(Run({log.string()}, {"LANG=de_DE.UTF-8"}).out.find(";-3,5;"), std::string::npos);
    EXPECT_NE(Run({log.string()}, {"LANG=de_DE.UTF-8", "LC_NUMERIC=C"}).out.find(";-3.5;"),
              std::string::npos);
}

// ps_AF writes tenths with U+066B, two bytes in UTF-8; the exports are single-byte text and
// cannot hold it, so both fall back to ".".
TEST_F(Cli, AMultiByteSeparatorGivesAPointInBothExports) {
    const char* const locale = "ps_AF.UTF-8";
    if (std::setlocale(LC_NUMERIC, locale) == nullptr)
        GTEST_SKIP() << locale << " is not installed (scripts/deps makes it)";
    const std::string sep = std::localeconv()->decimal_point;
    std::setlocale(LC_NUMERIC, "C");
    ASSERT_EQ(sep, "\xD9\xAB");
    const fs::path log = Log("a.kss", 1);
    const fs::path csv = dir / "a.csv";
    const fs::path report = dir / "a.tlm";
    const Result r = Run({"--csv", csv.string(), "--report", report.string(), log.string()},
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
    WriteFile(dir / "nofend.kss", B({0x00, 0x41, 0x42, 0x43}));
    WriteFile(dir / "fends.kss", Bytes(1000, 0xC0));
    for (const char* name : {"empty.kss", "nofend.kss", "fends.kss"}) {
        const Result r = Run({(dir / name).string()});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, kHeader) << name;
    }
    // With no records the report shows a record of zeros whatever the number.
    const Result r = Run({"--report", "-", "--record", "7", (dir / "empty.kss").string()});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("MCU Temperature     : 0 C\r\n"), std::string::npos);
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
        std::vector<std::string> args{c.option, out.string()};
        args.insert(args.end(), c.more.begin(), c.more.end());
        args.push_back((samples / c.log).string());
        const Result r = Run(args, {"LC_ALL=C"});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string written = ReadAll(out);
        EXPECT_EQ(FirstDifference(written, expected), std::string::npos)
            << written.size() << " bytes written, " << expected.size() << " expected";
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
        const Result r = Run({"--csv", csv.string(), good.string(), c.log.string()});
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.err.find(c.log.string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(CountLines(r.err), 1);
        EXPECT_FALSE(fs::exists(csv));
    }
}

// Standard input ("-") and a named pipe are read as streams: every output must be what the
// same bytes give from a file, the report too, which reads a stream's bytes twice.
TEST_F(Cli, StandardInputAndPipesReadLikeFiles) {
    const fs::path log = Log("pass.kss", 4);
    // Read after the stream in both runs ("-" sorts first); its beacon takes the stream's
    // last time.
    const fs::path after = dir / "zz-after.kss";
    WriteFile(after, Kiss(Beacon("CQ", "QX0ZZ", Bytes(54, 7))));
    const std::string bytes = ReadAll(log);
    const fs::path fifo = dir / "pipe.kss";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::vector<std::string>> optionSets = {
        {},
        {"--summary"},
        {"--csv", "-", "--record", "3"},
        {"--report", "-", "--record", "2", "--summary"},
    };
    for (const auto& options : optionSets) {
        SCOPED_TRACE(::testing::PrintToString(options));
        std::vector<std::string> args = options;
        args.push_back(after.string());
        auto withLog = [&](const std::string& name) {
            std::vector<std::string> a = args;
            a.push_back(name);
            return a;
        };
        const Result fromFile = Run(withLog(log.string()));
        ASSERT_EQ(fromFile.status, 0) << fromFile.err;
        // The file's name is in the summary; the stream's is its own.
        auto named = [&](std::string out, const std::string& name) {
            const std::size_t at = out.find(log.string());
            if (at != std::string::npos) out.replace(at, log.string().size(), name);
            return out;
        };
        const Result fromStdin = Run(withLog("-"), {}, log);
        EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
        EXPECT_EQ(fromStdin.out, named(fromFile.out, "-"));

        std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << bytes; });
        const Result fromPipe = Run(withLog(fifo.string()));
        writer.join();
        EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
        EXPECT_EQ(fromPipe.out, named(fromFile.out, fifo.string()));
    }
}

TEST_F(Cli, PermissionsAreReported) {
    if (RerunAsNobody()) return;
    const fs::path log = Log("locked.kss", 1);
    fs::permissions(log, fs::perms::none);
    Result r = Run({log.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    fs::permissions(log, fs::perms::owner_read);

    fs::create_directory(dir / "ro");
    fs::permissions(dir / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    r = Run({"--csv", (dir / "ro" / "x.csv").string(), log.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Permission denied"), std::string::npos) << r.err;
    fs::permissions(dir / "ro", fs::perms::owner_all);
}

TEST_F(Cli, UnwritableOutputsFailAndKeepWhatWasThere) {
    const fs::path log = Log("a.kss", 1);
    const fs::path keep = dir / "keep.csv";
    { std::ofstream(keep) << "old"; }
    struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--csv", (dir / "no" / "x.csv").string()}, "No such file"},
        {{"--csv", dir.string()}, "is a directory"},
        {{"--csv", "/dev/full"}, "No space left"},
        {{"--csv", keep.string(), "--report", (dir / "no" / "x.tlm").string()}, "No such file"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.push_back(log.string());
        const Result r = Run(args);
        EXPECT_EQ(r.status, 1) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(ReadAll(keep), "old");
    EXPECT_EQ(Run({"--csv", "/dev/null", log.string()}).status, 0);
}

TEST_F(Cli, AwkwardFileNamesAreTakenLiterally) {
    for (const std::string name :
         {"with blank.kss", "Größe.kss", "-dash.kss", "quo\"te's.kss", "$(touch pwned).kss"}) {
        const fs::path log = Log(name, 1);
        const fs::path csv = dir / (name + ".csv");
        const Result r = Run({"--csv", csv.string(), "--", log.string()});
        EXPECT_EQ(r.status, 0) << name << r.err;
        EXPECT_EQ(CountLines(ReadAll(csv)), 2) << name;
    }
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

}  // namespace
