/*
 * Repairs and gathers what the process was started with, before the rest of the program runs. On
 * POSIX it reopens any closed standard descriptors; on Windows it reads the arguments again as
 * UTF-8 and switches standard output to binary. ArgumentPointers then turns the UTF-8 arguments
 * back into an argv-style array.
 */
#include "state/CommandLine.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h before it.
#include <shellapi.h>

#include <cstdio>
#else
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmira {

bool OpenStandardDescriptors() {
#ifndef _WIN32
    for (int fd = 0; fd <= 2; ++fd) {
        // A descriptor counts as closed only when F_GETFD fails with EBADF; any other failure
        // leaves it alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free descriptor: fd itself, as those below it are open by now.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return false;
        // For example, with 0 and 1 open but 2 closed, open returns 2 and no dup2 is needed.
        if (opened != fd) {
            const bool moved = ::dup2(opened, fd) == fd;
            ::close(opened);
            if (!moved) return false;
        }
    }
#endif
    return true;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
#ifdef _WIN32
    int count = 0;
    if (LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
        std::vector<std::string> args;
        for (int i = 0; i < count; ++i) {
            const int n =
                ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
            // Passing -1 as the length makes n count the terminating NUL, so pop_back leaves the
            // text alone. If the conversion fails, n is 0 and the argument ends up empty.
            std::string arg(n > 0 ? static_cast<std::size_t>(n) : 1, '\0');
            ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
            arg.pop_back();  // the terminating NUL that n counts
            args.push_back(std::move(arg));
        }
        ::LocalFree(wide);
        return args;
    }
#endif
    // This branch is taken on POSIX, and on Windows when CommandLineToArgvW fails.
    return std::vector<std::string>(argv, argv + argc);
}

std::vector<char*> ArgumentPointers(std::vector<std::string>& args) {
    std::vector<char*> pointers;
    // The pointers point into each string's own buffer, so they stay valid only while args and its
    // strings are left unchanged.
    for (std::string& a : args) pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return pointers;
}

void SetBinaryStandardOutput() {
#ifdef _WIN32
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
}

}  // namespace velmira
