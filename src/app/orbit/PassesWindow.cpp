#include "app/orbit/PassesWindow.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <string>
#include <string_view>

#include "app/LocaleText.h"
#include "app/WaitCursor.h"
#include "app/WindowOnScreen.h"
#include "app/form1/Form1.h"
#include "app/orbit/OrbitCommands.h"
#include "app/orbit/PassesModel.h"
#include "app/plots/GeometrySeries.h"

namespace velmira {

namespace {

// Records read in quick succession (a live source, the files of a selection) are shown once.
constexpr int kSettleMs = 300;

// Grouping every record of a large log with an orbit takes seconds (2 to 5 s for 10 M records),
// shown by the wait pointer; a live source's few new records must not make it flicker.
constexpr std::size_t kWaitCursorRecords = 100'000;

}  // namespace

FollowedPasses::FollowedPasses(const Form1& form)
    : orbit_(form.Orbits().Orbit()),
      grouper_({.gapSeconds = form.Orbits().Settings().passGapSeconds}),
      dataSet_(form.State().records.DataSetNumber()) {
    const OrbitSettings& settings = form.Orbits().Settings();
    if (orbit_ && settings.station) sampler_.emplace(*orbit_, *settings.station, std::nullopt);
}

bool FollowedPasses::Follows(const RecordStore& store) const {
    return store.DataSetNumber() == dataSet_ && store.RecordCount() >= grouped_;
}

void FollowedPasses::CatchUp(const RecordStore& store) {
    const std::size_t count = store.RecordCount();
    if (grouped_ >= count) return;
    if (sampler_) ClearWideRegisters();
    RecordGeometry g;
    for (std::size_t k = grouped_ + 1; k <= count; ++k) {
        const std::string_view text = store.RxTime(k);
        const std::optional<double> t = readTime_(text);
        std::optional<double> elevation;
        if (t && sampler_ && sampler_->At(*t, g) == Sgp4Error::None) elevation = g.elevationDeg;
        // The logs of a merge, as the command line's merge tells them: the one the record
        // was taken from, then the others that held its beacon.
        grouper_.Add(t, store.LogOf(k), elevation, text);
        for (const std::uint32_t log : store.MoreLogsOf(k)) grouper_.AlsoHeardBy(log);
    }
    grouped_ = count;
}

std::vector<HeardPass> PassesOfRecords(const Form1& form) {
    FollowedPasses passes(form);
    passes.CatchUp(form.State().records);
    return passes.Grouper().Finish();
}

PassesWindow::PassesWindow(Form1& form)
    : QWidget(&form, Qt::Window),
      form_(form),
      model_(new PassesModel(this)),
      table_(new QTableView(this)),
      status_(new QLabel(this)),
      later_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Passes"));
    resize(820, 360);
    table_->setModel(model_);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sized to the rows on the screen, again as the list scrolls: measuring a thousand rows
    // at each fill, as the header would, costs twenty times the fill itself on a long log.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setResizeContentsPrecision(0);
    connect(table_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { table_->horizontalHeader()->resizeSections(QHeaderView::ResizeToContents); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    later_->setSingleShot(true);
    later_->setInterval(kSettleMs);
    connect(later_, &QTimer::timeout, this, &PassesWindow::Fill);
    connect(&form, &Form1::LogRead, later_, qOverload<>(&QTimer::start));
    connect(&form.Orbits(), &OrbitCommands::Changed, this, [this] {
        Restart();
        Fill();
    });
    connect(table_, &QTableView::clicked, this,
            [this](const QModelIndex& index) { ChoosePass(index.row()); });
    Fill();
}

PassesWindow::~PassesWindow() {
    ui::RememberFrame(QStringLiteral("Passes"), *this);
}

void PassesWindow::closeEvent(QCloseEvent* event) {
    ui::RememberFrame(QStringLiteral("Passes"), *this);
    QWidget::closeEvent(event);
}

void PassesWindow::Restart() {
    followed_.reset();
}

void PassesWindow::Fill() {
    later_->stop();
    const RecordStore& store = form_.State().records;
    if (!followed_ || !followed_->Follows(store)) {
        followed_ = std::make_unique<FollowedPasses>(form_);
        model_->Restart(followed_->WithOrbit());
    }
    model_->SetDecimalSeparator(ui::DecimalSeparator(form_.TextLocale()));
    std::optional<ui::WaitCursor> wait;
    if (store.RecordCount() >= followed_->Grouper().Records() + kWaitCursorRecords) wait.emplace();
    followed_->CatchUp(store);
    HeardPassGrouper& grouper = followed_->Grouper();
    model_->Update(grouper.TakeClosed(), grouper.Current());
    QString text = QStringLiteral("%1 passes").arg(model_->rowCount());
    if (!followed_->WithOrbit())
        text += QStringLiteral(", no orbit and station: elevations not known");
    if (const std::uint64_t below = model_->BelowHorizon(); below > 0)
        text += QStringLiteral(", %1 records heard below the horizon").arg(below);
    status_->setText(text);
}

void PassesWindow::ChoosePass(int row) {
    const HeardPass* pass = model_->PassAt(row);
    if (pass == nullptr) return;
    table_->selectRow(row);
    emit PassChosen(*pass);
}

}  // namespace velmira
