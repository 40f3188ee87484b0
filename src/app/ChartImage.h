#pragma once

// The chart alone written to a file as a picture, for reports and slides: a PNG of its pixels
// or an SVG drawing that stays sharp at any size.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "state/Error.h"

class QWidget;

namespace velmira::ui {

enum class ChartImageFormat { Png, Svg };

// Whether this build writes SVG drawings (with Qt SVG); without it, pictures are PNG alone.
inline constexpr bool kSvgImages = VELMIRA_HAVE_SVG != 0;

// The file types "Save Chart As" and "Save Plot As" offer: PNG, and SVG where the build
// writes it.
QStringList ChartImageFilters();

// The format a file name asks for: Svg for a name ending in ".svg" in any letter case, else
// Png.
ChartImageFormat ChartImageFormatFor(const QString& path);

// What a saved chart says of itself above the plot: the field's name as its title, and the
// unit of its values (empty for a bare number).
struct ChartCaption {
    QString title;
    QString unit;
};

// The height in pixels of the band above the chart that holds caption in chart's font.
int CaptionBandHeight(const QWidget& chart);

// The widget as it is drawn on screen under a band with the caption, encoded: a PNG of the
// widget's width and its height plus the band's, in pixels, or an SVG document of that
// size. Never fails; an empty widget gives a picture of the caption alone.
QByteArray EncodeChartImage(QWidget& chart, const ChartCaption& caption, ChartImageFormat format);

// The failure of writing a picture in format to path where the build cannot write that
// format (SVG without Qt SVG); none otherwise.
Status UnwritableFormat(const QString& path, ChartImageFormat format);

// Writes the widget's picture with its caption, in the format path asks for, to path (UTF-8
// as QString), whole or not at all. Returns the failure (folder missing or read-only, path a
// folder, write or rename; an SVG name where the build writes none), naming the path, as the
// exports do.
Status SaveChartImage(QWidget& chart, const ChartCaption& caption, const QString& path);

}  // namespace velmira::ui
