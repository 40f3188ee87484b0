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
#include <string_view>
#include <vector>

#include "core/Process.h"
#include "loading/KissReader.h"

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
        fs::temp_directory_path() / ("velmira-gen-kiss-" + velmira::test::ProcessTag());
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
        const std::string sample = *(output + 1);
        ASSERT_TRUE(sample.starts_with("samples/"));
        const fs::path inSamples = sample.substr(std::string_view("samples/").size());
        const fs::path written = dir / inSamples.filename();
        // The commands run from the repository's root; inputs there, as an element set, are
        // taken from where the samples are.
        for (std::string& arg : args) {
            if (arg.starts_with("samples/")) {
                arg = (samples / arg.substr(std::string_view("samples/").size())).string();
            }
        }
        *(output + 1) = written.string();

        ASSERT_EQ(RunGenKiss(args, dir / "errors.txt"), 0) << ReadAll(dir / "errors.txt");
        const std::string expected = ReadAll(samples / inSamples);
        const std::string actual = ReadAll(written);
        ASSERT_FALSE(expected.empty());
        const auto [diff, unused] =
            std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
        EXPECT_TRUE(actual == expected)
            << actual.size() << " bytes written, " << expected.size()
            << " expected, first difference at " << (diff - actual.begin());
        reproduced.insert(inSamples.generic_string());
    }

    std::set<std::string> logs;
    for (const auto& entry : fs::recursive_directory_iterator(samples)) {
        if (entry.path().extension() == ".kss") {
            logs.insert(entry.path().lexically_relative(samples).generic_string());
        }
    }
    EXPECT_FALSE(logs.empty());
    EXPECT_EQ(reproduced, logs);
    fs::remove_all(dir);
}

}  // namespace

// A log in gr-satellites' layout: before each beacon a 9-byte frame of 0x09 and the
// milliseconds since 1970, each frame between its own FENDs. Read through the decoder, it
// gives the reception times that the same log with text timestamps gives.
TEST(GenKiss, BinaryTimestampsGiveTheReceptionTimesOfTextOnes) {
    const fs::path dir =
        fs::temp_directory_path() / ("velmira-genkiss-" + velmira::test::ProcessTag());
    fs::create_directories(dir);
    const fs::path binary = dir / "binary.kss";
    const fs::path text = dir / "text.kss";
    ASSERT_EQ(RunGenKiss({"--beacons", "40", "--timestamps", "binary", "-o", binary.string()},
                         dir / "err"),
              0);
    ASSERT_EQ(RunGenKiss({"--beacons", "40", "-o", text.string()}, dir / "err"), 0);
    const std::string bytes = ReadAll(binary);
    // The layout at the start: FEND, 0x09, the 8 time bytes, FEND, and the next frame's FEND.
    ASSERT_GE(bytes.size(), 12u);
    EXPECT_EQ(bytes.substr(0, 2), std::string("\xC0\x09", 2));
    EXPECT_EQ(bytes.substr(10, 2), std::string("\xC0\xC0", 2));

    velmira::TelemetryState fromBinary;
    velmira::TelemetryState fromText;
    ASSERT_FALSE(velmira::ReadKissFile(fromBinary, binary.string()));
    ASSERT_FALSE(velmira::ReadKissFile(fromText, text.string()));
    ASSERT_EQ(fromBinary.records.RecordCount(), 40u);
    ASSERT_EQ(fromText.records.RecordCount(), 40u);
    for (std::size_t k = 1; k <= 40; ++k) {
        EXPECT_EQ(fromBinary.records.RxTime(k), fromText.records.RxTime(k)) << k;
        EXPECT_EQ(fromBinary.records.Record(k).Values, fromText.records.Record(k).Values) << k;
    }
    // The time text keeps the milliseconds.
    EXPECT_EQ(fromBinary.TimeText.size(), 23u);
    EXPECT_EQ(fromBinary.TimeText.substr(0, 19), fromText.TimeText);
    fs::remove_all(dir);
}
