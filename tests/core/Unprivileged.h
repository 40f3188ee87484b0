#pragma once

// Permission checks mean nothing to root, who reads and writes regardless, and CI runs as
// root. A test of what happens to an ordinary user starts with
//
//     if (RerunAsNobody()) return;
//
// As root, this runs the same test in a fresh process of the same binary as the user
// nobody (through setpriv), records that process's outcome as this test's, and returns
// true. As any other user it returns false and the test goes on in this process.
//
// Windows has neither root nor nobody, and its permissions are not POSIX modes: tests of
// them skip there before calling this, which does not exist on Windows.

#ifndef _WIN32

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

extern char** environ;

namespace velmira::test {

// Returns true when this process is root and the test has been run as nobody instead,
// its result recorded here; false when the caller is unprivileged and should run the test.
inline bool RerunAsNobody() {
    if (::geteuid() != 0) return false;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        ADD_FAILURE() << "cannot find this test binary to run it as nobody";
        return true;
    }
    std::vector<std::string> args{
        "setpriv",
        "--reuid=nobody",
        "--regid=nogroup",
        "--clear-groups",
        "--",
        std::string(self, static_cast<std::size_t>(length)),
        std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "setpriv", nullptr, nullptr, argv.data(), environ) != 0) {
        ADD_FAILURE() << "cannot start setpriv to run this test as nobody";
        return true;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the test failed when run as nobody (its output is above); a build folder that "
           "nobody cannot read also ends here";
    return true;
}

}  // namespace velmira::test

#endif
