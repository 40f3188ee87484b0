/*
 * Checks beacon decoding and number text. Frames built by the KissBytes helpers go through
 * ProcessFrame into a TelemetryState, and the tests read back the record stored last: its field
 * values, address path and reception time, and how the store grows and resets. The number tests
 * pin NumberText to fixed strings, then require the fast writers of beacon values and readings to
 * match the general writer byte for byte, over every 16-bit reading and three separators. The last
 * tests cover which divisor and precision pairs count as exact, and how a locale's separator
 * becomes one export byte.
 */
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/KissBytes.h"
#include "decoding/Beacon.h"
#include "loading/KissReader.h"

using namespace velmira;
using namespace velmira::test;

namespace {

// Decodes one frame into state and returns the newest record. Records are numbered from 1, so
// Record(RecordCount()) is the one just added. The ReadStats is local and discarded.
TelemetryRecord DecodeOne(TelemetryState& state, const Bytes& frame) {
    ReadStats stats;
    ProcessFrame(state, frame, stats);
    return state.records.Record(state.records.RecordCount());
}

// Returns a zeroed payload with the bytes placed by frame position. Position must be at least
// kPayloadStart (21) and the bytes must end within the payload; for example, position 29 puts the
// first byte at payload[8].
Bytes PayloadWith(std::size_t position, std::initializer_list<int> bytes) {
    Bytes payload(kPayloadLength, 0);
    std::size_t i = position - 21;
    for (int b : bytes) payload[i++] = static_cast<std::uint8_t>(b);
    return payload;
}

// Each case sets big-endian bytes at a position and expects one field's value. {0, 200} is 200 in
// tenths, so 20; {255, 56} is 0xFF38, signed -200, so -20; four bytes of 255 read unsigned give
// 4294967295, not -1.
TEST(DecodeBeacon, FieldValues) {
    struct {
        std::size_t position;
        std::initializer_list<int> bytes;
        std::size_t field;
        double value;
    } cases[] = {
        {21, {0, 200}, 0, 20},
        {21, {255, 56}, 0, -20},
        {23, {255, 221}, 1, -3.5},
        {25, {255, 146}, 2, -110},
        {29, {0, 0, 1, 0}, 4, 256},
        {29, {255, 255, 255, 255}, 4, 4294967295.0},
        {45, {200}, 8, 200},
        {46, {1, 0}, 9, 256},
        {52, {0, 0, 11, 184}, 11, 3000},
        {56, {255, 141}, 12, -115},
        {71, {0, 0, 0, 4}, 17, 4},
    };
    for (const auto& c : cases) {
        TelemetryState state;
        const TelemetryRecord& r =
            DecodeOne(state, Beacon("CQ", "QX0ZZ", PayloadWith(c.position, c.bytes)));
        EXPECT_EQ(r.Values[c.field], c.value) << "field " << c.field;
    }
}

// Each destination byte is halved, rounding halves to even. 130 gives 65 'A', 132 gives 'B', 98
// gives '1' and 64 gives a space. The path is two six-character calls around " -> ", 16
// characters.
TEST(DecodeBeacon, AddressPathHalvesToTheEvenNeighbour) {
    TelemetryState state;
    Bytes frame = Beacon("", "QX0ZZ", {});
    const int dest[6] = {130, 132, 98, 64, 64, 64};
    for (int k = 0; k < 6; ++k) frame[1 + k] = static_cast<std::uint8_t>(dest[k]);
    EXPECT_EQ(DecodeOne(state, frame).Path(), "AB1    -> QX0ZZ ");

    // 131 (65.5) and 133 (66.5) both give 66 'B', 65 gives 32, and 255 gives 128, which is kept as
    // a raw byte, so the length stays 16.
    const int odd[6] = {131, 133, 65, 255, 64, 64};
    for (int k = 0; k < 6; ++k) frame[1 + k] = static_cast<std::uint8_t>(odd[k]);
    const std::string path = DecodeOne(state, frame).Path();
    EXPECT_EQ(path.substr(0, 3), "BB ");
    EXPECT_EQ(static_cast<unsigned char>(path[3]), 128);
    EXPECT_EQ(path.size(), 16u);
}

// The stored time is TimeText cut to its first 19 characters, the date and whole seconds. Shorter
// text, or none, is kept as it is.
TEST(DecodeBeacon, ReceptionTimeIsAtMost19Characters) {
    TelemetryState state;
    state.TimeText = "2019-12-18 10:15:30.123456";
    EXPECT_EQ(DecodeOne(state, Beacon("A", "B", {})).RxTime(), "2019-12-18 10:15:30");
    state.TimeText = "2019-12-18";
    EXPECT_EQ(DecodeOne(state, Beacon("A", "B", {})).RxTime(), "2019-12-18");
    state.TimeText.clear();
    EXPECT_EQ(DecodeOne(state, Beacon("A", "B", {})).RxTime(), "");
}

// With 70000 records, Record(70000) is the last one. After Reset the first record decodes a beacon
// whose payload is all zero, so field 4 must read 0, not the earlier 7.
TEST(RecordStore, GrowsPastAThousandAndResetsCleanly) {
    TelemetryState state;
    const Bytes frame = Beacon("CQ", "QX0ZZ", PayloadWith(29, {0, 0, 0, 7}));
    for (int i = 0; i < 70000; ++i) DecodeOne(state, frame);  // spans several storage chunks
    EXPECT_EQ(state.records.RecordCount(), 70000u);
    EXPECT_EQ(state.records.Record(70000).Values[4], 7);
    state.records.Reset();
    EXPECT_EQ(state.records.RecordCount(), 0u);
    state.TimeText = "2024-01-01 00:00:00";
    const TelemetryRecord r = DecodeOne(state, Beacon("X", "Y", {}));
    EXPECT_EQ(r.Values[4], 0);  // the reused slot is overwritten completely
    EXPECT_EQ(r.Path(), "X      -> Y     ");
    EXPECT_EQ(r.RxTime(), "2024-01-01 00:00:00");
}

// Values keep at most 15 significant digits, so 1/3 gets fifteen 3s and 123456789012345678
// switches to exponent form. Negative zero prints as 0, and the separator replaces only the
// decimal point.
TEST(NumberText, Formats) {
    struct {
        double value;
        const char* sep;
        const char* text;
    } cases[] = {
        {0, ".", "0"},
        {-0.0, ".", "0"},
        {23.5, ".", "23.5"},
        {23.5, ",", "23,5"},
        {-3.5, ".", "-3.5"},
        {-0.5, ".", "-0.5"},
        {-110, ".", "-110"},
        {4294967295.0, ".", "4294967295"},
        {-2147483648.0, ".", "-2147483648"},
        {2331 / 10.0, ".", "233.1"},
        {-3276.8, ".", "-3276.8"},
        {0.25, ".", "0.25"},
        {1.0 / 3, ".", "0.333333333333333"},
        {1.0 / 3, ",", "0,333333333333333"},
        {123456789012345678.0, ".", "1.23456789012346e+17"},
        // Each digit count, across the four-digit groups the integers are written in.
        {9, ".", "9"},
        {10, ".", "10"},
        {999, ".", "999"},
        {1000, ".", "1000"},
        {9999, ".", "9999"},
        {10000, ".", "10000"},
        {10203, ".", "10203"},
        {99999999, ".", "99999999"},
        {100000000, ".", "100000000"},
        {1000000007, ".", "1000000007"},
        {999999999999.0, ".", "999999999999"},
        {1000000000000.0, ".", "1000000000000"},
        {-10000000000001.0, ".", "-10000000000001"},
        {99999999999999.0, ".", "99999999999999"},
        {-1234567.8, ",", "-1234567,8"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText(c.value, c.sep), c.text) << c.value;
    // ValueText adds the unit of the field at the given index: " C" for field 0, " dBm" for field
    // 2, and nothing for field 3.
    EXPECT_EQ(ValueText(-3.5, 0, ","), "-3,5 C");
    EXPECT_EQ(ValueText(-110, 2), "-110 dBm");
    EXPECT_EQ(ValueText(7, 3), "7");
}

// The CSV writes a beacon's values from their integer readings; the text must be that of
// the decoded values, for every reading of the tenths fields and for random beacons.
TEST(NumberText, BeaconValuesMatchTheDecodedValuesText) {
    // The reference text: FieldValues decodes every field to a double, and AppendNumberText writes
    // each value followed by ';', the last one included.
    const auto expected = [](const Bytes& frame, const char* sep) {
        std::array<double, kFieldCount> values{};
        FieldValues(frame.data(), values);
        std::string text;
        for (const double v : values) {
            AppendNumberText(text, v, sep);
            text += ';';
        }
        return text;
    };
    // The text under test: a buffer of MaxBeaconValuesSize for this separator's byte length, cut
    // back to where WriteBeaconValues stopped. The two-byte separator also exercises that size
    // bound.
    const auto written = [](const Bytes& frame, const char* sep) {
        std::string text(MaxBeaconValuesSize(std::string_view(sep).size()), '\0');
        text.resize(static_cast<std::size_t>(WriteBeaconValues(text.data(), frame.data(), sep) -
                                             text.data()));
        return text;
    };
    std::mt19937 rng(3);
    // Bytes 21 and 22 carry the reading big-endian. Bytes 23 and 24 carry it low byte first, which
    // still gives that field each 16-bit value once over the loop. The other bytes come from a
    // fixed seed, so any failure repeats.
    for (int reading = -32768; reading <= 32767; ++reading) {
        Bytes payload(kPayloadLength);
        for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
        payload[0] = static_cast<std::uint8_t>(reading >> 8);  // MCU Temperature, tenths
        payload[1] = static_cast<std::uint8_t>(reading);
        payload[2] = static_cast<std::uint8_t>(reading);  // PA Temperature, tenths
        payload[3] = static_cast<std::uint8_t>(reading >> 8);
        const Bytes frame = Beacon("CQ", "QX0ZZ", payload);
        for (const char* sep : {".", ",", "\xD9\xAB"}) {
            ASSERT_EQ(written(frame, sep), expected(frame, sep)) << reading << " " << sep;
        }
    }
}

// A field's divisor and precision come from its row; whatever they are, the CSV writes the
// value from the integer reading, and the text must be that of the decoded value: every
// 16-bit reading, signed and unsigned, and 32-bit readings, for divisors the rows may have.
TEST(NumberText, ReadingTextMatchesTheValueTextForEveryExactDivisor) {
    const struct {
        double divisor;
        int precision;
    } scales[] = {
        {1, 0}, {10, 1}, {2, 1},    {5, 1}, {4, 2},  {25, 2},    {100, 2},
        {8, 3}, {10, 3}, {1000, 3}, {1, 4}, {16, 4}, {10000, 4},
    };
    // -32768 to 65535 covers both the signed and unsigned 16-bit ranges. The random readings are
    // unsigned 32-bit outputs of mt19937. The last four sit at the step to ten digits and at the
    // top of the unsigned 32-bit range.
    std::vector<std::int64_t> readings;
    for (std::int64_t r = -32768; r <= 65535; ++r) readings.push_back(r);
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) readings.push_back(rng());
    for (const std::int64_t r : {999999999LL, 1000000000LL, 4294967294LL, 4294967295LL})
        readings.push_back(r);
    char fast[64];
    char general[64];
    for (const auto& s : scales) {
        // Each scale must itself pass HasExactDecimals, the condition under which WriteReadingText
        // is compared with dividing the reading as a double.
        ASSERT_TRUE(HasExactDecimals(
            {"", 21, FieldReader::U32BE, s.divisor, "", static_cast<std::int8_t>(s.precision)}));
        for (const std::int64_t r : readings) {
            for (const char* sep : {".", ",", "\xD9\xAB"}) {
                const std::string_view a(
                    fast, static_cast<std::size_t>(
                              WriteReadingText(fast, r, s.divisor, s.precision, sep) - fast));
                const std::string_view b(
                    general, static_cast<std::size_t>(
                                 WriteNumberText(general, static_cast<double>(r) / s.divisor, sep) -
                                 general));
                ASSERT_EQ(a, b) << r << " / " << s.divisor << " (" << s.precision << ") " << sep;
            }
        }
    }
}

// A row whose values have no exact text of its precision is refused at compile time.
TEST(FieldTable, ExactDecimalsNeedAWholeDivisorOfTheDecimalsPower) {
    // A pair is exact here when the divisor is whole and nonzero, divides ten to the precision,
    // and the precision is 0 to 4. {8, 3} holds because 8 divides 1000; {1000, 2} fails because
    // 1000 does not divide 100; {10, 5} and {1, -1} fail on precision.
    const struct {
        double divisor;
        int precision;
        bool exact;
    } cases[] = {
        {1000, 3, true}, {8, 3, true},    {1, 4, true},   {3, 2, false},  {1000, 2, false},
        {0.5, 1, false}, {2.5, 1, false}, {10, 5, false}, {1, -1, false}, {0, 0, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasExactDecimals({"", 21, FieldReader::U16BE, c.divisor, "",
                                    static_cast<std::int8_t>(c.precision)}),
                  c.exact)
            << c.divisor << " " << c.precision;
    }
}

// The locale's separator is read as UTF-8 and kept only when it is one code point up to U+00FF,
// written as that single byte: C3 BF gives (3 << 6) | 63 = 255. Higher code points, empty, invalid
// or cut-short text, and two characters all become '.'.
TEST(NumberText, ExportSeparatorIsOneLatin1Byte) {
    struct {
        const char* locale;
        const char* exported;
    } cases[] = {
        {",", ","},
        {".", "."},
        {"\xC2\xB7", "\xB7"},   // U+00B7 MIDDLE DOT
        {"\xC3\xBF", "\xFF"},   // U+00FF, the last of Latin-1
        {"\xD9\xAB", "."},      // U+066B ARABIC DECIMAL SEPARATOR
        {"\xE2\x80\xA4", "."},  // U+2024 ONE DOT LEADER
        {"", "."},
        {"\xB7", "."},  // not UTF-8
        {"\xC2", "."},  // cut short
        {",,", "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExportDecimalSeparator(c.locale), c.exported) << testing::PrintToString(c.locale);
}

}  // namespace
