/*
 * Serves the Plots window's panes: their field lists and styles, the time axis in view, the mouse,
 * and the values, extents and limit states that painting reads. Edits to the panes all end in
 * PanesEdited, which drops the cached extents and geometry series of fields no longer plotted. The
 * cached data is mutable and made lazily by const calls: ExtentsOf and SeriesOf each bring every
 * plotted field up to date in one pass when the first one asked for is behind. Refresh compares
 * the index with what the previous refresh saw to tell new records from a new data set.
 */
#include "app/plots/PlotArea.h"

#include <QContextMenuEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

#include "app/LocaleText.h"
#include "app/WaitCursor.h"
#include "app/plots/PlotGeometry.h"
#include "state/FieldTable.h"
#include "state/TelemetryRecord.h"
#include "state/TimeAxis.h"

namespace velmira {

namespace {

// The narrowest span the zoom goes to: a few milliseconds.
constexpr double kMinSpan = 0.005;
// A pointer this far from a drawn record still names it.
constexpr double kPickPixels = 6;
// A press that moves less than this is a click, not a pan.
constexpr int kClickSlop = 3;
// Geometry computed for this many records at once (some 20 ms) shows the wait pointer.
constexpr std::size_t kWaitCursorRecords = 100'000;

// The view is not null-terminated, so its size is passed along with its data.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// UnitText's text is trimmed, so a unit padded with spaces compares equal in PaneUnits and leaves
// no trailing space in read-outs.
QString FieldUnit(int field) {
    if (IsGeometryField(field)) return Latin1(GeometryFieldUnit(field));
    return Latin1(UnitText(field)).trimmed();
}

QString PlotFieldName(int field) {
    if (IsGeometryField(field)) return Latin1(GeometryFieldName(field));
    return Latin1(FieldTable()[static_cast<std::size_t>(field)].name);
}

// Keeps first-seen order, which decides the axes: the first unit goes on the left axis and the
// second on the right. An empty unit counts as a unit of its own.
std::vector<QString> PaneUnits(const PlotPane& pane) {
    std::vector<QString> units;
    for (const int f : pane.fields) {
        const QString unit = FieldUnit(f);
        if (std::find(units.begin(), units.end(), unit) == units.end()) units.push_back(unit);
    }
    return units;
}

// Colours repeat after eight: field 8 of a pane takes the colour of field 0.
QColor PlotColour(std::size_t i) {
    // No red, orange or yellow: those are the limits' colours.
    static constexpr std::array<QRgb, 8> kColours{0x1f77b4, 0x2ca02c, 0x9467bd, 0x17becf,
                                                  0x8c564b, 0xe377c2, 0x7f7f7f, 0x393b79};
    return QColor(kColours[i % kColours.size()]);
}

// index_ starts on the store's reception-time index; onBoard_ stays empty until SetTimeBase
// chooses on-board time.
PlotArea::PlotArea(const RecordStore& store, QWidget* parent)
    : QWidget(parent), store_(store), index_(store.RxTimeIndex()) {
    // Needed so that mouseMoveEvent runs with no button held, which drives the hover text and the
    // crosshair.
    setMouseTracking(true);
    setMinimumSize(320, 200);
    setFocusPolicy(Qt::ClickFocus);
    SyncIndex();
    // Records what the index looks like now, so the first Refresh does not take the records
    // already present as a new data set.
    seenStarts_ = index_.Starts();
    if (!index_.Empty()) seenNewest_ = index_.Time(index_.Size() - 1);
}

PlotArea::~PlotArea() = default;

// panes is taken by value, so SetPanes(panes_) works on a copy that panes_.clear() cannot touch.
void PlotArea::SetPanes(std::vector<PlotPane> panes) {
    std::array<bool, kPlotFieldCount> seen{};
    panes_.clear();
    for (PlotPane& pane : panes) {
        std::vector<int> fields;
        for (const int f : pane.fields) {
            // seen is shared by all panes, so a field repeated in a later pane is dropped there
            // and stays in the first pane that lists it.
            if (!Offers(f) || seen[static_cast<std::size_t>(f)]) continue;
            seen[static_cast<std::size_t>(f)] = true;
            fields.push_back(f);
        }
        if (fields.empty()) continue;
        // A pane has two value axes: a field of a third unit is given a pane of its own.
        PlotPane kept{{}, pane.style};
        std::vector<PlotPane> apart;
        // Example: fields in C, V and km give kept = {C, V}. Adding the km field makes three
        // units, so it is popped and placed in a pane of its own just below. A later field in C or
        // V still joins kept.
        for (const int f : fields) {
            kept.fields.push_back(f);
            if (PaneUnits(kept).size() <= 2) continue;
            kept.fields.pop_back();
            apart.push_back({{f}, pane.style});
        }
        panes_.push_back(std::move(kept));
        panes_.insert(panes_.end(), apart.begin(), apart.end());
    }
    PanesEdited();
}

// New panes always start with the Line style.
void PlotArea::AddField(int field) {
    if (!Offers(field) || HasField(field)) return;
    panes_.push_back({{field}, PlotStyle::Line});
    PanesEdited();
}

// Only the first pane holding the field is changed; SetPanes keeps a field from appearing twice,
// so that is the only one. Nothing is emitted when the field is absent.
void PlotArea::RemoveField(int field) {
    for (auto pane = panes_.begin(); pane != panes_.end(); ++pane) {
        const auto at = std::find(pane->fields.begin(), pane->fields.end(), field);
        if (at == pane->fields.end()) continue;
        pane->fields.erase(at);
        // The loop returns at once, so the erased iterator is never advanced.
        if (pane->fields.empty()) panes_.erase(pane);
        PanesEdited();
        return;
    }
}

bool PlotArea::HasField(int field) const {
    return std::any_of(panes_.begin(), panes_.end(), [field](const PlotPane& p) {
        return std::find(p.fields.begin(), p.fields.end(), field) != p.fields.end();
    });
}

void PlotArea::SetPaneStyle(int pane, PlotStyle style) {
    if (pane < 0 || pane >= static_cast<int>(panes_.size())) return;
    panes_[static_cast<std::size_t>(pane)].style = style;
    PanesEdited();
}

// Pane 0 and out-of-range indexes are refused. Otherwise the units are counted on a trial join,
// the fields above followed by those of pane.
QString PlotArea::JoinRefusal(int pane) const {
    if (pane < 1 || pane >= static_cast<int>(panes_.size()))
        return QStringLiteral("there is no pane above");
    PlotPane joined = panes_[static_cast<std::size_t>(pane) - 1];
    const std::vector<int>& below = panes_[static_cast<std::size_t>(pane)].fields;
    joined.fields.insert(joined.fields.end(), below.begin(), below.end());
    const std::vector<QString> units = PaneUnits(joined);
    if (units.size() <= 2) return {};
    QStringList names;
    for (const QString& unit : units) names << (unit.isEmpty() ? QStringLiteral("no unit") : unit);
    return QStringLiteral("a pane has two value axes, and these fields have %1 units (%2)")
        .arg(units.size())
        .arg(names.join(QStringLiteral(", ")));
}

// JoinRefusal has already checked that 1 <= pane < size, so the iterator arithmetic below stays
// within panes_.
void PlotArea::JoinPaneAbove(int pane) {
    if (!JoinRefusal(pane).isEmpty()) return;
    const auto at = panes_.begin() + pane;
    std::vector<int>& above = (at - 1)->fields;
    above.insert(above.end(), at->fields.begin(), at->fields.end());
    panes_.erase(at);
    PanesEdited();
}

// whole is a copy, because the erase below invalidates references into panes_. The parts keep its
// style and take its place, in field order.
void PlotArea::SplitPane(int pane) {
    if (pane < 0 || pane >= static_cast<int>(panes_.size())) return;
    const PlotPane whole = panes_[static_cast<std::size_t>(pane)];
    std::vector<PlotPane> parts;
    for (const int f : whole.fields) parts.push_back({{f}, whole.style});
    const auto at = panes_.erase(panes_.begin() + pane);
    panes_.insert(at, parts.begin(), parts.end());
    PanesEdited();
}

// Every pane edit ends here, so the caches never hold a field that is no longer plotted.
void PlotArea::PanesEdited() {
    // Blocks and values of fields no longer plotted are given back.
    std::erase_if(extents_, [this](const auto& e) { return !HasField(e->Field()); });
    std::erase_if(geometry_, [this](const auto& g) { return !HasField(g->Field()); });
    update();
    emit PanesChanged();
}

// Const, but it builds and syncs the mutable extents_. A field's blocks are reused while they
// cover the index's records.
FieldExtents& PlotArea::ExtentsOf(int field) const {
    const auto find = [this](int f) -> FieldExtents* {
        for (const auto& e : extents_)
            if (e->Field() == f) return e.get();
        return nullptr;
    };
    FieldExtents* extents = find(field);
    // A cached entry that is not Behind can be returned with no other work.
    if (extents != nullptr && !extents->Behind()) return *extents;
    // The first field of a paint to be behind brings every plotted field up with it, in one
    // pass over the records instead of one a field.
    const auto add = [&](int f) {
        if (find(f) != nullptr) return;
        // Geometry blocks read the series' values, so SeriesOf runs first and brings the series up
        // to the store.
        if (IsGeometryField(f)) {
            extents_.push_back(std::make_unique<FieldExtents>(
                index_, store_, f, SeriesOf(f).Values(), FieldExtents::Unsynced{}));
            return;
        }
        extents_.push_back(
            std::make_unique<FieldExtents>(index_, store_, f, FieldExtents::Unsynced{}));
    };
    // The values a geometry field's blocks read must cover the index's records.
    for (const auto& e : extents_)
        if (IsGeometryField(e->Field()) && e->Behind()) (void)SeriesOf(e->Field());
    // field is added even when no pane shows it, so the find on the last line always finds it.
    add(field);
    for (const PlotPane& pane : panes_)
        for (const int f : pane.fields) add(f);
    std::vector<FieldExtents*> behind;
    for (const auto& e : extents_)
        if (e->Behind()) behind.push_back(e.get());
    FieldExtents::SyncTogether(behind);
    return *find(field);
}

// The scan is rebuilt against the index in use, so a change of time base also needs this call (see
// Rescan).
void PlotArea::SetLimits(const LimitSet& limits) {
    scan_.Reset(limits);
    scan_.Update(store_, index_);
    update();
    emit ViolationsChanged();
}

void PlotArea::Rescan() {
    SetLimits(scan_.Limits());
}

// Needs an orbit: *orbit_ is read whenever a series is made. Callers reach this only for fields
// that Offers accepts.
GeometrySeries& PlotArea::SeriesOf(int field) const {
    const auto find = [this](int f) -> GeometrySeries* {
        for (const auto& g : geometry_)
            if (g->Field() == f) return g.get();
        return nullptr;
    };
    const auto add = [&](int f) {
        if (find(f) == nullptr) geometry_.push_back(std::make_unique<GeometrySeries>(*orbit_, f));
    };
    // Every plotted geometry field is computed with the first one asked for: one look at a
    // record's time gives them all.
    add(field);
    for (const PlotPane& pane : panes_)
        for (const int f : pane.fields)
            if (IsGeometryField(f)) add(f);
    std::vector<GeometrySeries*> all;
    std::size_t pending = 0;
    for (const auto& g : geometry_) {
        all.push_back(g.get());
        // The largest backlog of any one series decides the wait pointer, since SyncTogether walks
        // the records that far.
        pending = std::max(pending, g->Pending(store_));
    }
    // A first field over millions of records takes a second or two; the few records a live
    // log adds take no time, and a pointer flickering with each would distract.
    std::optional<ui::WaitCursor> wait;
    // The optional holds the cursor through SyncTogether and drops it when the method returns.
    if (pending >= kWaitCursorRecords) wait.emplace();
    GeometrySeries::SyncTogether(all, store_);
    return *find(field);
}

// Unlike SeriesOf, this neither makes nor syncs a series.
const GeometrySeries* PlotArea::KeptGeometry(int field) const {
    for (const auto& g : geometry_)
        if (g->Field() == field) return g.get();
    return nullptr;
}

// Values from the old orbit no longer hold, so the series and the geometry blocks built on them
// are dropped before the panes are filtered again.
void PlotArea::SetOrbit(std::optional<PlotOrbit> orbit) {
    orbit_ = std::move(orbit);
    geometry_.clear();
    std::erase_if(extents_, [](const auto& e) { return IsGeometryField(e->Field()); });
    // SetPanes drops the fields no longer offered.
    SetPanes(panes_);
}

// Beacon fields are always offered. Geometry fields are offered only while an orbit gives them;
// Doppler also needs a frequency.
bool PlotArea::Offers(int field) const {
    if (field >= 0 && field < kFieldCount) return true;
    return orbit_.has_value() && orbit_->Gives(field);
}

// k is 1-based. Reading a geometry field may compute the whole series on the first call.
double PlotArea::PlotValue(std::size_t k, int field) const {
    if (IsGeometryField(field)) return SeriesOf(field).Value(k);
    return store_.Value(k, field);
}

double PlotArea::ShownValue(std::size_t k, int field) const {
    const double v = PlotValue(k, field);
    return IsGeometryField(field) ? ShownGeometryValue(field, v) : v;
}

// When the unit is empty, trimmed removes the space left after the number, so "12.5 " becomes
// "12.5".
QString PlotArea::ShownValueText(std::size_t k, int field) const {
    const double v = ShownValue(k, field);
    if (std::isnan(v)) return QString::fromLatin1(kNoValueText);
    return QStringLiteral("%1 %2")
        .arg(ui::NumberQText(v, ui::DecimalSeparator(QLocale())), FieldUnit(field))
        .trimmed();
}

// kNone is returned for geometry fields and for any other index outside the beacon's fields, so
// callers always get a reference.
const FieldLimits& PlotArea::LimitsOf(int field) const {
    static const FieldLimits kNone{};
    if (field < 0 || field >= kFieldCount) return kNone;
    return scan_.Limits().fields[static_cast<std::size_t>(field)];
}

// StateAt counts 0-based, and the store counts from 1. The lambda maps i back to i + 1, so k = 5
// reads store_.Value(5, field).
LimitState PlotArea::StateOf(int field, std::size_t k) const {
    if (field < 0 || field >= kFieldCount || k == 0) return LimitState::Good;
    return StateAt(scan_.Limits().fields[static_cast<std::size_t>(field)], k - 1,
                   [this, field](std::size_t i) { return store_.Value(i + 1, field); });
}

// The on-board index belongs to the area and must be updated here. The store keeps the reception
// index itself once RxTimeIndex is called.
void PlotArea::SyncIndex() {
    if (index_.Base() == TimeBase::OnBoard) {
        onBoard_.Update(store_);
    } else {
        (void)store_.RxTimeIndex();  // sorts in late records
    }
}

void PlotArea::SetTimeBase(TimeBase base) {
    if (base == index_.Base()) return;
    // onBoard_ is filled before index_ points at it, so the index never reads as half built.
    if (base == TimeBase::OnBoard) {
        onBoard_.Reset(base);
        onBoard_.Update(store_);
        index_.Point(onBoard_);
    } else {
        onBoard_ = TimeIndex();  // its memory goes back
        index_.Point(store_.RxTimeIndex());
    }
    // The blocks read the entries of the index they were made on.
    extents_.clear();
    // Resetting the counters to the new index keeps the next Refresh from taking the switch as a
    // restart.
    seenStarts_ = index_.Starts();
    seenNewest_ = index_.Empty() ? std::nullopt : std::optional(index_.Time(index_.Size() - 1));
    // The violation scan walks the index in use, so it is run again over the new order.
    Rescan();
    view_.reset();
    update();
    emit ViewChanged();
}

void PlotArea::Refresh() {
    // The store's index follows the records by itself: what changed is told by what the last
    // refresh saw.
    SyncIndex();
    // A change in Starts marks a new data set. Records added to the same set leave it unchanged.
    const bool restarted = index_.Starts() != seenStarts_;
    const bool hadRecords = seenNewest_.has_value();
    const double newest = seenNewest_.value_or(0);
    seenStarts_ = index_.Starts();
    seenNewest_ = index_.Empty() ? std::nullopt : std::optional(index_.Time(index_.Size() - 1));
    const std::size_t violations = scan_.All().size();
    scan_.Update(store_, index_);
    // The signal fires for a new data set, or when the number of violations changes.
    if (restarted || scan_.All().size() != violations) emit ViolationsChanged();
    if (restarted) {
        view_.reset();
        // A new data set: its geometry is computed afresh when shown.
        for (const auto& g : geometry_) g->Clear();
    } else if (view_ && hadRecords && !index_.Empty() && view_->second > newest) {
        // The right edge was at the newest record: keep the span and move on with the new ones.
        const double latest = index_.Time(index_.Size() - 1);
        if (latest > newest) {
            const double shift = latest - newest;
            view_ = std::make_pair(view_->first + shift, view_->second + shift);
        }
    }
    update();
    emit ViewChanged();
}

void PlotArea::SetGapFactor(double k) {
    // !(k > 0) rejects NaN as well as zero and negative factors.
    if (!(k > 0) || k == gapFactor_) return;
    gapFactor_ = k;
    update();
}

std::pair<double, double> PlotArea::AllSpan() const {
    // With no records the axis shows one day from 0, so the arithmetic never divides by a zero
    // span.
    if (index_.Empty()) return {0, kSecondsPerDay};
    const double first = index_.Time(0);
    const double last = index_.Time(index_.Size() - 1);
    // A margin each side, so that the first and last records are not on the frame.
    const double margin = std::max((last - first) * 0.02, 1.0);
    return {first - margin, last + margin};
}

std::pair<double, double> PlotArea::View() const {
    return view_ ? *view_ : AllSpan();
}

void PlotArea::SetView(double t0, double t1) {
    if (!std::isfinite(t0) || !std::isfinite(t1)) return;
    if (t1 < t0) std::swap(t0, t1);
    // Example: [10, 10.001] is 0.001 wide, below 0.005, and becomes [9.5005, 10.5005].
    if (t1 - t0 < kMinSpan) {
        const double middle = (t0 + t1) / 2;
        t0 = middle - 0.5;
        t1 = middle + 0.5;
    }
    view_ = std::make_pair(t0, t1);
    update();
    emit ViewChanged();
}

void PlotArea::ShowAll() {
    view_.reset();
    update();
    emit ViewChanged();
}

// t keeps its share of the span. Example: view [0, 100], t = 25, factor 0.8 gives span 80 and
// share 0.25, so [5, 85], where 25 still lies a quarter of the way in.
void PlotArea::ZoomAbout(double t, double factor) {
    const auto [t0, t1] = View();
    double span = (t1 - t0) * factor;
    // Clamping here keeps SetView from widening a deep zoom to a whole second.
    span = std::max(span, kMinSpan);
    const double share = (t - t0) / (t1 - t0);
    SetView(t - span * share, t - span * share + span);
}

int PlotArea::PaneAt(int y) const {
    for (int i = 0; i < static_cast<int>(panes_.size()); ++i) {
        const QRect r = PaneRect(i, size());
        // The title strip above each pane's rectangle counts as part of that pane.
        if (y >= r.top() - plots::kTitleHeight && y <= r.bottom()) return i;
    }
    return -1;
}

// One two-unit pane widens the margin for all panes, so their time axes stay aligned.
int PlotArea::RightMargin() const {
    const bool twoAxes = std::any_of(panes_.begin(), panes_.end(),
                                     [](const PlotPane& p) { return PaneUnits(p).size() > 1; });
    return twoAxes ? plots::kRightAxisMargin : plots::kRightMargin;
}

QRect PlotArea::Area(QRect picture) const {
    return plots::PanesArea(picture, RightMargin());
}

QRect PlotArea::PaneRect(int pane, QSize size) const {
    return plots::PaneRectIn(pane, static_cast<int>(panes_.size()),
                             Area(QRect(QPoint(0, 0), size)));
}

// Example: area left 60 and width 600, view [0, 60]. x = 360 gives 0 + 300 / 600 * 60 = 30 s.
// std::max guards a zero width.
double PlotArea::TimeAtX(double x) const {
    const QRect area = Area(rect());
    const auto [t0, t1] = View();
    return t0 + (x - area.left()) / std::max(area.width(), 1) * (t1 - t0);
}

double PlotArea::XOfTime(double t) const {
    const QRect area = Area(rect());
    const auto [t0, t1] = View();
    return area.left() + (t - t0) / (t1 - t0) * area.width();
}

// Only entries either side of the pointer's time can be nearest. Each is measured in pixels,
// within kPickPixels.
std::optional<std::size_t> PlotArea::RecordAt(QPoint point) const {
    if (PaneAt(point.y()) < 0 || index_.Empty()) return std::nullopt;
    const QRect area = Area(rect());
    if (point.x() < area.left() || point.x() > area.right()) return std::nullopt;
    const double t = TimeAtX(point.x());
    const std::size_t after = index_.LowerBound(t);
    std::optional<std::size_t> best;
    double bestDistance = kPickPixels;
    for (std::size_t e : {after - 1, after}) {
        if (e >= index_.Size()) continue;  // after - 1 wraps when after is 0
        const double distance = std::abs(XOfTime(index_.Time(e)) - point.x());
        // <= lets the later entry win a tie between two equally distant entries.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = e;
        }
    }
    if (!best) return std::nullopt;
    return index_.Record(*best);
}

QString PlotArea::HoverText(QPoint point) const {
    const std::optional<std::size_t> record = RecordAt(point);
    const int pane = PaneAt(point.y());
    if (!record || pane < 0) return {};
    const std::optional<std::size_t> entry = index_.EntryOfRecord(*record);
    // The record came from this index, so entry is normally found; 0 is only a fallback.
    const double t = entry ? index_.Time(*entry) : 0;
    QString text = QStringLiteral("#%1  %2 %3")
                       .arg(*record)
                       .arg(QString::fromStdString(UtcText(t, std::fmod(t, 1) != 0)),
                            index_.Base() == TimeBase::OnBoard ? QStringLiteral("on-board")
                                                               : QStringLiteral("UTC"));
    for (const int f : panes_[static_cast<std::size_t>(pane)].fields) {
        text += QStringLiteral("\n%1: %2").arg(PlotFieldName(f), ShownValueText(*record, f));
        if (LimitsOf(f).Any())
            text += QStringLiteral(" (%1)").arg(Latin1(LimitStateName(StateOf(f, *record))));
    }
    return text;
}

void PlotArea::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    Render(painter, size(), false);
    RenderCrosshair(painter);
}

void PlotArea::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0) return;
    // One wheel notch, an angleDelta of 120, scales the span by 0.8 to zoom in, or by 1.25 when
    // turned the other way.
    ZoomAbout(TimeAtX(event->position().x()), std::pow(0.8, delta / 120.0));
    event->accept();
}

void PlotArea::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragFrom_ = event->position().toPoint();
    // The view at the press is kept, so each move pans from it by the total offset, not step by
    // step.
    dragView_ = View();
    dragged_ = false;
}

void PlotArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        const int dx = at.x() - dragFrom_->x();
        // Once past the slop, the press stays a drag even if the pointer comes back.
        if (dragged_ || std::abs(dx) > kClickSlop) {
            dragged_ = true;
            const QRect area = Area(rect());
            // Dragging right moves the view earlier. Example: width 600, a 60 s span and dx = +100
            // give a shift of -10 s.
            const double shift =
                -dx * (dragView_.second - dragView_.first) / std::max(area.width(), 1);
            SetView(dragView_.first + shift, dragView_.second + shift);
        }
        // While dragging, the crosshair and the hover text are left as they were.
        return;
    }
    const QRect area = Area(rect());
    SetCrosshair(at.x() >= area.left() && at.x() <= area.right() && PaneAt(at.y()) >= 0
                     ? std::optional(at.x())
                     : std::nullopt);
    emit HoverChanged(HoverText(at));
}

void PlotArea::SetCrosshair(std::optional<int> x) {
    if (x == crosshair_) return;
    crosshair_ = x;
    update();
}

void PlotArea::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragFrom_) return;
    // A press moved past the slop counts as a pan and picks no record.
    const bool click = !dragged_;
    dragFrom_.reset();
    dragged_ = false;
    if (!click) return;
    if (const std::optional<std::size_t> record = RecordAt(event->position().toPoint()))
        emit RecordClicked(*record);
}

void PlotArea::mouseDoubleClickEvent(QMouseEvent* event) {
    // The press and release of a double-click run first, so they may also emit RecordClicked.
    if (event->button() == Qt::LeftButton) ShowAll();
}

void PlotArea::leaveEvent(QEvent* /*event*/) {
    SetCrosshair(std::nullopt);
    emit HoverChanged({});
}

void PlotArea::contextMenuEvent(QContextMenuEvent* event) {
    // pane is captured by index in the actions. menu.exec runs modally, so panes_ is not edited
    // before an action runs.
    const int pane = PaneAt(event->pos().y());
    if (pane < 0) return;
    QMenu menu(this);
    const PlotStyle current = panes_[static_cast<std::size_t>(pane)].style;
    const std::array<std::pair<PlotStyle, QString>, 3> styles{{
        {PlotStyle::Line, QStringLiteral("Line")},
        {PlotStyle::Points, QStringLiteral("Points")},
        {PlotStyle::Bars, QStringLiteral("Bars")},
    }};
    for (const auto& [style, name] : styles) {
        QAction* action = menu.addAction(name);
        action->setCheckable(true);
        action->setChecked(style == current);
        connect(action, &QAction::triggered, this,
                [this, pane, s = style] { SetPaneStyle(pane, s); });
    }
    menu.addSeparator();
    const QString refusal = JoinRefusal(pane);
    QAction* join = menu.addAction(QStringLiteral("Join Pane Above"));
    join->setEnabled(refusal.isEmpty());
    // A disabled entry says why, where the user looks for it.
    if (pane > 0 && !refusal.isEmpty())
        menu.addAction(QStringLiteral("    (not joined: %1)").arg(refusal))->setEnabled(false);
    connect(join, &QAction::triggered, this, [this, pane] { JoinPaneAbove(pane); });
    QAction* split = menu.addAction(QStringLiteral("Split Pane"));
    // A pane of one field has nothing to split.
    split->setEnabled(panes_[static_cast<std::size_t>(pane)].fields.size() > 1);
    connect(split, &QAction::triggered, this, [this, pane] { SplitPane(pane); });
    menu.exec(event->globalPos());
}

}  // namespace velmira
