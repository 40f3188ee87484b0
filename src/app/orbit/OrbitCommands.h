#pragma once

// The main window's station and orbit: the settings conf.ini and "File" → "Station and
// Orbit…" give, remembered across runs, and the satellite's orbit read from them, which the
// Plots window's geometry and the Passes list look at. Its problems (refused conf.ini values,
// a TLE file that cannot be used) are what the main window's orbit warning lists.

#include <QPointer>
#include <QStringList>

#include <memory>

#include "app/ProblemSource.h"
#include "app/orbit/StationOrbitDialog.h"
#include "orbit/OrbitSettings.h"
#include "orbit/SatelliteOrbit.h"
#include "state/Error.h"

class QAction;

namespace velmira {

class Form1;
struct HeardPass;
class PassesWindow;

class OrbitCommands : public ui::ProblemSource {
    Q_OBJECT

  public:
    // Reads the settings (conf.ini beside the program, then the user's; then what the dialog
    // last stored), reads the orbit they name and adds the menu entry to form's File menu;
    // becomes form's child. A bad conf.ini value and a TLE file that cannot be used are said
    // in the status line, and are the problems until Apply.
    explicit OrbitCommands(Form1& form);

    const OrbitSettings& Settings() const { return settings_; }
    // The satellite's orbit, or nullptr when no TLE file is set or it could not be used.
    std::shared_ptr<const SatelliteOrbit> Orbit() const { return orbit_; }
    // The conf.ini values refused at start-up ("FILE: KEY=VALUE: reason" each), until Apply
    // replaces the settings they were for, then why the orbit could not be read, if it could
    // not. Changed says when they, the settings or the orbit change.
    const QStringList& Problems() const override { return problems_; }
    // "Orbit", and over the list what the problems cost and where to mend them.
    ui::ProblemsWording Wording() const override;
    // Why the orbit could not be read, or empty.
    const QString& OrbitFailure() const { return failure_; }
    QAction* StationOrbitAction() const { return action_; }
    QAction* PassesAction() const { return passesAction_; }

    // Opens "Station and Orbit…" over the window (or brings it to the front); OK applies it.
    void ShowDialog();
    // The dialog while it is open, else nullptr.
    ui::StationOrbitDialog* Dialog() const { return dialog_; }
    // Takes settings as the dialog's OK does: stores them and reads their orbit; a failure is
    // said in the status line and an error box, leaves no orbit and is the only problem.
    void Apply(const OrbitSettings& settings);

    // Shows the "Passes" window, creating it at first, and brings it to the front.
    void ShowPasses();
    // The "Passes" window once opened, else nullptr.
    PassesWindow* Passes() const { return passes_; }
    // Shows pass in the Plots window (opened when closed), its reception times filling the
    // time axis, and moves the main window to its first record.
    void ShowPass(const HeardPass& pass);

  private:
    // Reads the orbit of settings_ into orbit_; returns the failure, shown as the user reads
    // paths, or empty.
    QString ReadOrbit();
    // Adds text to the status line after what it says already.
    void Say(const QString& text) const;

    Form1& form_;
    OrbitSettings settings_;
    std::shared_ptr<const SatelliteOrbit> orbit_;
    QStringList problems_;
    QString failure_;
    QAction* action_ = nullptr;
    QAction* passesAction_ = nullptr;
    PassesWindow* passes_ = nullptr;  // owned by the main window (Qt parent)
    QPointer<ui::StationOrbitDialog> dialog_;
};

}  // namespace velmira
