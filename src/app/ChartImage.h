#pragma once

// The chart alone written to a file as a picture, for reports and slides: a PNG of its pixels
// or an SVG drawing that stays sharp at any size.

#include <QByteArray>
#include <QString>

#include "state/Error.h"

class QWidget;

namespace velmira::ui {

enum class ChartImageFormat { Png, Svg };

// The format a file name asks for: Svg for a name ending in ".svg" in any letter case, else
// Png.
ChartImageFormat ChartImageFormatFor(const QString& path);

// The widget as it is drawn on screen, encoded: a PNG of exactly the widget's size in pixels,
// or an SVG document of that size. Never fails; an empty widget gives an empty picture.
QByteArray EncodeChartImage(QWidget& chart, ChartImageFormat format);

// Writes the widget's picture in the format path asks for to path (UTF-8 as QString), whole
// or not at all. Returns the failure (folder missing or read-only, path a folder, write or
// rename), naming the path, as the exports do.
Status SaveChartImage(QWidget& chart, const QString& path);

}  // namespace velmira::ui
