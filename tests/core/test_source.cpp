// Telling our satellite's frames from the others' in a shared log: the source filter, the
// AX.25 addresses and the CSP header shown for a frame.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "core/Process.h"
#include "decoding/FrameHeader.h"
#include "export/Exports.h"
#include "loading/KissReader.h"
#include "state/RawFrameIndex.h"
#include "state/SourceFilter.h"
#include "streaming/StreamingExport.h"

using namespace velmira;
using namespace velmira::test;
namespace fs = std::filesystem;

namespace {

// A beacon from src whose source SSID byte is ssidByte and first payload byte is mark.
Bytes BeaconFrom(std::string_view src, std::uint8_t ssidByte, std::uint8_t mark = 0) {
    // The mark follows a zero payload byte, so field 0 reads it as tenths: mark 1 gives 0.1 and
    // mark 5 gives 0.5.
    Bytes f = Beacon("CQ", src, B({0, mark}));
    // The source call sign takes bytes 8–13 and byte 14 is its SSID byte. Overwriting byte 14 sets
    // the source SSID exactly as given, shifted or not.
    f[14] = ssidByte;
    return f;
}

// The same with the source call sign written unshifted, as plain ASCII.
Bytes PlainBeaconFrom(std::string_view src, std::uint8_t ssidByte) {
    // The SSID byte is left as the caller gave it, so a case can pass a plain 0x03 or the digit
    // '3'.
    Bytes f = BeaconFrom(src, ssidByte);
    // Calls shorter than six characters are padded with ASCII spaces to fill bytes 8–13.
    for (std::size_t k = 0; k < 6; ++k)
        f[8 + k] = static_cast<std::uint8_t>(k < src.size() ? src[k] : ' ');
    return f;
}

// A log of two satellites taking turns: VELMRA's beacons carry marks 1, 3, 5; OTHER's 2, 4.
Bytes TwoSatelliteLog() {
    // The log holds eight frames: two time frames, five beacons and a three-byte frame that is no
    // beacon. Both satellites use SSID byte 0x62, and (0x62 >> 1) & 0x0F gives SSID 1, so only the
    // call sign tells them apart. Marks 3 and 4 come after the second time frame.
    return Cat({Kiss(TimeFrame("2026-12-13 10:00:00")), Kiss(BeaconFrom("VELMRA", 0x62, 1)),
                Kiss(BeaconFrom("OTHER", 0x62, 2)), Kiss(TimeFrame("2026-12-13 10:00:10")),
                Kiss(BeaconFrom("VELMRA", 0x62, 3)), Kiss(BeaconFrom("OTHER", 0x62, 4)),
                Kiss(B({0x00, 0x01, 0x02})), Kiss(BeaconFrom("VELMRA", 0x62, 5))});
}

}  // namespace

TEST(SourceFilter, ParsesCallAndSsid) {
    struct Case {
        const char* text;
        std::optional<std::string> call;  // padded to six; nullopt: refused
        int ssid;
    };
    // Lower case is raised and calls are padded to six. With no dash, ssid is -1, which means any
    // SSID. Refused: an SSID above 15, leading zeros, a bare or doubled dash, an empty or
    // seven-character call, and a space or slash.
    const Case cases[] = {
        {"VELMRA", "VELMRA", -1},
        {"velmra-3", "VELMRA", 3},
        {"A", "A     ", -1},
        {"OZ9SAT-0", "OZ9SAT", 0},
        {"OZ9SAT-15", "OZ9SAT", 15},
        {"OZ9SAT-16", std::nullopt, 0},
        {"OZ9SAT-", std::nullopt, 0},
        {"OZ9SAT-1-2", std::nullopt, 0},
        {"OZ9SAT-001", std::nullopt, 0},
        {"TOOLONG", std::nullopt, 0},
        {"", std::nullopt, 0},
        {"-3", std::nullopt, 0},
        {"AB CD", std::nullopt, 0},
        {"AB/1", std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const std::optional<SourceFilter> f = ParseSourceFilter(c.text);
        ASSERT_EQ(f.has_value(), c.call.has_value()) << c.text;
        if (!f) continue;
        EXPECT_EQ(std::string(f->call.begin(), f->call.end()), *c.call) << c.text;
        EXPECT_EQ(f->ssid, c.ssid) << c.text;
    }
}

TEST(SourceFilter, MatchesTheSourceShiftedOrPlain) {
    struct Case {
        const char* name;
        const char* filter;
        Bytes frame;
        bool matches;
    };
    // Shifted SSID bytes decode as (byte >> 1) & 0x0F. So 0x66 gives 3, and 0xE0 and 0x60 both
    // give 0, which means the high bits never affect the match.
    const Bytes shifted = BeaconFrom("VELMRA", 0x66);  // SSID 3, shifted
    const Bytes plain = PlainBeaconFrom("VELMRA", 0x03);
    const Bytes plainDigit = PlainBeaconFrom("VELMRA", '3');
    Bytes destOnly = Beacon("VELMRA", "OTHER", {});
    Bytes halfShifted = shifted;
    halfShifted[8] = 'V';  // one plain letter among shifted ones is neither spelling
    // The frame must reach SSID byte 14: cut to 15 bytes it still matches, and cut to 14 it does
    // not. A call that appears only in the destination field never counts. A short filter like
    // VELM matches only a call padded to the same six bytes, not a longer call starting with it.
    const Case cases[] = {
        {"shifted, any SSID", "VELMRA", shifted, true},
        {"shifted, lower-case filter", "velmra", shifted, true},
        {"shifted, its SSID", "VELMRA-3", shifted, true},
        {"shifted, another SSID", "VELMRA-4", shifted, false},
        {"shifted, SSID 0 asked", "VELMRA-0", BeaconFrom("VELMRA", 0xE0), true},
        {"plain, any SSID", "VELMRA", plain, true},
        {"plain, its SSID", "VELMRA-3", plain, true},
        {"plain, SSID as a digit", "VELMRA-3", plainDigit, true},
        {"plain, another SSID", "VELMRA-2", plain, false},
        {"mixed spelling", "VELMRA", halfShifted, false},
        {"another call", "VELMRA", BeaconFrom("OTHER", 0x66), false},
        {"a prefix of the call", "VELM", shifted, false},
        {"a shorter call, padded", "VELM", BeaconFrom("VELM", 0x60), true},
        {"our call as destination only", "VELMRA", destOnly, false},
        {"frame ending at the SSID byte", "VELMRA", Bytes(shifted.begin(), shifted.begin() + 15),
         true},
        {"frame ending before the SSID byte", "VELMRA",
         Bytes(shifted.begin(), shifted.begin() + 14), false},
        {"empty frame", "VELMRA", Bytes{}, false},
    };
    for (const Case& c : cases) {
        const std::optional<SourceFilter> f = ParseSourceFilter(c.filter);
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(SourceMatches(*f, c.frame), c.matches) << c.name;
    }
}

TEST(SourceFilter, ReadingDecodesOnlyTheChosenSatellite) {
    const Bytes log = TwoSatelliteLog();
    // The same log is decoded twice, once with no filter and once keeping only VELMRA-1.
    for (const bool filtered : {false, true}) {
        TelemetryState state;
        if (filtered) state.sourceFilter = ParseSourceFilter("VELMRA-1");
        KissDecoder decoder(state);
        decoder.Feed(log);
        decoder.Finish();
        std::vector<double> marks;
        for (std::size_t k = 1; k <= state.records.RecordCount(); ++k)
            marks.push_back(state.records.Value(k, 0));
        // Value 0 is tenths: the mark 1 reads 0.1.
        const std::vector<double> want = filtered ? std::vector<double>{0.1, 0.3, 0.5}
                                                  : std::vector<double>{0.1, 0.2, 0.3, 0.4, 0.5};
        EXPECT_EQ(marks, want) << filtered;
        // otherSources counts only OTHER's two beacons, and only while filtering. The time frames
        // and the three-byte frame never add to it.
        EXPECT_EQ(decoder.Stats().otherSources, filtered ? 2u : 0u);
        EXPECT_EQ(decoder.Stats().frames, 8u) << "every frame is still logged";
        // Mark 3 is record 2 when filtered and record 3 when not. Either way it follows the second
        // time frame.
        EXPECT_EQ(state.records.RxTime(filtered ? 2 : 3), "2026-12-13 10:00:10");
        // The raw frame index numbers the same beacons as the store.
        RawFrameIndex index(state.rawLog, &state.sourceFilter);
        index.Update();
        EXPECT_EQ(index.BeaconCount(), state.records.RecordCount());
        // Counting raw frames from 0, frame 2 is OTHER's first beacon. It is kind Beacon only when
        // no filter is set.
        EXPECT_EQ(index.KindOf(2) == RawFrameIndex::Kind::Beacon, !filtered);
    }
}

TEST(SourceFilter, StreamingCountsAndWritesOnlyTheChosenSatellite) {
    const Bytes log = TwoSatelliteLog();
    TelemetryState stored;
    // A lower-case filter with no SSID keeps VELMRA beacons of every SSID.
    stored.sourceFilter = ParseSourceFilter("velmra");
    KissDecoder decoder(stored);
    decoder.Feed(log);
    decoder.Finish();
    StringSink want;
    WriteCsv(stored.records, DefaultFieldNames(), ".", want);

    StringSink csv;
    // The streamed CSV must equal, byte for byte, the CSV written from the filtered stored decode.
    StreamingExport streamed({.csv = &csv, .sourceFilter = stored.sourceFilter});
    streamed.Feed(log);
    streamed.EndLog();
    streamed.Flush();
    EXPECT_EQ(csv.text, want.text);
    // Counts alone take a path of their own.
    StreamingExport counter({.sourceFilter = stored.sourceFilter});
    counter.Feed(log);
    counter.EndLog();
    for (const StreamingExport* e : {&streamed, &counter}) {
        // Three beacons are VELMRA's marks 1, 3 and 5. OTHER's two are counted apart, and all
        // eight frames are counted.
        EXPECT_EQ(e->Stats().beacons, 3u);
        EXPECT_EQ(e->Stats().otherSources, 2u);
        EXPECT_EQ(e->Stats().frames, 8u);
        EXPECT_EQ(e->LastRxTime(), "2026-12-13 10:00:10");
    }
}

TEST(SourceFilter, IsReadFromTheSettingsFiles) {
    const fs::path dir = fs::temp_directory_path() / ("velmira_source_" + UserTag());
    fs::create_directories(dir);
    // Each case overwrites a.ini and b.ini, in binary mode, so each file holds exactly the
    // newlines given.
    auto write = [&](const char* name, const char* text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).string();
    };
    struct Case {
        const char* name;
        const char* first;
        const char* second;
        std::optional<std::string> call;  // nullopt: no filter
        bool fails;
    };
    // Later files override earlier ones, and keys ignore case and spaces around '='. An empty
    // later value removes the filter. A bad value leaves no filter and reports an error unless a
    // later file replaces it. The third path is never written, and its absence causes no error.
    const Case cases[] = {
        {"none", "IMAGE_PATH=/x/\n", "# c\n", std::nullopt, false},
        {"beside the program", "source = velmra-2\n", "", "VELMRA", false},
        {"the user's wins", "SOURCE=AAA\n", "Source=BBB\n", "BBB   ", false},
        {"the user's empty value clears it", "SOURCE=AAA\n", "SOURCE=\n", std::nullopt, false},
        {"bad value", "SOURCE=NOT A CALL\n", "", std::nullopt, true},
        {"bad value overridden", "SOURCE=BAD-99\n", "SOURCE=CCC\n", "CCC   ", false},
    };
    for (const Case& c : cases) {
        const std::array<std::string, 3> paths{write("a.ini", c.first), write("b.ini", c.second),
                                               (dir / "missing.ini").string()};
        Status error;
        const std::optional<SourceFilter> f = LoadSourceFilter(paths, error);
        ASSERT_EQ(f.has_value(), c.call.has_value()) << c.name;
        if (f) {
            EXPECT_EQ(std::string(f->call.begin(), f->call.end()), *c.call) << c.name;
        }
        EXPECT_EQ(error.has_value(), c.fails) << c.name;
        if (error) {
            // Only the first file holds a bad value, so the error names paths[0].
            EXPECT_EQ(error->path, paths[0]) << c.name;
        }
    }
    fs::remove_all(dir);
}

TEST(FrameHeader, DecodesCspV1Words) {
    struct Case {
        std::uint32_t word;
        CspHeader want;
        const char* text;
    };
    // From the top bit down, the word holds: priority (2 bits), source (5), destination (5),
    // destination port (6), source port (6), four reserved bits, then HMAC, XTEA, RDP and CRC. The
    // text shows source:port -> destination:port, then each set flag, and res only when it is
    // nonzero.
    const Case cases[] = {
        {0x00000000, {}, "pri 0  0:0 -> 0:0"},
        // The AX100's beacon: priority 2, from node 5 port 0 to node 10 port 31, CRC.
        {0x8AA7C001, {2, 5, 10, 31, 0, 0, false, false, false, true}, "pri 2  5:0 -> 10:31  CRC"},
        {0xFFFFFFFF,
         {3, 31, 31, 63, 63, 15, true, true, true, true},
         "pri 3  31:63 -> 31:63  HMAC  XTEA  RDP  CRC  res 15"},
        {0x40000000, {1, 0, 0, 0, 0, 0, false, false, false, false}, "pri 1  0:0 -> 0:0"},
        {0x02000000, {0, 1, 0, 0, 0, 0, false, false, false, false}, "pri 0  1:0 -> 0:0"},
        {0x00100000, {0, 0, 1, 0, 0, 0, false, false, false, false}, "pri 0  0:0 -> 1:0"},
        {0x00004000, {0, 0, 0, 1, 0, 0, false, false, false, false}, "pri 0  0:0 -> 0:1"},
        {0x00000100, {0, 0, 0, 0, 1, 0, false, false, false, false}, "pri 0  0:1 -> 0:0"},
        {0x0000000A, {0, 0, 0, 0, 0, 0, true, false, true, false}, "pri 0  0:0 -> 0:0  HMAC  RDP"},
        {0x00000014,
         {0, 0, 0, 0, 0, 1, false, true, false, false},
         "pri 0  0:0 -> 0:0  XTEA  res 1"},
    };
    // Worked example: 0x8AA7C001 splits as 10|00101|01010|011111|000000|0000|0001. That gives
    // priority 2, source 5 port 0, destination 10 port 31, and only CRC set.
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeCspHeader(c.word), c.want) << std::hex << c.word;
        EXPECT_EQ(CspHeaderText(DecodeCspHeader(c.word)), c.text) << std::hex << c.word;
    }
}

TEST(FrameHeader, ReadsTheHeadersWhereTheBeaconHasThem) {
    Bytes beacon = Beacon("CQ", "VELMRA", {});
    beacon[14] = 0x63;  // SSID 1, shifted
    // The CSP header is read from bytes 17–20 in big-endian order. Writing 8A A7 C0 01 there must
    // therefore equal decoding the word 0x8AA7C001.
    for (std::size_t k = 0; k < 4; ++k) beacon[17 + k] = B({0x8A, 0xA7, 0xC0, 0x01})[k];
    // Padding spaces are trimmed from the call sign. The source's SSID 1 is appended as -1, and
    // the plain SSID byte 0x02 likewise reads -2.
    EXPECT_EQ(Ax25AddressText(beacon, kAx25DestinationAt), "CQ");
    EXPECT_EQ(Ax25AddressText(beacon, kAx25SourceAt), "VELMRA-1");
    EXPECT_EQ(CspHeaderOf(beacon), DecodeCspHeader(0x8AA7C001));
    EXPECT_EQ(Ax25AddressText(PlainBeaconFrom("OZ9SAT", 0x02), kAx25SourceAt), "OZ9SAT-2");
    Bytes odd = beacon;
    odd[9] = 0x01;  // neither a shifted nor a plain letter
    // A byte that is neither spelling becomes '?' in its place, and the other letters and the SSID
    // still decode.
    EXPECT_EQ(Ax25AddressText(odd, kAx25SourceAt), "V?LMRA-1");
    // Lengths: the address field ends at byte 14, the CSP header at byte 20.
    auto head = [&](std::size_t n) { return Bytes(beacon.begin(), beacon.begin() + n); };
    // The source needs 15 bytes, the destination 8, and the CSP header 21. One byte fewer gives
    // nullopt, or for CspHeaderOf an empty result.
    EXPECT_EQ(Ax25AddressText(head(15), kAx25SourceAt), "VELMRA-1");
    EXPECT_EQ(Ax25AddressText(head(14), kAx25SourceAt), std::nullopt);
    EXPECT_EQ(Ax25AddressText(head(8), kAx25DestinationAt), "CQ");
    EXPECT_EQ(Ax25AddressText(head(7), kAx25DestinationAt), std::nullopt);
    EXPECT_TRUE(CspHeaderOf(head(21)));
    EXPECT_FALSE(CspHeaderOf(head(20)));
}
