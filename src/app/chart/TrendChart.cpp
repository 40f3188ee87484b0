#include "app/chart/TrendChart.h"

#include <QFontMetrics>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/chart/TrendChartMetrics.h"

namespace velmira {

namespace {

using chart::kPad;
using chart::kTickLength;
constexpr int kMaxPenPixels = 20;  // keeps absurd widths from flooding the plot
// Row labels are times of day; their width seeds the automatic label spacing
// before any real label has been measured.
const char* const kLabelTemplate = "00:00:00";

QString AxisText(double v, int decimals, QLocale locale) {
    // Number text shows no digit grouping but the locale's decimal separator.
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(v, 'f', decimals);
}

}  // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent) {
    // Painting covers every pixel, so Qt need not erase first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

TrendChart::~TrendChart() = default;

void TrendChart::SetChartType(int type) {
    if (type != kBarChart && type != kLineChart) {
        return;
    }
    type_ = type;
    update();
}

void TrendChart::SetSeriesWidth(float width) {
    if (!std::isfinite(width) || width <= 0) {
        return;
    }
    seriesWidth_ = width;
    update();
}

int TrendChart::SeriesPenPixels() const {
    const long px = std::lround(seriesWidth_ / 15.0f);
    return static_cast<int>(std::clamp(px, 1L, static_cast<long>(kMaxPenPixels)));
}

void TrendChart::SetCategoryAutoScale(bool on) {
    scaledByRows_ = false;
    autoScale_ = on;
    update();
}

void TrendChart::SetDivisionsPerLabel(int d) {
    scaledByRows_ = false;
    divisionsPerLabel_ = std::max(d, 1);
    update();
}

void TrendChart::SetDivisionsPerTick(int d) {
    scaledByRows_ = false;
    divisionsPerTick_ = std::max(d, 1);
    update();
}

void TrendChart::ScaleCategoriesFor(int rows) {
    ApplyCategoryScaling(rows);
    scaledByRows_ = true;
}

void TrendChart::ApplyCategoryScaling(int rows) {
    if (const int divisions = chart::CategoryDivisions(rows); divisions > 0) {
        autoScale_ = false;
        divisionsPerTick_ = divisions;
        divisionsPerLabel_ = divisions;
    } else {
        autoScale_ = true;
    }
    update();
}

void TrendChart::SetSeries(std::vector<double> values, std::function<QString(int row)> labelOf) {
    chart::MinMaxIndex index;
    index.Assign(values);
    SetIndexedSeries(std::move(values), std::move(index), std::move(labelOf));
}

void TrendChart::SetIndexedSeries(std::vector<double> values, chart::MinMaxIndex index,
                                  std::function<QString(int row)> labelOf) {
    // A zoom survives a new series of as many rows (another field of the same records).
    const bool keepView = viewCount_ > 0 && values.size() == values_.size();
    values_ = std::move(values);
    index_ = std::move(index);
    labelOf_ = std::move(labelOf);
    if (!keepView) {
        viewFirst_ = 0;
        viewCount_ = 0;
    } else if (scaledByRows_) {
        ApplyCategoryScaling(RowsInView());
    }
    DataChanged();
}

void TrendChart::AppendRows(std::span<const double> values,
                            std::function<QString(int row)> labelOf) {
    if (!values.empty()) {
        // As a new series of more rows: all rows are shown again.
        viewFirst_ = 0;
        viewCount_ = 0;
    }
    values_.insert(values_.end(), values.begin(), values.end());
    index_.Extend(values_);
    labelOf_ = std::move(labelOf);
    if (scaledByRows_) ApplyCategoryScaling(RowsInView());
    DataChanged();
}

int TrendChart::RowsInView() const {
    return viewCount_ > 0 ? viewCount_ : RowCount();
}

std::span<const double> TrendChart::ViewValues() const {
    return std::span<const double>(values_).subspan(static_cast<std::size_t>(viewFirst_),
                                                    static_cast<std::size_t>(RowsInView()));
}

void TrendChart::SetView(int first, int count) {
    const int n = RowCount();
    count = std::clamp(count, std::min(kMinRowsInView, n), n);
    first = std::clamp(first, 1, std::max(1, n - count + 1));
    const int newFirst = first - 1;
    const int newCount = count == n ? 0 : count;
    if (newFirst == viewFirst_ && newCount == viewCount_) return;
    viewFirst_ = newCount == 0 ? 0 : newFirst;
    viewCount_ = newCount;
    ViewChanged();
}

void TrendChart::ResetView() {
    SetView(1, RowCount());
}

void TrendChart::ViewChanged() {
    if (scaledByRows_) ApplyCategoryScaling(RowsInView());
    DataChanged();
}

void TrendChart::ZoomAt(double x, double factor) {
    const Layout l = ComputeLayout();
    if (RowsInView() == 0 || l.slot <= 0 || !(factor > 0)) return;
    // The row position under x, in rows from the view's start, stays under x.
    const double at = std::clamp((x - l.plot.left()) / l.slot, 0.0, double(RowsInView()));
    const double anchor = viewFirst_ + at;
    const int count = static_cast<int>(std::lround(RowsInView() / factor));
    const int clamped = std::clamp(count, std::min(kMinRowsInView, RowCount()), RowCount());
    const double first = anchor - at * clamped / RowsInView();
    SetView(static_cast<int>(std::lround(first)) + 1, clamped);
}

void TrendChart::PanByPixels(double dx) {
    const Layout l = ComputeLayout();
    if (l.slot <= 0 || viewCount_ == 0) return;
    dragRemainder_ += dx / l.slot;
    // The nearest whole row: the row grabbed stays under the pointer to half a row.
    const auto rows = static_cast<int>(std::lround(dragRemainder_));
    if (rows == 0) return;
    dragRemainder_ -= rows;
    SetView(viewFirst_ + 1 - rows, viewCount_);
}

int TrendChart::RowAt(QPoint pos) const {
    const Layout l = ComputeLayout();
    if (RowsInView() == 0 || l.slot <= 0 || pos.x() < l.plot.left() || pos.x() > l.plot.right() ||
        pos.y() < l.plot.top() || pos.y() > l.plot.bottom() + 1)
        return 0;
    const int r = static_cast<int>((pos.x() - l.plot.left()) / l.slot);
    return viewFirst_ + std::min(r, RowsInView() - 1) + 1;
}

void TrendChart::SetRowTipText(std::function<QString(int row)> tipOf) {
    tipOf_ = std::move(tipOf);
}

double TrendChart::Value(int row) const {
    if (row < 1 || row > RowCount()) {
        return 0;
    }
    return values_[static_cast<std::size_t>(row - 1)];
}

QString TrendChart::RowLabel(int row) const {
    if (row < 1 || row > RowCount()) {
        return {};
    }
    return labelOf_ ? labelOf_(row) : QString();
}

bool& TrendChart::DrawEveryRow() {
    static bool everyRow = false;
    return everyRow;
}

QColor TrendChart::SeriesColor() {
    return QColor(31, 119, 180);
}

QSize TrendChart::sizeHint() const {
    return {657, 249};
}

QSize TrendChart::minimumSizeHint() const {
    return {120, 80};
}

void TrendChart::DataChanged() {
    // Only flags: the caches are rebuilt once, at the next paint, and not at all
    // for a series replaced before it is drawn.
    rangeValid_ = false;
    columnsValid_ = false;
    update();
}

const chart::ValueRange& TrendChart::ValueRange() const {
    if (!rangeValid_) {
        const auto first = static_cast<std::size_t>(viewFirst_);
        range_ = index_.Range(values_, first, first + static_cast<std::size_t>(RowsInView()));
        rangeValid_ = true;
    }
    return range_;
}

const std::vector<chart::PixelColumn>& TrendChart::PixelColumns(const Layout& l) const {
    if (!columnsValid_ || columnsPlot_ != l.plot || columnsType_ != type_) {
        const std::vector<std::size_t> starts = ColumnStarts(l);
        columns_ =
            chart::ReduceToColumns(index_, values_, static_cast<std::size_t>(viewFirst_), starts);
        columnsPlot_ = l.plot;
        columnsType_ = type_;
        columnsValid_ = true;
    }
    return columns_;
}

std::vector<std::size_t> TrendChart::ColumnStarts(const Layout& l) const {
    const int n = RowsInView();
    const int columns = l.plot.width();
    // Where the row-by-row drawing puts row i: a bar at the pixel its left edge rounds to,
    // a point of the line in the pixel its centre lies in. Worked out with the very
    // arithmetic of that drawing, so that no row lands a pixel apart from it.
    const bool bars = type_ == kBarChart;
    auto columnOf = [&](int i) {
        if (bars) return static_cast<int>(std::lround(l.plot.left() + i * l.slot)) - l.plot.left();
        return static_cast<int>(std::floor(l.plot.left() + (i + 0.5) * l.slot)) - l.plot.left();
    };
    std::vector<std::size_t> starts(static_cast<std::size_t>(columns) + 1);
    for (int c = 0; c <= columns; ++c) {
        // The first row at or right of column c, from a guess a row or two off.
        const double guess = bars ? (c - 0.5) / l.slot : c / l.slot - 0.5;
        int i = static_cast<int>(std::clamp(std::ceil(guess), 0.0, static_cast<double>(n)));
        while (i > 0 && columnOf(i - 1) >= c) --i;
        while (i < n && columnOf(i) < c) ++i;
        starts[static_cast<std::size_t>(c)] = static_cast<std::size_t>(i);
    }
    // Rows past the last column lie outside the plot, where the clip drops them.
    return starts;
}

std::vector<int> TrendChart::StrideRows(int stride, double slot, double minPixels) const {
    std::vector<int> rows;
    const int n = RowsInView();
    if (n == 0) {
        return rows;
    }
    stride = chart::StrideAtLeastPixels(stride, slot, minPixels);
    // At most n rows, so the count cannot overflow int before it is widened.
    const int count = (n - 1) / stride + 1;
    rows.reserve(static_cast<std::size_t>(count));
    for (long long r = 1; r <= n; r += stride) {
        rows.push_back(static_cast<int>(r));
    }
    return rows;
}

std::vector<QString> TrendChart::ValueAxisTexts() const {
    return ComputeLayout().axisTexts;
}

std::vector<int> TrendChart::LabelledRows() const {
    std::vector<int> rows = ComputeLayout().labelRows;
    for (int& r : rows) r += viewFirst_;
    return rows;
}

std::vector<int> TrendChart::TickedRows() const {
    const Layout l = ComputeLayout();
    std::vector<int> rows = StrideRows(l.tickStride, l.slot, 2.0);
    for (int& r : rows) r += viewFirst_;
    return rows;
}

TrendChart::Layout TrendChart::ComputeLayout() const {
    Layout l;
    const int w = std::max(width(), 1);
    const int h = std::max(height(), 1);
    const QFontMetrics fm(font());

    const chart::ValueRange& range = ValueRange();
    double lo = range.any ? range.min : 0;
    double hi = range.any ? range.max : 1;
    if (type_ == kBarChart) {
        // Bars grow from zero, so zero must be on the axis.
        lo = std::min(lo, 0.0);
        hi = std::max(hi, 0.0);
    }
    // One tick interval per ~35 px keeps tick texts apart at any font size we use.
    l.axis = chart::NiceValueAxis(lo, hi, std::clamp((h - 60) / 35, 2, 10));
    int axisTextWidth = 0;
    for (int i = 0; i < l.axis.TickCount(); ++i) {
        l.axisTexts.push_back(AxisText(l.axis.Tick(i), l.axis.decimals, locale()));
        axisTextWidth = std::max(axisTextWidth, fm.horizontalAdvance(l.axisTexts.back()));
    }

    const int left = std::min(axisTextWidth + kTickLength + 2 * kPad, w / 2);
    const int top = fm.height() / 2 + kPad;  // room for half of the top tick text
    int right = 3 * kPad;
    // The last row's label sits under the plot's end: for it to stay clear of an area in the
    // bottom-right corner, the plot ends before that area does.
    if (!labelFreeArea_.isEmpty() && labelFreeArea_.right() >= w - 1)
        right = std::clamp(w - labelFreeArea_.left() + kPad, right, w / 2);
    l.plot = QRect(left, top, std::max(1, w - left - right), 1);
    l.slot = RowsInView() > 0 ? static_cast<double>(l.plot.width()) / RowsInView() : 0.0;
    LayoutCategories(l, h);
    return l;
}

void TrendChart::LayoutCategories(Layout& l, int height) const {
    const QFontMetrics fm(font());
    const double gap = fm.averageCharWidth();
    auto fetchLabels = [&](int stride) {
        l.labelRows = StrideRows(stride, l.slot, 1.0);
        l.labelTexts.clear();
        l.labelTexts.reserve(l.labelRows.size());
        int widest = 0;
        for (const int r : l.labelRows) {
            l.labelTexts.push_back(RowLabel(viewFirst_ + r));
            widest = std::max(widest, fm.horizontalAdvance(l.labelTexts.back()));
        }
        return widest;
    };

    int widest = 0;
    if (autoScale_) {
        // Space the labels for the template width, then widen if a real label is
        // wider; a few passes settle it since the stride only grows.
        int labelWidth = fm.horizontalAdvance(QString::fromLatin1(kLabelTemplate));
        int stride = 1;
        for (int pass = 0; pass < 3; ++pass) {
            stride = std::max(stride, chart::FittingStride(l.slot, labelWidth, gap));
            widest = fetchLabels(stride);
            if (widest <= labelWidth) {
                break;
            }
            labelWidth = widest;
        }
        l.labelStride = l.tickStride = stride;
        l.angle = LabelAngle::Horizontal;
    } else {
        l.labelStride = divisionsPerLabel_;
        l.tickStride = divisionsPerTick_;
        widest = fetchLabels(l.labelStride);
        const bool fits = l.labelStride * l.slot >= widest + gap;
        l.angle = fits ? LabelAngle::Horizontal : LabelAngle::Vertical;
    }

    int extent = 0;
    if (widest > 0) {
        extent = l.angle == LabelAngle::Horizontal ? fm.height() : widest;
    }
    // A label taller than most of the widget is still drawn in full, but may
    // run past the bottom edge rather than squash the plot away.
    const int bottom = std::min(kTickLength + 2 * kPad + extent, height * 3 / 5);
    l.plot.setHeight(std::max(1, height - l.plot.top() - bottom));
    PlaceLabels(l);
}

void TrendChart::PlaceLabels(Layout& l) const {
    const QFontMetrics fm(font());
    const int textTop = l.plot.bottom() + 1 + kTickLength + kPad;
    const QRect& keepFree = labelFreeArea_;
    const std::size_t n = l.labelRows.size();
    l.labelRects.assign(n, QRect());
    l.labelCentres.assign(n, 0.0);
    std::vector<bool> moved(n, false);
    for (std::size_t j = 0; j < n; ++j) {
        const QString& text = l.labelTexts[j];
        if (text.isEmpty()) continue;
        double centre = l.plot.left() + (l.labelRows[j] - 0.5) * l.slot;
        const int textWidth = fm.horizontalAdvance(text);
        QRect box;
        if (l.angle == LabelAngle::Horizontal) {
            // Centred under its row, but shifted to stay inside the widget.
            const int x = std::clamp(static_cast<int>(std::lround(centre - textWidth / 2.0)), 0,
                                     std::max(0, width() - textWidth));
            box = QRect(x, textTop, textWidth, fm.height());
        } else {
            // Reads bottom-to-top, ending just below the tick.
            box = QRect(static_cast<int>(std::floor(centre - fm.height() / 2.0)), textTop,
                        fm.height(), textWidth);
        }
        if (box.intersects(keepFree)) {
            const int dx = keepFree.left() - 1 - box.right();
            box.translate(dx, 0);
            centre += dx;
            moved[j] = true;
        }
        l.labelRects[j] = box;
        l.labelCentres[j] = centre;
    }
    // A label moved out of the area may now lie on the ones before it: those give way, so
    // that the end of the rows keeps its label. Labels not moved keep their spacing.
    const int gap = l.angle == LabelAngle::Horizontal ? fm.averageCharWidth() : 0;
    std::optional<int> movedLeft;  // left edge of the nearest moved label kept
    std::vector<bool> dropped(n, false);
    for (std::size_t j = n; j-- > 0;) {
        const QRect& box = l.labelRects[j];
        if (box.isEmpty()) continue;
        const bool crowded = movedLeft && box.right() + gap >= *movedLeft;
        if (crowded || box.intersects(keepFree) || (moved[j] && box.left() < 0)) {
            dropped[j] = true;
            continue;
        }
        if (!moved[j]) break;
        movedLeft = box.left();
    }
    std::size_t kept = 0;
    for (std::size_t j = 0; j < n; ++j) {
        if (dropped[j]) continue;
        l.labelRows[kept] = l.labelRows[j];
        l.labelTexts[kept] = std::move(l.labelTexts[j]);
        l.labelRects[kept] = l.labelRects[j];
        l.labelCentres[kept] = l.labelCentres[j];
        ++kept;
    }
    l.labelRows.resize(kept);
    l.labelTexts.resize(kept);
    l.labelRects.resize(kept);
    l.labelCentres.resize(kept);
}

void TrendChart::KeepLabelsClearOf(const QRect& area) {
    labelFreeArea_ = area;
    DataChanged();
}

std::vector<QRect> TrendChart::LabelRects() const {
    return ComputeLayout().labelRects;
}

}  // namespace velmira
