/*
 * Parses the nconvert command line in one forward pass. A Parser keeps a cursor into the arguments
 * and reads options and their values until the first argument that does not start with "-". Every
 * argument from there on is an input file. Each option handler returns either an error message or
 * nothing, and the first error ends the parse as a UsageError. A repeated option is an error,
 * caught either by a seen flag or by the option's value already being set.
 */
#include "nconvert/Options.h"

#include <charconv>
#include <system_error>

namespace velmira::nconvert {
namespace {

// Strict decimal: digits only, so "+5", " 5", "5x" and "0x10" are all rejected
// instead of being read as a prefix.
std::optional<int> ParseNumber(std::string_view text, int min, int max) {
    // std::from_chars accepts a leading '-' for int, so this digit test is what turns away "-5".
    // It also turns away the empty string before from_chars sees it.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // For "5x", from_chars stops at 'x' and end falls short of the text's end. A number too large
    // for int gives result_out_of_range.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}

std::string BadNumber(std::string_view option, std::string_view value, int min, int max) {
    return "bad value \"" + std::string(value) + "\" for " + std::string(option) + " (expected " +
           std::to_string(min) + ".." + std::to_string(max) + ")";
}

// pos_ only ever moves forward. options_ collects the settings as the option handlers run.
class Parser {
  public:
    explicit Parser(std::span<const std::string> args) : args_(args) {}

    ParseResult Run() {
        // The loop ends at the first non-option argument. For "a.bmp -quiet", both arguments
        // become inputs and -quiet is not read as an option.
        while (pos_ < args_.size() && IsOption(args_[pos_])) {
            const std::string& option = args_[pos_++];
            // --help wins over everything after it, which is never checked. Errors in options
            // before it have already been returned.
            if (option == "--help") {
                Options help;
                help.help = true;
                return help;
            }
            if (auto error = ParseOne(option)) return UsageError{*std::move(error)};
        }
        // An argument list made only of valid options, such as "-quiet", fails here.
        if (pos_ == args_.size()) return UsageError{"no input file"};
        options_.inputs.assign(args_.begin() + static_cast<std::ptrdiff_t>(pos_), args_.end());
        return options_;
    }

  private:
    // Any argument starting with "-" is taken as an option, so a file whose name starts
    // with "-" has to be given as "./-name".
    static bool IsOption(std::string_view arg) { return !arg.empty() && arg.front() == '-'; }

    std::optional<std::string> ParseOne(const std::string& option) {
        if (option == "-out") return ParseOut(option);
        if (option == "-transpcolor") return ParseTransparent(option);
        if (option == "-colors") return ParseColours(option);
        if (option == "-quiet") return SetFlag(option, seenQuiet_, options_.quiet);
        if (option == "-D") return SetFlag(option, seenDelete_, options_.convert.deleteSource);
        return "unknown option \"" + option + "\"";
    }

    std::optional<std::string> ParseOut(const std::string& option) {
        // -out stores nothing in options_, so only seenOut_ can catch a second -out.
        if (seenOut_) return Twice(option);
        seenOut_ = true;
        const std::string* format = NextValue();
        if (!format) return MissingValue(option, 1);
        if (*format != "png") return "unsupported output format \"" + *format + "\" (only png)";
        return std::nullopt;
    }

    std::optional<std::string> ParseTransparent(const std::string& option) {
        // An already-set transparent colour serves as this option's seen flag. ParseColours uses
        // maxColours the same way.
        if (options_.convert.transparent) return Twice(option);
        std::uint8_t channels[3] = {};
        // The three values are read and checked in turn. For "-transpcolor 255 0 x", the parse
        // fails on "x" with BadNumber. For "-transpcolor 1 2" at the end of the list, it fails
        // with MissingValue.
        for (std::uint8_t& channel : channels) {
            const std::string* text = NextValue();
            if (!text) return MissingValue(option, 3);
            const auto value = ParseNumber(*text, 0, 255);
            if (!value) return BadNumber(option, *text, 0, 255);
            channel = static_cast<std::uint8_t>(*value);
        }
        options_.convert.transparent = Rgb{channels[0], channels[1], channels[2]};
        return std::nullopt;
    }

    std::optional<std::string> ParseColours(const std::string& option) {
        if (options_.convert.maxColours) return Twice(option);
        const std::string* text = NextValue();
        if (!text) return MissingValue(option, 1);
        const auto value = ParseNumber(*text, kMinColours, kMaxColours);
        if (!value) return BadNumber(option, *text, kMinColours, kMaxColours);
        options_.convert.maxColours = *value;
        return std::nullopt;
    }

    std::optional<std::string> SetFlag(const std::string& option, bool& seen, bool& flag) {
        if (seen) return Twice(option);
        // One assignment marks the option as seen and turns on its setting.
        seen = flag = true;
        return std::nullopt;
    }

    // A known option name is never taken as a value: "-colors -quiet a.bmp" reports the
    // missing value rather than a bad number. Anything else ("-1") is a value to check.
    const std::string* NextValue() {
        // A known option is left unconsumed. The caller then reports the missing value, and the
        // option is not swallowed as a value.
        if (pos_ == args_.size() || IsKnownOption(args_[pos_])) return nullptr;
        return &args_[pos_++];
    }

    static bool IsKnownOption(std::string_view arg) {
        return arg == "-out" || arg == "-transpcolor" || arg == "-colors" || arg == "-quiet" ||
               arg == "-D" || arg == "--help";
    }

    static std::string MissingValue(const std::string& option, int count) {
        return "option " + option + " needs " +
               (count == 1 ? std::string("a value") : std::to_string(count) + " values");
    }

    static std::string Twice(const std::string& option) {
        return "option " + option + " given more than once";
    }

    std::span<const std::string> args_;
    std::size_t pos_ = 0;
    Options options_;
    bool seenOut_ = false;
    bool seenQuiet_ = false;
    bool seenDelete_ = false;
};

}  // namespace

ParseResult ParseOptions(std::span<const std::string> args) {
    return Parser(args).Run();
}

std::string_view UsageText() {
    return "Usage: nconvert [options] FILE...\n"
           "Converts each image FILE into a PNG beside it (same name, extension .png).\n"
           "\n"
           "Options:\n"
           "  -out png               output format (png is the only one)\n"
           "  -transpcolor R G B     make the colour R,G,B (0..255 each) transparent\n"
           "  -colors N              reduce to at most N colours (2..256), indexed PNG\n"
           "  -quiet                 print nothing on success\n"
           "  -D                     delete FILE once its PNG has been written\n"
           "  --help                 print this text\n"
           "\n"
           "Exit status: 0 ok, 1 a file could not be converted, 2 bad usage.\n";
}

}  // namespace velmira::nconvert
