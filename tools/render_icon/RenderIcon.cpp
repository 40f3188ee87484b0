// velmira_render_icon SVG SIZE PNG: draws the SVG file onto a transparent square of SIZE
// pixels and saves it as PNG. The build makes the icon's fixed sizes with it, so that they
// always follow the one drawing kept in the tree.

#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>

#include <cstdio>

#include "state/CommandLine.h"

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
    if (argc != 4) {
        std::fputs("usage: velmira_render_icon SVG SIZE PNG\n", stderr);
        return 2;
    }
    const QString svgPath = QString::fromLocal8Bit(argv[1]);
    const int size = QString::fromLocal8Bit(argv[2]).toInt();
    const QString pngPath = QString::fromLocal8Bit(argv[3]);
    if (size < 1 || size > 4096) {
        std::fprintf(stderr, "velmira_render_icon: not a size: %s\n", argv[2]);
        return 2;
    }
    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "velmira_render_icon: %s: cannot read the SVG\n", argv[1]);
        return 1;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    if (!image.save(pngPath, "PNG")) {
        std::fprintf(stderr, "velmira_render_icon: %s: cannot write the PNG\n", argv[3]);
        return 1;
    }
    return 0;
}
