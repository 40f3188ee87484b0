/*
 * Gathers the station and orbit settings from up to two conf.ini files and then the stored dialog
 * choice, records refused values as problems, reads the orbit the settings name, and adds two File
 * menu entries. ShowDialog's OK goes through Apply, which replaces the settings, saves them, reads
 * the orbit again, resets the problems and emits Changed. ShowPasses creates the Passes window
 * once, and its PassChosen leads to ShowPass, which drives the Plots view and the main window's
 * scroll bar. Say and Apply write their messages to the main window's status line Text4.
 */
#include "app/orbit/OrbitCommands.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>

#include <QScrollBar>

#include <algorithm>
#include <climits>
#include <string>

#include "app/DesktopCommands.h"
#include "app/DesktopSettings.h"
#include "app/ShownPath.h"
#include "app/UserDialogs.h"
#include "app/form1/Form1.h"
#include "app/orbit/PassesWindow.h"
#include "app/orbit/StationOrbitDialog.h"
#include "app/plots/PlotArea.h"
#include "app/plots/PlotsWindow.h"
#include "orbit/Tle.h"
#include "state/FileText.h"

namespace velmira {

namespace {

// conf.ini is a few lines; anything larger is no settings file.
constexpr std::size_t kMaxConfBytes = std::size_t{1} << 20;

}  // namespace

OrbitCommands::OrbitCommands(Form1& form) : ProblemSource(&form), form_(form) {
    // As the window reads conf.ini elsewhere: beside the program, then the user's own, which
    // has the last word; what the dialog stored last is the user's latest choice over both.
    std::vector<SettingProblem> problems;
    // Each file is applied on top of settings_ as left by the one before, so the user's folder,
    // read second, overrides the program's folder. An empty folder name is skipped.
    for (const QString& folder : {form.Place().folder, ui::UserConfigFolder()}) {
        if (folder.isEmpty()) continue;
        const std::string path = (folder + QStringLiteral("/conf.ini")).toStdString();
        std::string text;
        // When ReadFileText reports a failure, that folder adds neither settings nor a problem.
        if (ReadFileText(path, kMaxConfBytes, "larger than 1 MiB", text)) continue;
        settings_ = ApplyOrbitSettings(std::move(settings_), text, path, problems);
    }
    // This is applied last, so what the dialog stored overrides both files.
    settings_ = ui::LoadOrbitSettings(std::move(settings_));
    for (const SettingProblem& p : problems) {
        // Each message is built from a copy whose file path is rewritten as the user reads paths.
        SettingProblem shown = p;
        shown.file = ui::ShownPath(p.file).toStdString();
        problems_ << QString::fromStdString(shown.Message());
    }
    // All conf.ini problems are said at once, joined by "; ". For example, two problems A and B
    // become "A; B".
    if (!problems_.isEmpty()) Say(problems_.join(QStringLiteral("; ")));
    // The orbit is read only after the conf.ini problems are listed, so its failure comes last in
    // both the status line and problems_.
    failure_ = ReadOrbit();
    if (!failure_.isEmpty()) {
        Say(failure_);
        problems_ << failure_;
    }

    const Form1Controls& c = form.Controls();
    action_ = new QAction(QStringLiteral("Station and Orbit…"), c.MnuFile);
    connect(action_, &QAction::triggered, this, &OrbitCommands::ShowDialog);
    // Both entries go just before Exit, in the order "Station and Orbit…", "Passes…", Exit.
    c.MnuFile->insertAction(c.MenuFileExit, action_);
    passesAction_ = new QAction(QStringLiteral("Passes…"), c.MnuFile);
    connect(passesAction_, &QAction::triggered, this, &OrbitCommands::ShowPasses);
    c.MnuFile->insertAction(c.MenuFileExit, passesAction_);
}

void OrbitCommands::ShowPasses() {
    // The window is built once. Later calls call Fill on the existing window instead.
    if (passes_ == nullptr) {
        passes_ = new PassesWindow(form_);
        connect(passes_, &PassesWindow::PassChosen, this, &OrbitCommands::ShowPass);
        // Beside the main window, clear of its counter and scroll bar, as Plots and Raw Frames.
        if (const auto* desktop = form_.findChild<DesktopCommands*>())
            desktop->PlaceBesideForm(*passes_, QStringLiteral("Passes"));
    } else {
        passes_->Fill();
    }
    passes_->show();
    passes_->raise();
    passes_->activateWindow();
}

void OrbitCommands::ShowPass(const HeardPass& pass) {
    auto* desktop = form_.findChild<DesktopCommands*>();
    // Without a DesktopCommands child, nothing happens.
    if (desktop == nullptr) return;
    desktop->ShowPlots();
    PlotsWindow& plots = *desktop->Plots();
    // The pass's times are reception times.
    plots.TimeBaseBox()->setCurrentIndex(0);
    // A little room each side, so that its first and last records are not on the frame.
    const double margin = std::max(pass.DurationSeconds() * 0.05, 5.0);
    plots.Plots()->SetView(pass.startUnix - margin, pass.endUnix + margin);
    QScrollBar* bar = form_.Controls().HScroll1;
    // The scroll bar counts records from 1, so firstRecord 0 selects position 1. The value is
    // capped at INT_MAX.
    bar->setValue(static_cast<int>(std::min<std::uint64_t>(pass.firstRecord + 1, INT_MAX)));
}

QString OrbitCommands::ReadOrbit() {
    // The orbit is reset first, so a failure or an empty path leaves no orbit.
    orbit_.reset();
    // With no TLE path set there is neither an orbit nor a failure.
    if (settings_.tlePath.empty()) return {};
    // The file's skipped lines are the dialog's to show; here only a failure counts.
    std::optional<SatelliteOrbit> orbit;
    std::vector<TleFinding> findings;
    if (const Status failed =
            LoadSatelliteOrbit(settings_.tlePath, settings_.satellite, orbit, findings))
        return ui::ShownMessage(*failed);
    // Holders of an earlier Orbit() keep their own pointer after a later read replaces orbit_.
    orbit_ = std::make_shared<const SatelliteOrbit>(std::move(*orbit));
    return {};
}

ui::ProblemsWording OrbitCommands::Wording() const {
    return {QStringLiteral("Orbit"),
            QStringLiteral("The station and orbit settings have problems: click to list them"),
            QStringLiteral("Problems in the station and orbit settings"),
            problems_.isEmpty()
                ? QStringLiteral("No problems: the station and orbit settings are in use.")
                : QStringLiteral("A refused conf.ini value sets nothing; without a TLE file "
                                 "that can be used, Plots offers no geometry and the Passes "
                                 "list is empty. \"File\" → \"Station and Orbit…\" sets them "
                                 "anew.")};
}

void OrbitCommands::Say(const QString& text) const {
    QLineEdit* line = form_.Controls().Text4;
    // Text is appended after "; " when the line already says something. For example, "X" followed
    // by Say("Y") gives "X; Y". The cursor moves to 0 so the start of a long line is visible.
    line->setText(line->text().isEmpty() ? text : line->text() + QStringLiteral("; ") + text);
    line->setCursorPosition(0);
}

void OrbitCommands::ShowDialog() {
    // With WA_DeleteOnClose, closing deletes the dialog and the QPointer becomes null. The next
    // call then builds a fresh dialog from the current settings_.
    if (dialog_ == nullptr) {
        dialog_ = new ui::StationOrbitDialog(settings_, form_.Dialogs(), &form_);
        dialog_->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog_, &QDialog::accepted, this, [this] {
            // When Entered gives nothing, no settings are applied.
            if (const std::optional<OrbitSettings> entered = dialog_->Entered()) Apply(*entered);
        });
    }
    dialog_->open();
    dialog_->raise();
    dialog_->activateWindow();
}

void OrbitCommands::Apply(const OrbitSettings& settings) {
    settings_ = settings;
    // The settings are saved before the orbit is read, so the choice is remembered even when the
    // read fails.
    ui::SaveOrbitSettings(settings_);
    failure_ = ReadOrbit();
    // What conf.ini refused no longer counts: these settings replace conf.ini's.
    problems_.clear();
    if (!failure_.isEmpty()) problems_ << failure_;
    if (failure_.isEmpty()) {
        form_.Controls().Text4->setText(
            orbit_ ? QStringLiteral("Orbit read from %1").arg(ui::ShownPath(settings_.tlePath))
                   : QStringLiteral("No orbit set"));
    } else {
        form_.Controls().Text4->setText(failure_);
        form_.Controls().Text4->setCursorPosition(0);
        form_.Dialogs().ShowMessage(&form_, QString::fromLatin1(Form1::kProgramTitle), failure_,
                                    ui::UserDialogs::Icon::Critical);
    }
    // Changed is emitted after every Apply, whether it succeeded or failed.
    emit Changed();
}

}  // namespace velmira
