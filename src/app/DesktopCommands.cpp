#include "app/DesktopCommands.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

#include <algorithm>
#include <climits>
#include <optional>

#include "app/ChartImage.h"
#include "app/DesktopSettings.h"
#include "app/LimitsFiles.h"
#include "app/LiveSources.h"
#include "app/LocaleText.h"
#include "app/ShownPath.h"
#include "app/WindowOnScreen.h"
#include "app/chart/TrendChart.h"
#include "app/form1/Form1.h"
#include "app/orbit/OrbitCommands.h"
#include "app/plots/PlotsWindow.h"
#include "app/rawframes/RawFrameModel.h"
#include "app/rawframes/RawFramesWindow.h"
#include "limits/Limits.h"
#include "state/FieldTable.h"

namespace velmira {

namespace {

// Widgets in which the navigation keys move a text cursor and must stay theirs.
bool IsTextBox(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QTextEdit*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

// The menu text of a selection: the first file's name, and how many more it holds.
QString RecentEntryText(int number, const QStringList& paths) {
    QString text = QStringLiteral("&%1 %2").arg(number).arg(QFileInfo(paths.front()).fileName());
    if (paths.size() > 1) text += QStringLiteral(" (+%1 more)").arg(paths.size() - 1);
    return text;
}

// What the Plots window's geometry fields look at: the orbit, once one is read and a station
// is set.
std::optional<PlotOrbit> PlotOrbitOf(const OrbitCommands& orbits) {
    if (!orbits.Orbit() || !orbits.Settings().station) return std::nullopt;
    return PlotOrbit{orbits.Orbit(), *orbits.Settings().station, orbits.Settings().frequencyMHz};
}

QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

DesktopCommands::DesktopCommands(Form1& form) : QObject(&form), form_(form) {
    AddShortcuts();
    AddFileMenuEntries();
    FillRecentMenu(ui::LoadRecentSelections());
    connect(&form_, &Form1::SelectionRead, this, [this] {
        QStringList paths;
        for (const std::string& path : form_.List3()) paths << QString::fromStdString(path);
        FillRecentMenu(ui::RememberSelection(paths));
    });
    qApp->installEventFilter(this);
    ConnectChart();
}

void DesktopCommands::ConnectChart() {
    TrendChart* chart = form_.Controls().MSChart1;
    connect(chart, &TrendChart::RowClicked, this, [this](int row) {
        form_.Controls().HScroll1->setValue(row);
    });
    chart->SetRowTipText([this, chart](int row) {
        // The value as drawn, written as its value box writes it; the time from the record
        // while the chart shows the records of the store.
        const RecordStore& records = form_.State().records;
        const auto k = static_cast<std::size_t>(row);
        const QString time = k <= records.RecordCount() ? Latin1(records.RxTime(k)) : chart->RowLabel(row);
        const QString value = ui::NumberQText(chart->Value(row), ui::DecimalSeparator(form_.TextLocale())) +
                              Latin1(UnitText(form_.State().SelectedField));
        return QStringLiteral("#%1  %2  %3").arg(row).arg(time, value);
    });
}

void DesktopCommands::AddShortcuts() {
    const Form1Controls& c = form_.Controls();
    c.MenuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    c.MenuFileExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    c.WriteCSVFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    c.WriteTLMFile->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
}

void DesktopCommands::AddFileMenuEntries() {
    const Form1Controls& c = form_.Controls();
    // Inserted before Exit, so that Exit stays the menu's last entry.
    readAgain_ = new QAction(QStringLiteral("Read Selection Again"), c.MnuFile);
    readAgain_->setShortcut(QKeySequence(Qt::Key_F5));
    connect(readAgain_, &QAction::triggered, this, [this] { form_.ReadSelectionAgain(); });
    c.MnuFile->insertAction(c.MenuFileExit, readAgain_);

    recentMenu_ = new QMenu(QStringLiteral("Recent Selections"), c.MnuFile);
    c.MnuFile->insertMenu(c.MenuFileExit, recentMenu_);

    mergeStations_ = new QAction(QStringLiteral("Merge Stations"), c.MnuFile);
    mergeStations_->setCheckable(true);
    mergeStations_->setChecked(ui::LoadMergeStations());
    form_.SetMergingStations(mergeStations_->isChecked());
    connect(mergeStations_, &QAction::toggled, this, [this](bool on) {
        form_.SetMergingStations(on);
        ui::SaveMergeStations(on);
    });
    c.MnuFile->insertAction(c.MenuFileExit, mergeStations_);
    c.MnuFile->insertSeparator(c.MenuFileExit);

    rawFrames_ = new QAction(QStringLiteral("Raw Frames..."), c.MnuFile);
    rawFrames_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    connect(rawFrames_, &QAction::triggered, this, [this] { ShowRawFrames(); });
    c.MnuFile->insertAction(c.MenuFileExit, rawFrames_);

    plots_ = new QAction(QStringLiteral("Plots..."), c.MnuFile);
    plots_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(plots_, &QAction::triggered, this, [this] { ShowPlots(); });
    c.MnuFile->insertAction(c.MenuFileExit, plots_);

    saveChart_ = new QAction(QStringLiteral("Save Chart As..."), c.MnuFile);
    connect(saveChart_, &QAction::triggered, this, [this] { SaveChartAs(); });
    c.MnuFile->insertAction(c.MenuFileExit, saveChart_);
    c.MnuFile->insertSeparator(c.MenuFileExit);
}

void DesktopCommands::PlaceBesideForm(QWidget& window, const QString& name) const {
    // The counter and the scroll bar are what the user steps through the records with while
    // looking at the other window: they stay in view.
    const Form1Controls& c = form_.Controls();
    ui::PlaceTopLevel(window, &form_, ui::OnDesktop({c.Text2, c.HScroll1}),
                      ui::LoadWindowFrame(name));
}

void DesktopCommands::ShowRawFrames() {
    if (rawFramesWindow_ == nullptr) {
        rawFramesWindow_ = new RawFramesWindow(form_.State().rawLog, form_.State().records, &form_,
                                               &form_.State().sourceFilter);
        rawFramesWindow_->Model().SetArrivalLines(&form_.Live()->ArrivalStampLines());
        connect(rawFramesWindow_, &RawFramesWindow::RecordChosen, this, [this](std::size_t k) {
            form_.Controls().HScroll1->setValue(static_cast<int>(std::min<std::size_t>(k, INT_MAX)));
        });
        connect(&form_, &Form1::LogRead, rawFramesWindow_, &RawFramesWindow::Refresh);
        PlaceBesideForm(*rawFramesWindow_, QStringLiteral("RawFrames"));
    } else {
        rawFramesWindow_->Refresh();
    }
    rawFramesWindow_->show();
    rawFramesWindow_->raise();
    rawFramesWindow_->activateWindow();
}

void DesktopCommands::ShowPlots() {
    if (plotsWindow_ == nullptr) {
        plotsWindow_ = new PlotsWindow(form_.State().records, form_.Dialogs(), &form_,
                                       PlotOrbitOf(form_.Orbits()));
        connect(&form_.Orbits(), &OrbitCommands::Changed, plotsWindow_,
                [this] { plotsWindow_->SetOrbit(PlotOrbitOf(form_.Orbits())); });
        connect(plotsWindow_, &PlotsWindow::RecordChosen, this, [this](std::size_t k) {
            form_.Controls().HScroll1->setValue(
                static_cast<int>(std::min<std::size_t>(k, INT_MAX)));
        });
        connect(&form_, &Form1::LogRead, plotsWindow_, &PlotsWindow::Refresh);
        // A new data set starts over; by the first LogRead it may hold more records than
        // the last one did.
        connect(&form_, &Form1::ReadingSelection, plotsWindow_, &PlotsWindow::Refresh);
        PlaceBesideForm(*plotsWindow_, QStringLiteral("Plots"));
    } else {
        plotsWindow_->Refresh();
    }
    // The window's limits, followed as they change. Read again at each opening as well, for
    // what no watcher can see (a configuration folder made after start-up, a network share).
    form_.LimitsSource().Reload();
    plotsWindow_->FollowLimits(form_.LimitsSource());
    plotsWindow_->show();
    plotsWindow_->raise();
    plotsWindow_->activateWindow();
}

void DesktopCommands::SaveChartAs() {
    const std::optional<QString> path = form_.Dialogs().GetSaveFileName(
        &form_, QStringLiteral("Save Chart As"), ui::ChartImageFilters());
    if (!path) return;
    // The file stands alone, away from the frame that names the field: it carries the name
    // and the unit itself.
    const int field = form_.State().SelectedField;
    const ui::ChartCaption caption{Latin1(FieldName(field)), Latin1(UnitText(field)).trimmed()};
    if (const Status failed = ui::SaveChartImage(*form_.Controls().MSChart1, caption, *path)) {
        form_.ReportExportFailure(*failed);
        return;
    }
    form_.Controls().Text4->setText(ui::ShownPath(*path) + QStringLiteral(" has been written"));
}

void DesktopCommands::FillRecentMenu(const std::vector<QStringList>& selections) {
    // An entry may be the one being triggered (reading it refills this menu): deleted now,
    // its handler would run on freed memory.
    for (QAction* entry : recentMenu_->actions()) {
        recentMenu_->removeAction(entry);
        entry->deleteLater();
    }
    int number = 0;
    for (const QStringList& paths : selections) {
        QAction* entry = recentMenu_->addAction(RecentEntryText(++number, paths));
        // The paths as the user reads them; the entry's data keeps them as they are stored.
        QStringList shown;
        for (const QString& path : paths) shown << ui::ShownPath(path);
        entry->setToolTip(shown.join(QLatin1Char('\n')));
        entry->setData(paths);
        connect(entry, &QAction::triggered, this, [this, paths] { form_.OpenSelection(paths); });
    }
    recentMenu_->setEnabled(!selections.empty());
}

void DesktopCommands::StepRecords(int delta) {
    QScrollBar* bar = form_.Controls().HScroll1;
    const long long target = static_cast<long long>(bar->value()) + delta;
    bar->setValue(static_cast<int>(std::clamp<long long>(target, bar->minimum(), bar->maximum())));
}

bool DesktopCommands::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Every widget on the way up sees the event; only the first, the focus widget, counts.
    if (widget == nullptr || widget != QApplication::focusWidget()) return false;
    if (widget->window() != &form_ || IsTextBox(widget)) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
    QScrollBar* bar = form_.Controls().HScroll1;
    if (!bar->isEnabled()) return false;
    switch (key->key()) {
    case Qt::Key_Left: StepRecords(-1); return true;
    case Qt::Key_Right: StepRecords(1); return true;
    case Qt::Key_PageUp: StepRecords(-kPageRecords); return true;
    case Qt::Key_PageDown: StepRecords(kPageRecords); return true;
    case Qt::Key_Home: bar->setValue(bar->minimum()); return true;
    case Qt::Key_End: bar->setValue(bar->maximum()); return true;
    default: return false;
    }
}

}  // namespace velmira
