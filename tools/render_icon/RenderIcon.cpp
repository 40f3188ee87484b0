// velmira_render_icon SVG SIZES OUT: draws the SVG file onto transparent squares of the
// given sizes (comma-separated pixels) and saves them: as a PNG for one size and a name
// ending in .png, or as a Windows icon (PNG images in an ICO directory) for a name ending in
// .ico. The build makes the icon's fixed sizes with it, and the Windows icon kept in
// packaging/windows/ is checked against it, so that they always follow the one drawing kept
// in the tree.
// velmira_render_icon --compare A.ico B.ico: exits 0 when the two icons hold the same sizes
// with the same pixels, within a step of 2 in each channel: Qt's rasterizer takes other
// vector paths on other processors, which moves the odd edge pixel by one step.

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QSvgRenderer>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "state/CommandLine.h"

namespace {

QByteArray RenderPng(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

void PutLE(QByteArray& out, unsigned value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// An ICO file whose images are PNGs, as Windows reads since Vista: a 6-byte header, a
// 16-byte entry per image (a width or height of 256 is written as 0), then the images.
QByteArray IcoOf(const QList<int>& sizes, const QList<QByteArray>& pngs) {
    QByteArray out;
    PutLE(out, 0, 2);  // reserved
    PutLE(out, 1, 2);  // an icon, not a cursor
    PutLE(out, static_cast<unsigned>(sizes.size()), 2);
    unsigned offset = 6 + 16 * static_cast<unsigned>(sizes.size());
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        const unsigned side = sizes[i] >= 256 ? 0 : static_cast<unsigned>(sizes[i]);
        PutLE(out, side, 1);
        PutLE(out, side, 1);
        PutLE(out, 0, 1);   // no palette
        PutLE(out, 0, 1);   // reserved
        PutLE(out, 1, 2);   // colour planes
        PutLE(out, 32, 2);  // bits per pixel
        PutLE(out, static_cast<unsigned>(pngs[i].size()), 4);
        PutLE(out, offset, 4);
        offset += static_cast<unsigned>(pngs[i].size());
    }
    for (const QByteArray& png : pngs) out.append(png);
    return out;
}

unsigned GetLE(const QByteArray& in, qsizetype at, int bytes) {
    unsigned value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(in[at + i]);
    return value;
}

// The images of an ICO file IcoOf wrote, in directory order; empty when it is no such file.
QList<QImage> ImagesOfIco(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray in = file.readAll();
    if (in.size() < 6) return {};
    const unsigned count = GetLE(in, 4, 2);
    if (in.size() < 6 + 16 * static_cast<qsizetype>(count)) return {};
    QList<QImage> images;
    for (unsigned i = 0; i < count; ++i) {
        const qsizetype entry = 6 + 16 * static_cast<qsizetype>(i);
        const qsizetype size = GetLE(in, entry + 8, 4);
        const qsizetype offset = GetLE(in, entry + 12, 4);
        if (offset > in.size() || size > in.size() - offset) return {};
        const QImage image = QImage::fromData(in.mid(offset, size), "PNG");
        if (image.isNull()) return {};
        images.append(image.convertToFormat(QImage::Format_ARGB32));
    }
    return images;
}

bool NearlyEqual(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return false;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const uchar*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const uchar*>(b.constScanLine(y));
        for (int x = 0; x < a.width() * 4; ++x)
            if (std::abs(int{pa[x]} - int{pb[x]}) > 2) return false;
    }
    return true;
}

int Compare(const char* first, const char* second) {
    const QList<QImage> a = ImagesOfIco(QString::fromLocal8Bit(first));
    const QList<QImage> b = ImagesOfIco(QString::fromLocal8Bit(second));
    if (a.isEmpty() || b.isEmpty()) {
        std::fprintf(stderr, "velmira_render_icon: %s: cannot read the icon\n",
                     a.isEmpty() ? first : second);
        return 2;
    }
    if (a.size() != b.size()) return 1;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!NearlyEqual(a[i], b[i])) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
    if (argc == 4 && std::string_view(argv[1]) == "--compare") return Compare(argv[2], argv[3]);
    if (argc != 4) {
        std::fputs("usage: velmira_render_icon SVG SIZE[,SIZE...] OUT.png|OUT.ico\n", stderr);
        return 2;
    }
    const QString svgPath = QString::fromLocal8Bit(argv[1]);
    const QString outPath = QString::fromLocal8Bit(argv[3]);
    const bool ico = outPath.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive);
    QList<int> sizes;
    for (const QString& part : QString::fromLocal8Bit(argv[2]).split(',')) {
        const int size = part.toInt();
        if (size < 1 || size > (ico ? 256 : 4096)) {
            std::fprintf(stderr, "velmira_render_icon: not a size: %s\n", argv[2]);
            return 2;
        }
        sizes.append(size);
    }
    if (!ico && sizes.size() != 1) {
        std::fputs("velmira_render_icon: a PNG holds one size\n", stderr);
        return 2;
    }
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "velmira_render_icon: %s: cannot read the SVG\n", argv[1]);
        return 1;
    }
    QList<QByteArray> pngs;
    for (const int size : sizes) pngs.append(RenderPng(renderer, size));
    const QByteArray bytes = ico ? IcoOf(sizes, pngs) : pngs.front();
    QFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush()) {
        std::fprintf(stderr, "velmira_render_icon: %s: cannot write it\n", argv[3]);
        return 1;
    }
    return 0;
}
