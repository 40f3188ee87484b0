// The machine exports, JSON Lines and InfluxDB's line protocol, against texts checked by hand:
// times from text and binary stamps and none, repeated times, call signs, escaping.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/KissBytes.h"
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
                            "velmira_hk,log=q\"\\\\?.kss,source=VEL1" +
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
    EXPECT_EQ(tag, "a\\ b\\,c\\=d\\\\e?\"");
}
