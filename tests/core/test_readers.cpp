/*
 * Checks the byte readers against hand-built frames: integer readers of each width and byte order,
 * the one-byte and floating-point readers, reads at or past the table's edge, and the
 * little-endian assembler over a one-based array. Each case sets known bytes with At and compares
 * the reading with a number worked out by hand. The last two tests use seeded random frames to
 * check that the beacon decoder and the block extents agree with the general readers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "decoding/Beacon.h"
#include "decoding/ByteReaders.h"
#include "loading/KissReader.h"

using namespace velmira;

namespace {

// Writes the bytes from position a onward into a zeroed table, so every byte a reader touches
// outside the list reads as 0.
FrameBytes At(std::int16_t a, std::initializer_list<int> bytes) {
    FrameBytes fb{};
    std::size_t i = static_cast<std::size_t>(a);
    for (int b : bytes) fb[i++] = static_cast<std::uint8_t>(b);
    return fb;
}

using IntReader = std::optional<double> (*)(const FrameBytes&, std::int16_t);

// One reader with the bytes it reads and the number it must give; the number is a double because
// every reader here returns optional<double>.
struct IntCase {
    const char* name;
    IntReader reader;
    std::initializer_list<int> bytes;
    double expected;
};

// Worked example: ff92 big-endian is 65426, which is 65426 - 65536 = -110 as a signed 16-bit
// value; the same bytes reversed give -110 through S16LE.
TEST(Readers, IntegerReadersGiveTheTableValues) {
    const IntCase cases[] = {
        {"S16BE ff92", GetS16BE, {255, 146}, -110},
        {"S16BE 00c8", GetS16BE, {0, 200}, 200},
        {"S16BE ff38", GetS16BE, {255, 56}, -200},
        {"U16BE 0102", GetU16BE, {1, 2}, 258},
        {"U16LE 0102", GetU16LE, {1, 2}, 513},
        {"S16LE 92ff", GetS16LE, {146, 255}, -110},
        {"U32BE ffffffff", GetU32BE, {255, 255, 255, 255}, 4294967295.0},
        {"S32BE ffffffff", GetS32BE, {255, 255, 255, 255}, -1},
        {"S32BE 80000000", GetS32BE, {128, 0, 0, 0}, -2147483648.0},
        {"S32LE 00000080", GetS32LE, {0, 0, 0, 128}, -2147483648.0},
        {"U32LE 01000000", GetU32LE, {1, 0, 0, 0}, 1},
        {"U64BE 2^32", GetU64BE, {0, 0, 0, 1, 0, 0, 0, 0}, 4294967296.0},
        {"U64LE 2^32", GetU64LE, {0, 0, 0, 0, 1, 0, 0, 0}, 4294967296.0},
        {"U64LE 255", GetU64LE, {255, 0, 0, 0, 0, 0, 0, 0}, 255},
        {"U64BE top bit unsigned", GetU64BE, {128, 0, 0, 0, 0, 0, 0, 0}, 9223372036854775808.0},
    };
    // Each case puts its bytes at position 10 and reads at 10, so a reader that takes its bytes
    // from the wrong end or the wrong offset picks up zeros and fails.
    for (const IntCase& c : cases) {
        const auto v = c.reader(At(10, c.bytes), 10);
        ASSERT_TRUE(v.has_value()) << c.name;
        EXPECT_EQ(*v, c.expected) << c.name;
    }
}

TEST(Readers, OneByteReaders) {
    EXPECT_EQ(GetU8(At(5, {255}), 5), 255);
    // The signed reader takes the byte as two's complement: 255 is -1 and 128 is -128, while 127
    // stays positive.
    EXPECT_EQ(GetS8(At(5, {255}), 5), -1);
    EXPECT_EQ(GetS8(At(5, {128}), 5), -128);
    EXPECT_EQ(GetS8(At(5, {127}), 5), 127);
}

TEST(Readers, FloatReaders) {
    // 63,128,0,0 is 0x3F800000, the IEEE single for 1.0; the little-endian case holds the same
    // bytes reversed.
    EXPECT_EQ(GetF32BE(At(3, {63, 128, 0, 0}), 3), 1.0f);
    EXPECT_EQ(GetF32LE(At(3, {0, 0, 128, 63}), 3), 1.0f);
    EXPECT_EQ(GetF64BE(At(3, {63, 240, 0, 0, 0, 0, 0, 0}), 3), 1.0);
    EXPECT_EQ(GetF64LE(At(3, {0, 0, 0, 0, 0, 0, 240, 63}), 3), 1.0);
    EXPECT_EQ(GetF32BE(At(3, {192, 0, 0, 0}), 3), -2.0f);
}

TEST(Readers, PositionsOutsideTheTable) {
    // The table holds positions 0 to 512, as index 512 is written and 513 is refused below.
    FrameBytes fb{};
    fb[510] = 0x01;
    fb[511] = 0x02;
    fb[512] = 0x03;
    // Integer readers fail; floating-point readers take 0 for the bytes they cannot reach.
    EXPECT_FALSE(GetU16BE(fb, 512).has_value());
    // Position 0 is refused by the integer readers even though it lies in the table.
    EXPECT_FALSE(GetU32BE(fb, 0).has_value());
    EXPECT_FALSE(GetU8(fb, 513).has_value());
    EXPECT_FALSE(GetS8(fb, -1).has_value());
    EXPECT_FALSE(GetU16LE(fb, 32767).has_value());  // the next position overflows 16 bits
    float expected;
    // Bytes 510 to 512, then 0 for position 513, which lies past the table.
    const std::uint8_t lanes[4] = {0x01, 0x02, 0x03, 0x00};
    std::memcpy(&expected, lanes, 4);
    EXPECT_EQ(GetF32LE(fb, 510), expected);
    // Every byte lies past the table here, so the reading is all zeros, which is 0.0.
    EXPECT_EQ(GetF64BE(fb, 32767), 0.0);
}

TEST(AssembleLE, Cases) {
    const std::vector<std::uint8_t> four{0x01, 0x02, 0x03, 0x84};
    // The array starts at position 1, so its four bytes sit at positions 1 to 4.
    const ByteArrayRef arr{four, 1};
    std::vector<std::string> messages;
    const RangeMessageHandler onMessage = [&](std::string_view m) { messages.emplace_back(m); };

    std::int32_t end = 4;
    // With -1 the span reads unsigned (0x84030201); with 0 the same bytes read as a signed 32-bit
    // value, which is negative.
    EXPECT_EQ(AssembleLE(arr, 1, end, -1, onMessage), 0x84030201);
    EXPECT_EQ(AssembleLE(arr, 1, end, 0, onMessage),
              static_cast<double>(static_cast<std::int32_t>(0x84030201)));
    end = 4;
    EXPECT_EQ(AssembleLE(arr, 4, end, 0, onMessage), 0x84);  // a one-byte span is never negative
    end = 0;
    // An end of 0 runs to the last position, and the end actually used is written back through the
    // reference.
    EXPECT_EQ(AssembleLE(arr, 3, end, -1, onMessage), 0x8403);
    EXPECT_EQ(end, 4);  // written back
    EXPECT_TRUE(messages.empty());

    end = 2;
    // An end before the start, or a negative start, gives -1 and sends one message through the
    // handler each time.
    EXPECT_EQ(AssembleLE(arr, 3, end, 0, onMessage), -1);
    end = 4;
    EXPECT_EQ(AssembleLE(arr, -1, end, 0, onMessage), -1);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], "Start record can not be greater then End record...!");

    end = 4;
    // Positions outside the array give 0 with no message, as the unchanged count below shows.
    EXPECT_EQ(AssembleLE(arr, 0, end, 0, onMessage), 0);  // position 0 is outside the array
    end = 5;
    EXPECT_EQ(AssembleLE(arr, 1, end, 0, onMessage), 0);  // position 5 is outside the array
    end = 0;
    EXPECT_EQ(AssembleLE(ByteArrayRef{{}, 1}, 1, end, 0, onMessage), 0);
    EXPECT_EQ(messages.size(), 2u);

    const std::vector<std::uint8_t> wide(40000, 1);
    end = 40000;
    EXPECT_EQ(AssembleLE(ByteArrayRef{wide, 1}, 32000, end, -1), 0);  // 16-bit loop overflow
}

// The beacon decoder reads its fields directly; it must agree with the general readers.
TEST(Readers, BeaconFieldsAgreeWithTheGeneralReaders) {
    // A fixed seed keeps the 200 random frames the same on every run.
    std::mt19937 gen(42);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 200; ++round) {
        TelemetryState state;
        std::vector<std::uint8_t> frame(kBeaconLength);
        for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(byte(gen));
        ReadStats stats;
        ProcessFrame(state, frame, stats);
        // The state is new each round, so record 1 is the beacon that was just decoded.
        const TelemetryRecord r = state.records.Record(1);
        for (std::size_t i = 0; i < FieldTable().size(); ++i) {
            const FieldSpec& f = FieldTable()[i];
            std::optional<double> reading;
            switch (f.reader) {
                case FieldReader::U8:
                    reading = *GetU8(state.CurrentFrameBytes(), f.position);
                    break;
                case FieldReader::U16BE:
                    reading = GetU16BE(state.CurrentFrameBytes(), f.position);
                    break;
                case FieldReader::S16BE:
                    reading = GetS16BE(state.CurrentFrameBytes(), f.position);
                    break;
                case FieldReader::U32BE:
                    reading = GetU32BE(state.CurrentFrameBytes(), f.position);
                    break;
            }
            ASSERT_TRUE(reading.has_value());
            // The decoded value must equal the general reader's value divided by the field's
            // divisor exactly, and the per-value accessor must agree with the record.
            EXPECT_EQ(r.Values[i], *reading / f.divisor) << f.name;
            EXPECT_EQ(state.records.Value(1, static_cast<int>(i)), r.Values[i]) << f.name;
        }
    }
}

// The plots' block extents compare readings as integers before scaling; they must agree with
// the values read one by one, signed, unsigned and scaled fields alike.
TEST(Readers, FieldExtentsAgreeWithTheValues) {
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> byte(0, 255);
    // Frame 5 is set to all 0xFF to reach the extremes that the random bytes may miss.
    std::vector<std::vector<std::uint8_t>> frames(37, std::vector<std::uint8_t>(kBeaconLength));
    for (auto& frame : frames)
        for (std::uint8_t& b : frame) b = static_cast<std::uint8_t>(byte(gen));
    std::fill(frames[5].begin(), frames[5].end(), 0xFF);  // -0.1, 65535, 4294967295
    std::vector<const std::uint8_t*> beacons;
    for (const auto& frame : frames) beacons.push_back(frame.data());
    // Checks a run of one frame, where minimum, maximum, first and last all come from that frame,
    // and then a run of all 37.
    for (std::size_t n : {std::size_t{1}, beacons.size()}) {
        const std::span run(beacons.data(), n);
        for (int field = 0; field < kFieldCount; ++field) {
            std::vector<double> values;
            for (const std::uint8_t* b : run) values.push_back(FieldValue(b, field));
            const FieldExtent x = FieldExtentOf(run, field);
            EXPECT_EQ(x.min, *std::min_element(values.begin(), values.end())) << field;
            EXPECT_EQ(x.max, *std::max_element(values.begin(), values.end())) << field;
            EXPECT_EQ(x.first, values.front()) << field;
            EXPECT_EQ(x.last, values.back()) << field;
        }
    }
    // An empty run, and a field index one past the last, both give a maximum of 0.
    EXPECT_EQ(FieldExtentOf({}, 0).max, 0);
    EXPECT_EQ(FieldExtentOf(beacons, kFieldCount).max, 0);
}

}  // namespace
