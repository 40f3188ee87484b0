/*
 * Reads the orbit and station settings from text. Each value has its own parser, which returns an
 * empty text or a reason; ApplyOrbitSettings runs these parsers over the keys of one conf.ini
 * text. A key the text does not set leaves its setting as given. A refused value is recorded as a
 * SettingProblem and also leaves its setting as given. Numbers are read only in plain decimal
 * notation, and StationText writes a station in the form ParseStation reads.
 */
#include "orbit/OrbitSettings.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "state/FileText.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

// Only spaces and tabs count as blanks.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Reads a whole decimal number (blanks around it allowed); false for anything else, NaN and
// infinities included.
bool ReadNumber(std::string_view text, double& out) {
    text = Trim(text);
    // from_chars takes no leading plus, so it is dropped here. The fixed format refuses exponents,
    // so 1e3 stops at the e and fails the whole-text test below.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    // The end test refuses trailing text such as 12.5x, and isfinite refuses a NaN or an infinity
    // that from_chars read.
    if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

std::string NumberText(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // When the conversion fails, the text is 0.
    return ec == std::errc{} ? std::string(buffer, end) : std::string("0");
}

// The folder of a settings file, for the relative paths it names.
std::string ResolveBeside(std::string_view confPath, std::string_view path) {
    const FsPath named = ToFsPath(path);
    // An absolute path, or one given with no settings path, is kept as written. Otherwise it is
    // joined to the settings file's folder: keps.txt beside data/conf.ini becomes data/keps.txt.
    if (named.is_absolute() || confPath.empty()) return std::string(path);
    return FromFsPath(ToFsPath(confPath).parent_path() / named);
}

}  // namespace

std::string SettingProblem::Message() const {
    return file + ": " + key + "=" + value + ": " + reason;
}

std::string ParseStation(std::string_view text, Station& out) {
    constexpr std::string_view kForm = "is no station: LAT,LON[,HEIGHT_M] in degrees and metres";
    double numbers[3] = {0, 0, 0};
    std::size_t count = 0;
    while (true) {
        const std::size_t comma = text.find(',');
        // A fourth number refuses the text, as does a piece that is no number, including an empty
        // one between two commas.
        if (count == 3 || !ReadNumber(text.substr(0, comma), numbers[count]))
            return std::string(kForm);
        ++count;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    // A single number is no station; a height left out stays 0 from the array's start.
    if (count < 2) return std::string(kForm);
    if (numbers[0] < -90 || numbers[0] > 90) return "latitude outside -90 to 90 degrees";
    if (numbers[1] < -180 || numbers[1] >= 360) return "longitude outside -180 to 360 degrees";
    if (numbers[2] < -500 || numbers[2] > 10000) return "height outside -500 to 10000 m";
    // Longitudes from 180 up to 360 are moved into the negative range, so 350 becomes -10.
    out = Station{numbers[0], numbers[1] >= 180 ? numbers[1] - 360 : numbers[1], numbers[2]};
    return {};
}

std::string ParseFrequencyMHz(std::string_view text, double& out) {
    double value = 0;
    // out is written only after every test passes; the other parsers do the same.
    if (!ReadNumber(text, value)) return "is no frequency in MHz";
    if (value <= 0 || value >= 300000) return "frequency outside 0 to 300000 MHz";
    out = value;
    return {};
}

std::string ParsePassGapSeconds(std::string_view text, double& out) {
    double value = 0;
    if (!ReadNumber(text, value)) return "is no number of seconds";
    if (value <= 0) return "a gap between passes must be above 0 seconds";
    out = value;
    return {};
}

std::string ParseElevationMaskDeg(std::string_view text, double& out) {
    double value = 0;
    if (!ReadNumber(text, value)) return "is no elevation in degrees";
    if (value < -10 || value >= 90) return "mask outside -10 to 90 degrees";
    out = value;
    return {};
}

std::string StationText(const Station& station) {
    return NumberText(station.latitudeDeg) + "," + NumberText(station.longitudeDeg) + "," +
           NumberText(station.heightM);
}

OrbitSettings ApplyOrbitSettings(OrbitSettings settings, std::string_view confText,
                                 std::string_view confPath, std::vector<SettingProblem>& problems) {
    // A value no line sets stays as it was: the marker cannot be a trimmed value.
    constexpr std::string_view kUnset = " unset ";
    const auto read = [&](std::string_view key) {
        // The marker comes back when no line sets the key.
        return SettingFromText(confText, key, std::string(kUnset));
    };
    const auto refuse = [&](std::string_view key, const std::string& value, std::string why) {
        problems.push_back({std::string(confPath), std::string(key), value, std::move(why)});
    };
    // An empty TLE clears the path instead of resolving to the settings folder.
    if (const std::string v = read("TLE"); v != kUnset)
        settings.tlePath = v.empty() ? v : ResolveBeside(confPath, v);
    // SATELLITE takes any text, empty included, without a check.
    if (const std::string v = read("SATELLITE"); v != kUnset) settings.satellite = v;
    if (const std::string v = read("STATION"); v != kUnset) {
        Station station;
        if (v.empty())
            settings.station.reset();
        else if (std::string why = ParseStation(v, station); why.empty())
            settings.station = station;
        else
            refuse("STATION", v, std::move(why));
    }
    if (const std::string v = read("FREQUENCY"); v != kUnset) {
        double mhz = 0;
        if (v.empty())
            settings.frequencyMHz.reset();
        else if (std::string why = ParseFrequencyMHz(v, mhz); why.empty())
            settings.frequencyMHz = mhz;
        else
            refuse("FREQUENCY", v, std::move(why));
    }
    // The setting itself can be passed as out, because the parser writes it only on success. An
    // empty value is no number and is refused, so PASS_GAP cannot be cleared.
    if (const std::string v = read("PASS_GAP"); v != kUnset) {
        if (std::string why = ParsePassGapSeconds(v, settings.passGapSeconds); !why.empty())
            refuse("PASS_GAP", v, std::move(why));
    }
    // As with PASS_GAP, an empty ELEVATION_MASK is refused rather than clearing the mask.
    if (const std::string v = read("ELEVATION_MASK"); v != kUnset) {
        if (std::string why = ParseElevationMaskDeg(v, settings.elevationMaskDeg); !why.empty())
            refuse("ELEVATION_MASK", v, std::move(why));
    }
    return settings;
}

}  // namespace velmira
