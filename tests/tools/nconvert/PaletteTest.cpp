/*
 * Tests colour reduction and conversion directly on in-memory images from the shared test pictures
 * (Stripes and CaptureLike). ReduceColours takes an image, a colour count and an optional key
 * colour, and returns an 8-bit indexed image whose table holds at most that many entries. The key
 * colour, when given, becomes a single entry with alpha 0. The cases check exact tables when the
 * source fits, bounded error when it does not, null results for bad input, and pixels that survive
 * PNG encoding. ConvertImage is checked for applying transparency without indexing when no count
 * is given.
 */
#include "nconvert/Converter.h"
#include "tools/nconvert/TestImages.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImageReader>

#include <cstdlib>
#include <set>
#include <vector>

namespace velmira::nconvert {
namespace {

using testing::CaptureLike;
using testing::kBackground;
using testing::Stripes;

// The same grey appears twice: as the key setting and as the ARGB value the key must become, with
// RGB 0xF0F0F0 (240 each) and alpha 0.
constexpr Rgb kGrey{240, 240, 240};
constexpr QRgb kTransparentGrey = 0x00F0F0F0;

// Ignores table order and duplicates, so only which colours appear is compared.
std::set<QRgb> TableOf(const QImage& image) {
    const QList<QRgb> table = image.colorTable();
    return {table.begin(), table.end()};
}

// What the reduced image must show for a source pixel when the palette is exact.
QRgb ExpectedExact(QRgb source, std::optional<Rgb> transparent) {
    // Compares RGB only, because the mask drops alpha. A key-coloured pixel such as 0xFFF0F0F0
    // with kGrey is expected as 0x00F0F0F0, and every other pixel, including (240,240,241), is
    // expected unchanged.
    if (transparent &&
        (source & 0xFFFFFF) ==
            (qRgb(transparent->red, transparent->green, transparent->blue) & 0xFFFFFF)) {
        return source & 0xFFFFFF;
    }
    return source;
}

TEST(ReduceColours, FewColoursAreKeptExactly) {
    std::vector<QRgb> sixteen;
    // i*16 and 255-i*16 give sixteen distinct colours for i from 0 to 15, which fills a 16-entry
    // limit exactly.
    for (int i = 0; i < 16; ++i) sixteen.push_back(qRgb(i * 16, 255 - i * 16, i * 7));
    const struct {
        const char* name;
        std::vector<QRgb> colours;
        int maxColours;
        std::optional<Rgb> transparent;
    } cases[] = {
        {"window colours",
         {kBackground, qRgb(0, 0, 0), qRgb(255, 0, 0), qRgb(0, 0, 128)},
         256,
         kGrey},
        {"neighbours of the background stay opaque",
         {kBackground, qRgb(240, 240, 241), qRgb(239, 240, 240), qRgb(240, 241, 240)},
         256,
         kGrey},
        {"no transparency asked", {kBackground, qRgb(1, 2, 3)}, 256, std::nullopt},
        {"transparent colour absent", {qRgb(1, 2, 3), qRgb(4, 5, 6)}, 256, kGrey},
        {"exactly as many colours as allowed", sixteen, 16, std::nullopt},
        {"two colours, two allowed", {kBackground, qRgb(0, 0, 0)}, 2, kGrey},
        {"one colour", {kBackground}, 2, kGrey},
    };
    // The table must equal the expected set with no extra entries, and every pixel along row 1
    // must map exactly.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage source = Stripes(c.colours);
        const QImage reduced = ReduceColours(source, c.maxColours, c.transparent);
        ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
        ASSERT_EQ(reduced.size(), source.size());

        std::set<QRgb> expectedTable;
        for (const QRgb colour : c.colours)
            expectedTable.insert(ExpectedExact(colour, c.transparent));
        EXPECT_EQ(TableOf(reduced), expectedTable);
        for (int x = 0; x < source.width(); ++x) {
            ASSERT_EQ(reduced.pixel(x, 1), ExpectedExact(source.pixel(x, 1), c.transparent))
                << "x=" << x;
        }
    }
}

// Covers three limits from roomy to minimal. Even with 2 colours, the key must keep its own entry.
TEST(ReduceColours, ManyColoursGetAtMostNWithTheTransparentColourExact) {
    const QImage source = CaptureLike();
    for (const int maxColours : {256, 17, 2}) {
        SCOPED_TRACE(maxColours);
        const QImage reduced = ReduceColours(source, maxColours, kGrey);
        ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
        EXPECT_LE(reduced.colorCount(), maxColours);

        // The transparent colour has one entry, whatever its alpha: an opaque twin would
        // show as background grey that is not see-through.
        const QList<QRgb> table = reduced.colorTable();
        // Collects entries by RGB alone, so an opaque grey twin of the key would be counted too.
        std::vector<int> greyEntries;
        for (int i = 0; i < int(table.size()); ++i) {
            const QRgb entry = table[i];
            if ((entry & 0xFFFFFF) == (kTransparentGrey & 0xFFFFFF)) greyEntries.push_back(i);
            // Alpha must be all-or-nothing: 0 only for the key, and 255 for every other entry.
            if (qAlpha(entry) == 0) {
                EXPECT_EQ(entry, kTransparentGrey);
            } else {
                EXPECT_EQ(qAlpha(entry), 255);
            }
        }
        ASSERT_EQ(greyEntries.size(), 1u);
        const int keyIndex = greyEntries.front();
        EXPECT_EQ(table[keyIndex], kTransparentGrey);

        // A pixel uses the key index if and only if it is exactly the background colour, and its
        // alpha follows from that.
        for (int y = 0; y < source.height(); ++y) {
            for (int x = 0; x < source.width(); ++x) {
                const bool background = source.pixel(x, y) == kBackground;
                ASSERT_EQ(reduced.pixelIndex(x, y) == keyIndex, background) << x << "," << y;
                ASSERT_EQ(qAlpha(reduced.pixel(x, y)), background ? 0 : 255) << x << "," << y;
            }
        }
    }
}

// Error is the sum of absolute channel differences, ranging from 0 to 765. The mean must stay
// below 4 and the worst pixel below 60.
TEST(ReduceColours, QuantizedColoursStayCloseAndFrequentOnesExact) {
    const QImage source = CaptureLike();
    const QImage reduced = ReduceColours(source, 256, kGrey);
    long long totalError = 0;
    int worst = 0;
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb a = source.pixel(x, y);
            const QRgb b = reduced.pixel(x, y);
            const int error = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b));
            totalError += error;
            worst = std::max(worst, error);
        }
    }
    const double meanError = double(totalError) / double(source.width() * source.height());
    EXPECT_LT(meanError, 4.0);
    EXPECT_LT(worst, 60);
    // The black text line is a frequent colour and must survive exactly.
    EXPECT_EQ(reduced.pixel(50, 10), qRgb(0, 0, 0));
    // A rare colour next to the background may not use the transparent entry, but it
    // must still get an opaque colour close to it.
    for (const QPoint nearBackground : {QPoint(5, 5), QPoint(6, 5)}) {
        // A sum of at most 12 allows, for example, 4 per channel.
        const QRgb a = source.pixel(nearBackground);
        const QRgb b = reduced.pixel(nearBackground);
        EXPECT_EQ(qAlpha(b), 255);
        EXPECT_LE(std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                      std::abs(qBlue(a) - qBlue(b)),
                  12);
    }
}

// The smaller 200x100 capture with 64 colours and no key must give only opaque entries.
TEST(ReduceColours, WithoutTransparencyEveryEntryIsOpaque) {
    const QImage reduced = ReduceColours(CaptureLike(200, 100), 64, std::nullopt);
    ASSERT_EQ(reduced.format(), QImage::Format_Indexed8);
    EXPECT_LE(reduced.colorCount(), 64);
    for (const QRgb entry : reduced.colorTable()) EXPECT_EQ(qAlpha(entry), 255);
}

// A key-coloured pixel with alpha 128 and two fully transparent pixels of other colours all
// collapse into the one transparent entry. Only the opaque (7,7,7) keeps an entry of its own.
TEST(ReduceColours, InvisibleAndKeyColouredInputPixelsBecomeTheOneTransparentEntry) {
    const QImage source =
        Stripes({qRgba(240, 240, 240, 128), qRgba(1, 2, 3, 0), qRgba(9, 9, 9, 0), qRgb(7, 7, 7)});
    const QImage reduced = ReduceColours(source, 256, kGrey);
    EXPECT_EQ(TableOf(reduced), (std::set<QRgb>{kTransparentGrey, qRgb(7, 7, 7)}));
}

// A null image, a count of 1 and a count of 257 (outside 2..256) each give a null image.
TEST(ReduceColours, RejectsNullImageAndOutOfRangeCount) {
    EXPECT_TRUE(ReduceColours(QImage(), 256, kGrey).isNull());
    EXPECT_TRUE(ReduceColours(Stripes({kBackground}), 1, kGrey).isNull());
    EXPECT_TRUE(ReduceColours(Stripes({kBackground}), 257, kGrey).isNull());
}

// Qt's PNG writer turns some palettes (the grey ramp 0,1,2,...) into a greyscale PNG.
TEST(ReduceColours, ResultStaysIndexedThroughAPngRoundTrip) {
    const struct {
        const char* name;
        QImage source;
        std::optional<Rgb> transparent;
    } cases[] = {
        {"black only", Stripes({qRgb(0, 0, 0)}), std::nullopt},
        {"grey ramp", Stripes({qRgb(0, 0, 0), qRgb(1, 1, 1), qRgb(2, 2, 2)}), std::nullopt},
        {"black and white", Stripes({qRgb(0, 0, 0), qRgb(255, 255, 255)}), std::nullopt},
        {"capture", CaptureLike(), kGrey},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage reduced = ReduceColours(c.source, 256, c.transparent);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        ASSERT_TRUE(reduced.save(&buffer, "PNG"));
        buffer.close();

        // After decoding, the image must still be indexed, and every ARGB pixel, including alpha,
        // must match the reduced image.
        const QImage back = QImage::fromData(bytes, "PNG");
        ASSERT_EQ(back.format(), QImage::Format_Indexed8);
        EXPECT_LE(back.colorCount(), 256);
        for (int y = 0; y < back.height(); ++y) {
            for (int x = 0; x < back.width(); ++x) ASSERT_EQ(back.pixel(x, y), reduced.pixel(x, y));
        }
    }
}

// With no colour count, the image keeps full colour but gains an alpha channel. Background pixels
// become transparent grey, and all others keep their values.
TEST(ConvertImage, WithoutColourCountKeepsFullColourAndAppliesTransparency) {
    const QImage source = CaptureLike(100, 60);
    const QImage keyed = ConvertImage(source, {std::nullopt, kGrey, false});
    ASSERT_FALSE(keyed.isNull());
    EXPECT_TRUE(keyed.hasAlphaChannel());
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            const QRgb s = source.pixel(x, y);
            ASSERT_EQ(keyed.pixel(x, y), s == kBackground ? kTransparentGrey : s);
        }
    }
    // Default settings return the source unchanged, and any count gives an indexed result.
    EXPECT_EQ(ConvertImage(source, {}), source);
    EXPECT_EQ(ConvertImage(source, {8, std::nullopt, false}).format(), QImage::Format_Indexed8);
}

}  // namespace
}  // namespace velmira::nconvert
