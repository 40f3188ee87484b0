/*
 * Lists the plots' violations through ViolationRows, a table model that keeps only indices into
 * PlotArea::Violations() and builds each cell's text when a view asks for it. Refilter rebuilds
 * those indices from the plots' view range, ShowsAll and the two filter boxes. It runs at once
 * when the violations or a filter change, and kRefilterMs after the last ViewChanged through the
 * single-shot timer later_. The CSV export walks the same index list, so it writes exactly the
 * rows listed. SaveViolationsAs reports the outcome through Said and, on failure, an error box.
 */
#include "app/plots/ViolationsPanel.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <memory>
#include <optional>

#include "app/LocaleText.h"
#include "app/ShownPath.h"
#include "app/UserDialogs.h"
#include "app/plots/PlotArea.h"
#include "decoding/Beacon.h"
#include "export/AtomicOutputFile.h"
#include "export/Exports.h"
#include "state/FieldTable.h"
#include "state/TelemetryRecord.h"
#include "state/TimeAxis.h"
#include "streaming/Violations.h"

namespace velmira {

namespace {

// A view's change is listed once the view has rested this long.
constexpr int kRefilterMs = 120;

// The states offered in the state filter after "All states"; that first entry uses Good to mean
// any state.
constexpr LimitState kStates[] = {LimitState::YellowLow, LimitState::YellowHigh, LimitState::RedLow,
                                  LimitState::RedHigh};

// Builds the string from the view's pointer and length, so the text need not end in a NUL.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// UtcText's second argument is true only when t lies at least 0.0005 s from a whole second: false
// for 12.0004, true for 12.25.
QString TimeText(double t) {
    return QString::fromStdString(UtcText(t, std::abs(t - std::round(t)) >= 0.0005));
}

}  // namespace

// The rows of the list: the places in the plots' violations of those that pass, made only
// when drawn.
class ViolationRows : public QAbstractTableModel {
  public:
    // Holds references, so plots and store must outlive the model.
    ViolationRows(const PlotArea& plots, const RecordStore& store, QObject* parent)
        : QAbstractTableModel(parent), plots_(plots), store_(store) {}

    // Keeps the violations in [t0, t1) (all, with those of no time, when all) of field (-1:
    // any) and state (Good: any).
    void Set(bool all, double t0, double t1, int field, LimitState state) {
        // The reset wraps the rebuild, so no view reads rows_ while it is half filled.
        beginResetModel();
        rows_.clear();
        const std::vector<PlotViolation>& every = plots_.Violations();
        // Indices are taken in the order of PlotArea::Violations(), so the list keeps that order.
        for (std::size_t i = 0; i < every.size(); ++i) {
            const PlotViolation& v = every[i];
            if (field >= 0 && v.field != field) continue;
            if (state != LimitState::Good && v.state != state) continue;
            // Written as a negation so that a NaN time, which fails both comparisons, is dropped
            // unless all is set.
            if (!all && !(v.t >= t0 && v.t < t1)) continue;
            rows_.push_back(static_cast<std::uint32_t>(i));
        }
        endResetModel();
    }
    // The stored index is checked again against the current violations, which may have changed
    // since Set ran; an index past them gives null.
    const PlotViolation* At(int row) const {
        if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return nullptr;
        const std::vector<PlotViolation>& every = plots_.Violations();
        const std::size_t i = rows_[static_cast<std::size_t>(row)];
        return i < every.size() ? &every[i] : nullptr;
    }
    std::size_t Size() const { return rows_.size(); }

    // A flat table: any valid parent has no rows, and a count past INT_MAX is clamped to what Qt's
    // int row count holds.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0
                                : static_cast<int>(std::min<std::size_t>(rows_.size(), INT_MAX));
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 4; }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        static const char* const kHeaders[] = {"Time", "Field", "Value", "State"};
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section > 3)
            return QAbstractTableModel::headerData(section, orientation, role);
        return QString::fromLatin1(kHeaders[section]);
    }
    // Columns are 0 time, 1 field name, 2 value with unit, 3 state. Only the state column is
    // coloured, one colour for RedLow and RedHigh and another for the yellow states.
    QVariant data(const QModelIndex& index, int role) const override {
        const PlotViolation* v = index.isValid() ? At(index.row()) : nullptr;
        if (v == nullptr) return {};
        const bool red = v->state == LimitState::RedLow || v->state == LimitState::RedHigh;
        if (role == Qt::ForegroundRole && index.column() == 3)
            return QColor(red ? 0xc00000 : 0x9a6a00);
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
            case 0:
                // A violation with no time shows an empty cell.
                return std::isnan(v->t) ? QString() : TimeText(v->t);
            case 1:
                return Latin1(FieldTable()[v->field].name);
            case 2:
                // The value is read from the store when drawn, written with the locale's decimal
                // separator, and the field's unit is appended.
                return ui::NumberQText(store_.Value(v->record, v->field),
                                       ui::DecimalSeparator(QLocale())) +
                       Latin1(UnitText(v->field));
            default:
                return Latin1(LimitStateName(v->state));
        }
    }

  private:
    const PlotArea& plots_;
    const RecordStore& store_;
    std::vector<std::uint32_t> rows_;
};

ViolationsPanel::ViolationsPanel(const PlotArea& plots, const RecordStore& store,
                                 ui::UserDialogs& dialogs, QWidget* parent)
    : QWidget(parent),
      plots_(plots),
      dialogs_(dialogs),
      field_(new QComboBox(this)),
      state_(new QComboBox(this)),
      count_(new QLabel(this)),
      table_(new QTableView(this)),
      rows_(new ViolationRows(plots, store, this)),
      later_(new QTimer(this)) {
    // The item data is the value Refilter passes on: -1 for any field, otherwise the field's
    // index.
    field_->addItem(QStringLiteral("All fields"), -1);
    for (int f = 0; f < kFieldCount; ++f)
        field_->addItem(Latin1(FieldTable()[static_cast<std::size_t>(f)].name), f);
    // Good here means any state, as ViolationRows::Set reads it.
    state_->addItem(QStringLiteral("All states"), static_cast<int>(LimitState::Good));
    for (const LimitState s : kStates)
        state_->addItem(Latin1(LimitStateName(s)), static_cast<int>(s));
    auto* save = new QPushButton(QStringLiteral("Save Violations As..."), this);

    table_->setModel(rows_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->verticalHeader()->hide();
    // Millions of rows: fixed sizes, so that the view never measures a row's text.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height is the font's height plus 4 px, set once for every row.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The time column fits a time text of that pattern's width plus 16 px.
    table_->horizontalHeader()->resizeSection(
        0, table_->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00.000")) + 16);
    table_->horizontalHeader()->resizeSection(1, 170);
    table_->horizontalHeader()->resizeSection(2, 110);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(0, 0, 0, 0);
    bar->addWidget(new QLabel(QStringLiteral("Violations:"), this));
    bar->addWidget(field_);
    bar->addWidget(state_);
    bar->addWidget(count_, 1);
    bar->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addLayout(bar);
    layout->addWidget(table_, 1);

    // Single-shot and restarted by each ViewChanged, so a pan that keeps moving the view is listed
    // only once it has rested kRefilterMs.
    later_->setSingleShot(true);
    later_->setInterval(kRefilterMs);
    connect(later_, &QTimer::timeout, this, &ViolationsPanel::Refilter);
    // qOverload selects the no-argument start(), which restarts a running timer.
    connect(&plots, &PlotArea::ViewChanged, later_, qOverload<>(&QTimer::start));
    // New violations are listed at once, without the delay.
    connect(&plots, &PlotArea::ViolationsChanged, this, &ViolationsPanel::Refilter);
    connect(field_, &QComboBox::currentIndexChanged, this, &ViolationsPanel::Refilter);
    connect(state_, &QComboBox::currentIndexChanged, this, &ViolationsPanel::Refilter);
    connect(save, &QPushButton::clicked, this, &ViolationsPanel::SaveViolationsAs);
    // Fills the list and count before any signal arrives.
    Refilter();
}

void ViolationsPanel::Refilter() {
    // A pending delayed refilter is dropped, since this call already uses the current view.
    later_->stop();
    const auto [t0, t1] = plots_.View();
    rows_->Set(plots_.ShowsAll(), t0, t1, field_->currentData().toInt(),
               static_cast<LimitState>(state_->currentData().toInt()));
    // For example "12 of 40 in the time in view": rows that pass, all violations, and which range
    // was searched.
    count_->setText(QStringLiteral("%1 of %2 in %3")
                        .arg(rows_->Size())
                        .arg(plots_.Violations().size())
                        .arg(plots_.ShowsAll() ? QStringLiteral("all records")
                                               : QStringLiteral("the time in view")));
}

const PlotViolation* ViolationsPanel::At(int row) const {
    return rows_->At(row);
}

std::size_t ViolationsPanel::Shown() const {
    return rows_->Size();
}

std::string ViolationsPanel::CsvText(std::string_view decimalSeparator) const {
    const std::array<std::string, kFieldCount> names = DefaultFieldNames();
    // The header first, then one line per listed row in list order.
    std::string text(kViolationsHeader);
    for (std::size_t r = 0; r < rows_->Size(); ++r) {
        // r stays below Size(), so each index is inside rows_.
        const PlotViolation& v = *rows_->At(static_cast<int>(r));
        AppendViolationLine(text, plots_.Store().RxTime(v.record), v.record, names[v.field],
                            plots_.Store().Value(v.record, v.field), v.state, decimalSeparator);
    }
    return text;
}

Status ViolationsPanel::SaveViolations(const QString& path) const {
    // The decimal separator of the window's other exports.
    const std::string text = CsvText(ExportDecimalSeparator(ui::DecimalSeparator(QLocale())));
    Status error;
    // On failure Open fills error and returns null, and that error is returned with nothing
    // written.
    const std::unique_ptr<AtomicOutputFile> out = AtomicOutputFile::Open(path.toStdString(), error);
    if (!out) return error;
    // Commit's Status carries any write or commit failure.
    out->Write(text);
    return out->Commit();
}

void ViolationsPanel::SaveViolationsAs() {
    const std::optional<QString> path =
        dialogs_.GetSaveFileName(this, QStringLiteral("Save Violations As"),
                                 QStringList{QStringLiteral("CSV files (*.csv)")});
    // A cancelled dialog writes and says nothing.
    if (!path) return;
    // A Status that tests true holds the failure; it goes to the status line and an error box.
    if (const Status failed = SaveViolations(*path)) {
        const QString message = ui::ShownMessage(*failed);
        emit Said(message);
        dialogs_.ShowMessage(this, QString(), message, ui::UserDialogs::Icon::Critical);
        return;
    }
    emit Said(ui::ShownPath(*path) + QStringLiteral(" has been written"));
}

}  // namespace velmira
