// Live sources: a growing file, a KISS TCP server and the recording of what arrives, with
// real files and real sockets.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/KissBytes.h"
#include "core/LoopbackServer.h"
#include "export/Exports.h"
#include "live/FileFollower.h"
#include "live/FrameRecorder.h"
#include "live/LiveFramer.h"
#include "live/Reconnect.h"
#include "live/TcpStream.h"
#include "loading/KissReader.h"

namespace fs = std::filesystem;
using namespace velmira;
using namespace velmira::test;

namespace {

// A pass as a station logs it: timestamp frames and beacons, with other frames between.
Bytes PassLog(int beacons, bool withTimestamps = true, const Bytes& junk = {}) {
    Bytes log;
    auto add = [&log](const Bytes& part) { log.insert(log.end(), part.begin(), part.end()); };
    for (int i = 0; i < beacons; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2024-03-05 10:%02d:%02d", i / 60 % 60, i % 60);
        if (withTimestamps) add(Kiss(TimeFrame(time)));
        Bytes payload(kPayloadLength);
        for (std::size_t k = 0; k < payload.size(); ++k)
            payload[k] = static_cast<std::uint8_t>(i * 7 + static_cast<int>(k));
        payload[3] = 0xC0;  // escaped on the wire
        add(Kiss(Beacon("CQ", "QX0ZZ", payload)));
        if (i % 5 == 0) add(Kiss(B({0x00, 0x01, 0x02})));
        add(junk);
    }
    return log;
}

std::string CsvOf(const TelemetryState& state) {
    StringSink sink;
    WriteCsv(state.records, DefaultFieldNames(), ".", sink);
    return sink.text;
}

// The CSV of a log read as a file is.
std::string CsvOfBytes(const Bytes& log) {
    TelemetryState state;
    KissDecoder decoder(state);
    decoder.Feed(log);
    decoder.Finish();
    return CsvOf(state);
}

struct LiveState {
    TelemetryState state;
    ReadStats stats;
    std::vector<std::string> notes;
    LiveFramer framer;
    explicit LiveState(bool stamp, LiveFramer::Clock clock = {})
        : framer([this](std::span<const std::uint8_t> f) { ProcessFrame(state, f, stats); },
                 {.stampArrivals = stamp,
                  .clock = std::move(clock),
                  .onNote = [this](const std::string& n) { notes.push_back(n); }}) {}
};

// Feeds bytes in pieces of 1 to 100 bytes.
void FeedInPieces(LiveFramer& framer, const Bytes& bytes, std::mt19937& rng) {
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min<std::size_t>(1 + rng() % 100, bytes.size() - at);
        framer.Feed(std::span(bytes).subspan(at, n));
        at += n;
    }
}

// A frame as a SatNOGS export writes it: in hex, without the KISS command byte.
std::string SatnogsHex(const Bytes& frame) {
    std::string hex;
    for (const std::uint8_t b : std::span(frame).subspan(1)) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    return hex;
}

fs::path TempDir(const char* name) {
    const fs::path dir = fs::temp_directory_path() / (std::string("velmira-live-") + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void Append(const fs::path& p, std::span<const std::uint8_t> bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

TEST(LiveFramer, PiecesAndJunkGiveTheRecordsOfTheFile) {
    const Bytes log = PassLog(200);
    std::mt19937 rng(11);
    LiveState live(true);
    // Junk before the first FEND is ignored, as at the start of any stream.
    FeedInPieces(live.framer, Cat({B({0x41, 0x42, 0xDB}), log}), rng);
    EXPECT_EQ(CsvOf(live.state), CsvOfBytes(log));
    EXPECT_TRUE(live.framer.HasOwnTimestamps());
}

TEST(LiveFramer, StampsArrivalsUntilTheStreamSendsItsOwnTimestamps) {
    std::uint64_t now = 1709633730000;  // 2024-03-05 10:15:30 UTC
    LiveState live(true, [&now] { return now; });
    const Bytes beacon = Kiss(Beacon("CQ", "QX0ZZ", {}));
    live.framer.Feed(beacon);
    now += 61000;
    live.framer.Feed(beacon);
    live.framer.Feed(Kiss(BinaryTimeFrame(946684800000)));  // the stream's own: 2000-01-01
    now += 1000;
    live.framer.Feed(beacon);
    ASSERT_EQ(live.state.records.RecordCount(), 3u);
    EXPECT_EQ(live.state.records.RxTime(1), "2024-03-05 10:15:30");
    EXPECT_EQ(live.state.records.RxTime(2), "2024-03-05 10:16:31");
    EXPECT_EQ(live.state.records.RxTime(3), "2000-01-01 00:00:00");
    // A made-up timestamp frame before each of the first two beacons, none after.
    EXPECT_EQ(live.stats.frames, 6u);
    EXPECT_EQ(live.stats.timestamps, 3u);
}

TEST(LiveFramer, FrameGrowingPastTheLimitIsDroppedAndTheStreamGoesOn) {
    const Bytes before = Kiss(Beacon("CQ", "QX0ZZ", {}));
    const Bytes after = Kiss(Beacon("CQ", "QX1ZZ", {}));
    for (const std::size_t piece : {std::size_t{1000}, std::size_t{70000}}) {
        LiveState live(false);
        Bytes endless(LiveFramer::kFrameLimit + 10, 0x41);
        endless.insert(endless.begin(), 0xC0);
        const Bytes stream = Cat({before, endless, after});
        for (std::size_t at = 0; at < stream.size(); at += piece)
            live.framer.Feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)));
        EXPECT_EQ(live.framer.DroppedFrames(), 1u) << piece;
        EXPECT_EQ(live.notes.size(), 1u);
        ASSERT_EQ(live.state.records.RecordCount(), 2u) << piece;
        EXPECT_EQ(live.state.records.Record(2).Path(), "CQ     -> QX1ZZ ");
    }
    // A frame of just the limit is whole.
    LiveState live(false);
    Bytes big(LiveFramer::kFrameLimit - 1, 0x41);
    live.framer.Feed(Cat({Kiss(big), before}));
    EXPECT_EQ(live.framer.DroppedFrames(), 0u);
    EXPECT_EQ(live.stats.frames, 2u);
}

// A followed SatNOGS export grows by lines, which may arrive cut anywhere; a line cut off by
// a truncation is dropped with the rest, and a bad line is told as it comes.
TEST(LiveFramer, FollowedSatnogsLinesGiveTheRecordsOfTheFile) {
    const Bytes beacon = Beacon("CQ", "QX0ZZ", {7});
    const std::string hex = SatnogsHex(beacon);
    const Bytes lines = Text("2024-03-05 10:15:30|" + hex + "\n2024-03-05 10:15:31|" + hex +
                             "\nbad\n2024-03-05T10:15:32.250Z|" + hex + "\n");
    std::mt19937 rng(5);
    LiveState live(true);
    live.framer.ReadSatnogsLines();
    FeedInPieces(live.framer, lines, rng);
    ASSERT_EQ(live.state.records.RecordCount(), 3u);
    EXPECT_EQ(live.state.records.RxTime(3), "2024-03-05 10:15:32");
    EXPECT_EQ(CsvOf(live.state), [&] {
        TelemetryState state;
        KissDecoder decoder(state);
        decoder.Feed(lines);
        decoder.Finish();
        return CsvOf(state);
    }());
    EXPECT_EQ(live.notes, std::vector<std::string>{"1 bad line skipped (line 3)"});
    live.framer.Feed(Text("2024-03-05 10:15:33|" + hex.substr(0, 20)));
    live.framer.Restart();
    live.framer.Feed(Text("2024-03-05 10:15:34|" + hex + "\n"));
    EXPECT_EQ(live.state.records.RecordCount(), 4u);
    EXPECT_EQ(live.notes.size(), 1u);
}

// A followed file's form is told from its first line or frame, which may come byte by byte;
// a short KISS file is not held back for more bytes than it has.
TEST(LiveFramer, DetectFormReadsSatnogsLinesAndKissAlike) {
    const Bytes beacon = Beacon("CQ", "QX0ZZ", {7});
    const std::string hex = SatnogsHex(beacon);
    const Bytes lines = Text("2024-03-05 10:15:30|" + hex + "\n2024-03-05T10:15:31Z|" + hex + "\n");
    const Bytes kiss = Cat({Kiss(TimeFrame("2024-03-05 10:15:30")), Kiss(beacon)});
    for (const Bytes* log : {&lines, &kiss}) {
        LiveState live(false);
        live.framer.DetectForm();
        for (const std::uint8_t b : *log) live.framer.Feed(std::span(&b, 1));
        EXPECT_EQ(live.state.records.RecordCount(), log == &lines ? 2u : 1u);
        EXPECT_EQ(live.state.records.RxTime(1), "2024-03-05 10:15:30");
    }
    LiveState live(false);
    live.framer.DetectForm();
    live.framer.Feed(Kiss(TimeFrame("2024-03-05 10:15:30")));
    EXPECT_EQ(live.stats.timestamps, 1u);
}

TEST(FileFollower, ReadsWhatIsAppendedAndStartsOverOnTruncation) {
    const fs::path dir = TempDir("follow");
    const fs::path log = dir / "pass.kss";
    Append(log, {});
    Status error;
    auto follower = FileFollower::Open(log.string(), error);
    ASSERT_TRUE(follower) << error->Message();
    LiveState live(false);
    std::vector<FileFollower::Change> changes;
    auto poll = [&] {
        return follower->Poll([&](std::span<const std::uint8_t> b) { live.framer.Feed(b); },
                              [&](FileFollower::Change c) {
                                  changes.push_back(c);
                                  live.framer.Restart();
                              });
    };
    // Grown in steps whose cuts fall inside frames: a frame still open waits for its FEND.
    const Bytes whole = PassLog(30);
    const std::size_t cuts[] = {0, 1, 50, 51, 400, 1000, whole.size()};
    for (std::size_t i = 0; i + 1 < std::size(cuts); ++i) {
        Append(log, std::span(whole).subspan(cuts[i], cuts[i + 1] - cuts[i]));
        EXPECT_FALSE(poll().error);
    }
    EXPECT_EQ(CsvOf(live.state), CsvOfBytes(whole));
    EXPECT_TRUE(changes.empty());

    // A logger that starts its file again: the new content is read from its start.
    const Bytes second = PassLog(3);
    { std::ofstream truncate(log, std::ios::binary | std::ios::trunc); }
    Append(log, second);
    poll();
    ASSERT_EQ(changes.size(), 1u);
#ifndef _WIN32
    // A file replaced by another under the same name (renamed over it).
    const fs::path next = dir / "next.kss";
    Append(next, whole);
    fs::rename(next, log);
    poll();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[1], FileFollower::Change::Replaced);
#endif
    EXPECT_EQ(live.state.records.RecordCount(), 30u + 3u + (changes.size() == 2 ? 30u : 0u));
    follower.reset();  // Windows removes no file that is still open
    std::error_code ec;
    fs::remove_all(dir, ec);
}

namespace {

// A follower whose bytes go through a framer into a data set, with the changes it reported.
struct Followed {
    std::unique_ptr<FileFollower> follower;
    LiveState live{false};
    std::vector<FileFollower::Change> changes;

    explicit Followed(const fs::path& log) {
        Status error;
        follower = FileFollower::Open(log.string(), error);
        EXPECT_TRUE(follower) << error->Message();
    }
    FileFollower::PollResult Poll() {
        return follower->Poll([&](std::span<const std::uint8_t> b) { live.framer.Feed(b); },
                              [&](FileFollower::Change c) {
                                  changes.push_back(c);
                                  live.framer.Restart();
                              });
    }
};

void Rewrite(const fs::path& p, const Bytes& bytes) {
    { std::ofstream truncate(p, std::ios::binary | std::ios::trunc); }
    Append(p, bytes);
}

}  // namespace

// A file cut to nothing and written again beyond its old length before the next poll looks
// like a file that grew; the bytes before the read position tell the two apart. Logs that
// fit in one stdio buffer and logs that do not: no byte of the file as it was may be served.
TEST(FileFollower, FileRewrittenInPlaceBeforeThePollIsReadAgainFromItsStart) {
    const fs::path dir = TempDir("rewrite");
    const fs::path log = dir / "pass.kss";
    for (const int beacons : {3, 50}) {
        const Bytes before = PassLog(beacons);
        Bytes sameLength = before;  // other times and payloads, byte for byte as long
        for (auto& b : sameLength)
            if (b == '4') b = '5';
        const struct {
            const char* name;
            Bytes after;
            FileFollower::Change change;
        } cases[] = {
            {"another pass, longer", Cat({Kiss(TimeFrame("2024-03-06 00:00:00")), PassLog(100)}),
             FileFollower::Change::Truncated},
            {"another pass, as long", sameLength, FileFollower::Change::Truncated},
            {"the same pass, shorter", PassLog(1), FileFollower::Change::Truncated},
            // Its first bytes as they were: the rest reads on as appended.
            {"the same pass, grown", PassLog(100), FileFollower::Change::None},
        };
        for (const auto& c : cases) {
            // The first bytes read by a poll, or by the window's Open read and marked as read.
            for (const bool marked : {false, true}) {
                SCOPED_TRACE(std::to_string(beacons) + " beacons, " + c.name +
                             (marked ? ", marked read" : ", polled"));
                Rewrite(log, before);
                Followed f(log);
                if (marked) {
                    f.live.framer.Feed(before);
                    f.follower->MarkRead(before.size());
                } else {
                    f.Poll();
                }
                Rewrite(log, c.after);
                EXPECT_FALSE(f.Poll().error);
                const Bytes read =
                    c.change == FileFollower::Change::None ? c.after : Cat({before, c.after});
                EXPECT_EQ(CsvOf(f.live.state), CsvOfBytes(read));
                EXPECT_EQ(f.changes, c.change == FileFollower::Change::None
                                         ? std::vector<FileFollower::Change>{}
                                         : std::vector<FileFollower::Change>{c.change});
            }
        }
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
}

#ifndef _WIN32
// A rotating logger renames the log away and starts a new one under its name: what it had
// appended to the old one is read through the open file before the new one is taken up,
// also when a poll falls between the rename and the new file.
TEST(FileFollower, RotationReadsTheOldFileToItsEndFirst) {
    const Bytes old = PassLog(13);
    const std::size_t polled = PassLog(3).size();
    const Bytes fresh = PassLog(4, true, B({0xC0, 0x41, 0xC0}));
    for (const bool gap : {false, true}) {
        SCOPED_TRACE(gap ? "no file under the name for a poll" : "the new file at once");
        const fs::path dir = TempDir("rotate");
        const fs::path log = dir / "p.kss";
        Append(log, std::span(old).first(polled));
        Followed f(log);
        f.Poll();
        Append(log, std::span(old).subspan(polled));
        fs::rename(log, dir / "p.kss.0");
        if (gap) {
            EXPECT_TRUE(f.Poll().error);  // said, and read on
            EXPECT_EQ(f.live.state.records.RecordCount(), 13u);
        }
        Append(log, fresh);
        EXPECT_FALSE(f.Poll().error);
        EXPECT_EQ(f.changes, std::vector<FileFollower::Change>{FileFollower::Change::Replaced});
        EXPECT_EQ(CsvOf(f.live.state), CsvOfBytes(Cat({old, fresh})));
        f.follower.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}
#endif

TEST(FrameRecorder, AppendsFramesThatReadBackTheSame) {
    const fs::path dir = TempDir("record");
    const fs::path file = dir / "rec.kss";
    const Bytes earlier = Kiss(B({0x00, 0x7E}));
    Append(file, earlier);  // an existing recording is appended to, never truncated
    Status error;
    auto recorder = FrameRecorder::Open(file.string(), error);
    ASSERT_TRUE(recorder);
    const Bytes log = PassLog(20);
    LiveState live(true, [] { return std::uint64_t{1709633730000}; });
    LiveFramer recording(
        [&](std::span<const std::uint8_t> f) {
            EXPECT_FALSE(recorder->Write(f));
            ProcessFrame(live.state, f, live.stats);
        },
        {.stampArrivals = true,
         .clock = [] { return std::uint64_t{1709633730000}; },
         .onNote = {}});
    recording.Feed(PassLog(2, false));  // no own timestamps yet: stamped
    recording.Feed(log);
    recorder.reset();
    Bytes written;
    {
        std::ifstream in(file, std::ios::binary);
        written.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GE(written.size(), earlier.size());
    EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), written.begin()));
    EXPECT_EQ(CsvOfBytes(written), CsvOf(live.state));
    EXPECT_EQ(live.state.records.RxTime(1), "2024-03-05 10:15:30");
    Status bad;
    EXPECT_FALSE(FrameRecorder::Open((dir / "missing" / "x.kss").string(), bad));
    EXPECT_TRUE(bad);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

TEST(Reconnect, WaitsTwoSecondsThenLongerUpToThirty) {
    ReconnectSchedule s;
    std::vector<int> waits;
    for (int i = 0; i < 7; ++i) waits.push_back(s.NextWaitMs());
    EXPECT_EQ(waits, (std::vector<int>{2000, 4000, 8000, 16000, 30000, 30000, 30000}));
    s.Reset();
    EXPECT_EQ(s.NextWaitMs(), 2000);
}

TEST(TcpStream, ParsesHostAndPort) {
    struct {
        const char* text;
        bool ok;
        const char* host;
        unsigned port;
    } cases[] = {
        {"localhost:8001", true, "localhost", 8001},
        {"[::1]:8100", true, "::1", 8100},
        {"10.0.0.2:1", true, "10.0.0.2", 1},
        {"localhost", false, "", 0},
        {":8001", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:80x", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        std::uint16_t port = 0;
        EXPECT_EQ(ParseHostPort(c.text, host, port), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(host, c.host);
            EXPECT_EQ(port, c.port);
        }
    }
}

#ifndef _WIN32
// A real server on the loopback: beacons in pieces with junk between, a closed connection
// and a new one. Every frame that arrived whole is decoded as from a file.
TEST(TcpStream, ServerInPiecesWithReconnectGivesTheRecordsOfTheFile) {
    LoopbackServer server;
    // Junk between the frames: empty frames, a frame of stray bytes and a lone FESC.
    const Bytes first = PassLog(40, true, B({0xC0, 0xC0, 0x41, 0xDB, 0xC0}));
    const Bytes second = PassLog(25, true, B({0xC0, 0x0A, 0x0D, 0xC0}));
    std::thread sender([&] {
        std::mt19937 rng(5);
        for (const Bytes* part : {&first, &second}) {
            server.Accept();
            for (std::size_t at = 0; at < part->size();) {
                const std::size_t n = std::min<std::size_t>(1 + rng() % 100, part->size() - at);
                server.Send(std::span(*part).subspan(at, n));
                at += n;
            }
            server.CloseClient();
        }
    });
    LiveState live(true);
    std::vector<std::uint8_t> buffer(4096);
    for (int connection = 0; connection < 2; ++connection) {
        Status error;
        const auto stream = TcpStream::Connect("127.0.0.1", server.Port(), error);
        ASSERT_TRUE(stream) << error->Message();
        live.framer.Restart();
        for (;;) {
            const ByteStream::ReadResult r = stream->Read(buffer, 5000);
            if (r.bytes > 0) live.framer.Feed(std::span(buffer).first(r.bytes));
            if (r.closed) break;
            ASSERT_TRUE(r.bytes > 0) << "nothing arrived in 5 s";
        }
    }
    sender.join();
    EXPECT_EQ(CsvOf(live.state), CsvOfBytes(Cat({first, second})));
}

TEST(TcpStream, RefusedConnectionSaysWhy) {
    LoopbackServer server;
    const std::uint16_t port = server.Port();
    server.StopListening();
    Status error;
    EXPECT_FALSE(TcpStream::Connect("127.0.0.1", port, error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->Message().find("cannot connect"), std::string::npos) << error->Message();
}
#endif
