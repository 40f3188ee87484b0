#pragma once

// Runs a program the way the end-to-end tests need: argument by argument with no shell in
// between, a chosen environment, and standard input, output and error on files. POSIX
// spawns it; Windows builds the command line that the C runtime splits back into the same
// arguments, and passes text as UTF-16 so that names such as "Größe.kss" arrive whole.

#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace velmira::test {

// Where a child's standard streams go; an empty path is the null device.
struct Redirects {
    std::filesystem::path in;
    std::filesystem::path out;
    std::filesystem::path err;
};

// Tells this user's temporary folders from another's on a machine where all share /tmp.
inline std::string UserTag() {
#ifdef _WIN32
    return std::to_string(::GetCurrentProcessId());  // the temporary folder is the user's own
#else
    return std::to_string(::geteuid());
#endif
}

// A tag of this user and this process, for the scratch folder of a test that ctest may run at
// the same time as another test of its program (each test is a process of its own).
inline std::string ProcessTag() {
#ifdef _WIN32
    return UserTag();
#else
    return UserTag() + "-" + std::to_string(::getpid());
#endif
}

#ifdef _WIN32

inline std::wstring Widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n =
        ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

inline std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                        nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n,
                          nullptr, nullptr);
    return utf8;
}

// One argument quoted for the C runtime's splitting: backslashes count only before a
// quote, where each is doubled along with the one that escapes the quote.
inline void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += arg;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

#endif

// This process's environment as NAME=value entries.
inline std::vector<std::string> CurrentEnvironment() {
    std::vector<std::string> entries;
#ifdef _WIN32
    wchar_t* block = ::GetEnvironmentStringsW();
    for (const wchar_t* e = block; *e != L'\0'; e += std::wcslen(e) + 1) {
        if (*e != L'=') entries.push_back(Narrow(e));  // "=C:=C:\..." are the drives' folders
    }
    ::FreeEnvironmentStringsW(block);
#else
    for (char** e = environ; *e != nullptr; ++e) entries.emplace_back(*e);
#endif
    return entries;
}

// Runs program with args and environment; returns its exit status (128 + the signal when a
// signal ended it), or -1 when it could not be started.
inline int RunProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& environment, const Redirects& io) {
#ifdef _WIN32
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    auto open = [&](const std::filesystem::path& p, bool write) {
        return ::CreateFileW(p.empty() ? L"NUL" : p.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                             share, &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    HANDLE in = INVALID_HANDLE_VALUE;
    HANDLE out = INVALID_HANDLE_VALUE;
    HANDLE err = INVALID_HANDLE_VALUE;
    std::wstring line;
    AppendQuoted(line, program.wstring());
    for (const std::string& a : args) {
        line += L' ';
        AppendQuoted(line, Widen(a));
    }
    std::wstring block;
    for (const std::string& e : environment) block += Widen(e) + L'\0';
    block += L'\0';
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    PROCESS_INFORMATION child{};
    int status = -1;
    // Under wine a start now and then fails at once on a loaded machine, with nothing wrong
    // in what is started: a few more tries, a moment apart.
    bool started = false;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) ::Sleep(200);
        if (in == INVALID_HANDLE_VALUE) in = open(io.in, false);
        if (out == INVALID_HANDLE_VALUE) out = open(io.out, true);
        if (err == INVALID_HANDLE_VALUE) err = open(io.err, true);
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        started =
            in != INVALID_HANDLE_VALUE && out != INVALID_HANDLE_VALUE &&
            err != INVALID_HANDLE_VALUE &&
            ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                             CREATE_UNICODE_ENVIRONMENT, block.data(), nullptr, &startup, &child);
    }
    if (started) {
        ::WaitForSingleObject(child.hProcess, INFINITE);
        DWORD code = 0;
        if (::GetExitCodeProcess(child.hProcess, &code)) status = static_cast<int>(code);
        ::CloseHandle(child.hThread);
        ::CloseHandle(child.hProcess);
    }
    for (const HANDLE h : {in, out, err})
        if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    return status;
#else
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    auto where = [](const std::filesystem::path& p) { return p.empty() ? "/dev/null" : p.c_str(); };
    posix_spawn_file_actions_addopen(&actions, 0, where(io.in), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, where(io.out), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, where(io.err), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment;
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
    }
    posix_spawn_file_actions_destroy(&actions);
    return status;
#endif
}

}  // namespace velmira::test
