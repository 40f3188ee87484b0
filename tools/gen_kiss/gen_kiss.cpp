// gen_kiss: writes synthetic KISS logs of satellite passes, with housekeeping beacons and
// the usual clutter of a ground station's log, for tests, samples and benchmarks.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/AtomicOutputFile.h"
#include "gen_kiss/CivilTime.h"
#include "gen_kiss/Frames.h"
#include "gen_kiss/KissWriter.h"
#include "gen_kiss/Rng.h"
#include "gen_kiss/Satellite.h"
#include "state/CommandLine.h"

namespace genkiss {
namespace {

constexpr std::string_view kUsage =
    R"(Usage: gen_kiss [options] -o OUT

Writes a KISS log of satellite passes: before each 75-byte housekeeping beacon a
timestamp frame (command byte 0 and "YYYY-MM-DD HH:MM:SS"), now and then a reply
frame of another length, a garbage frame or an empty frame. Passes last about
--pass-length seconds and are some 90 minutes apart. The same options give the
same file; logs of one seed with later --start values continue the same satellite.
Counters grow monotonically and wrap at 2^32 as the on-board ones do, which only
logs that span years of passes reach.

Options:
  -o, --output OUT        file to write (required)
  --beacons N             number of beacons to write (default 300)
  --size-mb M             write until the file reaches M MiB (M x 1048576 bytes;
                          fractions allowed), finishing the beacon in progress;
                          replaces --beacons
  --seed S                seed, an unsigned 64-bit integer (default 1)
  --start "YYYY-MM-DD HH:MM:SS"
                          time of the first beacon (default "2024-03-05 10:15:30")
  --interval SECONDS      time between beacons, 1 to 3600 (default 10); each step
                          varies by up to one second
  --pass-length SECONDS   mean length of a pass, 1 to 86400 (default 600); each pass
                          varies by up to a quarter of it
  --shared-fends          consecutive frames share one FEND (C0 f1 C0 f2 C0) instead
                          of each having its own pair (C0 f1 C0 C0 f2 C0)
  --timestamps KIND       "text" (default) or "binary": gr-satellites' reception-time
                          frames, command byte 0x09 and milliseconds since 1970 as
                          8 bytes big-endian, framed as the other frames are
                          (sharing FENDs under --shared-fends)
  --mix KIND              "pass" (default): the frames above; "noisy": of every 100
                          frames about 65 beacons whose 74 bytes after the command
                          byte are random (about 0.6 escapes each), 20 text timestamp
                          frames and 15 other frames of 1 to 600 random bytes
  -h, --help              show this text

Exit status: 0 on success, 1 when the file cannot be written, 2 on bad options.
)";

struct Options {
    std::int64_t beacons = 300;
    std::uint64_t seed = 1;
    std::int64_t start = *ParseCivil("2024-03-05 10:15:30");
    std::int64_t interval = 10;
    std::int64_t passLength = 600;
    std::uint64_t sizeLimit = 0;  // bytes; 0 means the beacon count decides
    bool sharedFends = false;
    bool binaryTimestamps = false;
    bool noisy = false;
    std::string output;
};

// What was written, for the closing report.
struct Summary {
    std::uint64_t beacons = 0;
    std::uint64_t otherFrames = 0;
    std::int64_t firstTime = 0;
    std::int64_t lastTime = 0;
    std::uint64_t bytes = 0;
};

class UsageError : public std::exception {
  public:
    explicit UsageError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

// The whole text as a number of type T, or a UsageError naming the option.
template <typename T>
T ParseNumber(std::string_view option, std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        throw UsageError("bad value for " + std::string(option) + ": '" + std::string(text) + "'");
    }
    return value;
}

// Checks lo <= value <= hi for the option.
template <typename T>
T InRange(std::string_view option, T value, T lo, T hi) {
    if (value < lo || value > hi) throw UsageError(std::string(option) + " is out of range");
    return value;
}

// Options from the command line, "--name value" or "--name=value"; nullopt after --help.
std::optional<Options> ParseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string_view name = argv[i];
        std::optional<std::string_view> inlineValue;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != name.npos) {
            inlineValue = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        const auto value = [&]() -> std::string_view {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= argc) throw UsageError(std::string(name) + " needs a value");
            return argv[++i];
        };
        if (name == "-h" || name == "--help") return std::nullopt;
        if (name == "-o" || name == "--output") {
            o.output = value();
        } else if (name == "--beacons") {
            o.beacons = InRange<std::int64_t>(name, ParseNumber<std::int64_t>(name, value()), 1,
                                              std::int64_t{1} << 40);
        } else if (name == "--size-mb") {
            const double mb = ParseNumber<double>(name, value());
            InRange(name, mb, 1e-6, 1e6);
            o.sizeLimit = static_cast<std::uint64_t>(mb * 1048576.0);
        } else if (name == "--seed") {
            o.seed = ParseNumber<std::uint64_t>(name, value());
        } else if (name == "--start") {
            const std::string_view text = value();
            const auto start = ParseCivil(text);
            // Years up to 2999 leave room for centuries of passes before the text overflows.
            if (!start || text < "1970" || text >= "3000") {
                throw UsageError("--start wants \"YYYY-MM-DD HH:MM:SS\" between 1970 and 2999");
            }
            o.start = *start;
        } else if (name == "--interval") {
            o.interval =
                InRange<std::int64_t>(name, ParseNumber<std::int64_t>(name, value()), 1, 3600);
        } else if (name == "--pass-length") {
            o.passLength =
                InRange<std::int64_t>(name, ParseNumber<std::int64_t>(name, value()), 1, 86400);
        } else if (name == "--timestamps") {
            const std::string_view kind = value();
            if (kind != "text" && kind != "binary")
                throw UsageError("--timestamps wants \"text\" or \"binary\"");
            o.binaryTimestamps = kind == "binary";
        } else if (name == "--mix") {
            const std::string_view kind = value();
            if (kind != "pass" && kind != "noisy")
                throw UsageError("--mix wants \"pass\" or \"noisy\"");
            o.noisy = kind == "noisy";
        } else if (name == "--shared-fends" && !inlineValue) {
            o.sharedFends = true;
        } else {
            throw UsageError("unknown option '" + std::string(argv[i]) + "'");
        }
    }
    if (o.output.empty()) throw UsageError("no output file given (-o OUT)");
    if (o.noisy && o.binaryTimestamps) throw UsageError("--mix noisy writes text timestamps");
    return o;
}

// -1, 0 or +1 second: the ground station's clock and the beacon timer do not tick in step.
std::int64_t Jitter(Rng& rng) {
    const std::int64_t roll = rng.Uniform(0, 99);
    if (roll < 15) return -1;
    return roll < 85 ? 0 : 1;
}

// Writes the log that the options describe; throws std::runtime_error when it cannot. The
// log appears whole or not at all, so an interrupted run leaves no truncated log for a test
// or benchmark to read.
Summary Generate(const Options& o) {
    velmira::Status error;
    const auto file = velmira::AtomicOutputFile::Open(o.output, error);
    if (!file) throw std::runtime_error(error->Message());
    KissWriter kiss(*file, o.sharedFends);
    Satellite satellite(o.seed, o.start, o.interval);
    // The start takes part in the seed, so that logs of one satellite at different starts
    // differ in their passes.
    std::uint64_t startKey = static_cast<std::uint64_t>(o.start);
    Rng rng(o.seed ^ Rng::SplitMix(startKey));
    std::vector<std::uint8_t> scratch;
    Summary summary;
    summary.firstTime = o.start;

    const auto done = [&] {
        return o.sizeLimit > 0 ? kiss.Size() >= o.sizeLimit
                               : summary.beacons >= static_cast<std::uint64_t>(o.beacons);
    };
    const auto writeTimestamp = [&](std::int64_t t) {
        if (o.binaryTimestamps) {
            kiss.Write(EncodeBinaryTimestamp(t));
        } else {
            kiss.Write(EncodeTimestamp(t));
        }
        summary.lastTime = t;
    };
    const auto writeOther = [&] {
        kiss.Write(scratch);
        ++summary.otherFrames;
    };
    // A step between beacons is never shorter than this; replies come before the next beacon.
    const std::int64_t shortestStep = std::max<std::int64_t>(1, o.interval - 1);
    const std::int64_t longestReplyDelay = std::min<std::int64_t>(3, shortestStep - 1);

    std::int64_t t = o.start;
    if (o.noisy) {
        // Frames drawn one by one, not by pass: a station's log of a busy, noisy channel,
        // where escapes, frames the framer cannot take whole and missing timestamps are the
        // common case rather than the exception.
        std::array<std::uint8_t, velmira::kBeaconLength> beacon{};
        while (!done()) {
            const std::int64_t roll = rng.Uniform(0, 99);
            if (roll < 20) {
                t += std::max(shortestStep, o.interval + Jitter(rng));
                writeTimestamp(t);
            } else if (roll < 35) {
                EncodeNoise(rng, static_cast<std::size_t>(rng.Uniform(1, 600)), scratch);
                writeOther();
            } else {
                EncodeRandomBeacon(rng, beacon);
                kiss.Write(beacon);
                ++summary.beacons;
            }
        }
    }
    for (bool firstPass = true; !done(); firstPass = false) {
        if (!firstPass) {
            const std::int64_t gap = 5400 + rng.Uniform(-480, 480);
            t += gap;
            satellite.Coast(rng, gap);
        }
        const std::int64_t spread = o.passLength / 4;
        satellite.BeginPass(rng, (o.passLength + rng.Uniform(-spread, spread)) / o.interval);
        for (bool firstBeacon = true; !done() && satellite.PassBeaconsLeft() > 0;
             firstBeacon = false) {
            if (!firstBeacon) {
                const std::int64_t step = std::max(shortestStep, o.interval + Jitter(rng));
                t += step;
                satellite.Elapse(step);
            }
            writeTimestamp(t);
            kiss.Write(EncodeBeacon(satellite.Beacon(rng)));
            ++summary.beacons;

            // Commands are sent, and their replies heard, more often high in the sky.
            if (rng.Chance(20 + satellite.Elevation() * 60 / 90)) {
                const auto payload = rng.Chance(100) ? rng.Uniform(100, 200) : rng.Uniform(8, 48);
                EncodeReply(rng, static_cast<std::size_t>(payload), scratch);
                satellite.CountExchange(rng.Uniform(12, 40),
                                        static_cast<std::int64_t>(scratch.size()) - 1);
                writeTimestamp(t + rng.Uniform(0, longestReplyDelay));
                writeOther();
            }
            if (rng.Chance(5)) {
                EncodeGarbage(rng, scratch);
                writeOther();
            }
            if (rng.Chance(3)) {
                scratch.clear();
                writeOther();
            }
        }
    }
    summary.bytes = kiss.Size();
    if (error = file->Commit(); error) throw std::runtime_error(error->Message());
    return summary;
}

// "YYYY-MM-DD HH:MM:SS" of seconds since 1970.
std::string CivilText(std::int64_t seconds) {
    std::string text(kCivilTextSize, ' ');
    FormatCivil(seconds, text.data());
    return text;
}

}  // namespace
}  // namespace genkiss

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
    using namespace genkiss;
    // The output's name is UTF-8, as the core takes every path.
    std::vector<std::string> args = velmira::Utf8Arguments(argc, argv);
    std::vector<char*> utf8Argv = velmira::ArgumentPointers(args);
    std::optional<Options> options;
    try {
        options = ParseOptions(static_cast<int>(args.size()), utf8Argv.data());
    } catch (const UsageError& e) {
        std::fprintf(stderr, "gen_kiss: %s\n\n%.*s", e.what(), static_cast<int>(kUsage.size()),
                     kUsage.data());
        return 2;
    }
    if (!options) {
        std::fwrite(kUsage.data(), 1, kUsage.size(), stdout);
        return 0;
    }
    try {
        const Summary s = Generate(*options);
        std::printf("%s: %llu beacons, %llu other frames, %llu bytes, %s .. %s\n",
                    options->output.c_str(), static_cast<unsigned long long>(s.beacons),
                    static_cast<unsigned long long>(s.otherFrames),
                    static_cast<unsigned long long>(s.bytes), CivilText(s.firstTime).c_str(),
                    CivilText(s.lastTime).c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_kiss: %s\n", e.what());
        return 1;
    }
    return 0;
}
