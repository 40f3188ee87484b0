/*
 * Builds the modeless raw-frame window around a RawFrameModel: a kind box, a search box with a
 * Find Next button, the table and a status line. Each user action goes through the model and then
 * back to the view. The kind box sets the model's filter. Find asks the model for a row just past
 * the current one. A double-click maps a beacon row through the log's index to a record number,
 * which RecordChosen emits. currentLine_ tracks the current frame by log line rather than by row,
 * so Refresh and ApplyKindFilter can select it again after the model's rows change.
 */
#include "app/rawframes/RawFramesWindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>

#include "app/WindowOnScreen.h"
#include "app/rawframes/RawFrameModel.h"
#include "state/TelemetryRecord.h"

namespace velmira {

namespace {

using Kind = RawFrameModel::Kind;

// The kind box's entries, in order; the first shows all.
constexpr std::array<std::optional<Kind>, 5> kKindEntries{std::nullopt, Kind::Timestamp,
                                                          Kind::Arrival, Kind::Beacon, Kind::Other};

}  // namespace

RawFramesWindow::RawFramesWindow(const RawFrameLog& log, const RecordStore& records,
                                 QWidget* parent, const std::optional<SourceFilter>* sourceFilter)
    : QWidget(parent, Qt::Window),
      records_(records),
      model_(new RawFrameModel(log, this, sourceFilter)),
      table_(new QTableView(this)),
      kindBox_(new QComboBox(this)),
      searchBox_(new QLineEdit(this)),
      status_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("Raw Frames"));
    resize(1200, 520);

    // The box's item indices are the positions in kKindEntries, which is how ApplyKindFilter turns
    // currentIndex back into a filter.
    for (const std::optional<Kind>& kind : kKindEntries)
        kindBox_->addItem(kind ? RawFrameModel::KindText(*kind) : QStringLiteral("all kinds"));
    searchBox_->setPlaceholderText(QStringLiteral("hex bytes or time"));
    searchBox_->setClearButtonEnabled(true);
    auto* findButton = new QPushButton(QStringLiteral("Find Next"), this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Show:"), this));
    bar->addWidget(kindBox_);
    bar->addSpacing(12);
    bar->addWidget(new QLabel(QStringLiteral("Find:"), this));
    bar->addWidget(searchBox_, 1);
    bar->addWidget(findButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);

    table_->setModel(model_);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setCornerButtonEnabled(false);
    // Millions of rows: every size is fixed, so that the view never measures a row's text.
    QHeaderView* rowsHeader = table_->verticalHeader();
    rowsHeader->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font's height plus 4 pixels, and the row header is at least as wide as eight
    // zero digits.
    rowsHeader->setDefaultSectionSize(table_->fontMetrics().height() + 4);
    rowsHeader->setMinimumWidth(table_->fontMetrics().horizontalAdvance(QStringLiteral("00000000")));
    QHeaderView* columns = table_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    const int digit = table_->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // Widths are counted in digit widths of the fixed font; the time column, for example, has room
    // for 21 characters.
    columns->resizeSection(RawFrameModel::kTimeColumn, digit * 21);
    columns->resizeSection(RawFrameModel::kLengthColumn, digit * 7);
    columns->resizeSection(RawFrameModel::kKindColumn, digit * 11);
    columns->resizeSection(RawFrameModel::kDestinationColumn, digit * 11);
    columns->resizeSection(RawFrameModel::kSourceColumn, digit * 11);
    // The usual header with a flag or two; the tooltip has every field.
    columns->resizeSection(RawFrameModel::kCspColumn, digit * 28);
    // The hex column, the last, takes whatever width is left.
    columns->setStretchLastSection(true);

    connect(kindBox_, &QComboBox::currentIndexChanged, this, [this] { ApplyKindFilter(); });
    connect(searchBox_, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    connect(findButton, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                // An invalid current index, as after a model reset, leaves currentLine_ as it was,
                // so the last frame is not forgotten.
                if (current.isValid()) currentLine_ = model_->LineOfRow(current.row());
            });
    connect(table_, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { ChooseRow(index.row()); });
    Refresh();
}

RawFramesWindow::~RawFramesWindow() {
    ui::RememberFrame(QStringLiteral("RawFrames"), *this);
}

void RawFramesWindow::closeEvent(QCloseEvent* event) {
    ui::RememberFrame(QStringLiteral("RawFrames"), *this);
    QWidget::closeEvent(event);
}

void RawFramesWindow::SelectLine(std::size_t line) {
    const std::optional<int> row = model_->RowOfLine(line);
    // A line the filter hides leaves the selection as it is.
    if (!row) return;
    table_->selectRow(*row);
    table_->scrollTo(model_->index(*row, 0), QAbstractItemView::PositionAtCenter);
}

void RawFramesWindow::Refresh() {
    const std::optional<std::size_t> line = currentLine_;
    // The model's reset forgets the current row: put it back on the same frame.
    model_->Refresh();
    if (line) SelectLine(*line);
    ShowCount();
}

void RawFramesWindow::ApplyKindFilter() {
    const std::optional<std::size_t> line = currentLine_;
    // currentIndex is -1 when nothing is chosen; the clamp turns that into entry 0 (all kinds) and
    // keeps the index inside kKindEntries.
    const int entry = std::clamp(kindBox_->currentIndex(), 0, int(kKindEntries.size()) - 1);
    model_->SetKindFilter(kKindEntries[static_cast<std::size_t>(entry)]);
    // Restored in case the reset's row changes rewrote it; it stays set even when the new filter
    // hides the line, so a later filter that shows the line selects it again.
    currentLine_ = line;
    if (line) SelectLine(*line);
    ShowCount();
}

void RawFramesWindow::ShowCount() {
    // Shown rows against all logged lines, e.g. "120 of 5000 frames" while filtered to beacons.
    status_->setText(QStringLiteral("%1 of %2 frames").arg(model_->rowCount()).arg(model_->Index().Size()));
}

void RawFramesWindow::FindNext() {
    const QModelIndex current = table_->currentIndex();
    // Starting one past the current row lets repeated Find Next walk on through matches; Find
    // wraps past the end, and with no current row the search starts at row 0.
    const int start = current.isValid() ? current.row() + 1 : 0;
    const std::optional<int> row = model_->Find(searchBox_->text(), start);
    if (!row) {
        // The status shows the searched text instead of the count, and the selection stays where
        // it was.
        status_->setText(QStringLiteral("\"%1\" not found").arg(searchBox_->text()));
        return;
    }
    SelectLine(model_->LineOfRow(*row));
    ShowCount();
}

void RawFramesWindow::ChooseRow(int row) {
    // Rows outside the table, such as -1 from an invalid index, are ignored before the refresh
    // runs.
    if (row < 0 || row >= model_->rowCount()) return;
    // Records are numbered against every beacon logged, so the index must have them all; a
    // refresh only appends rows, so row still names the same frame.
    Refresh();
    const std::size_t line = model_->LineOfRow(row);
    // Only beacon rows lead to a record; timestamp, arrival and other rows do nothing.
    if (model_->KindOf(line) != Kind::Beacon) return;
    // Numbered as read: a merge of stations has moved the records since.
    if (const std::optional<std::size_t> read =
            model_->Index().RecordOf(line, records_.BeaconsRead())) {
        emit RecordChosen(records_.RecordOfRead(*read));
        return;
    }
    status_->setText(QStringLiteral("this beacon was read before the records on display"));
}

}  // namespace velmira
