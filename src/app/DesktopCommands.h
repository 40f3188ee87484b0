#pragma once

// The main window's desktop conveniences, kept apart from the window's own commands: the
// keyboard shortcuts, record stepping by keyboard, the "Recent Selections" menu, the
// re-reading of the last selection, the "Raw Frames" and "Plots" windows and "Save Chart As".
// Everything here is added to the window from outside; unused, it leaves the window as it was.

#include <QObject>
#include <QStringList>

#include <vector>

class QAction;
class QMenu;
class QString;
class QWidget;

namespace velmira {

class Form1;
class PlotsWindow;
class RawFramesWindow;

class DesktopCommands : public QObject {
    Q_OBJECT

  public:
    // Records a page key (PgUp, PgDn) steps over.
    static constexpr int kPageRecords = 10;

    // Adds the shortcuts and the File menu entries to form, and becomes its child.
    explicit DesktopCommands(Form1& form);

    // The "Recent Selections" submenu and the entry that reads the last selection again.
    QMenu* RecentMenu() const { return recentMenu_; }
    QAction* ReadAgainAction() const { return readAgain_; }
    // "Merge Stations", checkable, remembered across runs.
    QAction* MergeStationsAction() const { return mergeStations_; }
    QAction* RawFramesAction() const { return rawFrames_; }
    QAction* SaveChartAction() const { return saveChart_; }
    QAction* PlotsAction() const { return plots_; }
    // Shows the "Plots" window, creating it at first beside this one, and brings it to the
    // front.
    void ShowPlots();
    // The "Plots" window once it has been opened, else nullptr.
    PlotsWindow* Plots() const { return plotsWindow_; }
    // Shows the "Raw Frames" window, creating it at first beside this one, and brings it to
    // the front.
    void ShowRawFrames();
    // The "Raw Frames" window once it has been opened, else nullptr.
    RawFramesWindow* RawFrames() const { return rawFramesWindow_; }
    // "Save Chart As...": asks for a file and writes the chart alone to it, as SVG when the
    // name ends in ".svg", else as PNG. Reports in the status line; a failed write also in an
    // error box, as the exports do. A cancel does nothing.
    void SaveChartAs();
    // Opens window (not shown yet) where it was when last closed, clamped to the screen, or
    // at first beside the main window (ui::PlaceTopLevel); name is its key in the settings.
    void PlaceBesideForm(QWidget& window, const QString& name) const;

  protected:
    // Steps through the records on Left/Right, PgUp/PgDn, Home/End pressed anywhere in the
    // window but a text box.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void AddShortcuts();
    // A click on a row shows its record; the row tooltip writes time and value as the record
    // view does.
    void ConnectChart();
    void AddFileMenuEntries();
    void FillRecentMenu(const std::vector<QStringList>& selections);
    // Moves the record scroll bar by delta records, kept inside its range.
    void StepRecords(int delta);

    Form1& form_;
    QMenu* recentMenu_ = nullptr;
    QAction* readAgain_ = nullptr;
    QAction* mergeStations_ = nullptr;
    QAction* rawFrames_ = nullptr;
    QAction* saveChart_ = nullptr;
    RawFramesWindow* rawFramesWindow_ = nullptr;  // owned by the main window (Qt parent)
    QAction* plots_ = nullptr;
    PlotsWindow* plotsWindow_ = nullptr;  // owned by the main window (Qt parent)
};

}  // namespace velmira
