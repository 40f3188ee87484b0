#pragma once

// The "Raw Frames" window: every frame read, with its reception time, length, kind and
// bytes, filtered by kind and searched for a hex fragment or a time. Modeless; it follows
// the log as files are read.

#include <QWidget>

#include <cstddef>
#include <optional>

#include "state/SourceFilter.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;

namespace velmira {

class RawFrameModel;
class RecordStore;
class RawFrameLog;

class RawFramesWindow : public QWidget {
    Q_OBJECT

  public:
    // A window over log, whose beacons are numbered by records (the last RecordCount()
    // beacons of the log are its records); both must outlive the window. parent owns it and
    // keeps it above itself.
    // sourceFilter: the filter the frames were read with (see RawFrameModel); nullptr for none.
    RawFramesWindow(const RawFrameLog& log, const RecordStore& records, QWidget* parent,
                    const std::optional<SourceFilter>* sourceFilter = nullptr);
    // Remembers where it was (ui::RememberFrame, as "RawFrames").
    ~RawFramesWindow() override;

    // Takes in frames logged since the last refresh.
    void Refresh();
    // Selects the next row matching the search box's text, after the current one.
    void FindNext();
    // Acts as a double-click on row: for a beacon among the records, RecordChosen.
    void ChooseRow(int row);

    RawFrameModel& Model() const { return *model_; }
    QTableView* Table() const { return table_; }
    QComboBox* KindBox() const { return kindBox_; }
    QLineEdit* SearchBox() const { return searchBox_; }
    QLabel* StatusLabel() const { return status_; }

  protected:
    // Remembers where it was, for the next opening.
    void closeEvent(QCloseEvent* event) override;

  signals:
    // The user asked for record (1-based) in the main window.
    void RecordChosen(std::size_t record);

  private:
    void ApplyKindFilter();
    void ShowCount();
    // Makes the row showing line current and brings it into view, if the filter shows it.
    void SelectLine(std::size_t line);

    const RecordStore& records_;
    RawFrameModel* model_;
    QTableView* table_;
    QComboBox* kindBox_;
    QLineEdit* searchBox_;
    QLabel* status_;
    // The frame last made current; kept while a filter hides it, so that it is current again
    // when the filter shows it.
    std::optional<std::size_t> currentLine_;
};

}  // namespace velmira
