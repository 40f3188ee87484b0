// Invariant checks for the fuzz harnesses.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace velmira::fuzz {

// Reports the failed condition and aborts: libFuzzer and the regression test both treat
// an abort as a finding, and the message says which invariant broke.
[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: fuzz invariant violated: %s\n", file, line, condition);
    std::abort();
}

}  // namespace velmira::fuzz

// A macro rather than a function so that the message names the condition and its line.
#define FUZZ_CHECK(condition)           \
    ((condition) ? static_cast<void>(0) \
                 : ::velmira::fuzz::CheckFailed(#condition, __FILE__, __LINE__))
