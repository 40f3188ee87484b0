#pragma once

// The panes of the Plots window: any number of stacked panes over one time axis, each with
// its fields (own colour, a legend), its value axis and its style. The wheel zooms the time
// axis about the pointer, dragging pans, a double-click shows all records; resting the
// pointer names the record under it and a click chooses it.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "app/plots/GeometrySeries.h"
#include "app/plots/PlotColumns.h"
#include "app/plots/PlotViolations.h"
#include "limits/Limits.h"
#include "state/TimeIndex.h"

class QPainter;

namespace velmira {

class RecordStore;

enum class PlotStyle : std::uint8_t { Line, Points, Bars };

struct PlotPane {
    std::vector<int> fields;  // field indexes, in legend order
    PlotStyle style = PlotStyle::Line;
};

// The time index a plot reads, which is either the store's or one of the plot's own: it
// reads as the TimeIndex it names.
class TimeIndexRef {
  public:
    explicit TimeIndexRef(const TimeIndex& index) : index_(&index) {}
    void Point(const TimeIndex& index) { index_ = &index; }
    operator const TimeIndex&() const { return *index_; }  // NOLINT: reads as the index

    TimeBase Base() const { return index_->Base(); }
    std::size_t Covered() const { return index_->Covered(); }
    std::size_t LeftOut() const { return index_->LeftOut(); }
    std::size_t Size() const { return index_->Size(); }
    bool Empty() const { return index_->Empty(); }
    double Time(std::size_t i) const { return index_->Time(i); }
    std::size_t Record(std::size_t i) const { return index_->Record(i); }
    std::size_t LowerBound(double t) const { return index_->LowerBound(t); }
    std::size_t UpperBound(double t) const { return index_->UpperBound(t); }
    std::optional<std::size_t> EntryOfRecord(std::size_t k) const {
        return index_->EntryOfRecord(k);
    }
    std::uint64_t OrderVersion() const { return index_->OrderVersion(); }
    std::uint64_t Starts() const { return index_->Starts(); }
    double MedianSpacing(std::size_t first, std::size_t last) const {
        return index_->MedianSpacing(first, last);
    }

  private:
    const TimeIndex* index_;
};

class PlotArea : public QWidget {
    Q_OBJECT

  public:
    // Plots records of store, which must outlive the area; no panes, all records in view.
    explicit PlotArea(const RecordStore& store, QWidget* parent = nullptr);
    ~PlotArea() override;

    const RecordStore& Store() const { return store_; }

    // --- Panes ---
    const std::vector<PlotPane>& Panes() const { return panes_; }
    // Replaces the panes (fields the area does not offer and repeated fields are dropped, and
    // panes left without a field; a field that would give its pane a third unit gets a pane of
    // its own).
    void SetPanes(std::vector<PlotPane> panes);
    // Adds a pane of field alone at the bottom; nothing when the field is plotted already or
    // not offered.
    void AddField(int field);
    // Takes field out of its pane; a pane left empty goes.
    void RemoveField(int field);
    bool HasField(int field) const;
    void SetPaneStyle(int pane, PlotStyle style);
    // Why pane cannot join the pane above it (none above, or their fields would have more
    // than two units between them: a pane has two value axes); empty when it can.
    QString JoinRefusal(int pane) const;
    // Moves the fields of pane into the pane above it, unless JoinRefusal says why not.
    void JoinPaneAbove(int pane);
    // Gives each field of pane a pane of its own, in place.
    void SplitPane(int pane);

    // --- Geometry fields ---
    // Offers the geometry fields of orbit (none without one). Their values computed so far are
    // dropped, and the fields it no longer gives leave their panes.
    void SetOrbit(std::optional<PlotOrbit> orbit);
    const std::optional<PlotOrbit>& Orbit() const { return orbit_; }
    // Whether field can be plotted: one of the 18, or a geometry field the orbit gives.
    bool Offers(int field) const;
    // The value of field (offered) for record k (1-based); a geometry field's values are
    // computed here when first asked for.
    double PlotValue(std::size_t k, int field) const;
    // PlotValue rounded as the hover text and the crosshair show it; NaN for a record whose
    // geometry cannot be computed.
    double ShownValue(std::size_t k, int field) const;
    // ShownValue as text with the field's unit ("-3.5 C", "1234 Hz"), in the locale's decimal
    // separator, or kNoValueText for a record without a value.
    QString ShownValueText(std::size_t k, int field) const;
    // The geometry series of field while one is kept (a pane showed it), else nullptr.
    const GeometrySeries* KeptGeometry(int field) const;

    // --- Time axis ---
    const TimeIndex& Index() const { return index_; }
    // Changes to base and shows all records. Reception time is the store's index, kept as
    // records are read; on-board time is indexed here when chosen.
    void SetTimeBase(TimeBase base);
    TimeBase Base() const { return index_.Base(); }
    // Takes in records added to the store since the last refresh (or a new data set, which
    // shows all). A view whose right edge was at the newest record moves on with the new ones.
    void Refresh();
    double GapFactor() const { return gapFactor_; }
    void SetGapFactor(double k);
    // The span in view, [first, second).
    std::pair<double, double> View() const;
    // True while the view shows all records (it then grows with them).
    bool ShowsAll() const { return !view_.has_value(); }
    // Shows [t0, t1) (swapped when reversed; a span of no length is widened to a second).
    void SetView(double t0, double t1);
    void ShowAll();
    // Scales the span by factor (below 1 zooms in) keeping time t where it is.
    void ZoomAbout(double t, double factor);

    // --- Limits ---
    // Shades the bands of limits in the panes, marks the plotted fields' violations and
    // lists those of every field the limits set.
    void SetLimits(const LimitSet& limits);
    const LimitSet& Limits() const { return scan_.Limits(); }
    // The violations of every field, in record order.
    const std::vector<PlotViolation>& Violations() const { return scan_.All(); }
    // The state record k (1-based) counts with for field, after persistence.
    LimitState StateOf(int field, std::size_t k) const;

    // --- Geometry, for the mouse and the tests ---
    // The band of a picture the panes share (inside the value axes, above the time axis).
    QRect Area(QRect picture) const;
    // The pane under the widget point y, or -1.
    int PaneAt(int y) const;
    // The plot rectangle (inside the axes) of pane i in a picture of size.
    QRect PaneRect(int pane, QSize size) const;
    double TimeAtX(double x) const;
    double XOfTime(double t) const;
    // The record (1-based) drawn nearest to the point, within a few pixels, in a pane.
    std::optional<std::size_t> RecordAt(QPoint point) const;
    // The text shown for the point: time, the pane's values of the record with units.
    QString HoverText(QPoint point) const;
    // The crosshair's place, as the pointer resting at x would put it; none hides it.
    void SetCrosshair(std::optional<int> x);
    std::optional<int> Crosshair() const { return crosshair_; }
    // The crosshair's read-out in pane: a line a field, its value with its unit (kNoValueText
    // for a record without one), or "no record here" when none is drawn near the crosshair;
    // empty without a crosshair or with no such pane.
    QStringList CrosshairReadOut(int pane) const;

    // Draws the plots into a picture of size; forExport adds a title with the time range.
    void Render(QPainter& painter, QSize size, bool forExport) const;

  signals:
    // The user clicked the record (1-based).
    void RecordClicked(std::size_t record);
    // The span in view changed.
    void ViewChanged();
    // The panes or their fields changed.
    void PanesChanged();
    // The list of violations was made again or grew.
    void ViolationsChanged();
    // The text for the point under the pointer changed (empty when it left the panes).
    void HoverChanged(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // The span of all records, with a margin, or a day from now when there is none.
    std::pair<double, double> AllSpan() const;
    FieldExtents& ExtentsOf(int field) const;
    // The series of a geometry field the orbit gives, made and brought up to the store.
    GeometrySeries& SeriesOf(int field) const;
    // The limits of field: none for a geometry field.
    const FieldLimits& LimitsOf(int field) const;
    void PanesEdited();
    void Rescan();
    // Each field's value axis in a pane: the fields of the pane's first unit on the left, those
    // of a second on the right.
    struct PaneAxes;
    PaneAxes AxesOf(const PlotPane& pane, QRect plot,
                    const std::vector<std::vector<PlotColumn>>& series) const;
    void RenderLegend(QPainter& painter, const PlotPane& pane, QRect plot) const;
    // The ticks and labels of the pane's axes: the first's with a grid, left; a second's right.
    void RenderValueAxes(QPainter& painter, QRect plot, const PaneAxes& axes) const;
    // The columns of the pane's s-th field in style; median is the gap rule's spacing.
    void RenderSeries(QPainter& painter, PlotStyle style, QRect plot,
                      const std::vector<PlotColumn>& cols, std::size_t s, const PaneAxes& axes,
                      double median) const;
    void RenderLimits(QPainter& painter, const PlotPane& pane, QRect plot,
                      const PaneAxes& axes) const;
    void RenderMarks(QPainter& painter, const PlotPane& pane, QRect plot, double t0, double t1,
                     std::span<const std::size_t> borders, const PaneAxes& axes) const;
    // The entry of the time index drawn within a few pixels of column x, the nearest; none
    // when there is no such entry.
    std::optional<std::size_t> CrosshairEntry(int x) const;
    // The crosshair at the pointer's time across the panes and each pane's values there.
    void RenderCrosshair(QPainter& painter) const;
    // The right margin: room for a second value axis when a pane has one.
    int RightMargin() const;
    // Draws pane into rect; borders are the columns' (ColumnBorders), median the gap rule's
    // spacing in view.
    void RenderPane(QPainter& painter, int pane, QRect rect, double t0, double t1,
                    std::span<const std::size_t> borders, double median) const;
    void RenderTimeAxis(QPainter& painter, QRect area, QRect picture, double t0, double t1) const;

    // Brings the index in use up to the store's records.
    void SyncIndex();

    const RecordStore& store_;
    TimeIndex onBoard_;
    TimeIndexRef index_;
    // What the last refresh saw of the index: its start and its newest time, if any.
    std::uint64_t seenStarts_ = 0;
    std::optional<double> seenNewest_;
    std::vector<PlotPane> panes_;
    // Blocks of the fields plotted, made when a field is first drawn.
    mutable std::vector<std::unique_ptr<FieldExtents>> extents_;
    std::optional<PlotOrbit> orbit_;
    // The geometry fields' values, made when a pane first shows the field.
    mutable std::vector<std::unique_ptr<GeometrySeries>> geometry_;
    std::optional<std::pair<double, double>> view_;
    double gapFactor_ = kDefaultGapFactor;
    ViolationScan scan_;
    std::optional<int> crosshair_;
    std::optional<QPoint> dragFrom_;
    std::pair<double, double> dragView_;
    bool dragged_ = false;
};

// What the read-outs say for a record whose value cannot be computed, in place of a number.
inline constexpr const char* kNoValueText = "no value";
// Colour of the i-th field of a pane.
QColor PlotColour(std::size_t i);
// The unit of field, as a legend shows it: "C", "dBm", "km", or empty.
QString FieldUnit(int field);
// The name of field: the beacon's field name, or the geometry field's ("Elevation").
QString PlotFieldName(int field);
// The units of pane's fields, each once, in the order of the fields (an empty one counts).
std::vector<QString> PaneUnits(const PlotPane& pane);

}  // namespace velmira
