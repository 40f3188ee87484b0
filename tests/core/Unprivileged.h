#pragma once

// Permission checks mean nothing to root, who reads and writes regardless, and CI runs as
// root. A test of what happens to an ordinary user starts with
//
//     if (RerunAsNobody()) return;
//
// As root, this runs the same test in a fresh process as the user nobody (through setpriv),
// records that process's outcome as this test's, and returns true. As any other user it
// returns false and the test goes on in this process.
//
// nobody may be unable to reach the build folder at all: a clone under /root, or under a
// folder of `mktemp -d` (mode 700). So the re-run is of a copy of the test binary, in a fresh
// folder nobody can read, beside copies of the programs the test runs (name them, and run
// them through Runnable), with its temporary folder there too.
//
// Windows has neither root nor nobody, and its permissions are not POSIX modes: tests of
// them skip there before calling this, which does not exist on Windows.

#include <cstdlib>
#include <filesystem>

#ifndef _WIN32
#include <gtest/gtest.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;
#endif

namespace velmira::test {

// Names the folder of a re-run's copies in the environment of the re-run.
inline constexpr char kRerunFolderVariable[] = "VELMIRA_RERUN_FOLDER";

// Takes a program that a test runs; returns the path to run it by: in a re-run as nobody the
// copy that RerunAsNobody made of it, else the program itself.
inline std::filesystem::path Runnable(const std::filesystem::path& program) {
    const char* folder = std::getenv(kRerunFolderVariable);
    if (folder == nullptr || *folder == '\0') return program;
    return std::filesystem::path(folder) / program.filename();
}

#ifndef _WIN32

// Takes the programs the test runs (their copies are what Runnable gives in the re-run).
// Returns true when this process is root and the test has been run as nobody instead, its
// result recorded here; false when the caller is unprivileged and should run the test.
inline bool RerunAsNobody(std::initializer_list<std::filesystem::path> programs = {}) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        ADD_FAILURE() << "cannot find this test binary to run it as nobody: " << ec.message();
        return true;
    }
    std::string pattern = (fs::temp_directory_path() / "velmira-nobody-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        ADD_FAILURE() << "cannot make a folder for the run as nobody in " << pattern;
        return true;
    }
    const fs::path folder = pattern;
    const fs::path tmp = folder / "tmp";
    const fs::perms runnable = fs::perms::owner_all | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec;
    fs::permissions(folder, runnable, ec);
    std::vector<fs::path> copies{self};
    copies.insert(copies.end(), programs.begin(), programs.end());
    for (const fs::path& p : copies) {
        if (ec) break;
        fs::copy_file(p, folder / p.filename(), ec);
        if (!ec) fs::permissions(folder / p.filename(), runnable, ec);
    }
    if (!ec) fs::create_directory(tmp, ec);
    if (!ec) fs::permissions(tmp, fs::perms::all | fs::perms::sticky_bit, ec);
    if (ec) {
        ADD_FAILURE() << "cannot copy the test into " << folder << " for nobody: " << ec.message();
        fs::remove_all(folder, ec);
        return true;
    }

    std::vector<std::string> args{
        "setpriv",
        "--reuid=nobody",
        "--regid=nogroup",
        "--clear-groups",
        "--",
        (folder / self.filename()).string(),
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (entry.starts_with("TMPDIR=") ||
            entry.starts_with(kRerunFolderVariable + std::string("=")))
            continue;
        env.push_back(entry);
    }
    env.push_back("TMPDIR=" + tmp.string());
    env.push_back(kRerunFolderVariable + ("=" + folder.string()));
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    // The working folder too may be out of nobody's reach.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int spawned =
        ::posix_spawnp(&pid, "setpriv", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start setpriv to run this test as nobody";
    } else {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "the test failed when run as nobody (its output is above)";
    }
    fs::remove_all(folder, ec);
    return true;
}

#endif

}  // namespace velmira::test
