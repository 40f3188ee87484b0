// Painting of TrendChart. Every routine here is O(plot width + marks drawn):
// rows beyond one per pixel column are drawn from the cached pixel-column
// reduction, never one by one, and the reduction itself costs a few hundred
// steps per column at any row count.

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

#include "app/chart/TrendChart.h"
#include "app/chart/TrendChartMetrics.h"

namespace velmira {

namespace {

using chart::kPad;
using chart::kTickLength;

const QColor kPlotBackground(252, 252, 250);
const QColor kGridColour(224, 224, 224);
const QColor kAxisColour(96, 96, 96);

int RoundPx(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

double TrendChart::YOf(const Layout& l, double v) const {
    const double span = l.axis.hi - l.axis.lo;
    return l.plot.top() + l.plot.height() * (l.axis.hi - v) / span;
}

void TrendChart::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    const Layout l = ComputeLayout();
    p.fillRect(rect(), palette().window());
    p.fillRect(l.plot, kPlotBackground);
    PaintValueAxis(p, l);

    p.save();
    p.setClipRect(l.plot);
    if (type_ == kBarChart) {
        PaintBars(p, l);
    } else {
        PaintLine(p, l);
    }
    p.restore();

    // Axes go on top of the series so bars at the zero line keep a crisp edge.
    p.setPen(kAxisColour);
    const int axisX = l.plot.left() - 1;
    const int axisY = l.plot.bottom() + 1;
    p.drawLine(axisX, l.plot.top(), axisX, axisY);
    p.drawLine(axisX, axisY, l.plot.right() + 1, axisY);
    PaintCategoryAxis(p, l);
}

void TrendChart::PaintValueAxis(QPainter& p, const Layout& l) const {
    const QFontMetrics fm(font());
    const int textRight = l.plot.left() - 1 - kTickLength - kPad;
    for (int i = 0; i < l.axis.TickCount(); ++i) {
        const int y = RoundPx(YOf(l, l.axis.Tick(i)));
        if (y >= l.plot.top() && y <= l.plot.bottom()) {
            p.setPen(kGridColour);
            p.drawLine(l.plot.left(), y, l.plot.right(), y);
        }
        p.setPen(kAxisColour);
        p.drawLine(l.plot.left() - 1 - kTickLength, y, l.plot.left() - 1, y);
        p.setPen(palette().color(QPalette::WindowText));
        const QString& text = l.axisTexts[static_cast<std::size_t>(i)];
        const QRect box(0, y - fm.height() / 2, std::max(textRight, 0), fm.height());
        p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
    }
}

void TrendChart::PaintBars(QPainter& p, const Layout& l) const {
    const std::span<const double> values = ViewValues();
    const int n = RowsInView();
    if (n == 0) {
        return;
    }
    const QColor fill = SeriesColor();
    const QColor outline = fill.darker(160);
    const int pen = SeriesPenPixels();
    const double base = std::clamp(0.0, l.axis.lo, l.axis.hi);
    auto barRect = [&](int x0, int x1, double from, double to) {
        int y0 = RoundPx(YOf(l, std::max(from, to)));
        int y1 = RoundPx(YOf(l, std::min(from, to)));
        if (y1 - y0 < 1) {
            // A zero bar still shows as one pixel row just above the zero line.
            y0 = std::min(y0, l.plot.bottom());
            y1 = y0 + 1;
        }
        return QRect(x0, y0, std::max(x1 - x0, 1), y1 - y0);
    };

    if (n > l.plot.width() && !DrawEveryRow()) {
        // Several rows per pixel column, each bar one pixel wide without an outline: the
        // column's pixels are those of its highest and its lowest bar, since every bar
        // between them runs from the zero line inside theirs.
        const auto& columns = PixelColumns(l);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const chart::PixelColumn& col = columns[c];
            if (!col.any) {
                continue;
            }
            const int x = l.plot.left() + static_cast<int>(c);
            p.fillRect(barRect(x, x + 1, col.max, base).united(barRect(x, x + 1, col.min, base)),
                       fill);
        }
        return;
    }

    // A gap between bars only where slots are wide enough to spare it.
    const double inset = l.slot >= 4 ? l.slot * 0.15 : 0.0;
    for (int i = 0; i < n; ++i) {
        const double v = values[static_cast<std::size_t>(i)];
        if (!chart::IsPlottable(v)) {
            continue;
        }
        const int x0 = RoundPx(l.plot.left() + i * l.slot + inset);
        const int x1 = RoundPx(l.plot.left() + (i + 1) * l.slot - inset);
        const QRect bar = barRect(x0, x1, v, base);
        // An outline needs a fill pixel between its two sides, or it hides the fill.
        if (bar.width() >= 2 * pen + 1) {
            p.fillRect(bar, outline);
            const QRect inner = bar.adjusted(pen, pen, -pen, -pen);
            if (inner.isValid()) {
                p.fillRect(inner, fill);
            }
        } else {
            p.fillRect(bar, fill);
        }
    }
}

void TrendChart::PaintLine(QPainter& p, const Layout& l) const {
    const std::span<const double> values = ViewValues();
    const int n = RowsInView();
    if (n == 0) {
        return;
    }
    QPen pen(SeriesColor(), SeriesPenPixels());
    pen.setCapStyle(Qt::RoundCap);  // draws single points and flat columns too
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);

    // Antialiased as the row-by-row line is, so that both look alike.
    p.setRenderHint(QPainter::Antialiasing);
    if (n > l.plot.width() && !DrawEveryRow()) {
        // Per pixel column: the vertical run min..max, joined to the previous
        // column's last value; this covers the pixels the full polyline would
        // set. A column without plottable rows breaks the line.
        const auto& columns = PixelColumns(l);
        std::vector<QLineF> lines;
        lines.reserve(2 * columns.size());
        const chart::PixelColumn* prev = nullptr;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const chart::PixelColumn& col = columns[c];
            if (!col.any) {
                prev = nullptr;
                continue;
            }
            const double x = l.plot.left() + static_cast<double>(c) + 0.5;
            if (prev != nullptr) {
                lines.emplace_back(x - 1, YOf(l, prev->last), x, YOf(l, col.first));
            }
            lines.emplace_back(x, YOf(l, col.min), x, YOf(l, col.max));
            prev = &col;
        }
        p.drawLines(lines.data(), static_cast<int>(lines.size()));
        return;
    }

    QPolygonF segment;
    auto flush = [&] {
        if (segment.size() == 1) {
            p.drawPoint(segment.front());
        } else if (segment.size() > 1) {
            p.drawPolyline(segment);
        }
        segment.clear();
    };
    for (int i = 0; i < n; ++i) {
        const double v = values[static_cast<std::size_t>(i)];
        if (!chart::IsPlottable(v)) {
            flush();  // a gap in the data is a gap in the line
            continue;
        }
        segment.append(QPointF(l.plot.left() + (i + 0.5) * l.slot, YOf(l, v)));
    }
    flush();
}

void TrendChart::PaintCategoryAxis(QPainter& p, const Layout& l) const {
    if (RowsInView() == 0) {
        return;
    }
    const int axisY = l.plot.bottom() + 1;
    p.setPen(kAxisColour);
    for (const int r : StrideRows(l.tickStride, l.slot, 2.0)) {
        const int x = RoundPx(l.plot.left() + (r - 1) * l.slot);
        p.drawLine(x, axisY, x, axisY + kTickLength);
    }
    p.drawLine(l.plot.right() + 1, axisY, l.plot.right() + 1, axisY + kTickLength);

    const QFontMetrics fm(font());
    p.setPen(palette().color(QPalette::WindowText));
    for (std::size_t j = 0; j < l.labelRows.size(); ++j) {
        const QString& text = l.labelTexts[j];
        const QRect& box = l.labelRects[j];
        if (text.isEmpty() || box.isEmpty()) {
            continue;
        }
        if (l.angle == LabelAngle::Horizontal) {
            p.drawText(box.left(), box.top() + fm.ascent(), text);
        } else {
            // Reads bottom-to-top and ends just below the tick.
            p.setTransform(QTransform::fromTranslate(l.labelCentres[j], box.top()).rotate(-90));
            p.drawText(QPointF(-box.height(), (fm.ascent() - fm.descent()) / 2.0), text);
            p.resetTransform();
        }
    }
}

}  // namespace velmira
