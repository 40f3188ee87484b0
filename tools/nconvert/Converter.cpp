#include "nconvert/Converter.h"

#include "export/AtomicOutputFile.h"
#include "export/OutputPath.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <span>
#include <vector>

namespace velmira::nconvert {
namespace {

constexpr QRgb kRgbMask = 0x00FFFFFF;
constexpr int kChannels = 4;  // blue, green, red, alpha: the byte order inside a QRgb

int ChannelOf(QRgb colour, int channel) {
    return int((colour >> (8 * channel)) & 0xFF);
}

struct ColourCount {
    QRgb colour = 0;
    std::uint64_t count = 0;
};

// Every pixel as non-premultiplied ARGB. Pixels of the transparent colour, and pixels
// that are invisible already, become one key value so that they share one palette entry.
std::vector<QRgb> NormalisedPixels(const QImage& image, std::optional<QRgb> key) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> pixels;
    pixels.reserve(std::size_t(argb.width()) * std::size_t(argb.height()));
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            QRgb pixel = line[x];
            if (key && ((pixel & kRgbMask) == (*key & kRgbMask) || qAlpha(pixel) == 0)) {
                pixel = *key;
            } else if (qAlpha(pixel) == 0) {
                pixel = 0;
            }
            pixels.push_back(pixel);
        }
    }
    return pixels;
}

struct Histogram {
    std::vector<ColourCount> colours;          // distinct colours, ascending
    std::vector<std::uint32_t> colourOfPixel;  // per pixel: its position in colours
};

// One sort of (colour, pixel position) pairs yields both the counts and each pixel's
// colour slot, so mapping pixels later needs no search per pixel. Positions fit 32 bits:
// QImageReader's allocation limit keeps images far below 2^32 pixels.
Histogram CountColours(std::span<const QRgb> pixels) {
    std::vector<std::uint64_t> keyed(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) keyed[i] = std::uint64_t(pixels[i]) << 32 | i;
    std::sort(keyed.begin(), keyed.end());
    Histogram result;
    result.colourOfPixel.resize(pixels.size());
    for (const std::uint64_t entry : keyed) {
        const QRgb colour = QRgb(entry >> 32);
        if (result.colours.empty() || result.colours.back().colour != colour) {
            result.colours.push_back({colour, 0});
        }
        ++result.colours.back().count;
        result.colourOfPixel[std::uint32_t(entry)] = std::uint32_t(result.colours.size() - 1);
    }
    return result;
}

// A run of colours in the median-cut working list with its weighted statistics.
struct Box {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::uint64_t weight = 0;
    std::array<std::uint64_t, kChannels> sum{};
    double error = 0;   // weighted squared error against the mean, all channels
    int splitAxis = 0;  // the channel that contributes most of that error
};

Box MakeBox(std::span<const ColourCount> colours, std::size_t begin, std::size_t end) {
    Box box{begin, end};
    for (std::size_t i = begin; i < end; ++i) {
        box.weight += colours[i].count;
        for (int c = 0; c < kChannels; ++c) {
            box.sum[c] += std::uint64_t(ChannelOf(colours[i].colour, c)) * colours[i].count;
        }
    }
    if (end - begin < 2) return box;  // one colour: no error, never split
    // Deviations from the mean rather than sum of squares minus squared sum: the latter
    // cancels catastrophically in double for large single-colour areas.
    std::array<double, kChannels> mean{};
    for (int c = 0; c < kChannels; ++c) mean[c] = double(box.sum[c]) / double(box.weight);
    std::array<double, kChannels> channelError{};
    for (std::size_t i = begin; i < end; ++i) {
        for (int c = 0; c < kChannels; ++c) {
            const double d = ChannelOf(colours[i].colour, c) - mean[c];
            channelError[c] += d * d * double(colours[i].count);
        }
    }
    for (int c = 0; c < kChannels; ++c) {
        box.error += channelError[c];
        if (channelError[c] > channelError[box.splitAxis]) box.splitAxis = c;
    }
    return box;
}

int SquaredDistance(QRgb a, QRgb b) {
    int sum = 0;
    for (int c = 0; c < kChannels; ++c) {
        const int d = ChannelOf(a, c) - ChannelOf(b, c);
        sum += d * d;
    }
    return sum;
}

// The colour of colours nearest to target whose RGB differs from excluded's, if any.
std::optional<QRgb> NearestOther(std::span<const ColourCount> colours, QRgb target, QRgb excluded) {
    std::optional<QRgb> nearest;
    for (const ColourCount& c : colours) {
        if ((c.colour & kRgbMask) == (excluded & kRgbMask)) continue;
        if (!nearest || SquaredDistance(c.colour, target) < SquaredDistance(*nearest, target)) {
            nearest = c.colour;
        }
    }
    return nearest;
}

// The palette entry of a box: the weighted mean of its colours other than the excluded
// one, or nothing when the box holds no other colour. The entry never has the excluded
// colour's RGB: if the mean lands on it, the box's own colour nearest the mean stands in.
std::optional<QRgb> EntryOf(std::span<const ColourCount> colours, const Box& box,
                            std::optional<QRgb> excluded) {
    std::uint64_t weight = 0;
    std::array<std::uint64_t, kChannels> sum{};
    for (std::size_t i = box.begin; i < box.end; ++i) {
        if (colours[i].colour == excluded) continue;
        weight += colours[i].count;
        for (int c = 0; c < kChannels; ++c) {
            sum[c] += std::uint64_t(ChannelOf(colours[i].colour, c)) * colours[i].count;
        }
    }
    if (weight == 0) return std::nullopt;
    QRgb mean = 0;
    for (int c = 0; c < kChannels; ++c) mean |= QRgb((sum[c] + weight / 2) / weight) << (8 * c);
    if (!excluded || (mean & kRgbMask) != (*excluded & kRgbMask)) return mean;
    return NearestOther(colours.subspan(box.begin, box.end - box.begin), mean, *excluded);
}

// Greedy median cut: always split the box with the largest squared error, along its
// worst channel, at the weighted median, so that frequent colours end up nearly exact.
// A steering colour takes part in the cut, so that the boxes form around it, but no entry
// has its RGB. Its weight soon gives it a box of its own; that box's entry goes to the
// colour nearest to it, which stands for the rare colours next to it.
std::vector<QRgb> MedianCut(std::vector<ColourCount> colours, std::size_t budget,
                            std::optional<QRgb> steering) {
    std::vector<Box> boxes{MakeBox(colours, 0, colours.size())};
    while (boxes.size() < budget) {
        const auto worst =
            std::max_element(boxes.begin(), boxes.end(),
                             [](const Box& a, const Box& b) { return a.error < b.error; });
        if (worst->error <= 0) break;  // every box is one colour already
        const Box box = *worst;
        const int axis = box.splitAxis;
        std::sort(colours.begin() + std::ptrdiff_t(box.begin),
                  colours.begin() + std::ptrdiff_t(box.end),
                  [axis](const ColourCount& a, const ColourCount& b) {
                      return ChannelOf(a.colour, axis) < ChannelOf(b.colour, axis);
                  });
        std::size_t split = box.begin + 1;
        std::uint64_t below = colours[box.begin].count;
        while (split + 1 < box.end && below * 2 < box.weight) below += colours[split++].count;
        *worst = MakeBox(colours, box.begin, split);
        boxes.push_back(MakeBox(colours, split, box.end));
    }
    std::vector<QRgb> palette;
    palette.reserve(boxes.size());
    for (const Box& box : boxes) {
        std::optional<QRgb> entry = EntryOf(colours, box, steering);
        if (!entry && steering) entry = NearestOther(colours, *steering, *steering);
        if (entry) palette.push_back(*entry);
    }
    return palette;
}

// Nearest-colour search over a fixed palette. The channels are kept side by side as
// floats (exact for these small integers) so that the distance loop vectorises: the
// search runs once per distinct colour, which for a noisy image is every pixel.
class NearestSearch {
  public:
    // Entry skip (an index, or palette.size() for none) is never returned.
    NearestSearch(std::span<const QRgb> palette, std::size_t skip)
        : skip_(skip), distances_(palette.size()) {
        for (int c = 0; c < kChannels; ++c) {
            for (const QRgb entry : palette) channels_[c].push_back(float(ChannelOf(entry, c)));
        }
    }

    std::size_t Find(QRgb colour) {
        std::array<float, kChannels> value{};
        for (int c = 0; c < kChannels; ++c) value[c] = float(ChannelOf(colour, c));
        const float* c0 = channels_[0].data();
        const float* c1 = channels_[1].data();
        const float* c2 = channels_[2].data();
        const float* c3 = channels_[3].data();
        for (std::size_t i = 0; i < distances_.size(); ++i) {
            const float d0 = value[0] - c0[i];
            const float d1 = value[1] - c1[i];
            const float d2 = value[2] - c2[i];
            const float d3 = value[3] - c3[i];
            distances_[i] = d0 * d0 + d1 * d1 + d2 * d2 + d3 * d3;
        }
        if (skip_ < distances_.size()) distances_[skip_] = std::numeric_limits<float>::max();
        return std::size_t(std::min_element(distances_.begin(), distances_.end()) -
                           distances_.begin());
    }

  private:
    std::array<std::vector<float>, kChannels> channels_;
    std::size_t skip_;
    std::vector<float> distances_;
};

// Descending order, and a lone black entry padded: Qt's PNG writer stores an Indexed8
// image whose table is exactly the grey ramp 0,1,2,... as a greyscale PNG, which would
// no longer read back as indexed.
void OrderForIndexedPng(std::vector<QRgb>& palette) {
    std::sort(palette.begin(), palette.end(), std::greater<>());
    palette.erase(std::unique(palette.begin(), palette.end()), palette.end());
    if (palette.size() == 1 && palette.front() == qRgb(0, 0, 0)) {
        palette.insert(palette.begin(), qRgb(255, 255, 255));  // keeps the order descending
    }
}

std::size_t IndexIn(std::span<const QRgb> descendingPalette, QRgb colour) {
    const auto it = std::lower_bound(descendingPalette.begin(), descendingPalette.end(), colour,
                                     std::greater<>());
    return std::size_t(it - descendingPalette.begin());
}

// Paths are UTF-8 here. POSIX names are bytes, which Qt decodes as its file names; Windows'
// are UTF-16, where Qt's local 8-bit decoding would read the ANSI code page.
QString ToQt(const std::string& path) {
#ifdef _WIN32
    return QString::fromStdString(path);
#else
    return QFile::decodeName(QByteArray::fromStdString(path));
#endif
}

ConvertError Fail(const std::string& verb, const std::string& path, const std::string& why) {
    return ConvertError{"cannot " + verb + " \"" + path + "\": " + why};
}

// Qt's BMP reader returns whatever rows a cut-off file holds without reporting an error,
// so a half-written snapshot would turn into a plausible-looking PNG. True when an
// uncompressed BMP holds fewer bytes than the pixel rows its header announces.
bool IsTruncatedBmp(QFile& file) {
    const QByteArray h = file.peek(34);
    if (h.size() < 34 || !h.startsWith("BM")) return false;
    const auto u16 = [&h](int at) {
        return std::uint32_t(std::uint8_t(h[at])) | std::uint32_t(std::uint8_t(h[at + 1])) << 8;
    };
    const auto u32 = [&u16](int at) { return u16(at) | u16(at + 2) << 16; };
    if (u32(14) < 40) return false;  // old OS/2 header: left to the reader
    const std::int64_t width = std::int32_t(u32(18));
    const std::int64_t height = std::int32_t(u32(22));
    const std::uint32_t bits = u16(28);
    const std::uint32_t compression = u32(30);
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (!uncompressed || width <= 0 || bits == 0 || bits > 32) return false;
    const std::int64_t stride = (width * bits + 31) / 32 * 4;
    return file.size() < std::int64_t(u32(10)) + stride * std::abs(height);
}

std::string ReadProblem(QImageReader::ImageReaderError error) {
    switch (error) {
        case QImageReader::FileNotFoundError:
            return "no such file";
        case QImageReader::DeviceError:
            return "the file cannot be read";
        case QImageReader::UnsupportedFormatError:
            return "not an image in a supported format";
        case QImageReader::InvalidDataError:
            return "invalid image data";
        case QImageReader::UnknownError:
            break;
    }
    return "the image cannot be decoded";
}

std::optional<ConvertError> ReadImage(const std::string& path, QImage& image) {
    const QString name = ToQt(path);
    const QFileInfo info(name);
    if (!info.exists()) return Fail("read", path, "no such file");
    if (!info.isFile()) return Fail("read", path, "not a file");
    {
        QFile file(name);
        if (!file.open(QIODevice::ReadOnly))
            return Fail("read", path, file.errorString().toStdString());
        if (IsTruncatedBmp(file)) return Fail("read", path, "the BMP file is truncated");
    }
    QImageReader reader(name);
    image = reader.read();
    if (image.isNull()) return Fail("read", path, ReadProblem(reader.error()));
    return std::nullopt;
}

// Encoded in memory, then written by the program's one writer of whole files: it writes
// beside the target and renames only on commit, so no partial PNG is ever left.
std::optional<ConvertError> WritePng(const std::string& path, const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image)) return Fail("write", path, writer.errorString().toStdString());
    Status error;
    const std::unique_ptr<AtomicOutputFile> file = AtomicOutputFile::Open(path, error);
    if (!file) return Fail("write", path, error->reason);
    file->Write(std::string_view(png.constData(), static_cast<std::size_t>(png.size())));
    if (const Status failed = file->Commit()) return Fail("write", path, failed->reason);
    return std::nullopt;
}

}  // namespace

std::string OutputPathFor(std::string_view inputPath) {
    // The window names the PNG it waits for with the same rule, so both must share it.
    return velmira::OutputPathFor(inputPath, ".png");
}

QImage ReduceColours(const QImage& image, int maxColours, std::optional<Rgb> transparent) {
    if (image.isNull() || maxColours < kMinColours || maxColours > kMaxColours) return {};
    std::optional<QRgb> key;
    if (transparent) key = qRgba(transparent->red, transparent->green, transparent->blue, 0);

    const Histogram histo = CountColours(NormalisedPixels(image, key));
    const std::vector<ColourCount>& colours = histo.colours;
    const bool exact = colours.size() <= std::size_t(maxColours);

    std::vector<QRgb> palette;
    std::optional<QRgb> keyEntry;  // set when the key occurs and so needs its own entry
    if (exact) {
        for (const ColourCount& c : colours) palette.push_back(c.colour);
    } else {
        // The key steers the cut as its opaque colour, so that the rare colours next to it
        // (edges against the background) still find an opaque entry close by. The key's
        // own pixels have the one transparent entry: an opaque twin of it would show
        // background grey that is not see-through.
        std::vector<ColourCount> cut = colours;
        std::optional<QRgb> steering;
        for (ColourCount& c : cut) {
            if (c.colour == key) {
                keyEntry = key;
                c.colour |= ~kRgbMask;
                steering = c.colour;
            }
        }
        palette = MedianCut(std::move(cut), std::size_t(maxColours) - (keyEntry ? 1 : 0), steering);
        if (keyEntry) palette.push_back(*keyEntry);
    }
    OrderForIndexedPng(palette);

    // No other colour may map to the transparent entry; palette.size() skips nothing.
    const std::size_t keyIndex = keyEntry ? IndexIn(palette, *keyEntry) : palette.size();
    NearestSearch nearest(palette, keyIndex);
    std::vector<std::uint8_t> paletteIndexOf(colours.size());  // per distinct colour
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const QRgb colour = colours[i].colour;
        paletteIndexOf[i] = std::uint8_t(exact || colour == keyEntry ? IndexIn(palette, colour)
                                                                     : nearest.Find(colour));
    }

    QImage result(image.size(), QImage::Format_Indexed8);
    if (result.isNull()) return {};
    result.setColorTable(QList<QRgb>(palette.begin(), palette.end()));
    std::size_t pixel = 0;
    for (int y = 0; y < result.height(); ++y) {
        std::uint8_t* line = result.scanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            line[x] = paletteIndexOf[histo.colourOfPixel[pixel++]];
        }
    }
    return result;
}

QImage ConvertImage(const QImage& image, const ConvertSettings& settings) {
    if (settings.maxColours)
        return ReduceColours(image, *settings.maxColours, settings.transparent);
    if (!settings.transparent) return image;
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb rgb =
        qRgb(settings.transparent->red, settings.transparent->green, settings.transparent->blue);
    for (int y = 0; y < argb.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(argb.scanLine(y));
        for (int x = 0; x < argb.width(); ++x) {
            if ((line[x] & kRgbMask) == (rgb & kRgbMask)) line[x] &= kRgbMask;
        }
    }
    return argb;
}

ConvertResult ConvertFile(const std::string& inputPath, const ConvertSettings& settings) {
    QImage image;
    if (auto error = ReadImage(inputPath, image)) return *error;

    const std::string outputPath = OutputPathFor(inputPath);
    const QFileInfo input(ToQt(inputPath));
    const QFileInfo output(ToQt(outputPath));
    // An input that already is the .png is replaced by its conversion; deleting it
    // afterwards would delete the result.
    const bool outputIsInput =
        output.exists() && output.canonicalFilePath() == input.canonicalFilePath();

    const QImage converted = ConvertImage(image, settings);
    if (converted.isNull()) return Fail("convert", inputPath, "out of memory");
    if (auto error = WritePng(outputPath, converted)) return *error;

    Converted done{outputPath};
    if (settings.deleteSource && !outputIsInput) {
        QFile source(input.filePath());
        if (!source.remove()) {
            return Fail(
                "delete", inputPath,
                source.errorString().toStdString() + " (\"" + outputPath + "\" was written)");
        }
        done.sourceDeleted = true;
    }
    return done;
}

}  // namespace velmira::nconvert
