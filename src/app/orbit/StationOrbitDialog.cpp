/*
 * Edits orbit settings: the station's position, the TLE file and one of its satellites, the
 * frequency and the elevation mask. The constructor fills the boxes from the given settings and
 * lists the file's satellites through ReadTleFile. ReadTleFile runs again whenever the file box is
 * edited or Browse picks a file. Entered reads every box with the core's parsers into a copy of
 * the starting settings and stops at the first bad value, which Refuse writes under the form.
 * accept closes the dialog only when Entered succeeds.
 */
#include "app/orbit/StationOrbitDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <set>
#include <string>

#include "app/ShownPath.h"
#include "app/UserDialogs.h"
#include "orbit/Tle.h"
#include "state/FsPath.h"

namespace velmira::ui {

namespace {

// A number for a box a person edits: a decimal point whatever the locale, as the settings
// are read, and no trailing digits of binary noise.
QString Plain(double value) {
    // 'g' with 15 significant digits makes 0.1 show as 0.1, not as the 17-digit
    // 0.10000000000000001. QString::number ignores the locale, so the decimal point stays a point.
    return QString::number(value, 'g', 15);
}

// The list entry of a satellite: "NAME (NORAD)", or the number alone for sets without a name.
QString SatelliteEntry(const ElementSet& set) {
    const QString number = QString::number(set.catalogNumber);
    // The combo's data holds the catalog number alone (see ReadTleFile); this text is only what
    // the list shows.
    if (set.name.empty()) return number;
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(set.name), number);
}

}  // namespace

StationOrbitDialog::StationOrbitDialog(const OrbitSettings& settings, UserDialogs& dialogs,
                                       QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      settings_(settings),
      latitude_(new QLineEdit(this)),
      longitude_(new QLineEdit(this)),
      height_(new QLineEdit(this)),
      tleFile_(new QLineEdit(this)),
      browse_(new QPushButton(QStringLiteral("Browse…"), this)),
      satellite_(new QComboBox(this)),
      frequency_(new QLineEdit(this)),
      mask_(new QLineEdit(this)),
      fileProblems_(new QLabel(this)),
      problem_(new QLabel(this)) {
    setWindowTitle(QString::fromLatin1(kTitle));
    // Without a station the three boxes stay empty, which Entered reads back as no station.
    if (settings.station) {
        latitude_->setText(Plain(settings.station->latitudeDeg));
        longitude_->setText(Plain(settings.station->longitudeDeg));
        height_->setText(Plain(settings.station->heightM));
    }
    latitude_->setPlaceholderText(QStringLiteral("degrees, north positive"));
    longitude_->setPlaceholderText(QStringLiteral("degrees, east positive"));
    // The placeholder matches Entered, which uses 0 for an empty height.
    height_->setPlaceholderText(QStringLiteral("0"));
    tleFile_->setText(QString::fromStdString(settings.tlePath));
    tleFile_->setMinimumWidth(320);
    if (settings.frequencyMHz) frequency_->setText(Plain(*settings.frequencyMHz));
    frequency_->setPlaceholderText(QStringLiteral("none: no Doppler"));
    mask_->setText(Plain(settings.elevationMaskDeg));
    fileProblems_->setWordWrap(true);
    fileProblems_->setTextFormat(Qt::PlainText);
    fileProblems_->setStyleSheet(QStringLiteral("color: #a05000"));
    problem_->setWordWrap(true);
    problem_->setTextFormat(Qt::PlainText);
    problem_->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold"));

    auto* file = new QHBoxLayout;
    file->addWidget(tleFile_, 1);
    file->addWidget(browse_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Station latitude (°):"), latitude_);
    form->addRow(QStringLiteral("Station longitude (°):"), longitude_);
    form->addRow(QStringLiteral("Station height (m):"), height_);
    form->addRow(QStringLiteral("TLE file:"), file);
    form->addRow(QStringLiteral("Satellite:"), satellite_);
    form->addRow(QString(), fileProblems_);
    form->addRow(QStringLiteral("Frequency (MHz):"), frequency_);
    form->addRow(QStringLiteral("Elevation mask (°):"), mask_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(problem_);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &StationOrbitDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &StationOrbitDialog::reject);
    connect(browse_, &QPushButton::clicked, this, &StationOrbitDialog::Browse);
    // Re-reads the file on Return or focus loss. Browse calls ReadTleFile itself, because setText
    // does not emit editingFinished.
    connect(tleFile_, &QLineEdit::editingFinished, this, &StationOrbitDialog::ReadTleFile);
    // Lists the satellites of the settings' file at once, with the settings' satellite chosen when
    // the file has it.
    ReadTleFile();
}

void StationOrbitDialog::Browse() {
    const std::optional<QString> path = dialogs_.GetOpenFileName(
        this, QStringLiteral("Open TLE File"),
        {QStringLiteral("Element Sets (*.tle *.txt)"), QStringLiteral("All Files (*.*)")});
    // A cancelled file dialog leaves the box and the list as they were.
    if (!path) return;
    tleFile_->setText(*path);
    ReadTleFile();
}

void StationOrbitDialog::ReadTleFile() {
    // The satellite chosen so far, or the settings' when nothing has been listed yet.
    QString wanted = satellite_->count() > 0 ? satellite_->currentData().toString()
                                             : QString::fromStdString(settings_.satellite);
    satellite_->clear();
    fileProblems_->clear();
    const QString path = tleFile_->text().trimmed();
    // An empty box leaves both the list and the problems empty; Entered then stores an empty
    // satellite.
    if (path.isEmpty()) return;
    TleFile file;
    // An unreadable file shows only its load message and lists no satellites.
    if (const Status failed = LoadTleFile(ToFsPath(path.toStdString()), file)) {
        fileProblems_->setText(ShownMessage(*failed));
        return;
    }
    QStringList problems;
    for (const TleFinding& f : file.findings)
        problems << ShownPath(f.file) + QStringLiteral(":%1: ").arg(f.line) +
                        QString::fromStdString(f.reason);
    if (file.sets.empty()) problems << ShownPath(path) + QStringLiteral(": no element set");
    fileProblems_->setText(problems.join(QLatin1Char('\n')));
    std::set<int> listed;
    int chosen = -1;
    for (const ElementSet& set : file.sets) {
        // The first set of each catalog number, in file order, makes that number's one entry;
        // later sets with the same number are skipped. So a file holding several epochs of one
        // satellite lists it once.
        if (!listed.insert(set.catalogNumber).second) continue;
        const QString number = QString::number(set.catalogNumber);
        satellite_->addItem(SatelliteEntry(set), number);
        // The settings may name the satellite by number or by name.
        if (wanted.trimmed() == number ||
            wanted.trimmed().compare(QString::fromStdString(set.name), Qt::CaseInsensitive) == 0)
            chosen = satellite_->count() - 1;
    }
    // With no match, the combo stays on the first entry, which QComboBox makes current when items
    // are added to an empty combo.
    if (chosen >= 0) satellite_->setCurrentIndex(chosen);
}

std::optional<OrbitSettings> StationOrbitDialog::Refuse(const QString& why) const {
    // Const, yet it writes the label through its pointer, so the const Entered can report the
    // fault.
    problem_->setText(why);
    return std::nullopt;
}

std::optional<OrbitSettings> StationOrbitDialog::Entered() const {
    // Starting from the dialog's settings keeps every field that has no box here.
    OrbitSettings out = settings_;
    // Clears any earlier refusal, so a successful read leaves no stale message.
    problem_->clear();
    const QString lat = latitude_->text().trimmed();
    const QString lon = longitude_->text().trimmed();
    const QString height = height_->text().trimmed();
    // When all three boxes are empty, the result has no station.
    out.station.reset();
    if (!lat.isEmpty() || !lon.isEmpty() || !height.isEmpty()) {
        // One number a box: a comma would read as the next part of the station's text.
        for (const QString& part : {lat, lon, height})
            if (part.contains(QLatin1Char(',')))
                return Refuse(QStringLiteral("Station: \"%1\" is not a number").arg(part));
        // Example: latitude 52.1, longitude 5.2 and an empty height give "52.1,5.2,0".
        // ParseStation returns a non-empty reason when that text is bad.
        const QString text = lat + QLatin1Char(',') + lon + QLatin1Char(',') +
                             (height.isEmpty() ? QStringLiteral("0") : height);
        Station station;
        const std::string why = ParseStation(text.toStdString(), station);
        if (!why.empty())
            return Refuse(QStringLiteral("Station: %1").arg(QString::fromStdString(why)));
        out.station = station;
    }
    out.tlePath = tleFile_->text().trimmed().toStdString();
    // The chosen entry's catalog number, or empty when nothing is listed.
    out.satellite = satellite_->count() > 0 ? satellite_->currentData().toString().toStdString()
                                            : std::string();
    if (!out.tlePath.empty()) {
        TleFile file;
        Status failed = LoadTleFile(ToFsPath(out.tlePath), file);
        // The file must load, and SetsOfSatellite must accept the chosen satellite within it; a
        // failure from either ends up in failed and refuses OK.
        if (!failed) (void)SetsOfSatellite(file, out.satellite, out.tlePath, failed);
        if (failed) return Refuse(QStringLiteral("TLE file: ") + ShownMessage(*failed));
    }
    const QString frequency = frequency_->text().trimmed();
    // An empty frequency box means no frequency.
    out.frequencyMHz.reset();
    if (!frequency.isEmpty()) {
        double mhz = 0;
        const std::string why = ParseFrequencyMHz(frequency.toStdString(), mhz);
        if (!why.empty())
            return Refuse(QStringLiteral("Frequency: %1").arg(QString::fromStdString(why)));
        out.frequencyMHz = mhz;
    }
    const QString mask = mask_->text().trimmed();
    // An empty mask box means a mask of 0 degrees.
    out.elevationMaskDeg = 0;
    if (!mask.isEmpty()) {
        const std::string why = ParseElevationMaskDeg(mask.toStdString(), out.elevationMaskDeg);
        if (!why.empty())
            return Refuse(QStringLiteral("Elevation mask: %1").arg(QString::fromStdString(why)));
    }
    return out;
}

void StationOrbitDialog::accept() {
    // Entered runs every check. On nullopt the dialog stays open, and Problem() shows why.
    if (Entered()) QDialog::accept();
}

}  // namespace velmira::ui
