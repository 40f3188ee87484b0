#pragma once

// A one-series trend chart (bars or a line over rows with text labels), drawn
// with QPainter. The rows are handed over all at once, with their labels made on
// demand: a million stored labels would cost more than the few ever drawn.

#include <QBasicTimer>
#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <span>
#include <vector>

#include "app/chart/ChartMath.h"

namespace velmira {

class TrendChart : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kBarChart = 1;   // two-dimensional bar chart
    static constexpr int kLineChart = 3;  // two-dimensional line chart

    // Starts as an empty bar chart with series width 1 and automatic category scaling.
    explicit TrendChart(QWidget* parent = nullptr);
    ~TrendChart() override;

    // type: kBarChart or kLineChart; any other value is ignored.
    void SetChartType(int type);
    int ChartType() const { return type_; }

    // Width of data series 1 in twips (15 twips = 1 px at 96 dpi): the pen of the
    // line and of the bars' outline is max(1, round(width / 15)) px, at most 20 px.
    // Non-finite or non-positive widths are ignored.
    void SetSeriesWidth(float width);
    float SeriesWidth() const { return seriesWidth_; }

    int RowCount() const { return static_cast<int>(values_.size()); }

    // Automatic category scaling: label spacing chosen to fit the widget. When
    // off, every DivisionsPerLabel()-th row is labelled and every
    // DivisionsPerTick()-th row ticked, starting at row 1.
    void SetCategoryAutoScale(bool on);
    bool CategoryAutoScale() const { return autoScale_; }
    // d < 1 counts as 1. Only used while automatic scaling is off.
    void SetDivisionsPerLabel(int d);
    int DivisionsPerLabel() const { return divisionsPerLabel_; }
    void SetDivisionsPerTick(int d);
    int DivisionsPerTick() const { return divisionsPerTick_; }
    // Scales the category axis for rows as the window does: automatic up to 40 rows, above
    // that CategoryDivisions(rows) divisions per label and per tick.
    void ScaleCategoriesFor(int rows);

    // Replaces all rows at once: row r (1-based) gets values[r-1]. labelOf(r)
    // gives row r's label; it is called lazily, only for rows whose label is
    // drawn or asked for, must not throw, and must stay valid until the next
    // setSeries. An empty labelOf means all labels are empty.
    void SetSeries(std::vector<double> values, std::function<QString(int row)> labelOf);
    // As SetSeries, with index already built or extended from exactly these values: a series
    // read piece by piece is then shown without going over all its rows at once.
    void SetIndexedSeries(std::vector<double> values, chart::MinMaxIndex index,
                          std::function<QString(int row)> labelOf);

    // Adds rows after the last one: row RowCount() + i + 1 gets values[i], and labelOf
    // replaces the label function for all rows, as in SetSeries. Shows all rows again, as
    // SetSeries of more rows does; the cost follows the rows added, not the rows held.
    void AppendRows(std::span<const double> values, std::function<QString(int row)> labelOf);

    // Value and label of row r (1-based); 0 and an empty text outside 1..rowCount().
    double Value(int row) const;
    QString RowLabel(int row) const;

    // Rows (1-based, ascending) that get a category label with the current
    // scaling, size and font. Marks closer than one pixel are thinned out to
    // multiples of the stride, so the list never exceeds the plot width.
    std::vector<int> LabelledRows() const;
    // The texts of the value axis' ticks, lowest first, in the widget's locale().
    std::vector<QString> ValueAxisTexts() const;
    // Rows (1-based, ascending) at whose left edge a category tick is drawn.
    std::vector<int> TickedRows() const;

    // Keeps the row labels out of area (widget coordinates), where a control lies over the
    // chart: the plot ends left of an area at the right edge, and a label that would reach
    // into it is moved left of it, or left out where it would then cover its neighbour. An
    // empty area frees the whole widget again.
    void KeepLabelsClearOf(const QRect& area);
    // The rectangles the row labels are drawn in, in the order of LabelledRows(); empty
    // labels are drawn nowhere and give an empty rectangle.
    std::vector<QRect> LabelRects() const;

    // Fill colour of bars and colour of the line.
    static QColor SeriesColor();
    // Width in px of the series pen derived from SeriesWidth().
    int SeriesPenPixels() const;

    // When set, rows are drawn one by one even where they outnumber the plot's pixel
    // columns, which are otherwise drawn from their extremes: the picture the column
    // drawing must give, for the tests to compare with. Off unless a test sets it.
    static bool& DrawEveryRow();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // --- Exploration: the rows in view, zoomed and panned by the mouse ---

    // The fewest rows a zoom shows.
    static constexpr int kMinRowsInView = 4;
    // The first row (1-based) and the number of rows in view: all rows until the user zooms.
    int FirstRowInView() const { return viewFirst_ + 1; }
    int RowsInView() const;
    // Shows count rows from row first (1-based), moved and cut to lie inside the rows, at least
    // kMinRowsInView of them (or all when fewer).
    void SetView(int first, int count);
    // Shows all rows again.
    void ResetView();
    // Zooms the row axis by factor (above 1 shows fewer rows) keeping the row under widget x
    // where it is.
    void ZoomAt(double x, double factor);
    // Moves the view by the rows dx pixels hold; positive dx shows earlier rows (a drag to the
    // right).
    void PanByPixels(double dx);
    // The row (1-based) drawn at widget point pos, or 0 when pos is outside the plot.
    int RowAt(QPoint pos) const;
    // Gives the tooltip text of row r; without it, the row's label and value.
    void SetRowTipText(std::function<QString(int row)> tipOf);

  signals:
    // A click (press and release without a drag) on row (1-based). While zoomed it comes
    // once the double-click interval has passed without a second click: a double-click
    // only shows all rows.
    void RowClicked(int row);

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

  private:
    // Labels that do not fit side by side are turned to read bottom-to-top.
    enum class LabelAngle { Horizontal, Vertical };

    // Everything painting needs that depends on size, font, scaling and data.
    struct Layout {
        QRect plot;  // series area; the axes run along its left and bottom edges
        chart::ValueAxis axis;
        double slot = 0;  // width of one row's category slot in px
        int labelStride = 1;
        int tickStride = 1;
        LabelAngle angle = LabelAngle::Horizontal;
        std::vector<int> labelRows;
        std::vector<QString> labelTexts;
        std::vector<QRect> labelRects;  // where each label is drawn, unrotated
        // x of each label's middle: a turned label is drawn about it
        std::vector<double> labelCentres;
        std::vector<QString> axisTexts;  // value axis tick texts
    };

    Layout ComputeLayout() const;
    void LayoutCategories(Layout& layout, int height) const;
    // Places the labels of layout, clear of the area kept free.
    void PlaceLabels(Layout& layout) const;
    std::vector<int> StrideRows(int stride, double slot, double minPixels) const;
    const chart::ValueRange& ValueRange() const;
    // The rows in view summarised per pixel column of the plot, each column holding the
    // rows whose bar or point the row-by-row drawing puts into it, so that drawing the
    // columns sets the pixels the rows would set.
    const std::vector<chart::PixelColumn>& PixelColumns(const Layout& l) const;
    std::vector<std::size_t> ColumnStarts(const Layout& l) const;
    void DataChanged();
    void ViewChanged();
    void ApplyCategoryScaling(int rows);
    std::span<const double> ViewValues() const;

    void PaintValueAxis(QPainter& p, const Layout& l) const;
    void PaintBars(QPainter& p, const Layout& l) const;
    void PaintLine(QPainter& p, const Layout& l) const;
    void PaintCategoryAxis(QPainter& p, const Layout& l) const;
    double YOf(const Layout& l, double v) const;

    int type_ = kBarChart;
    float seriesWidth_ = 1.0f;
    bool autoScale_ = true;
    int divisionsPerLabel_ = 1;
    int divisionsPerTick_ = 1;

    std::vector<double> values_;
    chart::MinMaxIndex index_;  // of values_, for the ranges of columns and views
    std::function<QString(int)> labelOf_;
    std::function<QString(int)> tipOf_;

    QRect labelFreeArea_;  // no row label is drawn here

    int viewFirst_ = 0;  // 0-based
    int viewCount_ = 0;  // 0: all rows
    bool scaledByRows_ = false;  // ScaleCategoriesFor chose the scaling: it follows the view
    bool dragging_ = false;
    QPoint pressAt_;
    double dragRemainder_ = 0;  // pixels of a drag not yet worth a whole row
    QBasicTimer clickTimer_;    // runs while a click waits to see whether a second follows
    int clickedRow_ = 0;        // the row of that click
    bool releaseEndsDoubleClick_ = false;  // the next release is a double-click's own

    // Caches filled while painting; invalidated by DataChanged() or a new width.
    mutable bool rangeValid_ = false;
    mutable chart::ValueRange range_;
    mutable bool columnsValid_ = false;
    mutable QRect columnsPlot_;  // the plot and chart type the columns were made for
    mutable int columnsType_ = 0;
    mutable std::vector<chart::PixelColumn> columns_;
};

}  // namespace velmira
