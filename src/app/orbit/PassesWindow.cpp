#include "app/orbit/PassesWindow.h"

#include <QColor>
#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <string>

#include "app/LocaleText.h"
#include "app/WindowOnScreen.h"
#include "app/form1/Form1.h"
#include "app/orbit/OrbitCommands.h"
#include "app/plots/GeometrySeries.h"
#include "orbit/RecordGeometry.h"
#include "state/TimeIndex.h"

namespace velmira {

namespace {

// Records read in quick succession (a live source, the files of a selection) are shown once.
constexpr int kSettleMs = 300;

const QColor kBelowHorizon(0xff, 0xd8, 0xc0);

}  // namespace

std::vector<HeardPass> PassesOfRecords(const Form1& form) {
    const OrbitCommands& orbits = form.Orbits();
    const OrbitSettings& settings = orbits.Settings();
    const RecordStore& store = form.State().records;
    std::optional<OrbitSampler> sampler;
    if (orbits.Orbit() && settings.station)
        sampler.emplace(*orbits.Orbit(), *settings.station, std::nullopt);
    HeardPassGrouper grouper({.gapSeconds = settings.passGapSeconds});
    if (sampler) ClearWideRegisters();
    RxTimeReader readTime;
    RecordGeometry g;
    for (std::size_t k = 1; k <= store.RecordCount(); ++k) {
        const std::string_view text = store.RxTime(k);
        const std::optional<double> t = readTime(text);
        std::optional<double> elevation;
        if (t && sampler && sampler->At(*t, g) == Sgp4Error::None) elevation = g.elevationDeg;
        grouper.Add(t, 0, elevation, text);
        // The window keeps how many logs held a merged beacon, not which: the most of them
        // stand for the pass's stations.
        for (std::uint32_t more = 1; more < store.Stations(k); ++more) grouper.AlsoHeardBy(more);
    }
    return grouper.Finish();
}

PassesWindow::PassesWindow(Form1& form)
    : QWidget(&form, Qt::Window),
      form_(form),
      table_(new QTableWidget(this)),
      status_(new QLabel(this)),
      later_(new QTimer(this)) {
    setWindowTitle(QStringLiteral("Passes"));
    resize(820, 360);
    QStringList header;
    for (const QString& name :
         QString::fromLatin1(kHeardPassesHeader.data(),
                             static_cast<qsizetype>(kHeardPassesHeader.size()))
             .split(QLatin1Char(';')))
        header << name;
    table_->setColumnCount(kColumns);
    table_->setHorizontalHeaderLabels(header);
    table_->verticalHeader()->hide();
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addWidget(status_);
    later_->setSingleShot(true);
    later_->setInterval(kSettleMs);
    connect(later_, &QTimer::timeout, this, &PassesWindow::Fill);
    connect(&form, &Form1::LogRead, later_, qOverload<>(&QTimer::start));
    connect(&form.Orbits(), &OrbitCommands::Changed, this, &PassesWindow::Fill);
    connect(table_, &QTableWidget::cellClicked, this, [this](int row, int) { ChoosePass(row); });
    Fill();
}

PassesWindow::~PassesWindow() {
    ui::RememberFrame(QStringLiteral("Passes"), *this);
}

void PassesWindow::closeEvent(QCloseEvent* event) {
    ui::RememberFrame(QStringLiteral("Passes"), *this);
    QWidget::closeEvent(event);
}

void PassesWindow::Fill() {
    later_->stop();
    passes_ = PassesOfRecords(form_);
    const bool withOrbit = form_.Orbits().Orbit() && form_.Orbits().Settings().station;
    const std::string separator = ui::DecimalSeparator(form_.TextLocale());
    table_->setRowCount(static_cast<int>(passes_.size()));
    std::uint64_t below = 0;
    for (std::size_t p = 0; p < passes_.size(); ++p) {
        const HeardPass& pass = passes_[p];
        const auto cells = HeardPassCells(pass, separator, withOrbit);
        const bool marked = pass.belowHorizon > 0;
        below += pass.belowHorizon;
        for (int c = 0; c < kColumns; ++c) {
            auto* item =
                new QTableWidgetItem(QString::fromStdString(cells[static_cast<std::size_t>(c)]));
            if (c != 1 && c != 2) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (marked) {
                // Heard while the satellite was below the horizon: the station's clock or the
                // element set is wrong.
                item->setBackground(kBelowHorizon);
                item->setToolTip(QStringLiteral("%1 records heard while the satellite was below "
                                                "the horizon: check the station's clock and the "
                                                "element set")
                                     .arg(pass.belowHorizon));
            }
            table_->setItem(static_cast<int>(p), c, item);
        }
    }
    QString text = QStringLiteral("%1 passes").arg(passes_.size());
    if (!withOrbit) text += QStringLiteral(", no orbit and station: elevations not known");
    if (below > 0) text += QStringLiteral(", %1 records heard below the horizon").arg(below);
    status_->setText(text);
}

void PassesWindow::ChoosePass(int row) {
    if (row < 0 || row >= static_cast<int>(passes_.size())) return;
    table_->selectRow(row);
    emit PassChosen(passes_[static_cast<std::size_t>(row)]);
}

}  // namespace velmira
