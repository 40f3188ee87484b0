#include "app/ChartImage.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#if VELMIRA_HAVE_SVG
#include <QSvgGenerator>
#endif
#include <QWidget>

#include <memory>
#include <string_view>

#include "export/AtomicOutputFile.h"

namespace velmira::ui {

ChartImageFormat ChartImageFormatFor(const QString& path) {
    return path.endsWith(QStringLiteral(".svg"), Qt::CaseInsensitive) ? ChartImageFormat::Svg
                                                                      : ChartImageFormat::Png;
}

namespace {

constexpr int kBandPad = 4;  // px above and below the caption's texts

QFont TitleFont(const QWidget& chart) {
    QFont font = chart.font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return font;
}

// Paints the caption band over the top band px of painter's device, then the chart below.
void PaintCaptionedChart(QPainter& painter, QWidget& chart, const ChartCaption& caption, int band) {
    const int width = chart.width();
    painter.fillRect(QRect(0, 0, width, band), chart.palette().window());
    painter.setPen(chart.palette().color(QPalette::WindowText));
    // The title over the middle, as the chart frame shows it; the unit over the value axis.
    painter.setFont(TitleFont(chart));
    painter.drawText(QRect(0, 0, width, band), Qt::AlignCenter, caption.title);
    if (!caption.unit.isEmpty()) {
        painter.setFont(chart.font());
        painter.drawText(QRect(kBandPad, 0, width - 2 * kBandPad, band),
                         Qt::AlignLeft | Qt::AlignBottom, caption.unit);
    }
    chart.render(&painter, QPoint(0, band));
}

}  // namespace

int CaptionBandHeight(const QWidget& chart) {
    return QFontMetrics(TitleFont(chart)).height() + 2 * kBandPad;
}

QByteArray EncodeChartImage(QWidget& chart, const ChartCaption& caption,
                            [[maybe_unused]] ChartImageFormat format) {
    const int band = CaptionBandHeight(chart);
    const QSize size(chart.width(), chart.height() + band);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
#if VELMIRA_HAVE_SVG
    if (format == ChartImageFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        // Texts keep their point sizes only when the drawing knows the screen's resolution.
        svg.setResolution(chart.logicalDpiY());
        svg.setTitle(caption.title.isEmpty() ? QStringLiteral("VELMIRA trend chart")
                                             : caption.title);
        {
            QPainter painter(&svg);
            PaintCaptionedChart(painter, chart, caption, band);
        }
        return bytes;
    }
#endif
    {
        // Drawn at one pixel per widget pixel whatever the screen's scale, so the chart keeps
        // the widget's size in the file.
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            PaintCaptionedChart(painter, chart, caption, band);
        }
        image.save(&buffer, "PNG");
    }
    return bytes;
}

QStringList ChartImageFilters() {
    QStringList filters{QStringLiteral("PNG image (*.png)")};
    if (kSvgImages) filters << QStringLiteral("SVG drawing (*.svg)");
    return filters;
}

Status UnwritableFormat(const QString& path, ChartImageFormat format) {
    if (format == ChartImageFormat::Svg && !kSvgImages)
        return Error{path.toStdString(), "cannot write", "this build saves PNG images only"};
    return {};
}

Status SaveChartImage(QWidget& chart, const ChartCaption& caption, const QString& path) {
    if (Status refused = UnwritableFormat(path, ChartImageFormatFor(path))) return refused;
    // Encoded before the file is opened: a failure can then only be the file's, and the
    // output goes through the exports' atomic file, so a failed write leaves nothing behind.
    const QByteArray bytes = EncodeChartImage(chart, caption, ChartImageFormatFor(path));
    Status error;
    const std::unique_ptr<AtomicOutputFile> out = AtomicOutputFile::Open(path.toStdString(), error);
    if (!out) return error;
    out->Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return out->Commit();
}

}  // namespace velmira::ui
