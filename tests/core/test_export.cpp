/*
 * Exercises the export side of the program: CSV and report text written into a StringSink,
 * fixed-point number formatting, extra CSV columns from a BeaconExtras, output and dialog path
 * handling, AtomicOutputFile's replace-on-commit behaviour, and reading keys from settings text.
 * TwoBeacons builds the decoded state that the byte-for-byte CSV and report tests share. The
 * TempDir fixture gives each file-system test its own fresh folder and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/KissBytes.h"
#include "core/Process.h"
#include "core/Unprivileged.h"
#include "export/AtomicOutputFile.h"
#include "export/BeaconExtras.h"
#include "export/Exports.h"
#include "export/OutputPath.h"
#include "loading/KissReader.h"
#include "loading/Selection.h"
#include "state/FsPath.h"

using namespace velmira;
using namespace velmira::test;
namespace fs = std::filesystem;

namespace {

// The CSV header every CSV test expects exactly. Cells are split by ';' and each line, the header
// included, ends with a ';' before CRLF.
const char kHeader[] =
    "time;MCU Temperature;PA Temperature;Last RX RSSI;Last RX RF Error;TX Packets;RX Packets;TX "
    "Bytes;"
    "RX Bytes;Active Configuration;Number of Reboots;Cause of Reboot;last Pkt Timestamp;Background "
    "RSSI;"
    "TX Duty Time;Total TX Packets;Total RX Packets;Total TX Bytes;Total RX Bytes;\r\n";

// Two beacons, the first before any timestamp frame, the second after one.
TelemetryState TwoBeacons() {
    // Decoded fresh for each call, so tests that share this state cannot alter one another's.
    TelemetryState state;
    KissDecoder d(state);
    // All-zero payload, so every field except the two set below reads 0 in the expected output.
    Bytes payload(kPayloadLength, 0);
    payload[0] = 0xFF;  // MCU temperature -3.5: FF DD
    payload[1] = 0xDD;
    // Signed 16-bit 0xFF92 is -110.
    payload[4] = 0xFF;  // RSSI -110
    payload[5] = 0x92;
    // The second beacon has an empty payload and follows the time frame. It therefore carries the
    // time text and all-zero values, while the first keeps an empty time cell.
    d.Feed(Cat({Kiss(Beacon("CQ", "QX0ZZ", payload)), Kiss(TimeFrame("2024-03-05 10:15:30")),
                Kiss(Beacon("CQ", "QX0ZZ", {}))}));
    d.Finish();
    return state;
}

std::string ReadAll(const fs::path& p) {
    // Binary mode keeps CRLF line ends unchanged on Windows, so the byte comparisons hold.
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class TempDir : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed, test name and UserTag make the folder name distinct per test and per
        // user, so runs side by side do not share a folder.
        dir = fs::temp_directory_path() /
              ("velmira-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "-" +
               UserTag());
        // Clears any folder left by an earlier run under the same name before making it anew.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        // Gives the owner full rights back before removal, since ReadOnlyFolderFailsToOpen strips
        // its folder's write permission.
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }
    fs::path dir;
};

TEST(Csv, ByteForByte) {
    const TelemetryState state = TwoBeacons();
    StringSink sink;
    // The "," argument is the decimal separator, not the cell separator: -3.5 comes out as "-3,5",
    // while cells stay split by ';'.
    WriteCsv(state.records, DefaultFieldNames(), ",", sink);
    const std::string expected = std::string(kHeader) +
                                 ";-3,5;0;-110;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n"
                                 "2024-03-05 10:15:30;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;\r\n";
    EXPECT_EQ(sink.text, expected);

    StringSink empty;
    // An empty store still writes the header line and nothing after it.
    WriteCsv(RecordStore{}, DefaultFieldNames(), ".", empty);
    EXPECT_EQ(empty.text, kHeader);
}

// WriteFixed writes into a caller's buffer and returns the length written. Halves round away from
// zero (-0.0005 gives -0.001), and a result that rounds to zero is written without a minus sign.
// The separator may be several bytes long.
TEST(Csv, WriteFixedRoundsHalfAwayFromZeroWithoutANegativeZero) {
    const struct {
        double value;
        int decimals;
        const char* separator;
        const char* text;
    } cases[] = {
        {0, 3, ".", "0.000"},
        {-0.0004, 3, ".", "0.000"},
        {-0.0005, 3, ".", "-0.001"},
        {12.34567, 3, ",", "12,346"},
        {359.9996, 3, ".", "360.000"},
        {-5280.5, 0, ".", "-5281"},
        {7.0, 0, ",", "7"},
        {-1234567.25, 1, ".", "-1234567.3"},
        {1e12, 3, ".", "1000000000000.000"},
        {0.05, 6, "\xD9\xAB",
         "0\xD9\xAB"
         "050000"},
    };
    for (const auto& c : cases) {
        // 64 bytes leaves room for the longest case, the 17 characters of 1e12 with three
        // decimals.
        char text[64];
        EXPECT_EQ(std::string(text, WriteFixed(text, c.value, c.decimals, c.separator)), c.text)
            << c.value;
    }
}

// Values that follow a beacon's time, and none before a time is known.
class TimeExtras : public BeaconExtras {
  public:
    std::span<const ExtraColumn> Columns() const override { return columns_; }
    // Fills one value per column, in the order Columns gives them. A false return leaves that
    // line's extra cells empty.
    bool At(double unixSeconds, std::span<double> values) override {
        ++calls;
        if (unixSeconds < 1709596800) return false;  // before 2024-03-05: no value
        values[0] = unixSeconds - 1709633700;        // seconds after 10:15:00
        // At 10:15:30 this gives 30 s and -30012 Hz, which the 0-decimal column writes as
        // "-30012".
        values[1] = -values[0] * 1000.4;
        return true;
    }
    int calls = 0;

  private:
    // The second member of each entry is that column's decimal count: 30 with 3 decimals and ","
    // as separator is written "30,000".
    static constexpr ExtraColumn columns_[] = {{"after_s", 3}, {"doppler_hz", 0}};
};

// The extras' columns come last, after the stations of a merge too; a line without a time, or
// with a time the extras have no value at, has empty cells.
TEST(Csv, ExtraColumnsComeLast) {
    TimeExtras extras;
    StringSink sink;
    CsvWriter writer(sink, ",", &extras);
    writer.WriteHeader(DefaultFieldNames());
    std::array<std::uint8_t, kBeaconLength> beacon{};
    // An empty time leaves the extra cells empty; the expected call count shows At is not called
    // for this line.
    writer.WriteBeacon("", beacon.data());
    writer.WriteBeacon("2024-03-05 10:15:30", beacon.data());
    // The third argument adds the cell "2" after the beacon's fields and before the extras' cells.
    writer.WriteBeacon("2024-03-05 10:15:30", beacon.data(), 2);
    // A time before the extras' first value makes At return false, so both extra cells stay empty.
    writer.WriteBeacon("2001-01-01 00:00:00", beacon.data());
    writer.Flush();
    const std::string zeros = "0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;";
    const std::string header = kHeader;
    // The header's trailing CRLF is cut off so the extras' column names extend the same line.
    EXPECT_EQ(sink.text, header.substr(0, header.size() - 2) + "after_s;doppler_hz;\r\n" + ";" +
                             zeros + ";;\r\n" + "2024-03-05 10:15:30;" + zeros +
                             "30,000;-30012;\r\n" + "2024-03-05 10:15:30;" + zeros +
                             "2;30,000;-30012;\r\n" + "2001-01-01 00:00:00;" + zeros + ";;\r\n");
    EXPECT_EQ(extras.calls, 2);  // a time's values serve the lines after it
}

TEST(Report, ByteForByte) {
    const TelemetryState state = TwoBeacons();
    StringSink sink;
    // Shows record 1 with "." as the decimal separator, next to the whole raw frame log.
    WriteReport(ViewOfRecord(state, 1, "."), state.rawLog, sink);
    // The header's 17 bytes, zeros up to the payload, its first 6 bytes as written, zeros.
    const std::string beaconHex = "0086A24040404060A2B060B4B4406103F000000000FFDD0000FF92" +
                                  std::string(2 * (kPayloadLength - 6), '0');
    std::string expected =
        std::string(kReportBanner) + "\r\n" + std::string(53, '=') + "\r\n\r\n\r\n\r\n";
    // Each label is padded to 20 characters. Temperatures and RSSI values carry units, and the
    // other fields are bare numbers.
    const char* lines[] = {"MCU Temperature     : -3.5 C",   "PA Temperature      : 0 C",
                           "Last RX RSSI        : -110 dBm", "Last RX RF Error    : 0",
                           "TX Packets          : 0",        "RX Packets          : 0",
                           "TX Bytes            : 0",        "RX Bytes            : 0",
                           "Active Configuration: 0",        "Number of Reboots   : 0",
                           "Cause of Reboot     : 0",        "last Pkt Timestamp  : 0",
                           "Background RSSI     : 0 dBm",    "TX Duty Time        : 0",
                           "Total TX Packets    : 0",        "Total RX Packets    : 0",
                           "Total TX Bytes      : 0",        "Total RX Bytes      : 0"};
    for (const char* l : lines) expected += std::string(l) + "\r\n";
    expected += "\r\nRaw frames:\r\n";
    // The first beacon arrived before any time frame, so its log line starts with an empty time.
    expected += " | " + beaconHex + "\r\n";
    // The time frame is logged under its own time, as its command byte followed by its text.
    expected += "2024-03-05 10:15:30 | 00323032342D30332D30352031303A31353A3330\r\n";
    expected += "2024-03-05 10:15:30 | 0086A24040404060A2B060B4B4406103F0" +
                std::string(2 * (kBeaconLength - 17), '0') + "\r\n";
    expected += "\r\n";
    EXPECT_EQ(sink.text, expected);
}

// Without a record the window shows one of zeros with units and an empty reception time.
TEST(Report, ViewWithoutARecordAndEmptyLog) {
    StringSink sink;
    // Empty state and empty log: nothing to show must still give the full layout.
    WriteReport(ViewOfRecord(TelemetryState{}, 1, "."), RawFrameLog{}, sink);
    EXPECT_NE(sink.text.find("\r\n\r\n\r\n\r\nMCU Temperature     : 0 C\r\n"), std::string::npos);
    EXPECT_NE(sink.text.find("\r\nLast RX RSSI        : 0 dBm\r\nLast RX RF Error    : 0\r\n"),
              std::string::npos);
    // An empty log still writes the "Raw frames:" heading, followed by a blank line.
    EXPECT_TRUE(sink.text.ends_with("Total RX Bytes      : 0\r\n\r\nRaw frames:\r\n\r\n"));
}

TEST(Report, PadRight) {
    // Names shorter than the width get trailing spaces. Names of the width or longer come back
    // unchanged, and a negative width adds nothing.
    EXPECT_EQ(PadRight("MCU Temperature", 20), "MCU Temperature     ");
    EXPECT_EQ(PadRight("Active Configuration", 20), "Active Configuration");
    EXPECT_EQ(PadRight("A name longer than twenty", 20), "A name longer than twenty");
    EXPECT_EQ(PadRight("", 3), "   ");
    EXPECT_EQ(PadRight("x", -5), "x");
}

// Only the last path component's extension is replaced. Dots in folder names are left alone, both
// separators are recognised, a bare trailing dot is replaced, and an empty path stays empty.
TEST(OutputPath, ReplacesOnlyTheFileNamesExtension) {
    const char* cases[][2] = {
        {"/data/pass1.kss", "/data/pass1.csv"},
        {"/data/logs.old/pass1.kss", "/data/logs.old/pass1.csv"},
        {"/data/logs.old/pass1", "/data/logs.old/pass1.csv"},
        {"C:\\logs.old\\pass1.kss", "C:\\logs.old\\pass1.csv"},
        {"C:\\pass1.kss", "C:\\pass1.csv"},
        // A drive's root folder "C:\\" joined with "\\" and the name, as the Open command does.
        {"C:\\\\pass1.kss", "C:\\\\pass1.csv"},
        {"C:\\\\pass1", "C:\\\\pass1.csv"},
        {"C:/logs.old/pass1", "C:/logs.old/pass1.csv"},
        {"pass.1.kss", "pass.1.csv"},
        {"pass1", "pass1.csv"},
        {"pass1.", "pass1.csv"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(OutputPathFor(c[0], ".csv"), c[1]) << c[0];
    EXPECT_EQ(OutputPathFor("/data/pass1.kss", ".tlm"), "/data/pass1.tlm");
}

// The dialog gives a drive's root folder with its backslash ("C:\\"); joining it with "\\"
// and each name doubles the backslash, which Windows reads as one.
TEST(Selection, DriveRootFolder) {
    // The dialog's buffer holds the folder followed by NUL-separated file names. Subtracting one
    // from sizeof drops the literal's own final NUL, keeping the inner ones.
    const char kResult[] = "C:\\\0pass2.kss\0Pass1.kss";
    const std::string result(kResult, sizeof kResult - 1);
    std::vector<std::string> paths = ParseDialogResult(result, '\\');
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\\\pass2.kss", "C:\\\\Pass1.kss"}));
    SortForReading(paths);
    EXPECT_EQ(paths, (std::vector<std::string>{"C:\\\\Pass1.kss", "C:\\\\pass2.kss"}));
    // Building from single-backslash paths yields the same buffer, so parsing and building are
    // inverses for a drive root.
    EXPECT_EQ(BuildDialogResult({"C:\\pass2.kss", "C:\\Pass1.kss"}, '\\'), result);
    EXPECT_EQ(OutputPathFor(paths.back(), ".tlm"), "C:\\\\pass2.tlm");
}

TEST_F(TempDir, OutputAppearsOnlyOnCommit) {
    const fs::path target = dir / "out.csv";
    { std::ofstream(target) << "old"; }
    Status error;
    auto out = AtomicOutputFile::Open(target.string(), error);
    ASSERT_TRUE(out) << error->Message();
    out->Write("new content");
    // Written bytes go elsewhere until Commit, so the target still reads "old".
    EXPECT_EQ(ReadAll(target), "old");
    // Commit returns an empty Status on success.
    EXPECT_FALSE(out->Commit().has_value());
    EXPECT_EQ(ReadAll(target), "new content");
    // One entry means the temporary file became the target and none is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    // Abandoned before commit: the old file stays and no temporary file is left.
    out = AtomicOutputFile::Open(target.string(), error);
    out->Write("partial");
    // Destroying the file without Commit must discard the temporary file.
    out.reset();
    EXPECT_EQ(ReadAll(target), "new content");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

// Writing through a link replaces the file it names, not the link: a link to a log folder's
// CSV must keep pointing there.
TEST_F(TempDir, OutputThroughALinkReplacesTheFileItNames) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need a privilege on Windows, and MinGW makes none";
#endif
    const fs::path target = dir / "real.csv";
    const fs::path link = dir / "link.csv";
    { std::ofstream(target) << "old"; }
    fs::create_symlink(target, link);
    Status error;
    auto out = AtomicOutputFile::Open(link.string(), error);
    ASSERT_TRUE(out) << error->Message();
    out->Write("new");
    EXPECT_FALSE(out->Commit().has_value());
    // The link is still a link after the commit, and the new bytes reached the file it names.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(target), "new");
}

TEST_F(TempDir, OutputFailuresNameThePath) {
    Status error;
    // Fails when the parent folder does not exist, and the message includes the full path as
    // FromFsPath renders it.
    EXPECT_FALSE(AtomicOutputFile::Open((dir / "missing" / "x.csv").string(), error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->Message().find(FromFsPath(dir / "missing" / "x.csv")), std::string::npos);

    // Opening a folder as the target fails with that reason text.
    EXPECT_FALSE(AtomicOutputFile::Open(dir.string(), error));
    EXPECT_EQ(error->reason, "is a directory");
}

TEST_F(TempDir, ReadOnlyFolderFailsToOpen) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder's read-only attribute does not stop files being made in it";
#else
    if (RerunAsNobody()) return;
#endif
    // Read and execute only: no file, temporary or final, can be created in the folder.
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
    Status error;
    EXPECT_FALSE(AtomicOutputFile::Open((dir / "x.csv").string(), error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason, "Permission denied");
    EXPECT_NE(error->Message().find("x.csv"), std::string::npos);
    // Restores write permission before TearDown tries to remove the folder.
    fs::permissions(dir, fs::perms::owner_all);
}

TEST(AtomicOutputFile, SpecialFilesAreWrittenDirectly) {
    Status error;
#ifdef _WIN32
    // A device outside the file system: a temporary "NUL.tmp..." would be the device too, and
    // the rename over it would fail.
    auto out = AtomicOutputFile::Open("NUL", error);
    ASSERT_TRUE(out) << error->Message();
    out->Write("x");
    EXPECT_FALSE(out->Commit().has_value());
#else
    // A character device is written in place, not through a temporary file renamed over it.
    auto out = AtomicOutputFile::Open("/dev/null", error);
    ASSERT_TRUE(out);
    out->Write("x");
    EXPECT_FALSE(out->Commit().has_value());
    EXPECT_TRUE(fs::is_character_file("/dev/null"));  // never renamed over

    // /dev/full accepts the open but fails the write. The failure surfaces from Commit, and the
    // message names the device.
    out = AtomicOutputFile::Open("/dev/full", error);
    ASSERT_TRUE(out);
    out->Write("x");
    const Status s = out->Commit();
    ASSERT_TRUE(s);
    EXPECT_NE(s->Message().find("/dev/full"), std::string::npos);
#endif
}

TEST(Settings, ImagePath) {
    struct {
        const char* name;
        const char* text;
        const char* expected;
    } cases[] = {
        {"none", "", "DEFAULT/"},
        {"plain", "IMAGE_PATH=/snaps/\n", "/snaps/"},
        {"key any case, value kept", "image_path = /Data/Snaps/ \n", "/Data/Snaps/"},
        {"comment", "#IMAGE_PATH=/x/\n", "DEFAULT/"},
        {"no equals", "IMAGE_PATH /x/\n", "DEFAULT/"},
        {"last wins", "IMAGE_PATH=/a/\nIMAGE_PATH=/b/\n", "/b/"},
        {"empty value", "IMAGE_PATH=\n", ""},
        {"further equals", "IMAGE_PATH=/a=b/\n", "/a=b/"},
        {"other key", "OTHER=/x/\n", "DEFAULT/"},
        {"tab is text", "IMAGE_PATH=\t/x/\n", "\t/x/"},
        {"crlf and no final newline", "# c\r\n\r\nIMAGE_PATH = /c/\r\nIMAGE_PATH=/d/", "/d/"},
        {"binary junk", "\x01\xff\xfe=\x7fjunk\nIMAGE_PATH=/e/\n", "/e/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImagePathFromSettings(c.text, "DEFAULT/"), c.expected) << c.name;
    // A 1 MiB line before the key does not stop it being found.
    EXPECT_EQ(ImagePathFromSettings(std::string(1 << 20, 'x') + "\nIMAGE_PATH=/f/", "D"), "/f/");
    // An unreadable file yields the default.
    EXPECT_EQ(LoadImagePath("/nonexistent/conf.ini", "DEFAULT/"), "DEFAULT/");
}

TEST(Settings, OtherKeysAreReadAsImagePathIs) {
    const std::string text =
        "IMAGE_PATH=/snaps/\r\nkiss_server = station:8001 \nKISS_SERVER_X=no:1\n";
    // The whole key must match: KISS_SERVER_X is not read as KISS_SERVER, and the value is trimmed
    // as IMAGE_PATH's is.
    EXPECT_EQ(SettingFromText(text, "KISS_SERVER", "localhost:8001"), "station:8001");
    EXPECT_EQ(SettingFromText(text, "IMAGE_PATH", ""), "/snaps/");
    EXPECT_EQ(SettingFromText("IMAGE_PATH=/a/\n", "KISS_SERVER", "localhost:8001"),
              "localhost:8001");
    EXPECT_EQ(LoadSetting("/nonexistent/conf.ini", "KISS_SERVER", "d:1"), "d:1");
}

}  // namespace
