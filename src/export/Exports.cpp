#include "export/Exports.h"

#include <fstream>
#include <iterator>

#include "decoding/Beacon.h"
#include "export/RawFrameLogText.h"
#include "state/FsPath.h"

namespace velmira {

namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) {
            return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

}  // namespace

void WriteCsv(const RecordStore& records, const std::array<std::string, kFieldCount>& fieldNames,
              std::string_view decimalSeparator, ByteSink& sink) {
    std::string line = "time;";
    for (const std::string& name : fieldNames) {
        line += name;
        line += ';';
    }
    line += kCrLf;
    constexpr std::size_t kFlushAt = std::size_t{1} << 16;
    const std::size_t count = records.RecordCount();
    for (std::size_t k = 1; k <= count; ++k) {
        const TelemetryRecord& r = records.Record(k);
        line += r.RxTime();
        line += ';';
        for (const double v : r.Values) {
            AppendNumberText(line, v, decimalSeparator);
            line += ';';
        }
        line += kCrLf;
        if (line.size() >= kFlushAt) {
            sink.Write(line);
            line.clear();
        }
    }
    if (!line.empty()) sink.Write(line);
}

std::array<std::string, kFieldCount> DefaultFieldNames() {
    std::array<std::string, kFieldCount> names;
    for (int i = 0; i < kFieldCount; ++i)
        names[static_cast<std::size_t>(i)] = std::string(FieldName(i));
    return names;
}

ReportView ViewOfRecord(const TelemetryState& state, std::size_t k,
                        std::string_view decimalSeparator) {
    ReportView view;
    view.names = DefaultFieldNames();
    // Where there is no record the window shows one of zeros (with units) and an empty
    // reception time; the report of the command-line tool must read the same.
    const bool valid = k >= 1 && k <= state.records.RecordCount();
    const TelemetryRecord r = valid ? state.records.Record(k) : TelemetryRecord{};
    view.rxTime = std::string(r.RxTime());
    for (int i = 0; i < kFieldCount; ++i)
        view.values[static_cast<std::size_t>(i)] =
            ValueText(r.Values[static_cast<std::size_t>(i)], i, decimalSeparator);
    return view;
}

std::string PadRight(std::string_view text, std::int16_t width) {
    std::string out(text);
    const auto blanks = static_cast<std::int16_t>(width - static_cast<std::int32_t>(text.size()));
    if (blanks > 0) out.append(static_cast<std::size_t>(blanks), ' ');
    return out;
}

void WriteReport(const ReportView& view, const RawFrameLog& rawLog, ByteSink& sink) {
    std::string head;
    head += kReportBanner;
    head += kCrLf;
    head.append(53, '=');
    head += kCrLf;
    head += kCrLf;
    head += view.rxTime;
    head += kCrLf;
    head += kCrLf;
    for (std::size_t i = 0; i < view.names.size(); ++i) {
        head += PadRight(view.names[i], 20);
        head += ": ";
        head += view.values[i];
        head += kCrLf;
    }
    head += kCrLf;
    head += "Raw frames:";
    head += kCrLf;
    sink.Write(head);
    WriteRawFrameLog(rawLog, sink);
    sink.Write(kCrLf);
}

std::string ImagePathFromSettings(std::string_view text, std::string defaultPath) {
    std::string imagePath = std::move(defaultPath);
    while (!text.empty()) {
        // A line ends at LF, CR LF or a lone CR.
        const std::size_t eol = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, eol);
        if (eol == std::string_view::npos) {
            text = {};
        } else {
            const bool crlf = text[eol] == '\r' && eol + 1 < text.size() && text[eol + 1] == '\n';
            text.remove_prefix(eol + (crlf ? 2 : 1));
        }
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        if (EqualsIgnoringCase(TrimBlanks(line.substr(0, eq)), "IMAGE_PATH"))
            imagePath = std::string(TrimBlanks(line.substr(eq + 1)));
    }
    return imagePath;
}

std::string LoadImagePath(const std::string& confPath, std::string defaultPath) {
    std::ifstream in(ToFsPath(confPath), std::ios::binary);
    if (!in) return defaultPath;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ImagePathFromSettings(text, std::move(defaultPath));
}

}  // namespace velmira
