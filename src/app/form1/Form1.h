#pragma once

// The main window: the record view with field selection and navigation, the trend chart
// of the selected field, and the commands of its menus. Its routines are split by concern,
// one file each: Form1.cpp (start-up, menus, window events), Form1Layout.cpp (the
// controls and their places), Form1RecordView.cpp, Form1ChartView.cpp,
// Form1OpenCommand.cpp, Form1Exports.cpp and Form1Snapshot.cpp.

#include <QImage>
#include <QLocale>
#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ChartRules.h"
#include "app/Snapshot.h"
#include "app/UserDialogs.h"
#include "app/chart/ChartMath.h"
#include "app/form1/Form1Controls.h"
#include "decoding/ByteReaders.h"
#include "limits/Limits.h"
#include "loading/KissReader.h"
#include "state/Error.h"
#include "state/StationMerge.h"
#include "state/TelemetryState.h"

namespace velmira {

namespace ui {
class LimitsFiles;
class ProblemSource;
class ProblemsWarning;
}  // namespace ui

class DesktopCommands;
class Info;
class LiveSources;
class OrbitCommands;

class Form1 : public QMainWindow {
    Q_OBJECT

  public:
    static constexpr const char* kProgramTitle = "VELMIRA Telemetry Decoder";

    // Builds the window and runs the start-up: field captions, empty store, snapshot folder
    // from conf.ini beside the program. dialogs answers the file and message dialogs;
    // nullptr means the real ones.
    explicit Form1(std::unique_ptr<ui::UserDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    // As above, with conf.ini read from place.folder and the converter looked for through
    // place instead of the running program's own folder and PATH.
    Form1(std::unique_ptr<ui::UserDialogs> dialogs, ProgramPlace place, QWidget* parent = nullptr);
    ~Form1() override;

    // --- Record view (Form1RecordView.cpp) ---

    // Puts the 18 field names into the option captions and empties the record store.
    void InitFieldCaptions();
    // Shows the record under the scroll bar: values with units, path, on-board and
    // reception time. A value outside 1..RecordCount shows an empty record.
    void ShowRecord();
    // Selects field index (0..17; others are ignored) for the chart: frame caption,
    // highlight, record view and chart. Does not check Option1(index) itself, and clears
    // the other option buttons without running this routine for them.
    void Option1_Click(int index);
    // Follows the record count with the scroll bar, then shows the counter and the record.
    // With no records the view and the counter keep what they show.
    void HScroll1_Change();

    // --- Trend chart (Form1ChartView.cpp) ---

    // Charts field index (0..17; others are ignored) over all records: bars when Check1
    // is checked, a line otherwise, labels thinned above 40 rows.
    void DrawChart(int index);
    // The check box: redraws SelectedField without touching selection or highlight.
    void Check1_Click();

    // --- Commands ---

    // The Open command (Form1OpenCommand.cpp): clears the data set, asks for log files and
    // reads them in sorted order, refreshing the view after each. A cancel reads the
    // previous selection again. Does nothing while a load is running.
    void MenuFileOpen();
    // Reads paths as one selection, as if the dialog had returned them (command line and
    // dropped files). Does nothing while a load is running.
    void OpenSelection(const QStringList& paths);
    // Writes the CSV export beside CurrentFile (Form1Exports.cpp), named "<log>-merged.csv"
    // for a merged set; where the save dialog says, started in the Documents folder, when
    // that folder cannot be written, and with no log read but records from a live source.
    // Reports in Text4 the file written, or a cancel.
    void WriteCSVFile();
    // Writes the telemetry report of the displayed record beside CurrentFile, named and
    // placed as WriteCSVFile's export ("<log>-merged.tlm" for a merged set); reports in
    // Text4.
    void WriteTLMFile();
    // Shows the Info window, creating it when it is not open, and brings it to the front.
    void MnuInfo();
    // Ends the program at once: every window closes, a running load stops.
    void MenuFileExit();
    // Reads the last selection again, as a cancelled Open does, but in place of its last read
    // when nothing was logged since: its frames are not logged twice. Does nothing while a
    // load is running.
    void ReadSelectionAgain();
    // "Merge Stations": when on, a selection of logs (Open, a drop, the command line, F5, a
    // recent selection) is read as several stations' logs of the same passes: its records
    // in reception-time order, a beacon received more than once kept once with the number
    // of logs that held it, which the CSV writes as its last column. Takes effect at the next
    // read; following a log and a KISS server are not merged.
    void SetMergingStations(bool on) { mergeStations_ = on; }
    bool MergingStations() const { return mergeStations_; }
    // The merge window in seconds: MERGE_WINDOW of conf.ini, else kDefaultMergeWindowSeconds.
    double MergeWindow() const { return mergeWindow_; }
    // Reports a failed write in the status line and in an error box, as the exports do, its
    // path in the platform's form.
    void ReportExportFailure(const Error& failure);
    // The snapshot button "S" (Form1Snapshot.cpp): copies the client area without Check1 and
    // Command1 into Picture2, saves it as ImagePath + the log's name with extension ".bmp"
    // (in the user's Pictures folder when ImagePath is the program's folder and that cannot
    // be written), and starts the converter on it without waiting. Text4 reports each
    // outcome: saved, converted, conversion failed; a save that fails and a converter that
    // cannot be started are also reported in a message box.
    void Command1_Click();

    // --- Live sources (LiveSources.cpp drives these) ---

    // Reads the file at path as the Open command reads a selection of one: a new data set,
    // the path in List3, CurrentFile and the status line, the view refreshed. Adds the read's
    // counts to stats when given. end says where the read stops: a follower reads on from
    // the bytes counted. Returns the read's failure (shown in the status line), or an error
    // when a load is running.
    Status ReadFileAsNewDataSet(const QString& path, ReadStats* stats = nullptr,
                                ReadEnd end = ReadEnd::FileEnd);
    // Brings the counter, the scroll range and the record view up to frames decoded into
    // State() since the last refresh, without a reset. The view moves to the newest record
    // only when it showed the last one (or none); otherwise it stays on its record.
    void ShowLiveRecords();
    // Redraws the chart of SelectedField over all records and tells LogRead's listeners
    // that the frame log has grown.
    void RedrawLiveChart();
    // The live commands of the File menu.
    LiveSources* Live() const { return live_; }
    // The station and orbit settings and the orbit they name ("Station and Orbit…").
    OrbitCommands& Orbits() const { return *orbit_; }
    const ProgramPlace& Place() const { return place_; }

    // --- Access for the snapshot, the tests and main() ---

    const Form1Controls& Controls() const { return ui_; }
    // The client area below the menu bar, 687 x 494 px.
    QWidget* ClientArea() const { return ui_.client; }
    // The snapshot buffer: the client area's size in device pixels, holding the last copy.
    const QImage& Picture2() const { return picture2_; }
    TelemetryState& State() { return state_; }
    const TelemetryState& State() const { return state_; }
    // The paths of the last selection, in reading order.
    const std::vector<std::string>& List3() const { return list3_; }
    // The dialogs the window's commands ask through (fakes in the tests).
    ui::UserDialogs& Dialogs() const { return *dialogs_; }
    // The Info window while it is open, else nullptr.
    Info* InfoWindow() const;
    // True while the Open command reads files.
    bool IsLoading() const { return loading_; }
    // The locale of number and date texts; QLocale::system() unless a test sets another.
    void SetTextLocale(const QLocale& locale);
    const QLocale& TextLocale() const { return locale_; }
    // The limits read from limits.ini, at start-up and whenever it changes (Form1Limits.cpp).
    const LimitSet& Limits() const;
    // The limits files the window follows; the Plots window follows the same.
    ui::LimitsFiles& LimitsSource() const { return *limitsFiles_; }
    // The warning shown beside the status line while limits.ini has problems.
    ui::ProblemsWarning* LimitsWarningButton() const;
    // The warning shown after it while the station and orbit settings have problems.
    ui::ProblemsWarning* OrbitWarningButton() const;

  signals:
    // A selection is about to be read: List3 holds its paths in reading order.
    void ReadingSelection();
    // A selection has been read, at least its first file whole: List3 holds its paths.
    void SelectionRead();
    // A log file of a selection has been read, whole or up to a failure, or frames of a live
    // source have been decoded: the raw frame log and the records have grown. Also when a
    // read is taken back to be read again: the log and the records have shrunk.
    void LogRead();

  protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The close box ends a running load between two blocks, as Exit does: nothing could
    // show what it reads once the window is gone.
    void closeEvent(QCloseEvent* event) override;

  private:
    // The field a refresh after a file selects and charts.
    static constexpr int kRefreshField = 3;

    void ConnectControls();
    void StartUp();
    // Where it was when last closed (clamped to the screen), else centred on the primary screen.
    void CenterOnScreen();
    // Clears the data set: captions and store anew, value boxes emptied.
    void ResetDataSet();
    // Reads every path of List3 in order, refreshing after each; stops at a failure, which
    // it returns. Adds the reads' counts to stats when given.
    // A selection is merged when "Merge Stations" is on and mayMerge holds. Each file is
    // read up to end.
    Status ReadList3(ReadStats* stats = nullptr, bool mayMerge = true,
                     ReadEnd end = ReadEnd::FileEnd);
    // Merges the records of the logs just read (their record counts after each in logEnds)
    // and shows them anew from the first record on.
    void MergeSelection(const std::vector<std::size_t>& logEnds);
    // Reads one log file a block at a time, letting the window handle its events and
    // showing the progress in Text4 between blocks; Exit or the close box stop it there.
    // Returns the read's failure; adds its counts to stats when given and read to the end,
    // and sets noFrame when the file held bytes but gave no frame (LogFindings::NoFrame).
    // The read stops at end; bytes it leaves after the last complete frame are a frame in
    // progress, so that a file of them is not said to hold no frame.
    Status ReadLogFile(const std::string& path, ReadStats* stats, bool& noFrame, ReadEnd end);
    void RefreshAfterFile();
    // Reads the values of the field the refresh after a file charts from the records read
    // since the last call, so that the refresh does not read them all back at once.
    // expectedRows (the file's records, estimated) sizes the room for them once.
    void StageChartValues(std::size_t expectedRows);
    void SetValueBoxColour(int i, std::uint32_t bbggrr);
    // Reads limits.ini beside the program, then in the user's configuration folder, and
    // follows both; says unreadable files and bad lines in the status line, and makes the
    // warning that lists them (Form1Limits.cpp).
    void LoadLimits();
    // Makes the warning of source, named name, into slot (one of ui_'s warnings), places the
    // status line after it and keeps it placed as the warning shows and hides
    // (Form1Limits.cpp).
    void AddWarning(QToolButton*& slot, const ui::ProblemSource& source, const QString& name);
    // Takes the limits read again: the record's colours follow, and the status line says it.
    void FollowLimits();
    // Colours each value box's text by the state record (1-based; 0 for none) counts with,
    // dark orange for yellow, red for red, and puts the state in its tooltip.
    void ShowLimitStates(std::size_t record);
    // The option captions as single-byte texts, for the exports.
    std::array<std::string, kFieldCount> FieldCaptions() const;
    // Snapshot steps (Form1Snapshot.cpp).
    void SizePicture2();
    void CapturePicture2();
    Status SavePicture2(const std::string& path) const;
    void StartConverter(const QString& bmpPath);
    void ReportConverterMissing();
    void LetConvertersFinish();

    std::unique_ptr<ui::UserDialogs> dialogs_;
    ProgramPlace place_;
    QImage picture2_;
    Form1Controls ui_;
    TelemetryState state_;
    std::vector<std::string> list3_;
    // The last read of a selection, to take back when the same selection is read again.
    struct LastRead {
        TelemetryState::ReadMark before;
        RawFrameLog::Checkpoint after;
        std::vector<std::string> list;
    };
    std::optional<LastRead> lastRead_;
    std::unique_ptr<Info> info_;  // kept after closing, replaced at the next opening
    QLocale locale_;
    std::string decimalSeparator_;            // as the locale writes it, for the window (UTF-8)
    std::string exportSeparator_;             // one byte, for the CSV file and the report
    ui::LimitsFiles* limitsFiles_ = nullptr;  // owned by this window (Qt parent)
    std::shared_ptr<ui::ChartLabels> chartLabels_;  // the labels of the last chart draw
    int chartField_ = -1;        // the field the chart holds, -1 once the store is reset
    std::size_t chartRows_ = 0;  // the records it holds of it
    // Values of the refresh's field for records stagedFrom_ + 1 on, read during a load.
    std::vector<double> stagedValues_;
    chart::MinMaxIndex stagedIndex_;  // of stagedValues_ when they begin at record 1
    std::size_t stagedFrom_ = 0;
    RangeMessageHandler previousRangeHandler_;  // given back when the window goes
    bool mergeStations_ = false;
    double mergeWindow_ = kDefaultMergeWindowSeconds;
    bool loading_ = false;
    bool exiting_ = false;  // Exit or the close box: a running load stops before its next block
    DesktopCommands* desktop_ = nullptr;  // owned by this window (Qt parent)
    LiveSources* live_ = nullptr;         // owned by this window (Qt parent)
    OrbitCommands* orbit_ = nullptr;      // owned by this window (Qt parent)
};

}  // namespace velmira
