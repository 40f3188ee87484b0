#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "core/Process.h"
#include "export/RawFrameLogText.h"
#include "loading/KissReader.h"

using namespace velmira;
using namespace velmira::test;

namespace {

Bytes Prefix(const Bytes& bytes, std::size_t n) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
}

// Reads bytes fed in pieces of `piece` bytes (0: all at once) and returns the raw log lines.
std::vector<std::string> LogLines(const Bytes& stream, std::size_t piece = 0,
                                  TelemetryState* keep = nullptr) {
    TelemetryState local;
    TelemetryState& state = keep != nullptr ? *keep : local;
    KissDecoder decoder(state);
    if (piece == 0) {
        decoder.Feed(stream);
    } else {
        for (std::size_t at = 0; at < stream.size(); at += piece)
            decoder.Feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
    }
    decoder.Finish();
    StringSink sink;
    WriteRawFrameLog(state.rawLog, sink);
    std::vector<std::string> lines;
    std::size_t from = 0;
    while (from < sink.text.size()) {
        const std::size_t eol = sink.text.find("\r\n", from);
        lines.push_back(sink.text.substr(from, eol - from));
        from = eol + 2;
    }
    return lines;
}

struct FramingCase {
    const char* name;
    Bytes stream;
    std::vector<std::string> lines;
};

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, SplitsAndUnescapesLikeKiss) {
    const FramingCase& c = GetParam();
    EXPECT_EQ(LogLines(c.stream), c.lines);
    // Any split of the stream into pieces must give the same frames.
    for (std::size_t piece : {1u, 2u, 3u})
        EXPECT_EQ(LogLines(c.stream, piece), c.lines) << "piece " << piece;
}

INSTANTIATE_TEST_SUITE_P(
    Kiss, Framing,
    ::testing::Values(
        FramingCase{"one_frame", B({0xC0, 0x00, 0x41, 0x42, 0xC0}), {" | 004142"}},
        // Frames that share one FEND are both read, as every KISS implementation does.
        FramingCase{
            "shared_fend", B({0xC0, 0x00, 0xF1, 0xC0, 0x00, 0xF2, 0xC0}), {" | 00F1", " | 00F2"}},
        FramingCase{"own_fends",
                    B({0xC0, 0x00, 0xF1, 0xC0, 0xC0, 0x00, 0xF2, 0xC0}),
                    {" | 00F1", " | 00F2"}},
        FramingCase{"leading_junk_ignored",
                    B({0x0A, 0xC0, 0x00, 0xF1, 0xC0, 0xC0, 0x00, 0xF2, 0xC0}),
                    {" | 00F1", " | 00F2"}},
        FramingCase{"doubled_fend_makes_no_frame", B({0xC0, 0xC0, 0x00, 0xF1, 0xC0}), {" | 00F1"}},
        FramingCase{"ends_inside_frame", B({0xC0, 0x00, 0xF1, 0xF2}), {" | 00F1F2"}},
        FramingCase{"ends_on_fend", B({0xC0, 0x00, 0xF1, 0xC0}), {" | 00F1"}},
        FramingCase{"empty_file", B({}), {}}, FramingCase{"no_fend", B({0x00, 0x41, 0x42}), {}},
        FramingCase{"only_fends", B({0xC0, 0xC0, 0xC0, 0xC0}), {}},
        FramingCase{"unescape_pairs", B({0xC0, 0x00, 0xDB, 0xDC, 0xDB, 0xDD, 0xC0}), {" | 00C0DB"}},
        FramingCase{
            "tfesc_then_tfend_not_a_pair", B({0xC0, 0x00, 0xDB, 0xDD, 0xDC, 0xC0}), {" | 00DBDC"}},
        FramingCase{"lone_fesc_kept", B({0xC0, 0x00, 0xDB, 0x41, 0xC0}), {" | 00DB41"}},
        FramingCase{"fesc_fesc_tfend", B({0xC0, 0x00, 0xDB, 0xDB, 0xDC, 0xC0}), {" | 00DBC0"}},
        FramingCase{"fesc_last_before_fend", B({0xC0, 0x00, 0x41, 0xDB, 0xC0}), {" | 0041DB"}},
        FramingCase{"fesc_at_end_of_file", B({0xC0, 0x00, 0x41, 0xDB}), {" | 0041DB"}},
        FramingCase{"every_byte_escaped",
                    B({0xC0, 0xDB, 0xDC, 0xDB, 0xDD, 0xDB, 0xDC, 0xC0}),
                    {" | C0DBC0"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Framing, EscapedBeaconIsDecodedAndOddLengthsAreNot) {
    Bytes beacon = Beacon("CQ", "QX0ZZ", B({0xC0, 0xDB}));  // needs escaping: 77 bytes on the wire
    Bytes short74(beacon.begin(), beacon.end() - 1);
    Bytes long76 = beacon;
    long76.push_back(0);
    TelemetryState state;
    KissDecoder d(state);
    d.Feed(Cat({Kiss(beacon), Kiss(short74), Kiss(long76)}));
    d.Finish();
    EXPECT_EQ(d.Stats().frames, 3u);
    ASSERT_EQ(state.records.RecordCount(), 1u);
    EXPECT_EQ(state.records.Record(1).Values[0], static_cast<std::int16_t>(0xC0DB) / 10.0);
}

// The framing rules one byte at a time, as plainly as they can be written: what the
// framer's wide scans must agree with.
std::vector<Bytes> ReferenceFrames(const Bytes& stream) {
    std::vector<Bytes> frames;
    Bytes frame;
    bool inFrame = false;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        const std::uint8_t b = stream[i];
        if (b == kFend) {
            if (inFrame && !frame.empty()) frames.push_back(frame);
            frame.clear();
            inFrame = true;
        } else if (!inFrame) {
            continue;
        } else if (b == kFesc && i + 1 < stream.size() && stream[i + 1] == kTfend) {
            frame.push_back(kFend);
            ++i;
        } else if (b == kFesc && i + 1 < stream.size() && stream[i + 1] == kTfesc) {
            frame.push_back(kFesc);
            ++i;
        } else {
            frame.push_back(b);
        }
    }
    if (inFrame && !frame.empty()) frames.push_back(frame);
    return frames;
}

// Collects frames, and frames handed on as read (HandEscapedFrames) un-escaped by the
// reference, after checking that their pairs give their length.
struct Collect {
    std::vector<Bytes>* frames;
    void operator()(std::span<const std::uint8_t> f) const {
        frames->emplace_back(f.begin(), f.end());
    }
    void operator()(std::span<const std::uint8_t> f, std::size_t pairs) const {
        const std::vector<Bytes> unescaped =
            ReferenceFrames(Cat({B({kFend}), Bytes(f.begin(), f.end()), B({kFend})}));
        ASSERT_EQ(unescaped.size(), 1u);
        EXPECT_EQ(unescaped[0].size(), f.size() - pairs);
        frames->push_back(unescaped[0]);
    }
};

std::vector<Bytes> FramerFrames(const Bytes& stream, std::size_t piece, bool asRead = false) {
    std::vector<Bytes> frames;
    KissFramer framer(Collect{&frames});
    framer.HandEscapedFrames(asRead);
    for (std::size_t at = 0; at < stream.size(); at += piece)
        framer.Feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
    framer.Finish();
    return frames;
}

// Frames of 0 to 100 bytes, so that FENDs fall at every offset of the 64-byte blocks the
// framer scans, with escapes, lone FESCs and stray bytes between frames now and then.
TEST(Framing, WideScansAgreeWithByteByByteFraming) {
    std::mt19937 rng(7);
    Bytes stream;
    for (int frame = 0; frame < 3000; ++frame) {
        stream.push_back(kFend);
        const int length = static_cast<int>(rng() % 101);
        const bool escapes = rng() % 8 == 0;
        for (int i = 0; i < length; ++i) {
            const auto b = static_cast<std::uint8_t>(rng());
            if (b == kFend && !escapes) continue;
            stream.push_back(b == kFend ? kFesc : b);
            if (b == kFend) stream.push_back(kTfend);
            if (b == kFesc && escapes) stream.push_back(kTfesc);  // elsewhere a lone FESC
        }
        if (rng() % 16 == 0) stream.push_back(kFesc);  // a lone FESC before the FEND
    }
    const std::vector<Bytes> expected = ReferenceFrames(stream);
    ASSERT_GT(expected.size(), 2500u);
#ifdef VELMIRA_AVX2_SCAN
    const bool avx2 = Avx2ScanEnabled();
    for (const bool useAvx2 : {false, avx2}) {
        Avx2ScanEnabled() = useAvx2;
#else
    for (const bool useAvx2 : {false}) {
#endif
        for (const std::size_t piece : {stream.size(), std::size_t{63}, std::size_t{64},
                                        std::size_t{65}, std::size_t{1000}, std::size_t{1}}) {
            for (const bool asRead : {false, true}) {
                EXPECT_EQ(FramerFrames(stream, piece, asRead), expected)
                    << "piece " << piece << (useAvx2 ? " AVX2" : " SSE2")
                    << (asRead ? " as read" : "");
            }
        }
    }
#ifdef VELMIRA_AVX2_SCAN
    Avx2ScanEnabled() = avx2;
#endif
}

struct LimitCase {
    const char* name;
    Bytes stream;
    std::vector<Bytes> frames;
    std::uint64_t longFrames;
};

class FrameLimit : public ::testing::TestWithParam<LimitCase> {};

// The limit counts a frame's bytes after un-escaping, wherever the pieces are cut.
TEST_P(FrameLimit, LongFramesAreCountedNotHandedOn) {
    const LimitCase& c = GetParam();
    for (const std::size_t piece :
         {c.stream.size(), std::size_t{1}, std::size_t{2}, std::size_t{3}}) {
        std::vector<Bytes> frames;
        KissFramer framer(
            [&frames](std::span<const std::uint8_t> f) { frames.emplace_back(f.begin(), f.end()); },
            4);
        for (std::size_t at = 0; at < c.stream.size(); at += piece)
            framer.Feed(std::span(c.stream).subspan(at, std::min(piece, c.stream.size() - at)));
        framer.Finish();
        EXPECT_EQ(frames, c.frames) << "piece " << piece;
        EXPECT_EQ(framer.LongFrames(), c.longFrames) << "piece " << piece;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kiss, FrameLimit,
    ::testing::Values(
        LimitCase{"at_the_limit", B({0xC0, 1, 2, 3, 4, 0xC0}), {B({1, 2, 3, 4})}, 0},
        LimitCase{"over_then_next", B({0xC0, 1, 2, 3, 4, 5, 0xC0, 0x0A, 0xC0}), {B({0x0A})}, 1},
        LimitCase{"escapes_shorten",
                  B({0xC0, 1, 0xDB, 0xDC, 0xDB, 0xDD, 2, 0xC0}),
                  {B({1, 0xC0, 0xDB, 2})},
                  0},
        LimitCase{"escaped_over", B({0xC0, 1, 0xDB, 0xDC, 2, 3, 4, 0xC0, 0x0A}), {B({0x0A})}, 1},
        LimitCase{"open_at_the_end", B({0xC0, 0x0A, 0xC0, 1, 2, 3, 4, 5, 6, 7}), {B({0x0A})}, 1},
        LimitCase{"kept_fesc_tips_over", B({0xC0, 1, 2, 3, 4, 0xDB}), {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A frame without its closing FEND, read as a log is, in 1 MiB blocks: the framer holds no
// more than the limit and a block, however long the frame runs.
TEST(FrameLimit, AnOpenFrameHoldsNoMoreThanTheLimitAndABlock) {
    std::uint64_t handed = 0;
    KissFramer framer([&handed](std::span<const std::uint8_t>) { ++handed; }, 64 << 10);
    Bytes block(1 << 20, 0x41);
    for (std::size_t i = 1000; i + 1 < block.size(); i += 1000) {
        block[i] = 0xDB;  // escapes: the frame is copied as it is un-escaped
        block[i + 1] = 0xDC;
    }
    block[0] = 0xC0;
    framer.Feed(block);
    block[0] = 0x41;
    for (int i = 0; i < 20; ++i) framer.Feed(block);
    EXPECT_LE(framer.HeldBytes(), (64u << 10) + (2u << 20));
    framer.Feed(Kiss(B({0x00, 0x01})));
    framer.Finish();
    EXPECT_EQ(handed, 1u);
    EXPECT_EQ(framer.LongFrames(), 1u);
}

TEST(FrameBytes, EntriesFollowTheCurrentFrame) {
    TelemetryState state;
    state.CurrentFrameBytes().fill(0x77);
    ReadStats stats;
    ProcessFrame(state, B({0x00, 0x41, 0x42}), stats);
    EXPECT_EQ(state.CurrentFrameBytes()[1], 0x41);
    EXPECT_EQ(state.CurrentFrameBytes()[2], 0x42);
    EXPECT_EQ(state.CurrentFrameBytes()[3], 0);
    EXPECT_EQ(state.CurrentFrameBytes()[4], 0x77);  // not reached: keeps the older byte

    Bytes big(600);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i);
    ProcessFrame(state, big, stats);
    EXPECT_EQ(state.CurrentFrameBytes()[1], 1);
    EXPECT_EQ(state.CurrentFrameBytes()[512], static_cast<std::uint8_t>(512));

    state.CurrentFrameBytes().fill(0x77);
    ProcessFrame(state, Beacon("A", "B", {}), stats);
    EXPECT_EQ(state.CurrentFrameBytes()[kBeaconLength], 0);
    EXPECT_EQ(state.CurrentFrameBytes()[kBeaconLength + 1], 0x77);
}

struct TimestampCase {
    const char* name;
    Bytes frame;
    bool isTimestamp;
};

class Timestamp : public ::testing::TestWithParam<TimestampCase> {};

TEST_P(Timestamp, RecognisesDatedTextOnly) {
    EXPECT_EQ(IsTimestampFrame(GetParam().frame), GetParam().isTimestamp);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, Timestamp,
    ::testing::Values(
        TimestampCase{"year_2019", TimeFrame("2019-12-18 10:15:30"), true},
        TimestampCase{"year_2024", TimeFrame("2024-03-05 10:15:30"), true},
        TimestampCase{"year_1999", TimeFrame("1999-01-01 00:00:00"), true},
        TimestampCase{"date_only", TimeFrame("2024-03-05"), true},
        TimestampCase{"too_short", TimeFrame("2024-03-0"), false},
        TimestampCase{"not_a_date", TimeFrame("hello 2019-12-18"), false},
        TimestampCase{"control_char", TimeFrame("2024-03-05 10:15:30\n"), false},
        TimestampCase{"control_char_inside_long_text",
                      TimeFrame("2024-03-05 10:15:30 station A\x7F pass 1234"), false},
        TimestampCase{"long_text", TimeFrame("2024-03-05 10:15:30 station A pass 1234"), true},
        TimestampCase{"binary_with_201", Cat({B({0x00, 0x10, 0x32, 0x30, 0x31, 0xFF})}), false},
        TimestampCase{"empty", B({}), false}),
    [](const auto& info) { return std::string(info.param.name); });

// gr-satellites' reception-time frames: 9 bytes, 0x09, ms since 1970 big-endian.
struct BinaryTimeCase {
    const char* name;
    Bytes frame;
    const char* timeText;  // nullptr: not a timestamp frame
};

class BinaryTimestamp : public ::testing::TestWithParam<BinaryTimeCase> {};

TEST_P(BinaryTimestamp, SetsTheMillisecondTimeText) {
    const BinaryTimeCase& c = GetParam();
    EXPECT_EQ(IsTimestampFrame(c.frame), c.timeText != nullptr);
    // Escaped on the wire like any frame, and cut into pieces of 1 to 3 bytes.
    const Bytes stream = Cat(
        {Kiss(TimeFrame("2001-01-01 00:00:00")), Kiss(c.frame), Kiss(Beacon("CQ", "QX0ZZ", {}))});
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{3}}) {
        TelemetryState s;
        const std::vector<std::string> lines = LogLines(stream, piece, &s);
        ASSERT_EQ(lines.size(), 3u);
        const std::string expected = c.timeText != nullptr ? c.timeText : "2001-01-01 00:00:00";
        EXPECT_EQ(s.TimeText, expected) << "piece " << piece;
        EXPECT_EQ(lines[1].substr(0, expected.size() + 3), expected + " | ");
        EXPECT_EQ(s.records.Record(1).RxTime(), expected.substr(0, 19));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, BinaryTimestamp,
    ::testing::Values(
        BinaryTimeCase{"epoch", BinaryTimeFrame(0), "1970-01-01 00:00:00.000"},
        BinaryTimeCase{"pass", BinaryTimeFrame(1709633730123), "2024-03-05 10:15:30.123"},
        BinaryTimeCase{"leap_day", BinaryTimeFrame(951782400999), "2000-02-29 00:00:00.999"},
        // 0xC0 and 0xDB inside the time travel escaped and come back whole.
        BinaryTimeCase{"escaped_bytes", BinaryTimeFrame(0xC0DB00C0DBULL),
                       "1996-03-31 21:33:00.507"},
        BinaryTimeCase{"last_of_9999", BinaryTimeFrame(253402300799999ULL),
                       "9999-12-31 23:59:59.999"},
        BinaryTimeCase{"year_10000", BinaryTimeFrame(253402300800000ULL), nullptr},
        BinaryTimeCase{"all_ones", BinaryTimeFrame(~0ULL), nullptr},
        BinaryTimeCase{"eight_bytes", Cat({B({0x09}), Bytes(7, 0)}), nullptr},
        BinaryTimeCase{"ten_bytes", Cat({BinaryTimeFrame(0), B({0})}), nullptr},
        BinaryTimeCase{"data_command", Cat({B({0x00}), Bytes(8, 0)}), nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// A log may mix both kinds; each sets the time text in turn.
TEST(BinaryTimestamp, MixesWithTextTimestamps) {
    TelemetryState state;
    LogLines(Cat({Kiss(BinaryTimeFrame(1709633730123)), Kiss(Beacon("CQ", "QX0ZZ", {})),
                  Kiss(TimeFrame("2024-03-05 10:16:00")), Kiss(Beacon("CQ", "QX0ZZ", {})),
                  Kiss(BinaryTimeFrame(1709633790000)), Kiss(Beacon("CQ", "QX0ZZ", {}))}),
             0, &state);
    ASSERT_EQ(state.records.RecordCount(), 3u);
    EXPECT_EQ(state.records.Record(1).RxTime(), "2024-03-05 10:15:30");
    EXPECT_EQ(state.records.Record(2).RxTime(), "2024-03-05 10:16:00");
    EXPECT_EQ(state.records.Record(3).RxTime(), "2024-03-05 10:16:30");
    EXPECT_EQ(state.TimeText, "2024-03-05 10:16:30.000");
    // A new load keeps the time in force, binary or not, for beacons before their own.
    state.records.Reset();
    LogLines(Kiss(Beacon("CQ", "QX0ZZ", {})), 0, &state);
    ASSERT_EQ(state.records.RecordCount(), 1u);
    EXPECT_EQ(state.records.Record(1).RxTime(), "2024-03-05 10:16:30");
}

TEST(Timestamp, SetsTimeTextAndCarriesToBeaconsAndLines) {
    TelemetryState state;
    const std::vector<std::string> lines =
        LogLines(Cat({Kiss(B({0x00, 0x01})), Kiss(TimeFrame("2024-03-05 10:15:30.123456")),
                      Kiss(Beacon("CQ", "QX0ZZ", {})), Kiss(TimeFrame("garbage")),
                      Kiss(Beacon("CQ", "QX0ZZ", {}))}),
                 0, &state);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], " | 0001");
    EXPECT_EQ(lines[1].substr(0, 29), "2024-03-05 10:15:30.123456 | ");
    EXPECT_EQ(lines[4].substr(0, 29), "2024-03-05 10:15:30.123456 | ");
    EXPECT_EQ(state.TimeText, "2024-03-05 10:15:30.123456");
    ASSERT_EQ(state.records.RecordCount(), 2u);
    EXPECT_EQ(state.records.Record(1).RxTime(), "2024-03-05 10:15:30");
    EXPECT_EQ(state.records.Record(2).RxTime(), "2024-03-05 10:15:30");
}

TEST(Hex, ByteToHexAndHexToLong) {
    EXPECT_EQ(ByteToHex(0), "00");
    EXPECT_EQ(ByteToHex(10), "0A");
    EXPECT_EQ(ByteToHex(171), "AB");
    EXPECT_EQ(ByteToHex(255), "FF");
    struct {
        const char* text;
        std::int32_t value;
    } cases[] = {{"00", 0},        {"FF", 255},      {"ab", 171},         {"0x1F", 31},
                 {"0X1f", 31},     {"&HFF", 255},    {"&hff", 255},       {"", 0},
                 {"zz", 0},        {"1G", 1},        {"0x", 0},           {"7FFFFFFF", 0x7FFFFFFF},
                 {"FFFFFFFF", -1}, {"100000000", 0}, {"000000000FF", 255}};
    for (const auto& c : cases) EXPECT_EQ(HexToLong(c.text), c.value) << c.text;
}

}  // namespace

namespace {

TEST(Framing, HugeFrameIsKeptWhole) {
    // A 10 MB frame: larger than a storage block of the raw frame log, and escaped throughout.
    Bytes frame(10u << 20);
    for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes stream = Cat({Kiss(frame), Kiss(Beacon("CQ", "QX0ZZ", {}))});
    TelemetryState state;
    KissDecoder d(state);
    for (std::size_t at = 0; at < stream.size(); at += 1 << 20)
        d.Feed(std::span(stream).subspan(at, std::min<std::size_t>(1 << 20, stream.size() - at)));
    d.Finish();
    EXPECT_EQ(d.Stats().frames, 2u);
    EXPECT_EQ(state.records.RecordCount(), 1u);
    std::size_t line = 0;
    state.rawLog.ForEachLine([&](std::string_view, std::span<const std::uint8_t> f) {
        if (line++ == 0) {
            EXPECT_TRUE(std::equal(f.begin(), f.end(), frame.begin(), frame.end()));
        }
    });
    EXPECT_EQ(line, 2u);
}

// The window reads a file a block at a time; frames cut by a block's end, and the frame
// left open by the file's end, come out as from one whole read.
TEST(FileReader, BlockByBlockReadsWhatOneFeedReads) {
    Bytes stream;
    for (std::uint8_t k = 0; stream.size() < 2 * kReadBlockSize + 100; ++k) {
        const Bytes pair = Cat(
            {Kiss(TimeFrame("2024-03-05 10:15:30")), Kiss(Beacon("CQ", "QX0ZZ", {k, 0xC0, 0xDB}))});
        stream.insert(stream.end(), pair.begin(), pair.end());
    }
    stream.pop_back();  // the last beacon has no closing FEND
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velmira-blocks-" + UserTag() + ".kss");
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(stream.data()),
                  static_cast<std::streamsize>(stream.size()));
    }
    TelemetryState whole;
    LogLines(stream, 0, &whole);

    TelemetryState state;
    Status error;
    std::unique_ptr<KissFileReader> reader = KissFileReader::Open(state, path.string(), error);
    ASSERT_TRUE(reader) << error->Message();
    EXPECT_EQ(reader->Size(), stream.size());
    std::vector<std::uint64_t> progress;
    while (reader->ReadNextBlock()) progress.push_back(reader->BytesRead());
    EXPECT_FALSE(reader->ReadNextBlock());  // and stays ended

    EXPECT_EQ(progress,
              (std::vector<std::uint64_t>{kReadBlockSize, 2 * kReadBlockSize, stream.size()}));
    EXPECT_FALSE(reader->Error());
    EXPECT_EQ(reader->Stats().beacons, whole.records.RecordCount());
    EXPECT_EQ(state.records.RecordCount(), whole.records.RecordCount());
    StringSink got;
    StringSink expected;
    WriteRawFrameLog(state.rawLog, got);
    WriteRawFrameLog(whole.rawLog, expected);
    EXPECT_EQ(got.text, expected.text);
    // Windows removes no file that a reader still holds open.
    reader.reset();
    std::filesystem::remove(path);

    Status missing;
    EXPECT_FALSE(KissFileReader::Open(state, path.string(), missing));
    EXPECT_TRUE(missing);
}

// A log still being written is read up to its last complete frame: what follows, which the
// writer may be part-way through, is left unread and uncounted for a follower to take whole.
TEST(FileReader, ReadToTheLastFrameEndLeavesThePartAfterItUnread) {
    const Bytes time = Kiss(TimeFrame("2024-03-05 10:15:30"));
    const Bytes beacon = Kiss(Beacon("CQ", "QX0ZZ", {1, 0xC0, 2}));
    const std::size_t fesc = static_cast<std::size_t>(
        std::find(beacon.begin() + 1, beacon.end(), std::uint8_t{0xDB}) - beacon.begin());
    const Bytes both = Cat({time, beacon});
    const std::string line = "2024-03-05 10:15:30|0102030405\n";
    const struct {
        const char* what;
        Bytes log;
        std::size_t end;  // the bytes read
    } cases[] = {
        {"ends with a FEND", both, both.size()},
        {"cut inside a beacon", Cat({time, Prefix(beacon, 40)}), time.size() + 1},
        {"cut after a FESC", Cat({time, Prefix(beacon, fesc + 1)}), time.size() + 1},
        {"cut inside the first frame", Prefix(time, 9), 1},
        {"no FEND at all", Text("not yet a frame"), 0},
        // The scan back from the end goes through blocks.
        {"a long tail", Cat({time, Bytes(200000, 0x41)}), time.size()},
        {"a SatNOGS line cut", Text(line + line + "2024-03-05 10:15:31|0086"), 2 * line.size()},
    };
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("velmira-growing-" + ProcessTag() + ".kss");
    for (const auto& c : cases) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(c.log.data()),
                      static_cast<std::streamsize>(c.log.size()));
        }
        TelemetryState state;
        Status error;
        std::unique_ptr<KissFileReader> reader =
            KissFileReader::Open(state, path.string(), error, ReadEnd::LastFrameEnd);
        ASSERT_TRUE(reader) << error->Message();
        while (reader->ReadNextBlock()) {
        }
        EXPECT_FALSE(reader->Error()) << c.what;
        EXPECT_EQ(reader->BytesRead(), c.end) << c.what;
        // As a closed log of those bytes alone reads.
        TelemetryState prefix;
        LogLines(Prefix(c.log, c.end), 0, &prefix);
        EXPECT_EQ(state.rawLog.LineCount(), prefix.rawLog.LineCount()) << c.what;
        EXPECT_EQ(state.records.RecordCount(), prefix.records.RecordCount()) << c.what;
        StringSink got;
        StringSink expected;
        WriteRawFrameLog(state.rawLog, got);
        WriteRawFrameLog(prefix.rawLog, expected);
        EXPECT_EQ(got.text, expected.text) << c.what;
    }
    std::filesystem::remove(path);
}

}  // namespace
