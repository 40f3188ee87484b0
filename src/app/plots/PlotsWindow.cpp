/*
 * Builds the Plots window around a PlotArea: a checklist of fields, time base and gap controls,
 * From and To boxes, Show All and save buttons, a violations panel under the plots, and a footer
 * with status and hover text. Checking a field goes to the PlotArea, and its PanesChanged signal
 * sets the checks again and saves the settings, so the syncing_ flag keeps these updates from
 * feeding back into each other or into the saved state. The constructor connects every signal
 * before LoadSettings applies the saved panes, gap and time base. FollowLimits ties the window to
 * a set of limits files, whose Changed signal then calls ApplyLimits. A plot is saved by rendering
 * it into memory and then writing that through an AtomicOutputFile.
 */
#include "app/plots/PlotsWindow.h"

#include <QAbstractTableModel>
#include <QBuffer>
#include <QCloseEvent>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#if VELMIRA_HAVE_SVG
#include <QSvgGenerator>
#endif
#include <QTableView>
#include <QVBoxLayout>

#include <climits>
#include <cmath>
#include <memory>
#include <optional>

#include "app/ChartImage.h"
#include "app/DesktopSettings.h"
#include "app/LimitsFiles.h"
#include "app/LocaleText.h"
#include "app/ProblemsWarning.h"
#include "app/ShownPath.h"
#include "app/UserDialogs.h"
#include "app/WindowOnScreen.h"
#include "app/plots/PlotArea.h"
#include "app/plots/PlotGeometry.h"
#include "app/plots/ViolationsPanel.h"
#include "export/AtomicOutputFile.h"
#include "state/FieldTable.h"
#include "state/FsPath.h"
#include "state/TelemetryRecord.h"
#include "state/TimeAxis.h"
#include "state/TimeIndex.h"

namespace velmira {

namespace {

// Used as the single line pane when the settings hold no Plots/panes key at all.
constexpr int kDefaultField = 3;  // the field the main window charts after a load

// Indexed by the integer value of PlotStyle, both when panes are written and when they are read
// back, so the order must follow the enum.
const char* const kStyleNames[] = {"line", "points", "bars"};

// Writes a pane as "style:fields". For example, a pane of the style at index 1 with fields 3 and 5
// gives "points:3,5".
QString PaneText(const PlotPane& pane) {
    QStringList fields;
    for (const int f : pane.fields) fields << QString::number(f);
    return QStringLiteral("%1:%2").arg(QLatin1String(kStyleNames[static_cast<int>(pane.style)]),
                                       fields.join(QLatin1Char(',')));
}

// Rejects text without exactly one colon. An unknown style name keeps PlotPane's default style,
// and field entries that are empty or not integers are dropped, so "points:3,x,,5" gives fields 3
// and 5. A pane left with no fields is still returned.
std::optional<PlotPane> PaneFromText(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2) return std::nullopt;
    PlotPane pane;
    for (int s = 0; s < 3; ++s) {
        if (parts[0] == QLatin1String(kStyleNames[s])) pane.style = static_cast<PlotStyle>(s);
    }
    for (const QString& f : parts[1].split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int field = f.toInt(&ok);
        if (ok) pane.fields.push_back(field);
    }
    return pane;
}

// The text of a From or To box for time t of a span: to the second (From down, To up, so that
// the span stays inside), to the millisecond only for a span of a few seconds.
QString TimeBoxText(double t, double span, bool up) {
    // For a span under ten seconds, milliseconds are shown only when t lies at least half a
    // millisecond off a whole second, so 12.3 shows them and 12.0001 does not.
    if (span < 10) return QString::fromStdString(UtcText(t, std::abs(t - std::round(t)) >= 0.0005));
    // A time a hair off a second (a sum of seconds in floating point) is that second.
    const double near = std::round(t);
    // For example, 100.0000004 gives 100 either way, while 100.4 gives 101 for a To box and 100
    // for a From box.
    const double second = std::abs(t - near) < 1e-6 ? near : up ? std::ceil(t) : std::floor(t);
    return QString::fromStdString(UtcText(second));
}

// The size is passed explicitly, so the view does not need a terminating null.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

PlotsWindow::PlotsWindow(const RecordStore& store, ui::UserDialogs& dialogs, QWidget* parent,
                         std::optional<PlotOrbit> orbit)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs),
      plots_(new PlotArea(store, this)),
      fieldList_(new QListWidget(this)),
      timeBase_(new QComboBox(this)),
      gap_(new QDoubleSpinBox(this)),
      from_(new QLineEdit(this)),
      to_(new QLineEdit(this)),
      status_(new QLabel(this)),
      hover_(new QLabel(this)),
      splitter_(new QSplitter(Qt::Horizontal, this)),
      rightSplitter_(new QSplitter(Qt::Vertical, this)),
      violations_(new ViolationsPanel(*plots_, store, dialogs, this)) {
    setWindowTitle(QStringLiteral("Plots"));
    resize(1000, 640);

    // Rows are added in field order, so a row number is a field number. The itemChanged handler
    // and SyncFieldList both depend on this.
    for (int f = 0; f < kFieldCount; ++f) {
        auto* item =
            new QListWidgetItem(Latin1(FieldTable()[static_cast<std::size_t>(f)].name), fieldList_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // The geometry fields follow the 18, row = field, shown while an orbit gives them; the
    // unit is in the entry, as these are not the beacon's own.
    for (int f = kFieldCount; f < kPlotFieldCount; ++f) {
        auto* item =
            new QListWidgetItem(QStringLiteral("%1 [%2]").arg(Latin1(GeometryFieldName(f)),
                                                              Latin1(GeometryFieldUnit(f))),
                                fieldList_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setHidden(true);
    }
    // Before the remembered panes are read, which may hold geometry fields, and before the
    // panes are followed, so that the empty ones are not saved over them.
    SetOrbit(std::move(orbit));
    fieldList_->setMinimumWidth(150);

    timeBase_->addItem(QStringLiteral("Reception time (UTC)"));
    timeBase_->addItem(QStringLiteral("On-board time"));
    gap_->setRange(1, 1000);
    gap_->setDecimals(1);
    // The spin box is limited to 1 to 1000 by the line above, and LoadSettings reads the value
    // back through this box.
    gap_->setValue(kDefaultGapFactor);
    gap_->setPrefix(QStringLiteral("× "));
    gap_->setToolTip(QStringLiteral(
        "The line breaks where two records lie further apart than this many times the median "
        "spacing of the records in view."));
    for (QLineEdit* box : {from_, to_}) {
        // Each box is made wide enough for a time with milliseconds, plus some room for the frame.
        box->setPlaceholderText(QStringLiteral("YYYY-MM-DD HH:MM:SS"));
        box->setMinimumWidth(
            box->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00 00:00:00.000")) + 16);
    }
    auto* showAll = new QPushButton(QStringLiteral("Show All"), this);
    auto* save = new QPushButton(QStringLiteral("Save Plot As..."), this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("Time:"), this));
    bar->addWidget(timeBase_);
    bar->addSpacing(10);
    bar->addWidget(new QLabel(QStringLiteral("Gap:"), this));
    bar->addWidget(gap_);
    bar->addSpacing(10);
    bar->addWidget(new QLabel(QStringLiteral("From:"), this));
    bar->addWidget(from_);
    bar->addWidget(new QLabel(QStringLiteral("To:"), this));
    bar->addWidget(to_);
    bar->addWidget(showAll);
    bar->addStretch(1);
    bar->addWidget(save);

    // Hidden until ApplyLimits finds limits to show.
    violations_->hide();
    rightSplitter_->addWidget(plots_);
    rightSplitter_->addWidget(violations_);
    rightSplitter_->setStretchFactor(0, 1);
    rightSplitter_->setSizes({480, 140});
    splitter_->addWidget(fieldList_);
    splitter_->addWidget(rightSplitter_);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({170, 830});

    auto* foot = new QHBoxLayout;
    // Kept so that FollowLimits can put the limits warning at the front of the footer.
    foot_ = foot;
    foot->addWidget(status_);
    foot->addStretch(1);
    foot->addWidget(hover_);
    // Hover text is shown as plain text, so any markup in it appears as typed.
    hover_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(splitter_, 1);
    layout->addLayout(foot);

    connect(fieldList_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // SyncFieldList sets the checks from code, which also emits itemChanged. Without this
        // return, those checks would be sent back to the plots as additions and removals.
        if (syncing_) return;
        const int field = fieldList_->row(item);
        if (item->checkState() == Qt::Checked) {
            plots_->AddField(field);
        } else {
            plots_->RemoveField(field);
        }
    });
    connect(plots_, &PlotArea::PanesChanged, this, [this] {
        SyncFieldList();
        SaveSettings();
    });
    connect(plots_, &PlotArea::ViewChanged, this, [this] {
        ShowViewInBoxes();
        ShowCounts();
    });
    connect(plots_, &PlotArea::RecordClicked, this, &PlotsWindow::RecordChosen);
    connect(plots_, &PlotArea::HoverChanged, this, [this](const QString& text) {
        // The footer label holds one line, so each line break in the hover text becomes three
        // spaces.
        hover_->setText(QString(text).replace(QLatin1Char('\n'), QStringLiteral("   ")));
    });
    connect(plots_, &PlotArea::ViolationsChanged, this, &PlotsWindow::ShowCounts);
    connect(violations_->Table(), &QTableView::clicked, this,
            [this](const QModelIndex& index) { ChooseViolation(index.row()); });
    connect(violations_, &ViolationsPanel::Said, status_, &QLabel::setText);
    connect(timeBase_, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Index 1 is the second item added, On-board time.
        plots_->SetTimeBase(i == 1 ? TimeBase::OnBoard : TimeBase::Reception);
        SaveSettings();
    });
    connect(gap_, &QDoubleSpinBox::valueChanged, this, [this](double k) {
        plots_->SetGapFactor(k);
        SaveSettings();
    });
    connect(from_, &QLineEdit::returnPressed, this, &PlotsWindow::ApplyTypedRange);
    connect(to_, &QLineEdit::returnPressed, this, &PlotsWindow::ApplyTypedRange);
    connect(showAll, &QPushButton::clicked, plots_, &PlotArea::ShowAll);
    connect(save, &QPushButton::clicked, this, &PlotsWindow::SavePlotAs);

    // The gap and time base setters in LoadSettings emit signals whose handlers save. LoadSettings
    // raises syncing_ around them, so the just-read values are not written back half applied.
    LoadSettings();
    ShowViewInBoxes();
    ShowCounts();
}

// Saves the same state as closeEvent, so it is kept even when the window is destroyed without
// being closed.
PlotsWindow::~PlotsWindow() {
    SaveSettings();
    ui::RememberFrame(QStringLiteral("Plots"), *this);
}

void PlotsWindow::Refresh() {
    plots_->Refresh();
}

void PlotsWindow::SetOrbit(std::optional<PlotOrbit> orbit) {
    for (int f = kFieldCount; f < kPlotFieldCount; ++f)
        fieldList_->item(f)->setHidden(!orbit || !orbit->Gives(f));
    plots_->SetOrbit(std::move(orbit));
}

void PlotsWindow::FollowLimits(const ui::LimitsFiles& files) {
    // Following the same files again does nothing. Otherwise the old files' connections to this
    // window are removed and a new warning widget takes the old one's place.
    if (limitsFiles_ == &files) return;
    if (limitsFiles_ != nullptr) disconnect(limitsFiles_, nullptr, this, nullptr);
    delete limitsWarning_;
    limitsFiles_ = &files;
    limitsWarning_ = new ui::ProblemsWarning(files, this);
    limitsWarning_->setObjectName(QStringLiteral("LimitsWarning"));
    foot_->insertWidget(0, limitsWarning_);
    connect(&files, &ui::LimitsFiles::Changed, this, &PlotsWindow::ApplyLimits);
    ApplyLimits();
}

void PlotsWindow::ApplyLimits() {
    // Kept so that ShowCounts can report the bad lines.
    limitProblems_ = static_cast<std::size_t>(limitsFiles_->Problems().size());
    plots_->SetLimits(limitsFiles_->Limits());
    // The panel is shown only when some limit is set.
    violations_->setVisible(limitsFiles_->Limits().Any());
    ShowCounts();
}

QTableView* PlotsWindow::ViolationsTable() const {
    return violations_->Table();
}

void PlotsWindow::ChooseViolation(int row) {
    // A row that has no violation yields a null pointer, and then nothing is emitted.
    if (const PlotViolation* v = violations_->At(row)) emit RecordChosen(v->record);
}

void PlotsWindow::SyncFieldList() {
    // Raised while the checks are set from the panes, so itemChanged does not act on them.
    syncing_ = true;
    for (int f = 0; f < kPlotFieldCount; ++f)
        fieldList_->item(f)->setCheckState(plots_->HasField(f) ? Qt::Checked : Qt::Unchecked);
    syncing_ = false;
}

void PlotsWindow::ShowViewInBoxes() {
    auto [t0, t1] = plots_->View();
    const TimeIndex& index = plots_->Index();
    // Showing all, the boxes give the records' own span, not the margin drawn about it.
    if (plots_->ShowsAll() && !index.Empty()) {
        t0 = index.Time(0);
        t1 = index.Time(index.Size() - 1);
    }
    // The span decides the precision. The From box rounds down and the To box rounds up, so the
    // shown range contains the view.
    from_->setText(TimeBoxText(t0, t1 - t0, false));
    to_->setText(TimeBoxText(t1, t1 - t0, true));
}

void PlotsWindow::ShowCounts() {
    const TimeIndex& index = plots_->Index();
    // For example: "1200 records, 3 without reception time left out, 5 violations".
    QString text = QStringLiteral("%1 records").arg(index.Size());
    if (index.LeftOut() > 0)
        text += QStringLiteral(", %1 without reception time left out").arg(index.LeftOut());
    if (plots_->Limits().Any())
        text += QStringLiteral(", %1 violations").arg(plots_->Violations().size());
    if (limitProblems_ > 0)
        text += QStringLiteral(", %1 bad lines in the limits files").arg(limitProblems_);
    status_->setText(text);
}

void PlotsWindow::ApplyTypedRange() {
    const std::optional<double> t0 = ParseRxTime(from_->text().trimmed().toStdString());
    const std::optional<double> t1 = ParseRxTime(to_->text().trimmed().toStdString());
    if (!t0 || !t1) {
        // Quotes the From box whenever its time failed to parse, even if both failed, and the To
        // box otherwise.
        status_->setText(QStringLiteral("\"%1\" is not a time (YYYY-MM-DD HH:MM:SS)")
                             .arg((t0 ? to_ : from_)->text()));
        return;
    }
    plots_->SetView(*t0, *t1);
}

Status PlotsWindow::SavePlot(const QString& path) const {
    const ui::ChartImageFormat format = ui::ChartImageFormatFor(path);
    // Refuses an unwritable format before anything is rendered.
    if (Status refused = ui::UnwritableFormat(path, format)) return refused;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The export is the plot area's size with a title band of kExportTitleHeight added to its
    // height.
    const QSize size = plots_->size() + QSize(0, plots::kExportTitleHeight);
#if VELMIRA_HAVE_SVG
    if (format == ui::ChartImageFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setResolution(plots_->logicalDpiY());
        svg.setTitle(QStringLiteral("VELMIRA plots"));
        QPainter painter(&svg);
        plots_->Render(painter, size, true);
    } else
#endif
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        plots_->Render(painter, size, true);
        painter.end();
        // The PNG is encoded into the in-memory buffer, not written to the file directly.
        image.save(&buffer, "PNG");
    }
    Status error;
    // The file is opened only after the whole image exists in memory. A failure to open returns
    // the error filled in by Open, and the result of Commit is returned as the outcome of the
    // write.
    const std::unique_ptr<AtomicOutputFile> out = AtomicOutputFile::Open(path.toStdString(), error);
    if (!out) return error;
    out->Write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    return out->Commit();
}

void PlotsWindow::SavePlotAs() {
    const std::optional<QString> path =
        dialogs_.GetSaveFileName(this, QStringLiteral("Save Plot As"), ui::ChartImageFilters());
    if (!path) return;
    // A failed save is shown both in the status line and in a critical message box. A successful
    // one names the file in the status line only.
    if (const Status failed = SavePlot(*path)) {
        const QString message = ui::ShownMessage(*failed);
        status_->setText(message);
        dialogs_.ShowMessage(this, QString(), message, ui::UserDialogs::Icon::Critical);
        return;
    }
    status_->setText(ui::ShownPath(*path) + QStringLiteral(" has been written"));
}

void PlotsWindow::LoadSettings() {
    const QSettings settings(ui::SettingsFilePath(), QSettings::IniFormat);
    if (settings.contains(QStringLiteral("Plots/splitter")))
        splitter_->restoreState(settings.value(QStringLiteral("Plots/splitter")).toByteArray());
    const double gap =
        settings.value(QStringLiteral("Plots/gapFactor"), kDefaultGapFactor).toDouble();
    const bool onBoard =
        settings.value(QStringLiteral("Plots/timeBase")).toString() == QLatin1String("onboard");
    std::vector<PlotPane> panes;
    // A saved empty list restores no panes. Only a missing key gives the default pane.
    if (settings.contains(QStringLiteral("Plots/panes"))) {
        for (const QString& text : settings.value(QStringLiteral("Plots/panes")).toStringList()) {
            if (std::optional<PlotPane> pane = PaneFromText(text)) panes.push_back(*pane);
        }
    } else {
        panes.push_back({{kDefaultField}, PlotStyle::Line});
    }
    // Set before the signals save: what was read must not be overwritten while it is applied.
    syncing_ = true;
    gap_->setValue(gap);
    timeBase_->setCurrentIndex(onBoard ? 1 : 0);
    syncing_ = false;
    // The value is read back from the box, which clamps it to 1 to 1000, so a saved 5000 becomes
    // 1000.
    plots_->SetGapFactor(gap_->value());
    plots_->SetTimeBase(onBoard ? TimeBase::OnBoard : TimeBase::Reception);
    plots_->SetPanes(std::move(panes));
}

void PlotsWindow::SaveSettings() const {
    // Skipped while the field list or the loaded settings are being applied.
    if (syncing_) return;
    QSettings settings(ui::SettingsFilePath(), QSettings::IniFormat);
    QStringList panes;
    for (const PlotPane& pane : plots_->Panes()) panes << PaneText(pane);
    settings.setValue(QStringLiteral("Plots/panes"), panes);
    settings.setValue(QStringLiteral("Plots/gapFactor"), gap_->value());
    // LoadSettings reads "onboard" back as on-board time, and any other text as reception time.
    settings.setValue(QStringLiteral("Plots/timeBase"), plots_->Base() == TimeBase::OnBoard
                                                            ? QStringLiteral("onboard")
                                                            : QStringLiteral("utc"));
    // Kept by the opener as Plots/frame now (ui::RememberFrame), which can be clamped.
    settings.remove(QStringLiteral("Plots/geometry"));
    settings.setValue(QStringLiteral("Plots/splitter"), splitter_->saveState());
}

void PlotsWindow::closeEvent(QCloseEvent* event) {
    // Saves the settings and remembers the frame before the close goes ahead, as the destructor
    // does.
    SaveSettings();
    ui::RememberFrame(QStringLiteral("Plots"), *this);
    QWidget::closeEvent(event);
}

}  // namespace velmira
