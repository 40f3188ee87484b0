// SatNOGS DB exports read as logs: each form must give the CSV and raw frame log of the KISS
// log that holds the same frames, in whatever pieces it comes, and bad lines are skipped,
// counted and named.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "export/Exports.h"
#include "loading/KissReader.h"
#include "loading/SatnogsLog.h"
#include "streaming/StreamingExport.h"

using namespace velmira;
using namespace velmira::test;

namespace {

struct Read {
    std::string csv;
    std::string rawLog;
    std::string windowCsv;
    ReadStats stats;
    BadLines bad;
    LogFindings findings;
};

// The log read by the tool (in pieces of the given size) and by the window.
Read ReadLog(const Bytes& log, std::size_t piece) {
    Read out;
    StringSink csv;
    StringSink rawLog;
    StreamingExport streamed({.csv = &csv, .rawFrameLog = &rawLog});
    for (std::size_t at = 0; at < log.size(); at += piece)
        streamed.Feed(std::span(log).subspan(at, std::min(piece, log.size() - at)));
    EXPECT_FALSE(streamed.EndLog());
    streamed.Flush();
    out.csv = csv.text;
    out.rawLog = rawLog.text;
    out.stats = streamed.Stats();
    out.bad = streamed.LastBadLines();
    out.findings = streamed.LastLog();

    TelemetryState state;
    KissDecoder decoder(state);
    decoder.Feed(log);
    EXPECT_FALSE(decoder.Finish());
    StringSink windowCsv;
    WriteCsv(state.records, DefaultFieldNames(), ".", windowCsv);
    out.windowCsv = windowCsv.text;
    EXPECT_EQ(decoder.LastBadLines().count, out.bad.count);
    return out;
}

// A 75-byte beacon (KISS command byte first) whose payload differs with n.
Bytes NthBeacon(int n) {
    return Beacon("VELMIR", "GROUND", B({n, 2 * n, 3 * n, 0x40, n, 7, 9, n}));
}

std::string Hex(const Bytes& frame, bool upper = true) {
    std::string text;
    for (std::size_t i = 1; i < frame.size(); ++i) {  // the command byte stays out
        char two[3];
        std::snprintf(two, sizeof two, upper ? "%02X" : "%02x", frame[i]);
        text += two;
    }
    return text;
}

Bytes TextLog(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return Text(text);
}

}  // namespace

TEST(Satnogs, EachFormReadsToTheCsvOfTheSameKissLog) {
    const Bytes b1 = NthBeacon(1), b2 = NthBeacon(2), b3 = NthBeacon(3);
    // A short frame that is no beacon, and the beacons around it.
    const Bytes other = B({0x00, 0x8A, 0x84, 0xA4, 0x11});
    const Bytes kissSeconds = Cat({Kiss(TimeFrame("2024-03-05 04:12:40")), Kiss(b1),
                                   Kiss(TimeFrame("2024-03-05 04:13:00")), Kiss(other),
                                   Kiss(TimeFrame("2024-03-05 04:14:59")), Kiss(b2),
                                   Kiss(TimeFrame("2024-03-06 00:00:00")), Kiss(b3)});
    // 2024-03-05 04:12:40.125 UTC, and so on.
    const std::uint64_t t0 = 1709611960000ULL;
    const Bytes kissMillis =
        Cat({Kiss(BinaryTimeFrame(t0 + 125)), Kiss(b1), Kiss(BinaryTimeFrame(t0 + 20000)),
             Kiss(other), Kiss(BinaryTimeFrame(t0 + 139999)), Kiss(b2),
             Kiss(BinaryTimeFrame(t0 + 71240500)), Kiss(b3)});
    const struct {
        const char* name;
        Bytes satnogs;
        const Bytes& kiss;
    } cases[] = {
        {"text, whole seconds, LF",
         TextLog(
             {"2024-03-05 04:12:40|" + Hex(b1) + "\n", "2024-03-05 04:13:00|" + Hex(other) + "\n",
              "2024-03-05 04:14:59|" + Hex(b2, false) + "\n", "2024-03-06 00:00:00|" + Hex(b3)}),
         kissSeconds},
        {"text, T and Z, CR LF",
         TextLog({"2024-03-05T04:12:40Z|" + Hex(b1) + "\r\n",
                  "2024-03-05T04:13:00Z|" + Hex(other) + "\r\n", "\r\n",
                  "2024-03-05T04:14:59Z|" + Hex(b2) + "\r\n",
                  "2024-03-06T00:00:00Z|" + Hex(b3) + "\r\n"}),
         kissSeconds},
        {"text, zone offsets",
         TextLog({"2024-03-05T05:12:40+01:00|" + Hex(b1) + "\n",
                  "2024-03-05T04:13:00+00:00|" + Hex(other) + "\n",
                  "2024-03-04T23:44:59-0430|" + Hex(b2) + "\n",
                  "2024-03-06T00:00:00+00|" + Hex(b3) + "\n"}),
         kissSeconds},
        {"text, fractions and zone offsets",
         TextLog({"2024-03-05T04:12:40.125+00:00|" + Hex(b1) + "\n",
                  "2024-03-05T02:13:00.0-02:00|" + Hex(other) + "\n",
                  "2024-03-05 04:14:59.999999|" + Hex(b2) + "\n",
                  "2024-03-06T00:00:00.5Z|" + Hex(b3) + "\n"}),
         kissMillis},
        {"text, fractions",
         TextLog({"2024-03-05T04:12:40.125Z|" + Hex(b1) + "\n",
                  "2024-03-05T04:13:00.0Z|" + Hex(other) + "\n",
                  "2024-03-05 04:14:59.999999|" + Hex(b2) + "\n",
                  "2024-03-06T00:00:00.5Z|" + Hex(b3) + "\n"}),
         kissMillis},
        {"JSON, whole seconds",
         Text(" \n[{\"frame\": \"" + Hex(b1) +
              "\", \"timestamp\": \"2024-03-05T04:12:40Z\"},"
              "{\"timestamp\": \"2024-03-05T04:13:00Z\", \"frame\": \"" +
              Hex(other) +
              "\"},"
              "{\"frame\": \"" +
              Hex(b2) +
              "\", \"timestamp\": \"2024-03-05T04:14:59Z\","
              " \"observation_id\": 9}, {\"frame\": \"" +
              Hex(b3) + "\", \"timestamp\": \"2024-03-06T00:00:00Z\"}]\n"),
         kissSeconds},
        {"JSON, fractions",
         Text("[{\"frame\": \"" + Hex(b1) +
              "\", \"timestamp\": \"2024-03-05T04:12:40.125Z\"},"
              "{\"frame\": \"" +
              Hex(other) +
              "\", \"timestamp\": \"2024-03-05T04:13:00.000Z\"},"
              "{\"frame\": \"" +
              Hex(b2) +
              "\", \"timestamp\": \"2024-03-05T04:14:59.999Z\"},"
              "{\"frame\": \"" +
              Hex(b3) + "\", \"timestamp\": \"2024-03-06T00:00:00.500Z\"}]"),
         kissMillis},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Read want = ReadLog(c.kiss, c.kiss.size());
        ASSERT_EQ(want.stats.beacons, 3u);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.satnogs.size()}) {
            SCOPED_TRACE(piece);
            const Read got = ReadLog(c.satnogs, piece);
            EXPECT_EQ(got.csv, want.csv);
            EXPECT_EQ(got.windowCsv, want.csv);
            EXPECT_EQ(got.rawLog, want.rawLog);
            EXPECT_EQ(got.stats.frames, want.stats.frames);
            EXPECT_EQ(got.stats.timestamps, want.stats.timestamps);
            EXPECT_EQ(got.bad.count, 0u);
        }
    }
}

TEST(Satnogs, BadLinesAreCountedNamedAndNeverBeacons) {
    const std::string beacon = Hex(NthBeacon(4));
    const Bytes log = TextLog({
        "2024-03-05 04:12:40|" + beacon + "\n",              // 1 good
        "2024-03-05 04:12:41 " + beacon + "\n",              // 2 no bar
        "2024-03-05 04:12:42|" + beacon + "0\n",             // 3 odd hex
        "2024-02-30 04:12:43|" + beacon + "\n",              // 4 no such day
        "\n",                                                // 5 empty: passed over
        "2024-03-05 24:00:00|" + beacon + "\n",              // 6 no such hour
        "2024-03-05 04:12:45|" + beacon.substr(2) + "G1\n",  // 7 no hex digit
        "2024-03-05 04:12:46|\n",                            // 8 no frame
        "2024-03-05 04:12:47.|" + beacon + "\n",             // 9 a point without digits
        "2024-03-05 04:12:48|" + beacon + "\n",              // 10 good
        "2024-03-05T04:12:49+24:00|" + beacon,               // 11 no such zone
    });
    const Read got = ReadLog(log, 5);
    EXPECT_EQ(got.stats.beacons, 2u);
    EXPECT_EQ(got.stats.frames, 4u);
    EXPECT_EQ(got.bad.count, 8u);
    EXPECT_EQ(got.bad.first, (std::vector<std::uint64_t>{2, 3, 4, 6, 7}));
    EXPECT_EQ(BadLinesText(got.bad), "8 bad lines skipped (lines 2, 3, 4, 6, 7, ...)");
    EXPECT_EQ(got.csv.find("04:12:4" /* a bad line's time */, got.csv.find("04:12:40") + 1),
              got.csv.find("04:12:48"));

    const Bytes json = Text("[{\"frame\": \"" + beacon +
                            "\", \"timestamp\": \"2024-03-05T04:12:40Z\"},"
                            "{\"frame\": \"" +
                            beacon +
                            "\"}, 7,"
                            "{\"frame\": 12, \"timestamp\": \"2024-03-05T04:12:41Z\"},"
                            "{\"frame\": \"" +
                            beacon + "\", \"timestamp\": \"yesterday\"}]");
    const Read fromJson = ReadLog(json, json.size());
    EXPECT_EQ(fromJson.stats.beacons, 1u);
    EXPECT_EQ(BadLinesText(fromJson.bad), "4 bad entries skipped (entries 2, 3, 4, 5)");
}

// An export may begin with a byte order mark and a header line naming its columns, and
// exports put one after the other hold a header in the middle: none of it is a bad line.
TEST(Satnogs, AHeaderLineAndAByteOrderMarkArePassedOver) {
    const Bytes b1 = NthBeacon(1), b2 = NthBeacon(2);
    const Bytes kiss = Cat({Kiss(TimeFrame("2024-03-05 04:12:40")), Kiss(b1),
                            Kiss(TimeFrame("2024-03-05 04:14:59")), Kiss(b2)});
    const std::string line1 = "2024-03-05 04:12:40|" + Hex(b1);
    const std::string line2 = "2024-03-05 04:14:59|" + Hex(b2);
    const struct {
        const char* name;
        Bytes log;
        std::uint64_t headers;
    } cases[] = {
        {"header", TextLog({"timestamp|frame\n", line1 + "\n", line2 + "\n"}), 1},
        {"mark, header, CR LF",
         TextLog({"\xEF\xBB\xBFtimestamp|frame\r\n", line1 + "\r\n", line2 + "\r\n"}), 1},
        {"mark", TextLog({"\xEF\xBB\xBF", line1 + "\n", line2}), 0},
        {"two exports one after the other",
         TextLog({"Timestamp | Frame\n", line1 + "\n", "timestamp|frame\n", line2 + "\n"}), 2},
    };
    const Read want = ReadLog(kiss, kiss.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, c.log.size()}) {
            SCOPED_TRACE(piece);
            const Read got = ReadLog(c.log, piece);
            EXPECT_EQ(got.csv, want.csv);
            EXPECT_EQ(got.rawLog, want.rawLog);
            EXPECT_EQ(got.bad.count, 0u);
            EXPECT_EQ(got.findings.headerLines, c.headers);
            EXPECT_FALSE(got.findings.NoFrame());
        }
    }
    // Lines keep their numbers in the file, the header's counted.
    const Read bad = ReadLog(TextLog({"timestamp|frame\n", line1 + "\n", "2024-03-05|x\n"}), 4);
    EXPECT_EQ(BadLinesText(bad.bad), "1 bad line skipped (line 3)");
}

// The DB's API answers newest first: the frames are read in the order of their times, so
// that the exports run forward as a station's log does; equal times keep the array's order.
TEST(Satnogs, AJsonLogIsReadInTheOrderOfItsTimestamps) {
    const Bytes b1 = NthBeacon(1), b2 = NthBeacon(2), b3 = NthBeacon(3), b4 = NthBeacon(4);
    const Bytes kiss = Cat({Kiss(TimeFrame("2024-03-05 04:12:40")), Kiss(b1),
                            Kiss(TimeFrame("2024-03-05 04:12:40")), Kiss(b4),
                            Kiss(TimeFrame("2024-03-05 04:14:59")), Kiss(b2),
                            Kiss(TimeFrame("2024-03-06 00:00:00")), Kiss(b3)});
    const auto entry = [](const Bytes& frame, const std::string& time) {
        return "{\"frame\": \"" + Hex(frame) + "\", \"timestamp\": \"" + time + "\"}";
    };
    // 04:14:59 is written in another zone, which must not decide the order by its text.
    const Bytes json =
        Text("[" + entry(b3, "2024-03-06T00:00:00Z") + ", " +
             entry(b2, "2024-03-05T05:14:59+01:00") + ", {\"frame\": 7}, " +
             entry(b1, "2024-03-05T04:12:40Z") + ", " + entry(b4, "2024-03-05T04:12:40Z") + "]");
    const Read want = ReadLog(kiss, kiss.size());
    const Read got = ReadLog(json, json.size());
    EXPECT_EQ(got.csv, want.csv);
    EXPECT_EQ(got.windowCsv, want.csv);
    EXPECT_EQ(got.rawLog, want.rawLog);
    EXPECT_EQ(BadLinesText(got.bad), "1 bad entry skipped (entry 3)");
}

// A file of bytes that gives no frame is told apart from an empty log: the front ends name
// it. Each log of a selection is judged alone, by the tool's reading and the window's.
TEST(Satnogs, ALogThatGivesNoFrameIsToldApartFromAnEmptyOne) {
    const std::string good = "2024-03-05 04:12:40|" + Hex(NthBeacon(1)) + "\n";
    const struct {
        const char* name;
        Bytes log;
        bool noFrame;
    } cases[] = {
        {"no byte", {}, false},
        {"an image", B({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H'}), true},
        {"text without a FEND", Text("hello\n"), true},
        {"FENDs alone", Bytes(100, 0xC0), true},
        {"one KISS frame", Kiss(B({0x00, 0x41})), false},
        {"a SatNOGS header alone", Text("timestamp|frame\r\n"), false},
        {"an empty JSON array", Text("[]"), false},
        {"a good SatNOGS line", Text(good), false},
        {"bad SatNOGS lines alone", Text("2024-03-05 04:12:40|8A8\n2024-03-05 04:12:41|\n"), true},
        {"bad JSON entries alone", Text("[{\"frame\": \"8A\"}]"), true},
        {"a frame over the limit alone",
         Cat({B({0xC0}), Bytes(StreamingExport::kFrameLimit + 10, 0x41), B({0xC0})}), false},
    };
    StreamingExport streamed({});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // After a log that gave frames: the findings are the log's own.
        streamed.Feed(Kiss(NthBeacon(1)));
        ASSERT_FALSE(streamed.EndLog());
        streamed.Feed(c.log);
        ASSERT_FALSE(streamed.EndLog());
        EXPECT_EQ(streamed.LastLog().NoFrame(), c.noFrame);
        EXPECT_EQ(streamed.LastLog().bytes, c.log.size());

        TelemetryState state;
        KissDecoder decoder(state);
        decoder.Feed(c.log);
        ASSERT_FALSE(decoder.Finish());
        EXPECT_EQ(decoder.LastLog().NoFrame(), c.noFrame);
    }
}

TEST(Satnogs, AJsonLogThatIsNoArrayOfFramesFails) {
    for (const char* text : {"[{\"frame\": \"00\", ", "[1, 2] x", "{\"frame\": \"00\"}"}) {
        SCOPED_TRACE(text);
        StreamingExport streamed({});
        streamed.Feed(Text(text));
        const Status failed = streamed.EndLog();
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->action, "cannot read");
        EXPECT_EQ(streamed.Stats().frames, 0u);
    }
}

// The form is told by content: a KISS log stays KISS even where its bytes hold a date and a
// bar, and a log after a SatNOGS one is told anew.
TEST(Satnogs, TheFormIsToldByContent) {
    const struct {
        const char* head;
        LogForm form;
    } cases[] = {
        {"2024-03-05 04:12:40|8A84", LogForm::SatnogsText},
        {"\xEF\xBB\xBF"
         "2024-03-05T04:12:40Z|8A",
         LogForm::SatnogsText},
        {"  \r\n [", LogForm::SatnogsJson},
        {"{\"detail\": \"Not found.\"}", LogForm::SatnogsJson},
        {"\xC0\x00"
         "2024-03-05 04:12:40|\xC0",
         LogForm::Kiss},
        {"2024-03-05 04:12:40\xC0|", LogForm::Kiss},
        {"2024-03-05 04:12:40\n|", LogForm::Kiss},
        {"2024-03", LogForm::Kiss},
        {"", LogForm::Kiss},
        // A header line, alone or cut off by the head's end.
        {"timestamp|frame\n2024-03-05 04:12:40|8A84", LogForm::SatnogsText},
        {"\xEF\xBB\xBF"
         "Timestamp | Frame\r\n",
         LogForm::SatnogsText},
        {"timestamp|frame|observer|station|app_sou", LogForm::SatnogsText},
        {"timestamp frame\n2024-03-05 04:12:40|8A84", LogForm::Kiss},
        {"ab|c1\n", LogForm::Kiss},
        {"\x89PNG\r\n\x1A\n", LogForm::Kiss},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(DetectLogForm(Text(c.head)), c.form);
    }
    StringSink csv;
    StreamingExport streamed({.csv = &csv});
    streamed.Feed(TextLog({"2024-03-05 04:12:40|" + Hex(NthBeacon(1)) + "\n"}));
    EXPECT_FALSE(streamed.EndLog());
    streamed.Feed(Cat({Kiss(TimeFrame("2024-03-05 05:00:00")), Kiss(NthBeacon(2))}));
    EXPECT_FALSE(streamed.EndLog());
    EXPECT_EQ(streamed.Stats().beacons, 2u);
    EXPECT_EQ(streamed.LastBadLines().count, 0u);
}
