#pragma once

// The "Plots" window: the records over time in stacked panes, beside the main window. A
// checkable list of the fields adds and removes panes; the time axis shows reception time in
// UTC or on-board time, zooms and pans with the mouse or takes a typed range. It remembers its
// size, panes and settings.

#include <QWidget>

#include <cstddef>
#include <optional>
#include <vector>

#include "app/plots/GeometrySeries.h"
#include "state/Error.h"

class QComboBox;
class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QSplitter;
class QTableView;

namespace velmira {

class PlotArea;
class RecordStore;
class ViolationsPanel;

namespace ui {
class LimitsFiles;
class ProblemsWarning;
class UserDialogs;
}  // namespace ui

class PlotsWindow : public QWidget {
    Q_OBJECT

  public:
    // A window over store, which must outlive it; dialogs answers "Save Plot As"; parent owns
    // it. Panes, size and settings are those remembered, or field 3 alone at first; the
    // geometry fields are offered with an orbit.
    PlotsWindow(const RecordStore& store, ui::UserDialogs& dialogs, QWidget* parent,
                std::optional<PlotOrbit> orbit = std::nullopt);
    ~PlotsWindow() override;

    // Takes in records added since the last refresh, or a new data set.
    void Refresh();
    // Offers the geometry fields of orbit in the list (none without one); see
    // PlotArea::SetOrbit.
    void SetOrbit(std::optional<PlotOrbit> orbit);
    // Shows the bands and violations of the limits of files, now and whenever they change;
    // files must outlive the window. Their problems are counted in the status line, and a
    // warning beside it, shown while there are any, lists them.
    void FollowLimits(const ui::LimitsFiles& files);
    // Acts as a click on row of the violations list (as filtered): RecordChosen with its
    // record.
    void ChooseViolation(int row);
    // Shows the range typed in the From and To boxes; a text that is no time is said so in the
    // status line and changes nothing.
    void ApplyTypedRange();
    // "Save Plot As...": asks for a file and writes the plots with a title, as SVG when the
    // name ends in ".svg", else PNG; reports in the status line, a failure also in an error box.
    void SavePlotAs();
    // Writes the plots to path (SVG or PNG by its name), whole or not at all. Fails with the
    // file's error.
    Status SavePlot(const QString& path) const;

    PlotArea* Plots() const { return plots_; }
    QListWidget* FieldList() const { return fieldList_; }
    QComboBox* TimeBaseBox() const { return timeBase_; }
    QDoubleSpinBox* GapBox() const { return gap_; }
    QLineEdit* FromBox() const { return from_; }
    QLineEdit* ToBox() const { return to_; }
    QLabel* StatusLabel() const { return status_; }
    QTableView* ViolationsTable() const;
    ViolationsPanel* Violations() const { return violations_; }
    // The warning of problems in the limits files, once FollowLimits has been called.
    ui::ProblemsWarning* LimitsWarningButton() const { return limitsWarning_; }

  signals:
    // The user chose record (1-based) for the main window.
    void RecordChosen(std::size_t record);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void SyncFieldList();
    void ShowViewInBoxes();
    void ShowCounts();
    void LoadSettings();
    void SaveSettings() const;

    ui::UserDialogs& dialogs_;
    PlotArea* plots_;
    QListWidget* fieldList_;
    QComboBox* timeBase_;
    QDoubleSpinBox* gap_;
    QLineEdit* from_;
    QLineEdit* to_;
    QLabel* status_;
    QLabel* hover_;
    QSplitter* splitter_;
    QSplitter* rightSplitter_;
    ViolationsPanel* violations_;
    void ApplyLimits();

    const ui::LimitsFiles* limitsFiles_ = nullptr;
    ui::ProblemsWarning* limitsWarning_ = nullptr;
    QHBoxLayout* foot_ = nullptr;
    std::size_t limitProblems_ = 0;
    bool syncing_ = false;  // the list is being set from the panes
};

}  // namespace velmira
