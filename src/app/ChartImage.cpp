#include "app/ChartImage.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>
#include <QWidget>

#include <memory>
#include <string_view>

#include "export/AtomicOutputFile.h"

namespace velmira::ui {

ChartImageFormat ChartImageFormatFor(const QString& path) {
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ? ChartImageFormat::Svg
                                                                      : ChartImageFormat::Png;
}

QByteArray EncodeChartImage(QWidget& chart, ChartImageFormat format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == ChartImageFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(chart.size());
        svg.setViewBox(QRect(QPoint(0, 0), chart.size()));
        // Texts keep their point sizes only when the drawing knows the screen's resolution.
        svg.setResolution(chart.logicalDpiY());
        svg.setTitle(QStringLiteral("VELMIRA trend chart"));
        QPainter painter(&svg);
        chart.render(&painter);
    } else {
        // Drawn at one pixel per widget pixel whatever the screen's scale, so the file has the
        // widget's size.
        QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        chart.render(&image);
        image.save(&buffer, "PNG");
    }
    return bytes;
}

Status SaveChartImage(QWidget& chart, const QString& path) {
    // Encoded before the file is opened: a failure can then only be the file's, and the
    // output goes through the exports' atomic file, so a failed write leaves nothing behind.
    const QByteArray bytes = EncodeChartImage(chart, ChartImageFormatFor(path));
    Status error;
    const std::unique_ptr<AtomicOutputFile> out = AtomicOutputFile::Open(path.toStdString(), error);
    if (!out) return error;
    out->Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return out->Commit();
}

}  // namespace velmira::ui
