// The fuzz harness bodies, shared by the libFuzzer entry points (fuzz_main.cpp) and the
// regression test that replays the committed inputs under the normal build.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmira::fuzz {

// Each takes one input and returns 0. A violated invariant or a sanitizer report aborts,
// so an input that returns has passed every check.

// Decodes the bytes as a KISS log and runs every export over the result.
int FuzzLog(const std::uint8_t* data, std::size_t size);
// By default FuzzLog checks the layout of each export (CSV with both separators, reports of
// the first and last record) and compares the streamed report with the stored one whole for
// one input in kLogLayoutSample, picked by a hash of its bytes; the reference reading, the
// streaming exports and the reports' parts are compared on every input. Checking every input
// so makes each take about half as long again; one in eight costs a few per cent, and a
// fault of layout, which shows whatever the values, still meets thousands of checked inputs
// a minute. The regression replay turns this on to check every input fully.
inline constexpr std::uint32_t kLogLayoutSample = 8;
void CheckEveryLogFully(bool full);
// Parses the bytes as hex text and round-trips hex digit texts made from them.
int FuzzHex(const std::uint8_t* data, std::size_t size);
// Reads the bytes as a settings file.
int FuzzSettings(const std::uint8_t* data, std::size_t size);
// Splits the bytes at NUL into an nconvert argument vector and parses it.
int FuzzNconvertOptions(const std::uint8_t* data, std::size_t size);

}  // namespace velmira::fuzz
