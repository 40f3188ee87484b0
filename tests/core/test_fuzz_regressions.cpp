// Replays the committed fuzz inputs through the harness bodies that the fuzzers run: the
// seed corpora in fuzz/corpus/<harness>/ and the inputs of past findings in
// fuzz/regressions/<harness>/. A harness aborts on any broken invariant, so a failing input
// shows as a crashed test named after its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "fuzz/Harnesses.h"

namespace {

namespace fs = std::filesystem;

using HarnessFunction = int (*)(const std::uint8_t*, std::size_t);

struct Harness {
    const char* name;
    HarnessFunction run;
};

constexpr Harness kHarnesses[] = {
    {"fuzz_log", &velmira::fuzz::FuzzLog},
    {"fuzz_hex", &velmira::fuzz::FuzzHex},
    {"fuzz_settings", &velmira::fuzz::FuzzSettings},
    {"fuzz_nconvert_options", &velmira::fuzz::FuzzNconvertOptions},
};

struct Input {
    std::string testName;
    HarnessFunction run;
    fs::path path;
};

// Names the input in test listings; without it GoogleTest prints the object's bytes.
void PrintTo(const Input& input, std::ostream* os) {
    *os << input.path.parent_path().filename().string() << '/' << input.path.filename().string();
}

fs::path FuzzDir() {
    return fs::path(VELMIRA_SOURCE_DIR) / "fuzz";
}

// Every committed input, in a fixed order so that test names are stable.
std::vector<Input> CommittedInputs() {
    std::vector<Input> inputs;
    for (const Harness& h : kHarnesses) {
        for (const char* folder : {"corpus", "regressions"}) {
            const fs::path dir = FuzzDir() / folder / h.name;
            if (!fs::is_directory(dir)) continue;
            std::vector<fs::path> files;
            for (const fs::directory_entry& e : fs::directory_iterator(dir))
                if (e.is_regular_file()) files.push_back(e.path());
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                // Test names allow letters, digits and "_" only; the index keeps them unique.
                std::string name = std::string(h.name + 5) + "_" + folder + "_" +
                                   std::to_string(inputs.size()) + "_" + file.filename().string();
                for (char& c : name)
                    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                inputs.push_back({name, h.run, file});
            }
        }
    }
    return inputs;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
}

class FuzzInput : public ::testing::TestWithParam<Input> {};

TEST_P(FuzzInput, PassesTheHarness) {
    // The fuzzer checks the exports' layout on a sample of its inputs; the replay, every one.
    velmira::fuzz::CheckEveryLogFully(true);
    const Input& input = GetParam();
    const std::vector<std::uint8_t> bytes = ReadBytes(input.path);
    EXPECT_EQ(input.run(bytes.data(), bytes.size()), 0) << input.path;
}

INSTANTIATE_TEST_SUITE_P(Committed, FuzzInput, ::testing::ValuesIn(CommittedInputs()),
                         [](const ::testing::TestParamInfo<Input>& info) {
                             return info.param.testName;
                         });

// Guards against a wrong source folder, which would otherwise replay nothing and pass.
TEST(FuzzInputs, EveryHarnessHasSeeds) {
    for (const Harness& h : kHarnesses) {
        const fs::path dir = FuzzDir() / "corpus" / h.name;
        ASSERT_TRUE(fs::is_directory(dir)) << dir;
        EXPECT_NE(fs::directory_iterator(dir), fs::directory_iterator()) << dir;
    }
}

// The same harness bodies accept the extremes that no file holds: no data at all.
TEST(FuzzInputs, EmptyInputWithoutData) {
    velmira::fuzz::CheckEveryLogFully(true);
    for (const Harness& h : kHarnesses) EXPECT_EQ(h.run(nullptr, 0), 0) << h.name;
}

}  // namespace
