/*
 * Tests nconvert's command-line parsing, usage text and output naming without running the tool.
 * ParseOptions turns an argument vector into a variant holding either a full Options value or a
 * UsageError with a message. Accepted lines are compared whole with == against Options built from
 * WithInputs plus the fields that were set, so any unexpected field change fails. Rejected lines
 * are checked only for a message fragment and for fitting on one line. OutputPathFor cases fix how
 * each input path maps to its PNG.
 */
#include "nconvert/Converter.h"
#include "nconvert/Options.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace velmira::nconvert {
namespace {

using Args = std::vector<std::string>;

// Leaves every field but inputs at its default, so a case that sets nothing else also tests those
// defaults.
Options WithInputs(Args inputs) {
    Options options;
    options.inputs = std::move(inputs);
    return options;
}

// In these cases the third member of convert is true exactly when -D is passed, and quiet is true
// exactly when -quiet is passed.
TEST(ParseOptions, AcceptsGoodCommandLines) {
    Options windowLine = WithInputs({"C:/snaps/pass1.bmp"});
    windowLine.quiet = true;
    windowLine.convert = {256, Rgb{240, 240, 240}, true};

    Options reordered = WithInputs({"a.bmp", "b.bmp"});
    reordered.quiet = true;
    reordered.convert = {16, Rgb{0, 0, 0}, true};

    // "007" must parse as 7, unlike "+5" or " 5", which are rejected below. Both colour bounds, 2
    // and 255, are accepted.
    Options bounds = WithInputs({"a"});
    bounds.convert = {2, Rgb{0, 255, 7}, false};

    // Sets only the colour count, so the transparent colour and the deletion flag keep their
    // defaults.
    Options upper = WithInputs({"a"});
    upper.convert.maxColours = 256;

    // --help wins over anything else, even a later unknown option, and needs no input file.
    Options help;
    help.help = true;

    const struct {
        Args args;
        Options expected;
    } cases[] = {
        {{"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256", "-quiet", "-D",
          "C:/snaps/pass1.bmp"},
         windowLine},
        {{"-D", "-quiet", "-colors", "16", "-transpcolor", "0", "0", "0", "-out", "png", "a.bmp",
          "b.bmp"},
         reordered},
        {{"a.bmp"}, WithInputs({"a.bmp"})},
        {{"-colors", "2", "-transpcolor", "0", "255", "007", "a"}, bounds},
        {{"-colors", "256", "a"}, upper},
        // Everything from the first file on is a file, even if it looks like an option.
        {{"a.bmp", "-quiet", "-x"}, WithInputs({"a.bmp", "-quiet", "-x"})},
        {{"./-odd.bmp"}, WithInputs({"./-odd.bmp"})},
        {{"--help"}, help},
        {{"-quiet", "--help", "-bogus"}, help},
    };
    // On failure, the assertion prints the parser's message so the broken case can be read
    // directly.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParseResult result = ParseOptions(c.args);
        ASSERT_TRUE(std::holds_alternative<Options>(result))
            << std::get<UsageError>(result).message;
        EXPECT_TRUE(std::get<Options>(result) == c.expected);
    }
}

// Among the rejected lines, matching is case-sensitive ("-d", "-Quiet", "PNG"). "-colors -quiet"
// counts as a missing value, but "-colors -5" counts as a bad value. Ranges are 2..256 for colours
// and 0..255 per channel, and repeating any option is an error.
TEST(ParseOptions, RejectsBadCommandLinesWithOneLineNamingTheProblem) {
    const struct {
        Args args;
        std::string expectedText;
    } cases[] = {
        {{}, "no input file"},
        {{"-quiet", "-D"}, "no input file"},
        {{"-out", "png"}, "no input file"},
        {{"-bogus", "a.bmp"}, "unknown option \"-bogus\""},
        {{"-", "a.bmp"}, "unknown option \"-\""},
        {{"-d", "a.bmp"}, "unknown option \"-d\""},
        {{"-Quiet", "a.bmp"}, "unknown option \"-Quiet\""},
        {{"-help", "a.bmp"}, "unknown option \"-help\""},
        {{"-out", "jpg", "a.bmp"}, "unsupported output format \"jpg\""},
        {{"-out", "PNG", "a.bmp"}, "unsupported output format \"PNG\""},
        {{"-out"}, "option -out needs a value"},
        {{"-colors"}, "option -colors needs a value"},
        {{"-colors", "-quiet", "a.bmp"}, "option -colors needs a value"},
        {{"-transpcolor", "240", "240"}, "option -transpcolor needs 3 values"},
        {{"-transpcolor", "240", "-D", "a.bmp"}, "option -transpcolor needs 3 values"},
        {{"-colors", "1", "a.bmp"}, "bad value \"1\" for -colors (expected 2..256)"},
        {{"-colors", "257", "a.bmp"}, "bad value \"257\""},
        {{"-colors", "-5", "a.bmp"}, "bad value \"-5\""},
        {{"-colors", "+5", "a.bmp"}, "bad value \"+5\""},
        {{"-colors", " 5", "a.bmp"}, "bad value \" 5\""},
        {{"-colors", "5x", "a.bmp"}, "bad value \"5x\""},
        {{"-colors", "", "a.bmp"}, "bad value \"\""},
        {{"-colors", "99999999999999999999", "a.bmp"}, "bad value"},
        {{"-transpcolor", "256", "0", "0", "a.bmp"},
         "bad value \"256\" for -transpcolor (expected 0..255)"},
        {{"-transpcolor", "0", "0", "-1", "a.bmp"}, "bad value \"-1\""},
        // The window passes exactly three numbers; with one missing the file is misread.
        {{"-transpcolor", "240", "240", "a.bmp"}, "bad value \"a.bmp\""},
        {{"-quiet", "-quiet", "a.bmp"}, "option -quiet given more than once"},
        {{"-D", "-D", "a.bmp"}, "option -D given more than once"},
        {{"-out", "png", "-out", "png", "a.bmp"}, "option -out given more than once"},
        {{"-colors", "8", "-colors", "8", "a.bmp"}, "option -colors given more than once"},
        {{"-transpcolor", "1", "2", "3", "-transpcolor", "1", "2", "3", "a"},
         "given more than once"},
    };
    // The message must fit on one line because the tool prints it as its single stderr line.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const ParseResult result = ParseOptions(c.args);
        ASSERT_TRUE(std::holds_alternative<UsageError>(result));
        const std::string& message = std::get<UsageError>(result).message;
        EXPECT_NE(message.find(c.expectedText), std::string::npos) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

// Only checks that each option appears somewhere in the text, not the layout.
TEST(UsageText, NamesEveryOption) {
    const std::string_view text = UsageText();
    for (const char* option : {"-out png", "-transpcolor", "-colors", "-quiet", "-D", "--help"}) {
        EXPECT_NE(text.find(option), std::string_view::npos) << option;
    }
}

// Only the last extension of the final path component changes, and a name without one gets ".png"
// appended. "pass1." becomes "pass1.png" and ".bmp" becomes ".png". A .png input maps to itself,
// which is why PNG input is converted in place.
TEST(OutputPathFor, ReplacesOnlyTheFileNamesExtension) {
    const struct {
        std::string input;
        std::string expected;
    } cases[] = {
        {"pass1.bmp", "pass1.png"},
        {"/snaps/pass1.bmp", "/snaps/pass1.png"},
        {"/snaps/pass1.kss.bmp", "/snaps/pass1.kss.png"},
        {"/snaps/pass1", "/snaps/pass1.png"},
        {"/snaps/pass1.", "/snaps/pass1.png"},
        {"/snaps/UPPER.BMP", "/snaps/UPPER.png"},
        {"/v1.2/pass1", "/v1.2/pass1.png"},
        {"/v1.2/pass1.bmp", "/v1.2/pass1.png"},
        {"./pass1", "./pass1.png"},
        {"../pass1", "../pass1.png"},
        {"/a b;c/pass 1;x.bmp", "/a b;c/pass 1;x.png"},
        {".bmp", ".png"},
        {"pass1.png", "pass1.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutputPathFor(c.input), c.expected) << c.input;
    }
}

}  // namespace
}  // namespace velmira::nconvert
