// Command line of the nconvert image converter, parsed into plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace velmira::nconvert {

struct Rgb {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

inline constexpr int kMinColours = 2;
inline constexpr int kMaxColours = 256;

// What a conversion does to one file; independent of how it was asked for.
struct ConvertSettings {
    std::optional<int> maxColours;   // kMinColours..kMaxColours; empty keeps every colour
    std::optional<Rgb> transparent;  // pixels of this colour get alpha 0
    bool deleteSource = false;
    friend bool operator==(const ConvertSettings&, const ConvertSettings&) = default;
};

struct Options {
    bool help = false;  // --help: print usage, convert nothing
    bool quiet = false;
    ConvertSettings convert;
    std::vector<std::string> inputs;  // never empty unless help is set
    friend bool operator==(const Options&, const Options&) = default;
};

struct UsageError {
    std::string message;  // one line, no trailing newline
};

using ParseResult = std::variant<Options, UsageError>;

// Parses the arguments after the program name: options in any order, then one or more
// input files (everything from the first argument that is not an option on is a file).
// Returns the options, or a UsageError for an unknown option, a missing or out-of-range
// value, a repeated option, an output format other than png, or no input file.
// Never throws for any input, so it can be fuzzed.
ParseResult ParseOptions(std::span<const std::string> args);

// The text printed for --help, ending in a newline.
std::string_view UsageText();

}  // namespace velmira::nconvert
