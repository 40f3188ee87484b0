// The sample logs are gen_kiss output: the commands that samples/README.md gives must
// rebuild them byte for byte, so the samples stay reproducible and any change to the beacons
// gen_kiss writes is caught.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/Process.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Words of a shell command line as the README writes them: blanks separate, double quotes
// group; nothing else of the shell appears there.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    bool inWord = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (c == ' ' && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// Runs gen_kiss with args (no shell involved), its errors into errors; returns its exit
// status.
int RunGenKiss(const std::vector<std::string>& args, const fs::path& errors) {
    return velmira::test::RunProgram(GEN_KISS_EXE, args, velmira::test::CurrentEnvironment(),
                                     {{}, {}, errors});
}

TEST(GenKiss, TheDocumentedCommandsReproduceEverySample) {
    const fs::path samples = VELMIRA_SAMPLES;
    const fs::path dir =
        fs::temp_directory_path() / ("velmira-gen-kiss-" + velmira::test::UserTag());
    fs::remove_all(dir);
    fs::create_directories(dir);

    std::set<std::string> reproduced;
    std::istringstream readme(ReadAll(samples / "README.md"));
    for (std::string line; std::getline(readme, line);) {
        if (!line.starts_with("build/bin/gen_kiss ")) continue;
        SCOPED_TRACE(line);
        std::vector<std::string> args = Words(line);
        args.erase(args.begin());
        const auto output = std::find(args.begin(), args.end(), "-o");
        ASSERT_TRUE(output != args.end() && output + 1 != args.end());
        const fs::path sample = *(output + 1);
        ASSERT_EQ(sample.parent_path(), "samples");
        const fs::path written = dir / sample.filename();
        *(output + 1) = written.string();

        ASSERT_EQ(RunGenKiss(args, dir / "errors.txt"), 0) << ReadAll(dir / "errors.txt");
        const std::string expected = ReadAll(samples / sample.filename());
        const std::string actual = ReadAll(written);
        ASSERT_FALSE(expected.empty());
        const auto [diff, unused] =
            std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        EXPECT_TRUE(actual == expected)
            << actual.size() << " bytes written, " << expected.size()
            << " expected, first difference at " << (diff - actual.begin());
        reproduced.insert(sample.filename().string());
    }

    std::set<std::string> logs;
    for (const auto& entry : fs::directory_iterator(samples)) {
        if (entry.path().extension() == ".kss") logs.insert(entry.path().filename().string());
    }
    EXPECT_FALSE(logs.empty());
    EXPECT_EQ(reproduced, logs);
    fs::remove_all(dir);
}

}  // namespace
