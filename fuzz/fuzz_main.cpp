// The libFuzzer entry point of one harness; the build names the harness in FUZZ_HARNESS.
#include <cstddef>
#include <cstdint>

#include "fuzz/Harnesses.h"

#ifndef FUZZ_HARNESS
#error "FUZZ_HARNESS must name the harness function, e.g. FuzzLog"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return velmira::fuzz::FUZZ_HARNESS(data, size);
}
