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

// Marks a function of the harnesses' own (the reference reading, the line counts) that the
// fuzzer should neither count as coverage nor trace the comparisons of: they make most of
// an input's comparisons, cost their time, and teach libFuzzer nothing about the code under
// test. A function, not the harness library, is exempted: the library also instantiates
// the decoder's templates from their headers, and the linker may keep those copies for the
// whole program. GCC, which builds the regression replay, knows no such attribute.
#if defined(__clang__)
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))
#else
#define FUZZ_UNTRACED
#endif
