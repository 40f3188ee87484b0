// Drawing of the Plots window's panes and time axis, on screen and into saved pictures.

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "app/LocaleText.h"
#include "app/chart/ChartMath.h"
#include "app/plots/PlotArea.h"
#include "app/plots/PlotGeometry.h"
#include "state/FieldTable.h"
#include "state/TelemetryRecord.h"
#include "state/TimeAxis.h"

namespace velmira {

namespace {

const QColor kFrameColour(0xb0, 0xb0, 0xb0);
const QColor kGridColour(0xe8, 0xe8, 0xe8);
const QColor kTextColour(0x30, 0x30, 0x30);
const QColor kMutedColour(0x70, 0x70, 0x70);
const QColor kRedBand(0xe0, 0x30, 0x30, 34);
const QColor kYellowBand(0xf5, 0xc0, 0x10, 46);
const QColor kRedMark(0xd0, 0x10, 0x10);
const QColor kYellowMark(0xe0, 0x90, 0x00);
// The crosshair reads the record drawn this near the pointer.
constexpr double kHoverPixels = 12;

// Antialiased dots of one colour and radius, drawn as stamps: an ellipse costs the painter a
// path to flatten and fill, thousands a frame, while the dots of a pane sit at few fractions
// of a pixel (values repeat). A small picture of the dot at each fraction, copied onto every
// dot there, blends to the same pixels far sooner. Stamps need a raster device drawn pixel
// for pixel (not scaled, as on a high-resolution screen, nor a saved SVG); elsewhere the dots
// are drawn as ellipses.
class DotStamper {
  public:
    // Draws with painter (its brush and pen are set here) until destroyed.
    DotStamper(QPainter& painter, const QColor& colour, double radius)
        : painter_(painter), colour_(colour), radius_(radius) {
        const QTransform device = painter.deviceTransform();
        useStamps_ = painter.paintEngine() != nullptr &&
                     painter.paintEngine()->type() == QPaintEngine::Raster &&
                     painter.testRenderHint(QPainter::Antialiasing) &&
                     painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                     painter.opacity() == 1 && device.type() <= QTransform::TxTranslate &&
                     device.dx() == std::floor(device.dx()) &&
                     device.dy() == std::floor(device.dy());
        painter_.setBrush(colour);
        painter_.setPen(Qt::NoPen);
    }

    // Draws the dot about centre: its stamp when the device takes one, else an ellipse.
    void Draw(QPointF centre) {
        const QPointF whole(std::floor(centre.x()), std::floor(centre.y()));
        const QImage* stamp = useStamps_ ? StampAt(centre - whole) : nullptr;
        if (stamp == nullptr) {
            painter_.drawEllipse(centre, radius_, radius_);
            return;
        }
        painter_.drawImage(QPointF(whole.x() - Pad(), whole.y() - Pad()), *stamp);
    }

  private:
    // Stamps kept at most: dots at more fractions than this are drawn as ellipses.
    static constexpr std::size_t kMostStamps = 64;

    int Pad() const { return static_cast<int>(std::ceil(radius_)) + 2; }

    // The dot at fraction (each part in [0, 1)) of its pixel, or null when too many are kept.
    const QImage* StampAt(QPointF fraction) {
        // Exactly equal: QPointF's == forgives a difference a stamp would show.
        for (const auto& [at, image] : made_)
            if (at.x() == fraction.x() && at.y() == fraction.y()) return &image;
        if (made_.size() >= kMostStamps) return nullptr;
        QImage image(2 * Pad() + 1, 2 * Pad() + 1, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter dot(&image);
        dot.setRenderHint(QPainter::Antialiasing, true);
        dot.setPen(Qt::NoPen);
        dot.setBrush(colour_);
        dot.drawEllipse(QPointF(Pad() + fraction.x(), Pad() + fraction.y()), radius_, radius_);
        dot.end();
        made_.emplace_back(fraction, std::move(image));
        return &made_.back().second;
    }

    QPainter& painter_;
    QColor colour_;
    double radius_;
    bool useStamps_ = false;
    std::vector<std::pair<QPointF, QImage>> made_;
};

// The rings that mark violations, drawn once a colour and copied: a pane marks up to every
// pixel column, and an antialiased ellipse each would cost several milliseconds a frame.
// Copies need a raster device drawn pixel for pixel; elsewhere (a scaled screen, an SVG)
// they are drawn as ellipses.
class RingStamps {
  public:
    RingStamps() {
        for (const bool red : {false, true}) {
            QImage& image = red ? red_ : yellow_;
            image = QImage(2 * kPad + 1, 2 * kPad + 1, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter ring(&image);
            ring.setRenderHint(QPainter::Antialiasing, true);
            ring.setPen(QPen(red ? kRedMark : kYellowMark, kPen));
            ring.drawEllipse(QPointF(kPad + 0.5, kPad + 0.5), kRadius, kRadius);
        }
    }

    // Draws the ring of column x (its left pixel) about height y.
    void Draw(QPainter& painter, int x, double y, bool red) const {
        const QTransform device = painter.deviceTransform();
        const bool copy = painter.paintEngine() != nullptr &&
                          painter.paintEngine()->type() == QPaintEngine::Raster &&
                          device.type() <= QTransform::TxTranslate &&
                          device.dx() == std::floor(device.dx()) &&
                          device.dy() == std::floor(device.dy());
        if (!copy) {
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(red ? kRedMark : kYellowMark, kPen));
            painter.drawEllipse(QPointF(x + 0.5, y), kRadius, kRadius);
            return;
        }
        const int top = static_cast<int>(std::floor(y)) - kPad;
        painter.drawImage(QPoint(x - kPad, top), red ? red_ : yellow_);
    }

  private:
    static constexpr int kPad = 6;
    static constexpr double kRadius = 3.5;
    static constexpr double kPen = 1.6;
    QImage red_;
    QImage yellow_;
};

}  // namespace

void PlotArea::Render(QPainter& painter, QSize size, bool forExport) const {
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    QRect picture(QPoint(0, 0), size);
    const auto [t0, t1] = View();
    QFont font = painter.font();
    font.setPointSizeF(8.5);
    painter.setFont(font);
    if (forExport) {
        // A saved picture says what it shows: the fields are in the pane titles, the time
        // range here.
        QFont title = font;
        title.setPointSizeF(10);
        title.setBold(true);
        painter.setFont(title);
        painter.setPen(kTextColour);
        const QString clock = index_.Base() == TimeBase::OnBoard ? QStringLiteral("on-board time")
                                                                 : QStringLiteral("UTC");
        painter.drawText(QRect(plots::kLeftMargin, 0, size.width() - plots::kLeftMargin,
                               plots::kExportTitleHeight),
                         Qt::AlignVCenter | Qt::AlignLeft,
                         QStringLiteral("VELMIRA telemetry  %1 to %2 %3")
                             .arg(QString::fromStdString(UtcText(t0)),
                                  QString::fromStdString(UtcText(t1)), clock));
        painter.setFont(font);
        picture.setTop(plots::kExportTitleHeight);
    }
    const QRect area = Area(picture);
    const int count = static_cast<int>(panes_.size());
    if (count == 0 || index_.Empty()) {
        painter.setPen(kMutedColour);
        painter.drawText(area, Qt::AlignCenter,
                         count == 0 ? QStringLiteral("Tick a field in the list to plot it.")
                                    : QStringLiteral("No record has a time to plot."));
    }
    // Every pane has the same columns: their borders are searched for once.
    const std::vector<std::size_t> borders =
        count == 0 ? std::vector<std::size_t>{}
                   : ColumnBorders(index_, t0, t1, std::max(plots::PaneRectIn(0, count, area).width(), 1));
    // The gap rule's spacing is the same for every pane, and sampling it reads thousands of
    // times far apart.
    const double median =
        borders.empty() ? 0 : index_.MedianSpacing(borders.front(), borders.back());
    for (int i = 0; i < count; ++i)
        RenderPane(painter, i, plots::PaneRectIn(i, count, area), t0, t1, borders, median);
    RenderTimeAxis(painter, area, picture, t0, t1);
    painter.restore();
}

struct PlotArea::PaneAxes {
    std::vector<QString> units;          // one, or two: left and right
    std::vector<chart::ValueAxis> axes;  // one a unit
    std::vector<std::size_t> axisOf;     // the axis of each field of the pane, in its order
    QRect plot;

    // Where value v of the pane's i-th field is drawn.
    double Y(std::size_t i, double v) const {
        const chart::ValueAxis& a = axes[axisOf[i]];
        return plot.bottom() - (v - a.lo) / (a.hi - a.lo) * (plot.height() - 1);
    }
};

PlotArea::PaneAxes PlotArea::AxesOf(const PlotPane& pane, QRect plot,
                                    const std::vector<std::vector<PlotColumn>>& series) const {
    PaneAxes out;
    out.units = PaneUnits(pane);
    out.plot = plot;
    std::vector<double> lo(out.units.size(), std::numeric_limits<double>::infinity());
    std::vector<double> hi(out.units.size(), -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < pane.fields.size(); ++i) {
        const int f = pane.fields[i];
        const auto axis = static_cast<std::size_t>(
            std::find(out.units.begin(), out.units.end(), FieldUnit(f)) - out.units.begin());
        out.axisOf.push_back(axis);
        if (i < series.size()) {
            for (const PlotColumn& c : series[i]) {
                if (!c.Drawn()) continue;
                lo[axis] = std::min(lo[axis], c.min);
                hi[axis] = std::max(hi[axis], c.max);
            }
        }
        // The yellow bounds (red where no yellow is set) stay in view, so that the band the
        // values keep to shows.
        const FieldLimits& limits = LimitsOf(f);
        for (const std::optional<double>& bound :
             {limits.yellowLow ? limits.yellowLow : limits.redLow,
              limits.yellowHigh ? limits.yellowHigh : limits.redHigh}) {
            if (!bound) continue;
            lo[axis] = std::min(lo[axis], *bound);
            hi[axis] = std::max(hi[axis], *bound);
        }
    }
    for (std::size_t a = 0; a < out.units.size(); ++a) {
        if (!(lo[a] <= hi[a])) {
            lo[a] = 0;
            hi[a] = 1;
        }
        if (pane.style == PlotStyle::Bars) {
            lo[a] = std::min(lo[a], 0.0);
            hi[a] = std::max(hi[a], 0.0);
        }
        out.axes.push_back(
            chart::NiceValueAxis(lo[a], hi[a], std::clamp(plot.height() / 32, 2, 8)));
    }
    return out;
}

void PlotArea::RenderLegend(QPainter& painter, const PlotPane& pane, QRect plot) const {
    // Each field's colour, name and unit: the fields of a pane may differ in unit.
    int x = plot.left();
    const int titleY = plot.top() - plots::kTitleHeight / 2 - 1;
    const int baseline = titleY + painter.fontMetrics().ascent() / 2 - 1;
    const std::vector<QString> units = PaneUnits(pane);
    for (std::size_t i = 0; i < pane.fields.size(); ++i) {
        const int f = pane.fields[i];
        painter.fillRect(QRect(x, titleY - 2, 14, 4), PlotColour(i));
        x += 18;
        const QString name = PlotFieldName(f);
        painter.setPen(kTextColour);
        painter.drawText(QPoint(x, baseline), name);
        x += painter.fontMetrics().horizontalAdvance(name) + 4;
        QString unit = FieldUnit(f);
        if (!unit.isEmpty()) unit = QStringLiteral("[%1]").arg(unit);
        // With two axes each entry says which one it reads.
        if (units.size() > 1)
            unit += unit.isEmpty() ? QStringLiteral("(%1 axis)") : QStringLiteral(" (%1 axis)");
        if (units.size() > 1)
            unit = unit.arg(FieldUnit(f) == units.front() ? QStringLiteral("left")
                                                          : QStringLiteral("right"));
        if (!unit.isEmpty()) {
            painter.setPen(kMutedColour);
            painter.drawText(QPoint(x, baseline), unit);
            x += painter.fontMetrics().horizontalAdvance(unit);
        }
        x += 14;
    }
}

void PlotArea::RenderPane(QPainter& painter, int paneIndex, QRect plot, double t0, double t1,
                          std::span<const std::size_t> borders, double median) const {
    const PlotPane& pane = panes_[static_cast<std::size_t>(paneIndex)];
    RenderLegend(painter, pane, plot);
    painter.fillRect(plot, QColor(0xfc, 0xfc, 0xfc));
    const int columns = std::max(plot.width(), 1);
    std::vector<std::vector<PlotColumn>> series;
    if (!index_.Empty()) {
        for (const int f : pane.fields) {
            series.push_back(ReduceToColumns(ExtentsOf(f), borders));
            series.back().resize(static_cast<std::size_t>(columns));
        }
    }
    const PaneAxes axes = AxesOf(pane, plot, series);
    RenderValueAxes(painter, plot, axes);
    for (const TimeTick& tick :
         TimeTicks(t0, t1, ChooseTimeStep(t1 - t0, std::max(plot.width() / 110, 2)))) {
        const int tx =
            plot.left() + static_cast<int>(std::lround((tick.t - t0) / (t1 - t0) * plot.width()));
        painter.setPen(kGridColour);
        painter.drawLine(tx, plot.top(), tx, plot.bottom());
    }

    painter.save();
    painter.setClipRect(plot.adjusted(0, -2, 1, 3));
    RenderLimits(painter, pane, plot, axes);
    for (std::size_t s = 0; s < series.size(); ++s)
        RenderSeries(painter, pane.style, plot, series[s], s, axes, median);
    RenderMarks(painter, pane, plot, t0, t1, borders, axes);
    painter.restore();
    painter.setPen(kFrameColour);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
}

void PlotArea::RenderValueAxes(QPainter& painter, QRect plot, const PaneAxes& axes) const {
    const std::string separator = ui::DecimalSeparator(QLocale());
    for (std::size_t a = 0; a < axes.axes.size(); ++a) {
        const chart::ValueAxis& axis = axes.axes[a];
        for (int i = 0; i < axis.TickCount(); ++i) {
            const double v = axis.Tick(i);
            const int y = static_cast<int>(std::lround(
                plot.bottom() - (v - axis.lo) / (axis.hi - axis.lo) * (plot.height() - 1)));
            const double shown = std::abs(v) < axis.step * 1e-9 ? 0 : v;
            const QString text = ui::NumberQText(shown, separator);
            if (a == 0) {
                painter.setPen(kGridColour);
                painter.drawLine(plot.left(), y, plot.right(), y);
                painter.setPen(kMutedColour);
                painter.drawText(QRect(0, y - 8, plot.left() - 6, 16),
                                 Qt::AlignRight | Qt::AlignVCenter, text);
            } else {
                // The second axis has ticks of its own on the right, not a second grid.
                painter.setPen(kFrameColour);
                painter.drawLine(plot.right() - 3, y, plot.right() + 2, y);
                painter.setPen(kMutedColour);
                painter.drawText(QRect(plot.right() + 6, y - 8, plots::kRightAxisMargin - 8, 16),
                                 Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        }
    }
}

void PlotArea::RenderSeries(QPainter& painter, PlotStyle style, QRect plot,
                            const std::vector<PlotColumn>& cols, std::size_t s,
                            const PaneAxes& axes, double median) const {
    const int columns = static_cast<int>(cols.size());
    const auto yOf = [&](double v) { return axes.Y(s, v); };
    const chart::ValueAxis& axis = axes.axes[axes.axisOf[s]];
    const double baseline = yOf(std::clamp(0.0, axis.lo, axis.hi));
    const QColor colour = PlotColour(s);
    std::vector<QLineF> lines;
    std::vector<QPointF> points;
    const PlotColumn* previous = nullptr;
    double previousX = 0;
    int filled = 0;
    for (int c = 0; c < columns; ++c) {
        const PlotColumn& col = cols[static_cast<std::size_t>(c)];
        if (col.Empty()) continue;
        if (!col.valued) {
            // Records without a value: nothing is drawn, and no line crosses them.
            previous = nullptr;
            continue;
        }
        const double cx = plot.left() + c + 0.5;
        const double yMin = yOf(col.min);
        const double yMax = yOf(col.max);
        switch (style) {
            case PlotStyle::Line:
                // An edge record without a value (NaN) is not joined to its neighbour.
                if (previous != nullptr && !std::isnan(previous->lastValue) &&
                    !std::isnan(col.firstValue) &&
                    !IsGap(index_.Time(previous->last - 1), index_.Time(col.first), median,
                           gapFactor_))
                    lines.emplace_back(previousX, yOf(previous->lastValue), cx,
                                       yOf(col.firstValue));
                if (col.min != col.max) lines.emplace_back(cx, yMin, cx, yMax);
                break;
            case PlotStyle::Points:
                if (col.min != col.max) lines.emplace_back(cx, yMin, cx, yMax);
                points.emplace_back(cx, yMin);
                if (col.min != col.max) points.emplace_back(cx, yMax);
                break;
            case PlotStyle::Bars:
                lines.emplace_back(cx, std::round(baseline), cx, col.max >= 0 ? yMax : yMin);
                if (col.min < 0 && col.max > 0)
                    lines.emplace_back(cx, std::round(baseline), cx, yMin);
                break;
        }
        previous = &col;
        ++filled;
        previousX = cx;
    }
    // Smoothing pays where segments run over several pixels. Where most columns hold
    // records, each segment spans one column, smoothing changes little, and Qt's smoothed
    // strokes would take most of a frame.
    const bool sparse = lines.size() + points.size() < 4000 && filled * 2 < columns;
    painter.setRenderHint(QPainter::Antialiasing, sparse);
    // Without smoothing a pen wider than a pixel costs Qt an outline per segment, for much
    // the same pixels as a 1 px pen.
    QPen pen(colour, style == PlotStyle::Bars || !sparse ? 1.0 : 1.4);
    pen.setCapStyle(Qt::FlatCap);
    pen.setCosmetic(!sparse);
    painter.setPen(pen);
    painter.drawLines(lines.data(), static_cast<int>(lines.size()));
    if (!points.empty()) {
        DotStamper dots(painter, colour, 2.2);
        for (const QPointF& p : points) dots.Draw(p);
        painter.setBrush(Qt::NoBrush);
    }
}

void PlotArea::RenderMarks(QPainter& painter, const PlotPane& pane, QRect plot, double t0,
                           double t1, std::span<const std::size_t> borders,
                           const PaneAxes& axes) const {
    // Violations over the lines, so that none hides under a neighbour's stroke: one ring a
    // pixel column and side of the band, at the value furthest out there, red when any of
    // them is red. A column of a million violations costs a few reads of the sums.
    if (borders.size() < 2) return;
    const std::size_t columns = borders.size() - 1;
    // A column's span of time is that of its records: violations lie on record times.
    std::vector<double> edges(columns + 1);
    edges.front() = t0;
    edges.back() = t1;
    for (std::size_t c = 1; c < columns; ++c)
        edges[c] = borders[c] < index_.Size() ? std::min(index_.Time(borders[c]), t1) : t1;
    const RingStamps rings;
    for (std::size_t i = 0; i < pane.fields.size(); ++i) {
        if (IsGeometryField(pane.fields[i])) continue;
        const ViolationTrack& track = scan_.Track(pane.fields[i]);
        if (track.Size() == 0) continue;
        const std::vector<ViolationMark> marks = track.ColumnMarks(edges);
        for (std::size_t c = 0; c < columns; ++c) {
            const ViolationMark& mark = marks[c];
            if (!mark.Any()) continue;
            const int x = plot.left() + static_cast<int>(c);
            if (mark.high) rings.Draw(painter, x, axes.Y(i, mark.highValue), mark.highRed);
            if (mark.low) rings.Draw(painter, x, axes.Y(i, mark.lowValue), mark.lowRed);
        }
    }
}

void PlotArea::RenderLimits(QPainter& painter, const PlotPane& pane, QRect plot,
                            const PaneAxes& axes) const {
    // A band from value a to value b (either may be open: the plot's edge).
    const auto band = [&](std::optional<double> a, std::optional<double> b, const QColor& colour) {
        const double top =
            b ? std::clamp(axes.Y(0, *b), double(plot.top()), double(plot.bottom()) + 1)
              : plot.top();
        const double bottom =
            a ? std::clamp(axes.Y(0, *a), double(plot.top()), double(plot.bottom()) + 1)
              : plot.bottom() + 1;
        if (bottom > top)
            painter.fillRect(QRectF(plot.left(), top, plot.width(), bottom - top), colour);
    };
    // Bands are shaded for a pane of one field only: with several, one field's band would
    // seem to hold the others' values. Each field's bounds are then dashed in its colour.
    const bool alone = pane.fields.size() == 1;
    for (std::size_t i = 0; i < pane.fields.size(); ++i) {
        const FieldLimits& l = LimitsOf(pane.fields[i]);
        if (!l.Any()) continue;
        if (alone) {
            if (l.redLow) band(std::nullopt, l.redLow, kRedBand);
            if (l.yellowLow) band(l.redLow, l.yellowLow, kYellowBand);
            if (l.yellowHigh) band(l.yellowHigh, l.redHigh, kYellowBand);
            if (l.redHigh) band(l.redHigh, std::nullopt, kRedBand);
        }
        for (const auto& [bound, colour] :
             {std::pair{l.redLow, kRedMark}, std::pair{l.yellowLow, kYellowMark},
              std::pair{l.yellowHigh, kYellowMark}, std::pair{l.redHigh, kRedMark}}) {
            if (!bound) continue;
            QColor line = alone ? colour : PlotColour(i);
            line.setAlpha(alone ? 110 : 160);
            painter.setPen(QPen(line, 1, alone ? Qt::DashLine : Qt::DotLine));
            const double y = axes.Y(i, *bound);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
}

void PlotArea::RenderTimeAxis(QPainter& painter, QRect area, QRect picture, double t0,
                              double t1) const {
    const int top = area.bottom() + 2;
    const TimeStep step = ChooseTimeStep(t1 - t0, std::max(area.width() / 110, 2));
    const QFontMetrics metrics = painter.fontMetrics();
    // A label centred on its tick would reach into the clock's name left of the panes, or
    // past the picture's right edge: it is moved inside, under the panes.
    const auto draw = [&](int x, int y, const QString& text) {
        const int width = metrics.horizontalAdvance(text);
        const int left = std::clamp(x - width / 2, area.left(), picture.right() - width - 1);
        painter.drawText(QRect(left, y, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         text);
    };
    for (const TimeTick& tick : TimeTicks(t0, t1, step)) {
        const int x =
            area.left() + static_cast<int>(std::lround((tick.t - t0) / (t1 - t0) * area.width()));
        painter.setPen(kFrameColour);
        painter.drawLine(x, top - 2, x, top + 2);
        painter.setPen(kTextColour);
        draw(x, top + 3, QString::fromStdString(tick.text));
        if (!tick.date.empty()) {
            painter.setPen(kMutedColour);
            draw(x, top + 3 + metrics.height(), QString::fromStdString(tick.date));
        }
    }
    painter.setPen(kMutedColour);
    const QString clock =
        index_.Base() == TimeBase::OnBoard ? QStringLiteral("on-board") : QStringLiteral("UTC");
    painter.drawText(QRect(0, top + 3, area.left() - 6, picture.bottom() - top),
                     Qt::AlignRight | Qt::AlignTop, clock);
}

std::optional<std::size_t> PlotArea::CrosshairEntry(int x) const {
    if (index_.Empty()) return std::nullopt;
    const double t = TimeAtX(x);
    // The record nearest the pointer's time, when it is drawn within a few pixels of it.
    const std::size_t after = std::min(index_.LowerBound(t), index_.Size() - 1);
    const std::size_t nearest =
        after > 0 && std::abs(index_.Time(after - 1) - t) < std::abs(index_.Time(after) - t)
            ? after - 1
            : after;
    if (std::abs(XOfTime(index_.Time(nearest)) - x) > kHoverPixels) return std::nullopt;
    return nearest;
}

QStringList PlotArea::CrosshairReadOut(int pane) const {
    if (!crosshair_ || pane < 0 || pane >= static_cast<int>(panes_.size())) return {};
    const std::optional<std::size_t> entry = CrosshairEntry(*crosshair_);
    if (!entry) return {QStringLiteral("no record here")};
    QStringList lines;
    for (const int f : panes_[static_cast<std::size_t>(pane)].fields)
        lines << ShownValueText(index_.Record(*entry), f);
    return lines;
}

void PlotArea::RenderCrosshair(QPainter& painter) const {
    if (!crosshair_ || panes_.empty() || index_.Empty()) return;
    const QRect area = Area(rect());
    const int x = *crosshair_;
    const std::optional<std::size_t> nearest = CrosshairEntry(x);
    const bool near = nearest.has_value();
    painter.save();
    QFont font = painter.font();
    font.setPointSizeF(8.5);
    painter.setFont(font);
    const QFontMetrics metrics = painter.fontMetrics();
    for (int i = 0; i < static_cast<int>(panes_.size()); ++i) {
        const QRect plot = PaneRect(i, size());
        painter.setPen(QPen(QColor(0x50, 0x50, 0x50, 150), 1, Qt::DashLine));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        const QStringList lines = CrosshairReadOut(i);
        int width = 0;
        for (const QString& line : lines) width = std::max(width, metrics.horizontalAdvance(line));
        const int height = static_cast<int>(lines.size()) * metrics.height() + 6;
        // Beside the line, on the side with room, at the pane's top.
        int left = x + 8;
        if (left + width + 20 > area.right()) left = x - 8 - width - 18;
        const QRect box(left, plot.top() + 4, width + 18, height);
        painter.setPen(kFrameColour);
        painter.setBrush(QColor(255, 255, 255, 225));
        painter.drawRect(box);
        for (int l = 0; l < static_cast<int>(lines.size()); ++l) {
            const int y = box.top() + 3 + l * metrics.height();
            if (near) {
                painter.fillRect(QRect(box.left() + 4, y + metrics.height() / 2 - 2, 8, 4),
                                 PlotColour(static_cast<std::size_t>(l)));
            }
            painter.setPen(kTextColour);
            painter.drawText(QRect(box.left() + 14, y, width + 2, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, lines[l]);
        }
    }
    // The time once, under the panes, over the time axis' labels.
    if (near) {
        const double at = index_.Time(*nearest);
        const QString text = QString::fromStdString(UtcText(at, std::fmod(at, 1) != 0));
        const int width = metrics.horizontalAdvance(text) + 10;
        const QRect box(std::clamp(x - width / 2, area.left(), area.right() - width),
                        area.bottom() + 3, width, metrics.height() + 2);
        painter.setPen(kFrameColour);
        painter.setBrush(QColor(0xff, 0xff, 0xe8));
        painter.drawRect(box);
        painter.setPen(kTextColour);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();
}

}  // namespace velmira
