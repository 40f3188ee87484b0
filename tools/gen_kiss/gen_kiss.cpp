// gen_kiss: writes synthetic KISS logs of satellite passes, with housekeeping beacons and
// the usual clutter of a ground station's log, for tests, samples and benchmarks.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "export/AtomicOutputFile.h"
#include "gen_kiss/CivilTime.h"
#include "gen_kiss/Frames.h"
#include "gen_kiss/KissWriter.h"
#include "gen_kiss/OrbitSky.h"
#include "gen_kiss/Rng.h"
#include "gen_kiss/Satellite.h"
#include "orbit/OrbitSettings.h"
#include "state/CommandLine.h"

namespace genkiss {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// A crystal's few parts per million at 437 MHz, within the temperatures of a pass.
constexpr std::int64_t kCrystalOffsetHz = 250;
// Days without a pass after which the orbit mode gives up on the station.
constexpr int kQuietDaysLimit = 30;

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

Passes of a real orbit (instead of the satellite's own model and --pass-length):
  --tle FILE              element sets (two- or three-line); beacons are written only
                          while the satellite stands above the mask at the station,
                          passes as SGP4 predicts them from the set nearest in time
  --station LAT,LON[,HEIGHT_M]
                          the ground station (degrees, metres; required with --tle)
  --satellite NORAD|NAME  the satellite, when the file holds several
  --frequency MHZ         the uplink frequency (default 437.525): "Last RX RF Error"
                          is its Doppler shift at the satellite plus a crystal offset
                          of up to 250 Hz per pass; "Last RX RSSI" falls with range
  --elevation-mask DEG    the lowest elevation heard (default 0)
  --hours H               write the passes of H hours from --start, 1 to 8784;
                          replaces --beacons

Exit status: 0 on success, 1 when the file cannot be written or the TLE file cannot
be read or holds no set of the satellite, 2 on bad options.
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
    bool passLengthGiven = false;
    std::string output;
    std::optional<SkyOptions> sky;  // set by any option of the orbit
    bool stationGiven = false;
    std::int64_t hours = 0;  // 0: the beacon count or size decides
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

// Reads the option name of the orbit mode into o, taking its text from value(); returns
// false when name is none of them. Throws UsageError on a bad value.
template <typename Value>
bool TakeOrbitOption(std::string_view name, const Value& value, Options& o) {
    static constexpr std::array<std::string_view, 6> kNames = {
        "--tle", "--station", "--satellite", "--frequency", "--elevation-mask", "--hours"};
    if (std::find(kNames.begin(), kNames.end(), name) == kNames.end()) return false;
    if (name == "--hours") {
        o.hours = InRange<std::int64_t>(name, ParseNumber<std::int64_t>(name, value()), 1, 8784);
        return true;
    }
    if (!o.sky) o.sky.emplace();
    const std::string_view text = value();
    std::string problem;
    if (name == "--tle") {
        o.sky->tlePath = std::string(text);
        if (text.empty()) problem = "is no file name";
    } else if (name == "--station") {
        problem = velmira::ParseStation(text, o.sky->station);
        o.stationGiven = true;
    } else if (name == "--satellite") {
        o.sky->satellite = std::string(text);
    } else if (name == "--frequency") {
        problem = velmira::ParseFrequencyMHz(text, o.sky->frequencyMHz);
    } else {
        problem = velmira::ParseElevationMaskDeg(text, o.sky->maskDeg);
    }
    if (!problem.empty()) {
        throw UsageError("bad value for " + std::string(name) + ": '" + std::string(text) +
                         "': " + problem);
    }
    return true;
}

// Refuses the orbit's options without --tle and --station, and the options they replace.
void CheckOrbitOptions(const Options& o) {
    if (!o.sky) {
        if (o.hours > 0) throw UsageError("--hours goes with --tle");
        return;
    }
    if (o.sky->tlePath.empty()) {
        throw UsageError("--station, --satellite, --frequency and --elevation-mask go with --tle");
    }
    if (!o.stationGiven) throw UsageError("--tle needs --station LAT,LON[,HEIGHT_M]");
    if (o.noisy) throw UsageError("--mix noisy has no passes to put in an orbit");
    if (o.passLengthGiven) throw UsageError("with --tle the orbit decides the passes' lengths");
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
            o.passLengthGiven = true;
        } else if (TakeOrbitOption(name, value, o)) {
            // taken there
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
    CheckOrbitOptions(o);
    return o;
}

// -1, 0 or +1 second: the ground station's clock and the beacon timer do not tick in step.
std::int64_t Jitter(Rng& rng) {
    const std::int64_t roll = rng.Uniform(0, 99);
    if (roll < 15) return -1;
    return roll < 85 ? 0 : 1;
}

// The log being written, and what has gone into it.
class LogWriter {
  public:
    LogWriter(const Options& o, velmira::ByteSink& sink) : o_(o), kiss_(sink, o.sharedFends) {
        summary_.firstTime = o.start;
    }

    // Returns whether the log has its size or, unless --hours decides, its beacons.
    bool Done() const {
        if (o_.sizeLimit > 0) return kiss_.Size() >= o_.sizeLimit;
        return o_.hours == 0 && summary_.beacons >= static_cast<std::uint64_t>(o_.beacons);
    }

    void Timestamp(std::int64_t t) {
        if (o_.binaryTimestamps) {
            kiss_.Write(EncodeBinaryTimestamp(t));
        } else {
            kiss_.Write(EncodeTimestamp(t));
        }
        if (summary_.beacons == 0 && summary_.otherFrames == 0) summary_.firstTime = t;
        summary_.lastTime = t;
    }

    void Beacon(std::span<const std::uint8_t> frame) {
        kiss_.Write(frame);
        ++summary_.beacons;
    }

    void Other(std::span<const std::uint8_t> frame) {
        kiss_.Write(frame);
        ++summary_.otherFrames;
    }

    // The reply, garbage and empty frames that may follow a beacon heard at t.
    void Clutter(Rng& rng, Satellite& satellite, std::int64_t t) {
        // Commands are sent, and their replies heard, more often high in the sky.
        if (rng.Chance(20 + satellite.Elevation() * 60 / 90)) {
            const auto payload = rng.Chance(100) ? rng.Uniform(100, 200) : rng.Uniform(8, 48);
            EncodeReply(rng, static_cast<std::size_t>(payload), scratch_);
            satellite.CountExchange(rng.Uniform(12, 40),
                                    static_cast<std::int64_t>(scratch_.size()) - 1);
            Timestamp(t + rng.Uniform(0, LongestReplyDelay()));
            Other(scratch_);
        }
        if (rng.Chance(5)) {
            EncodeGarbage(rng, scratch_);
            Other(scratch_);
        }
        if (rng.Chance(3)) {
            scratch_.clear();
            Other(scratch_);
        }
    }

    // A step between beacons is never shorter than this; replies come before the next beacon.
    std::int64_t ShortestStep() const { return std::max<std::int64_t>(1, o_.interval - 1); }
    std::int64_t LongestReplyDelay() const { return std::min<std::int64_t>(3, ShortestStep() - 1); }

    // The time to the next beacon of a pass.
    std::int64_t Step(Rng& rng) const {
        return std::max(ShortestStep(), o_.interval + Jitter(rng));
    }

    std::vector<std::uint8_t>& Scratch() { return scratch_; }
    std::uint64_t Beacons() const { return summary_.beacons; }

    Summary Finish() {
        summary_.bytes = kiss_.Size();
        return summary_;
    }

  private:
    const Options& o_;
    KissWriter kiss_;
    Summary summary_;
    std::vector<std::uint8_t> scratch_;
};

// Frames drawn one by one, not by pass: a station's log of a busy, noisy channel, where
// escapes, frames the framer cannot take whole and missing timestamps are the common case
// rather than the exception.
void WriteNoisy(const Options& o, Rng& rng, LogWriter& log) {
    std::array<std::uint8_t, velmira::kBeaconLength> beacon{};
    std::int64_t t = o.start;
    while (!log.Done()) {
        const std::int64_t roll = rng.Uniform(0, 99);
        if (roll < 20) {
            t += log.Step(rng);
            log.Timestamp(t);
        } else if (roll < 35) {
            EncodeNoise(rng, static_cast<std::size_t>(rng.Uniform(1, 600)), log.Scratch());
            log.Other(log.Scratch());
        } else {
            EncodeRandomBeacon(rng, beacon);
            log.Beacon(beacon);
        }
    }
}

// Passes of the satellite's own model: some 90 minutes apart, about --pass-length long.
void WriteModelPasses(const Options& o, Rng& rng, Satellite& satellite, LogWriter& log) {
    std::int64_t t = o.start;
    for (bool firstPass = true; !log.Done(); firstPass = false) {
        if (!firstPass) {
            const std::int64_t gap = 5400 + rng.Uniform(-480, 480);
            t += gap;
            satellite.Coast(rng, gap);
        }
        const std::int64_t spread = o.passLength / 4;
        satellite.BeginPass(rng, (o.passLength + rng.Uniform(-spread, spread)) / o.interval);
        for (bool firstBeacon = true; !log.Done() && satellite.PassBeaconsLeft() > 0;
             firstBeacon = false) {
            if (!firstBeacon) {
                const std::int64_t step = log.Step(rng);
                t += step;
                satellite.Elapse(step);
            }
            log.Timestamp(t);
            log.Beacon(EncodeBeacon(satellite.Beacon(rng)));
            log.Clutter(rng, satellite, t);
        }
    }
}

// Beacons of a pass seen from the station: one at the pass's first whole second above the
// mask (not before now), then every --interval seconds or so until LOS or end. now is the
// satellite's clock, brought to each beacon.
void WriteOrbitPass(const OrbitSky& sky, const velmira::PredictedPass& pass, std::int64_t end,
                    Rng& rng, Satellite& satellite, LogWriter& log, std::int64_t& now) {
    // The receiver's crystal sits off its nominal frequency by an amount that follows its
    // temperature, which differs from pass to pass but hardly within one.
    const std::int64_t crystalOffsetHz = rng.Uniform(-kCrystalOffsetHz, kCrystalOffsetHz);
    const auto first = std::max(now, static_cast<std::int64_t>(std::ceil(pass.aosUnix)));
    bool coasted = false;
    for (std::int64_t t = first; t <= pass.losUnix && t < end && !log.Done(); t += log.Step(rng)) {
        const SkyMoment m = sky.At(t);
        // The predicted AOS and LOS are good to milliseconds, so a second next to one of them
        // may still lie just below the mask.
        if (m.elevationDeg <= sky.MaskDeg()) continue;
        if (!coasted) {
            satellite.Coast(rng, t - now);
        } else {
            satellite.Elapse(t - now);
        }
        coasted = true;
        now = t;
        SkyLink link;
        link.elevationDeg = static_cast<std::int64_t>(std::floor(m.elevationDeg));
        link.rssiDbm = std::llround(m.rssiDbm);
        link.rfErrorHz = std::llround(m.uplinkDopplerHz) + crystalOffsetHz;
        log.Timestamp(t);
        log.Beacon(EncodeBeacon(satellite.Beacon(rng, link)));
        log.Clutter(rng, satellite, t);
    }
}

// The passes the orbit gives over the station from --start, a day of them at a time, until
// the log has its beacons, its size or its hours.
void WriteOrbitPasses(const Options& o, const OrbitSky& sky, Rng& rng, Satellite& satellite,
                      LogWriter& log) {
    const std::int64_t end =
        o.hours > 0 ? o.start + o.hours * 3600 : std::numeric_limits<std::int64_t>::max();
    std::int64_t now = o.start;
    // A pass under way at the end of a day's window comes again, its times a little off,
    // at the start of the next: one that rises before the last one written has set is that.
    double writtenUntil = -std::numeric_limits<double>::infinity();
    int quietDays = 0;
    for (std::int64_t from = o.start; !log.Done() && from < end; from += kSecondsPerDay) {
        const std::int64_t to = std::min(end, from + kSecondsPerDay);
        bool rose = false;
        for (const velmira::PredictedPass& pass :
             sky.Passes(static_cast<double>(from), static_cast<double>(to))) {
            if (pass.aosUnix <= writtenUntil || log.Done()) continue;
            rose = true;
            writtenUntil = pass.losUnix;
            WriteOrbitPass(sky, pass, end, rng, satellite, log, now);
        }
        quietDays = rose ? 0 : quietDays + 1;
        if (quietDays == kQuietDaysLimit) break;
    }
    if (log.Beacons() == 0) {
        throw std::runtime_error("the satellite does not rise above the elevation mask at " +
                                 std::string("the station within the run (or ") +
                                 std::to_string(kQuietDaysLimit) + " days)");
    }
}

// Writes the log that the options describe; throws std::runtime_error when it cannot. The
// log appears whole or not at all, so an interrupted run leaves no truncated log for a test
// or benchmark to read.
Summary Generate(const Options& o) {
    // The element sets are read before the log is opened: a bad TLE file leaves no log.
    std::optional<OrbitSky> sky;
    if (o.sky) {
        sky.emplace(*o.sky);
        for (const velmira::TleFinding& f : sky->Findings()) {
            std::fprintf(stderr, "gen_kiss: %s (skipped)\n", f.Message().c_str());
        }
    }
    velmira::Status error;
    const auto file = velmira::AtomicOutputFile::Open(o.output, error);
    if (!file) throw std::runtime_error(error->Message());
    LogWriter log(o, *file);
    Satellite satellite(o.seed, o.start, o.interval);
    // The start takes part in the seed, so that logs of one satellite at different starts
    // differ in their passes.
    std::uint64_t startKey = static_cast<std::uint64_t>(o.start);
    Rng rng(o.seed ^ Rng::SplitMix(startKey));
    if (o.noisy) {
        WriteNoisy(o, rng, log);
    } else if (sky) {
        WriteOrbitPasses(o, *sky, rng, satellite, log);
    } else {
        WriteModelPasses(o, rng, satellite, log);
    }
    const Summary summary = log.Finish();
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
