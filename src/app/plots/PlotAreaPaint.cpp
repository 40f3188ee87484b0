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
// Marks drawn at most in one pane; more would hide the values they mark.
constexpr std::size_t kMostMarks = 20000;

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The unit of a pane, from its first field that has one: "C", "dBm", or empty.
QString PaneUnit(const PlotPane& pane) {
    for (const int f : pane.fields) {
        const QString unit = Latin1(UnitText(f)).trimmed();
        if (!unit.isEmpty()) return unit;
    }
    return {};
}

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
    const QRect area = plots::PanesArea(picture);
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
    RenderTimeAxis(painter, area, picture.bottom(), t0, t1);
    painter.restore();
}

void PlotArea::RenderPane(QPainter& painter, int paneIndex, QRect plot, double t0, double t1,
                          std::span<const std::size_t> borders, double median) const {
    const PlotPane& pane = panes_[static_cast<std::size_t>(paneIndex)];
    // Legend: each field's colour and name, then the unit.
    int x = plot.left();
    const int titleY = plot.top() - plots::kTitleHeight / 2 - 1;
    const QFontMetrics metrics = painter.fontMetrics();
    for (std::size_t i = 0; i < pane.fields.size(); ++i) {
        painter.fillRect(QRect(x, titleY - 2, 14, 4), PlotColour(i));
        x += 18;
        const QString name = Latin1(FieldTable()[static_cast<std::size_t>(pane.fields[i])].name);
        painter.setPen(kTextColour);
        painter.drawText(QPoint(x, titleY + metrics.ascent() / 2 - 1), name);
        x += metrics.horizontalAdvance(name) + 14;
    }
    const QString unit = PaneUnit(pane);
    if (!unit.isEmpty()) {
        painter.setPen(kMutedColour);
        painter.drawText(QPoint(x, titleY + metrics.ascent() / 2 - 1),
                         QStringLiteral("[%1]").arg(unit));
    }

    painter.fillRect(plot, QColor(0xfc, 0xfc, 0xfc));
    const int columns = std::max(plot.width(), 1);
    std::vector<std::vector<PlotColumn>> series;
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    if (!index_.Empty()) {
        for (const int f : pane.fields) {
            series.push_back(ReduceToColumns(ExtentsOf(f), borders));
            series.back().resize(static_cast<std::size_t>(columns));
            for (const PlotColumn& c : series.back()) {
                if (c.Empty()) continue;
                lo = std::min(lo, c.min);
                hi = std::max(hi, c.max);
            }
        }
    }
    // The yellow bounds (red where no yellow is set) stay in view, so that the band the
    // values keep to shows.
    for (const int f : pane.fields) {
        const FieldLimits& limits = scan_.Limits().fields[static_cast<std::size_t>(f)];
        for (const std::optional<double>& bound :
             {limits.yellowLow ? limits.yellowLow : limits.redLow,
              limits.yellowHigh ? limits.yellowHigh : limits.redHigh}) {
            if (!bound) continue;
            lo = std::min(lo, *bound);
            hi = std::max(hi, *bound);
        }
    }
    if (!(lo <= hi)) {
        lo = 0;
        hi = 1;
    }
    if (pane.style == PlotStyle::Bars) {
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    const chart::ValueAxis axis =
        chart::NiceValueAxis(lo, hi, std::clamp(plot.height() / 32, 2, 8));
    const auto yOf = [&](double v) {
        return plot.bottom() - (v - axis.lo) / (axis.hi - axis.lo) * (plot.height() - 1);
    };
    const std::string separator = ui::DecimalSeparator(QLocale());
    for (int i = 0; i < axis.TickCount(); ++i) {
        const double v = axis.Tick(i);
        const int y = static_cast<int>(std::lround(yOf(v)));
        painter.setPen(kGridColour);
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(kMutedColour);
        const double shown = std::abs(v) < axis.step * 1e-9 ? 0 : v;
        painter.drawText(QRect(0, y - 8, plot.left() - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         ui::NumberQText(shown, separator));
    }
    for (const TimeTick& tick :
         TimeTicks(t0, t1, ChooseTimeStep(t1 - t0, std::max(plot.width() / 110, 2)))) {
        const int tx =
            plot.left() + static_cast<int>(std::lround((tick.t - t0) / (t1 - t0) * plot.width()));
        painter.setPen(kGridColour);
        painter.drawLine(tx, plot.top(), tx, plot.bottom());
    }

    painter.save();
    painter.setClipRect(plot.adjusted(0, -2, 1, 3));
    RenderLimits(painter, pane, plot, t0, t1, yOf);
    const int baseline = static_cast<int>(std::lround(yOf(std::clamp(0.0, axis.lo, axis.hi))));
    for (std::size_t s = 0; s < series.size(); ++s) {
        const std::vector<PlotColumn>& cols = series[s];
        const QColor colour = PlotColour(s);
        std::vector<QLineF> lines;
        std::vector<QPointF> points;
        const PlotColumn* previous = nullptr;
        double previousX = 0;
        for (int c = 0; c < columns; ++c) {
            const PlotColumn& col = cols[static_cast<std::size_t>(c)];
            if (col.Empty()) continue;
            const double cx = plot.left() + c + 0.5;
            const double yMin = yOf(col.min);
            const double yMax = yOf(col.max);
            switch (pane.style) {
                case PlotStyle::Line:
                    if (previous != nullptr && !IsGap(index_.Time(previous->last - 1),
                                                      index_.Time(col.first), median, gapFactor_))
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
                    lines.emplace_back(cx, baseline, cx, col.max >= 0 ? yMax : yMin);
                    if (col.min < 0 && col.max > 0) lines.emplace_back(cx, baseline, cx, yMin);
                    break;
            }
            previous = &col;
            previousX = cx;
        }
        const bool sparse = lines.size() + points.size() < 4000;
        painter.setRenderHint(QPainter::Antialiasing, sparse);
        QPen pen(colour, pane.style == PlotStyle::Bars ? 1.0 : 1.4);
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.drawLines(lines.data(), static_cast<int>(lines.size()));
        if (!points.empty()) {
            DotStamper dots(painter, colour, 2.2);
            for (const QPointF& p : points) dots.Draw(p);
            painter.setBrush(Qt::NoBrush);
        }
    }
    // Violations over the lines, so that none hides under a neighbour's stroke.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    std::size_t marks = 0;
    for (const PlotViolation& v : scan_.All()) {
        if (!(v.t >= t0 && v.t < t1) ||
            std::find(pane.fields.begin(), pane.fields.end(), v.field) == pane.fields.end())
            continue;
        if (++marks > kMostMarks) break;
        const bool red = v.state == LimitState::RedLow || v.state == LimitState::RedHigh;
        painter.setPen(QPen(red ? kRedMark : kYellowMark, 1.6));
        const double x = plot.left() + (v.t - t0) / (t1 - t0) * plot.width();
        painter.drawEllipse(QPointF(x, yOf(store_.Value(v.record, v.field))), 3.5, 3.5);
    }
    painter.restore();
    painter.setPen(kFrameColour);
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
}

void PlotArea::RenderLimits(QPainter& painter, const PlotPane& pane, QRect plot, double /*t0*/,
                            double /*t1*/, const std::function<double(double)>& yOf) const {
    // A band from value a to value b (either may be open: the plot's edge).
    const auto band = [&](std::optional<double> a, std::optional<double> b, const QColor& colour) {
        const double top =
            b ? std::clamp(yOf(*b), double(plot.top()), double(plot.bottom()) + 1) : plot.top();
        const double bottom = a ? std::clamp(yOf(*a), double(plot.top()), double(plot.bottom()) + 1)
                                : plot.bottom() + 1;
        if (bottom > top)
            painter.fillRect(QRectF(plot.left(), top, plot.width(), bottom - top), colour);
    };
    for (const int f : pane.fields) {
        const FieldLimits& l = scan_.Limits().fields[static_cast<std::size_t>(f)];
        if (!l.Any()) continue;
        if (l.redLow) band(std::nullopt, l.redLow, kRedBand);
        if (l.yellowLow) band(l.redLow, l.yellowLow, kYellowBand);
        if (l.yellowHigh) band(l.yellowHigh, l.redHigh, kYellowBand);
        if (l.redHigh) band(l.redHigh, std::nullopt, kRedBand);
        for (const auto& [bound, colour] :
             {std::pair{l.redLow, kRedMark}, std::pair{l.yellowLow, kYellowMark},
              std::pair{l.yellowHigh, kYellowMark}, std::pair{l.redHigh, kRedMark}}) {
            if (!bound) continue;
            QColor line = colour;
            line.setAlpha(110);
            painter.setPen(QPen(line, 1, Qt::DashLine));
            const double y = yOf(*bound);
            painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        }
    }
}

void PlotArea::RenderTimeAxis(QPainter& painter, QRect area, int bottom, double t0,
                              double t1) const {
    const int top = area.bottom() + 2;
    const TimeStep step = ChooseTimeStep(t1 - t0, std::max(area.width() / 110, 2));
    const QFontMetrics metrics = painter.fontMetrics();
    for (const TimeTick& tick : TimeTicks(t0, t1, step)) {
        const int x =
            area.left() + static_cast<int>(std::lround((tick.t - t0) / (t1 - t0) * area.width()));
        painter.setPen(kFrameColour);
        painter.drawLine(x, top - 2, x, top + 2);
        painter.setPen(kTextColour);
        const QString text = QString::fromStdString(tick.text);
        painter.drawText(QRect(x - 60, top + 3, 120, metrics.height()),
                         Qt::AlignHCenter | Qt::AlignTop, text);
        if (!tick.date.empty()) {
            painter.setPen(kMutedColour);
            painter.drawText(QRect(x - 60, top + 3 + metrics.height(), 120, metrics.height()),
                             Qt::AlignHCenter | Qt::AlignTop, QString::fromStdString(tick.date));
        }
    }
    painter.setPen(kMutedColour);
    const QString clock =
        index_.Base() == TimeBase::OnBoard ? QStringLiteral("on-board") : QStringLiteral("UTC");
    painter.drawText(QRect(0, top + 3, area.left() - 6, bottom - top),
                     Qt::AlignRight | Qt::AlignTop, clock);
}

}  // namespace velmira
