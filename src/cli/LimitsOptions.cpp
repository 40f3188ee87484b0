/*
 * Finds the files a run reads its limits and settings from, loads the limits, and prints the
 * violation counts. A named limits file must exist. Otherwise the file beside the program and the
 * one in the user's configuration folder are each loaded in that order and merged. Read failures
 * and bad lines are reported on standard error.
 */
#include "cli/LimitsOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "state/FieldTable.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

namespace fs = std::filesystem;

// The folder of the running program, where the window also reads conf.ini.
fs::path ProgramFolder(std::string_view argv0) {
    std::error_code ec;
#ifdef _WIN32
    // 32768 wide characters is the buffer given. A result equal to the size means the name was cut
    // short, so it falls through to argv0.
    std::wstring name(32768, L'\0');
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n > 0 && n < name.size()) {
        name.resize(n);
        return fs::path(name).parent_path();
    }
#else
    // When /proc/self/exe cannot be read, the folder falls back to argv0.
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) return exe.parent_path();
#endif
    const fs::path given = fs::absolute(ToFsPath(argv0), ec);
    // An empty folder makes the file name relative to the working directory.
    return ec ? fs::path() : given.parent_path();
}

// The window's own configuration folder ($VELMIRA_CONFIG_HOME/velmira-decoder, else Qt's
// AppConfigLocation for "velmira-decoder"), so that one limits.ini serves both programs.
// Empty when the environment names none.
fs::path UserConfigFolder() {
#ifdef _WIN32
    const wchar_t* own = ::_wgetenv(L"VELMIRA_CONFIG_HOME");
    // A set but empty VELMIRA_CONFIG_HOME counts as unset.
    if (own != nullptr && *own != L'\0') return fs::path(own) / "velmira-decoder";
    const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA");
    if (local == nullptr || *local == L'\0') return {};
    return fs::path(local) / "velmira-decoder";
#else
    const char* own = std::getenv("VELMIRA_CONFIG_HOME");
    if (own != nullptr && *own != '\0') return fs::path(own) / "velmira-decoder";
    // As Qt does, a relative XDG_CONFIG_HOME is ignored.
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME (starting with '/') is used.
    if (xdg != nullptr && *xdg == '/') return fs::path(xdg) / "velmira-decoder";
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home == '\0') return {};
    return fs::path(home) / ".config" / "velmira-decoder";
#endif
}

void Warn(const std::string& line) {
    std::fprintf(stderr, "velmira-cli: %s\n", line.c_str());
}

// Reads the file named on the command line: unlike a default one, its absence is an error.
Status LoadNamedLimitsFile(const std::string& name, LimitsFile& out) {
    const fs::path path = ToFsPath(name);
    std::error_code ec;
    const bool there = fs::exists(path, ec);
    // An error while testing existence is reported with its own message.
    if (ec) return Error{name, "cannot open", ec.message()};
    // A missing file gets the same "cannot open" form, with the system's no-such-file text.
    if (!there) return Error{name, "cannot open", std::strerror(ENOENT)};
    return LoadLimitsFile(path, out);
}

}  // namespace

std::vector<std::string> DefaultSettingsPaths(std::string_view argv0, std::string_view fileName) {
    // The program folder comes first, then the user folder only when the environment names one.
    std::vector<std::string> paths{FromFsPath(ProgramFolder(argv0) / ToFsPath(fileName))};
    if (const fs::path user = UserConfigFolder(); !user.empty())
        paths.push_back(FromFsPath(user / ToFsPath(fileName)));
    return paths;
}

Status LoadRunLimits(const std::optional<std::string>& limitsPath, std::string_view argv0,
                     LimitSet& limits) {
    // Limits are reset first, so a failure leaves an empty set behind.
    limits = LimitSet{};
    LimitsFile all;
    if (limitsPath) {
        if (Status failed = LoadNamedLimitsFile(*limitsPath, all)) return failed;
    } else {
        std::vector<fs::path> paths{ProgramFolder(argv0) / std::string(kLimitsFileName)};
        if (const fs::path user = UserConfigFolder(); !user.empty())
            paths.push_back(user / std::string(kLimitsFileName));
        for (const fs::path& path : paths) {
            LimitsFile one;
            // A default file that cannot be read is reported, and its result is still merged.
            // Loading goes on with the next file.
            if (const Status s = LoadLimitsFile(path, one)) Warn(s->Message());
            MergeLimits(all, std::move(one));
        }
    }
    // Bad lines of every file are reported together, after any read failures.
    for (const LimitsProblem& p : all.problems) Warn(p.Message());
    limits = all.limits;
    return std::nullopt;
}

Status CheckLimitsFile(const std::string& path, bool& good) {
    // This is cleared first so a failed read never reads as good.
    good = false;
    LimitsFile file;
    if (Status failed = LoadNamedLimitsFile(path, file)) return failed;
    for (const LimitsProblem& p : file.problems) Warn(p.Message());
    good = file.problems.empty();
    return std::nullopt;
}

void PrintViolationSummary(const LimitSet& limits, const ViolationsWriter& violations) {
    std::printf("Violations:\n");
    for (int i = 0; i < kFieldCount; ++i) {
        // Fields without any limit get no line at all.
        if (!limits.fields[static_cast<std::size_t>(i)].Any()) continue;
        const std::string name(FieldName(i));
        std::printf("  %s:", name.c_str());
        const char* separator = " ";
        // The four states always print in this order, joined as " red_low N, yellow_low N, ...":
        // one space before the first, a comma and space before each later one.
        for (LimitState s : {LimitState::RedLow, LimitState::YellowLow, LimitState::YellowHigh,
                             LimitState::RedHigh}) {
            const std::string state(LimitStateName(s));
            std::printf("%s%s %llu", separator, state.c_str(),
                        static_cast<unsigned long long>(violations.Count(i, s)));
            separator = ", ";
        }
        std::printf("\n");
    }
}

}  // namespace velmira
