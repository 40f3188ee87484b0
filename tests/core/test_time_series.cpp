// The machine exports, JSON Lines and InfluxDB's line protocol, against texts checked by hand:
// times from text and binary stamps and none, repeated times, call signs, escaping.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/KissBytes.h"
#include "state/FsPath.h"
#include "streaming/StreamingExport.h"
#include "streaming/TimeSeries.h"

using namespace velmira;
using namespace velmira::test;

namespace {

struct Written {
    std::string jsonl;
    std::string points;
    std::uint64_t leftOut = 0;
};

// Reads the logs (name, bytes) in order as velmira-cli does and writes both exports.
Written Export(const std::vector<std::pair<std::string, Bytes>>& logs) {
    StringSink jsonSink;
    StringSink pointSink;
    JsonLinesWriter json(jsonSink);
    LineProtocolWriter points(pointSink);
    StreamingExport exporter(
        {.onBeaconWholeTime = [&](std::uint64_t record, std::string_view timeText,
                                  const std::uint8_t* beacon) {
            json.OnBeacon(record, timeText, beacon);
            points.OnBeacon(timeText, beacon);
        }});
    for (const auto& [name, bytes] : logs) {
        json.StartLog(name);
        points.StartLog(name);
        exporter.Feed(bytes);
        exporter.EndLog();
    }
    exporter.Flush();
    json.Flush();
    points.Flush();
    return {jsonSink.text, pointSink.text, points.LeftOut()};
}

// MCU 23.5 C, PA -0.5 C, last RSSI -97 dBm, TX packets 4294967295, the rest 0.
const Bytes kPayload = B({0x00, 0xEB, 0xFF, 0xFB, 0xFF, 0x9F, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF});

}  // namespace

TEST(TimeSeries, FieldKeysAreFixed) {
    // Dashboards and queries name the fields by these keys: a change breaks them all.
    const std::array<std::string_view, kFieldCount> expected{
        "mcu_temperature",      "pa_temperature",    "last_rx_rssi",     "last_rx_rf_error",
        "tx_packets",           "rx_packets",        "tx_bytes",         "rx_bytes",
        "active_configuration", "number_of_reboots", "cause_of_reboot",  "last_pkt_timestamp",
        "background_rssi",      "tx_duty_time",      "total_tx_packets", "total_rx_packets",
        "total_tx_bytes",       "total_rx_bytes"};
    EXPECT_EQ(kFieldKeys, expected);
}

TEST(TimeSeries, BothExportsByHand) {
    const Bytes beacon = Beacon("CQ", "VEL1", kPayload);
    const Bytes anonymous = Beacon("CQ", "", kPayload);
    const Written w = Export({
        {"pass 1,a=b.kss",
         Cat({Kiss(beacon), Kiss(TimeFrame("2019-12-18 10:15:30")), Kiss(beacon), Kiss(beacon),
              Kiss(BinaryTimeFrame(1576664131250)), Kiss(anonymous)})},
        {"q\"\\\x01.kss", Cat({Kiss(TimeFrame("2019-12-18 10:15:30")), Kiss(beacon),
                               Kiss(TimeFrame("2300-01-01 00:00:00")), Kiss(beacon)})},
    });
    const std::string jsonFields =
        "\"mcu_temperature\":23.5,\"pa_temperature\":-0.5,\"last_rx_rssi\":-97,"
        "\"last_rx_rf_error\":0,\"tx_packets\":4294967295,\"rx_packets\":0,\"tx_bytes\":0,"
        "\"rx_bytes\":0,\"active_configuration\":0,\"number_of_reboots\":0,"
        "\"cause_of_reboot\":0,\"last_pkt_timestamp\":0,\"background_rssi\":0,"
        "\"tx_duty_time\":0,\"total_tx_packets\":0,\"total_rx_packets\":0,"
        "\"total_tx_bytes\":0,\"total_rx_bytes\":0}\n";
    const std::string log1 = ",\"log\":\"pass 1,a=b.kss\",";
    const std::string log2 = ",\"log\":\"q\\\"\\\\\\u0001.kss\",";
    EXPECT_EQ(w.jsonl, "{\"time\":null,\"record\":1,\"source\":\"VEL1\"" + log1 + jsonFields +
                           "{\"time\":\"2019-12-18T10:15:30Z\",\"record\":2,\"source\":\"VEL1\"" +
                           log1 + jsonFields +
                           "{\"time\":\"2019-12-18T10:15:30Z\",\"record\":3,\"source\":\"VEL1\"" +
                           log1 + jsonFields +
                           "{\"time\":\"2019-12-18T10:15:31.250Z\",\"record\":4,\"source\":\"\"" +
                           log1 + jsonFields +
                           "{\"time\":\"2019-12-18T10:15:30Z\",\"record\":5,\"source\":\"VEL1\"" +
                           log2 + jsonFields +
                           "{\"time\":\"2300-01-01T00:00:00Z\",\"record\":6,\"source\":\"VEL1\"" +
                           log2 + jsonFields);

    const std::string pointFields =
        " mcu_temperature=23.5,pa_temperature=-0.5,last_rx_rssi=-97,last_rx_rf_error=0,"
        "tx_packets=4294967295,rx_packets=0,tx_bytes=0,rx_bytes=0,active_configuration=0,"
        "number_of_reboots=0,cause_of_reboot=0,last_pkt_timestamp=0,background_rssi=0,"
        "tx_duty_time=0,total_tx_packets=0,total_rx_packets=0,total_tx_bytes=0,"
        "total_rx_bytes=0 ";
    // Record 1 has no time and record 6 one past 2262: both left out. Record 3 repeats
    // record 2's second and goes 1 ns later; record 5 is of another log, another series.
    EXPECT_EQ(w.points, "velmira_hk,log=pass\\ 1\\,a\\=b.kss,source=VEL1" + pointFields +
                            "1576664130000000000\n"
                            "velmira_hk,log=pass\\ 1\\,a\\=b.kss,source=VEL1" +
                            pointFields +
                            "1576664130000000001\n"
                            "velmira_hk,log=pass\\ 1\\,a\\=b.kss" +
                            pointFields +
                            "1576664131250000000\n"
                            "velmira_hk,log=q\"\\?.kss,source=VEL1" +
                            pointFields + "1576664130000000000\n");
    EXPECT_EQ(w.leftOut, 2u);
}

TEST(TimeSeries, TimesAndTheirIsoTexts) {
    const struct {
        std::string_view text;
        std::optional<std::int64_t> ms;
        std::string_view iso;
    } cases[] = {
        {"1970-01-01 00:00:00", 0, "1970-01-01T00:00:00Z"},
        {"2019-12-18 10:15:30.000", 1576664130000, "2019-12-18T10:15:30Z"},
        {"2019-12-18 10:15:60", 1576664160000, "2019-12-18T10:16:00Z"},  // a leap second
        {"2019-12-18 10:15 30", 1576664100000, "2019-12-18T10:15:00Z"},  // no seconds
        {"2024-03-05 10:15:30.5 station 2", 1709633730500, "2024-03-05T10:15:30.500Z"},
        {"1969-12-31 23:59:59.999", -1, "1969-12-31T23:59:59.999Z"},
        {"9999-12-31T23:59:59", 253402300799000, "9999-12-31T23:59:59Z"},
        {"2024-02-30 00:00:00", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::int64_t> ms = TimeTextMilliseconds(c.text);
        EXPECT_EQ(ms, c.ms);
        if (ms) {
            EXPECT_EQ(IsoUtcText(*ms).View(), c.iso);
        }
    }
}

TEST(TimeSeries, CallSignsAndEscapes) {
    // Halved address bytes, as the address path shows them; padding blanks dropped.
    Bytes beacon = Beacon("CQ", "A B", {});
    EXPECT_EQ(SourceCallSign(beacon.data()), "A B");
    beacon[9] = 0x03;  // halves to 2 (a half goes to the even neighbour): not printable
    EXPECT_EQ(SourceCallSign(beacon.data()), "A?B");

    std::string json;
    AppendJsonEscaped(json, std::string_view("a\"\\\n\x1f\x7f\xc3\xa9", 8));
    EXPECT_EQ(json, "a\\\"\\\\\\u000a\\u001f\x7f\xc3\xa9");
    std::string tag;
    AppendTagEscaped(tag, "a b,c=d\\e\n\"");
    EXPECT_EQ(tag, "a\\ b\\,c\\=d\\e?\"");
}

TEST(TimeSeries, NamesThatWouldBreakALine) {
    // InfluxDB 1.x reads a backslash before a comma, equals sign or blank as an escape and
    // keeps every other one as it is; a last one would escape the blank after the value.
    const struct {
        std::string_view name;
        std::string_view tag;
        std::string_view json;
    } cases[] = {
        {"back\\slash.kss", "back\\slash.kss", "back\\\\slash.kss"},
        {"trail\\", "trail?", "trail\\\\"},
        {"a\\,b\\=c\\ d\\\\", "a\\\\,b\\\\=c\\\\ d\\?", "a\\\\,b\\\\=c\\\\ d\\\\\\\\"},
        {"\\", "?", "\\\\"},
        // Not UTF-8: a stray byte, a sequence cut short, an overlong form, a surrogate.
        {"\xff\xfe.kss", "\xEF\xBF\xBD\xEF\xBF\xBD.kss", "\xEF\xBF\xBD\xEF\xBF\xBD.kss"},
        {"caf\xc3", "caf\xEF\xBF\xBD", "caf\xEF\xBF\xBD"},
        {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xed\xa0\x80!", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD!"},
        // UTF-8 of two, three and four bytes stays as it is.
        {"\xc3\xa9\xe2\x82\xac\xf0\x9f\x9b\xb0", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9b\xb0",
         "\xc3\xa9\xe2\x82\xac\xf0\x9f\x9b\xb0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string tag;
        AppendTagEscaped(tag, c.name);
        EXPECT_EQ(tag, c.tag);
        std::string json;
        AppendJsonEscaped(json, c.name);
        EXPECT_EQ(json, c.json);
    }
}

TEST(TimeSeries, UnshiftedCallSigns) {
    // Some satellites write the plain letters; the raw frame log reads them so.
    const struct {
        std::string_view bytes;  // the six call sign bytes and the SSID byte, as sent
        std::string_view sign;
    } cases[] = {
        {"QX0ZZ \x03", "QX0ZZ"},                   // plain, SSID 3 left out
        {"VEL1  \x30", "VEL1"},                    // plain, padded
        {"\xa2\x8a\x98\x62\x40\x40\x61", "QEL1"},  // shifted
        {"\xa2\x8a\x98\x62\x40\x40\x6f", "QEL1"},  // shifted, SSID 7 left out
        {"      \x60", ""},                        // plain blanks
        {"\x40\x40\x40\x40\x40\x40\x60", ""},      // shifted blanks
        {"ab1   \x60", "01????"},                  // neither: read shifted, as before
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sign);
        Bytes beacon = Beacon("CQ", "", {});
        for (std::size_t i = 0; i < 7; ++i) beacon[8 + i] = static_cast<std::uint8_t>(c.bytes[i]);
        EXPECT_EQ(SourceCallSign(beacon.data()), c.sign);
    }
}

namespace {

// Each point's series (measurement and tags) and time, the fields cut out.
std::vector<std::string> SeriesAndTimes(const std::string& points) {
    std::vector<std::string> keys;
    std::istringstream lines(points);
    for (std::string line; std::getline(lines, line);)
        keys.push_back(line.substr(0, line.find(' ')) + line.substr(line.rfind(' ')));
    return keys;
}

}  // namespace

TEST(TimeSeries, EveryBeaconIsAPointOfItsOwn) {
    const Bytes beacon = Beacon("CQ", "VEL1", kPayload);
    const auto at = [](std::string_view time) { return Kiss(TimeFrame(time)); };
    // One pass's log, its beacons a second apart and two under one stamp.
    const Bytes pass = Cat({at("2024-03-05 10:15:30"), Kiss(beacon), Kiss(beacon),
                            at("2024-03-05 10:15:31"), Kiss(beacon)});
    const Bytes anonymous = Kiss(Beacon("CQ", "", kPayload));
    const Bytes binary = Cat({Kiss(BinaryTimeFrame(1709633730000)), anonymous,
                              Kiss(BinaryTimeFrame(1709633730000)), anonymous});
    const std::string base = "velmira_hk,log=";
    const struct {
        std::string_view what;
        std::vector<std::pair<std::string, Bytes>> logs;
        std::vector<std::string> expected;
    } cases[] = {
        {"two passes joined, the clock set back",
         {{"pass.kss", Cat({pass, pass})}},
         {base + "pass.kss,source=VEL1 1709633730000000000",
          base + "pass.kss,source=VEL1 1709633730000000001",
          base + "pass.kss,source=VEL1 1709633731000000000",
          base + "pass.kss,part=2,source=VEL1 1709633730000000000",
          base + "pass.kss,part=2,source=VEL1 1709633730000000001",
          base + "pass.kss,part=2,source=VEL1 1709633731000000000"}},
        {"one log named twice goes on where it was",
         {{"pass.kss", pass}, {"pass.kss", pass}},
         {base + "pass.kss,source=VEL1 1709633730000000000",
          base + "pass.kss,source=VEL1 1709633730000000001",
          base + "pass.kss,source=VEL1 1709633731000000000",
          base + "pass.kss,part=2,source=VEL1 1709633730000000000",
          base + "pass.kss,part=2,source=VEL1 1709633730000000001",
          base + "pass.kss,part=2,source=VEL1 1709633731000000000"}},
        {"logs taken in turns, as --merge does",
         {{"a.kss", at("2024-03-05 10:15:30")},
          {"b.kss", Cat({at("2024-03-05 10:15:30"), Kiss(beacon)})},
          {"a.kss", Kiss(beacon)},
          {"b.kss", Kiss(beacon)},
          {"a.kss", Kiss(beacon)}},
         {base + "b.kss,source=VEL1 1709633730000000000",
          base + "a.kss,source=VEL1 1709633730000000000",
          base + "b.kss,source=VEL1 1709633730000000001",
          base + "a.kss,source=VEL1 1709633730000000001"}},
        {"stamps with milliseconds repeated",
         {{"gr.kss", binary}},
         {base + "gr.kss 1709633730000000000", base + "gr.kss 1709633730000000001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<std::string> keys = SeriesAndTimes(Export(c.logs).points);
        EXPECT_EQ(keys, c.expected);
        EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), keys.size());
    }
}

TEST(TimeSeries, LogNamesTellLogsApart) {
    const struct {
        std::vector<std::string> paths;
        std::vector<std::string> names;
    } cases[] = {
        {{"samples/pass1.kss", "samples/pass2.kss"}, {"pass1.kss", "pass2.kss"}},
        {{"stA/pass.kss", "stB/pass.kss"}, {"stA/pass.kss", "stB/pass.kss"}},
        {{"a/x/p.kss", "b/x/p.kss", "b/y/p.kss", "q.kss"},
         {"a/x/p.kss", "b/x/p.kss", "y/p.kss", "q.kss"}},
        {{"p.kss", "./p.kss", "d/../p.kss"}, {"p.kss", "p.kss", "p.kss"}},
        {{"-", "./-"}, {"-", FromFsPath(std::filesystem::current_path().filename()) + "/-"}},
        // Folders of one name at different depths.
        {{"logs/p.kss", "logs/logs/p.kss"},
         {FromFsPath(std::filesystem::current_path().filename()) + "/logs/p.kss",
          "logs/logs/p.kss"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paths[0]);
        EXPECT_EQ(LogNames(c.paths), c.names);
    }
}
