#pragma once

// The controls of the main window, named as the rest of the program refers to them.

#include <array>

#include "state/TelemetryRecord.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QString;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QToolButton;
class QWidget;

namespace velmira {

class TrendChart;

// Pointers to widgets owned by their Qt parents (the client area and the menu bar).
struct Form1Controls {
    QWidget* client = nullptr;  // the client area below the menu bar, 687 x 494 px

    QGroupBox* Frame2 = nullptr;  // "AX100 Receiver"
    QGroupBox* Frame3 = nullptr;  // "AX100 Transmitter"
    QGroupBox* Frame4 = nullptr;  // no caption
    // Field i's option button and value box, in the frame the field belongs to.
    std::array<QRadioButton*, kFieldCount> Option1{};
    std::array<QLineEdit*, kFieldCount> Text1{};

    QLabel* Label1 = nullptr;  // address path
    QLabel* Label4 = nullptr;  // "OBC Time: " and the on-board time
    QLabel* Label5 = nullptr;  // "RX Time:"
    QLabel* Label6 = nullptr;  // reception time

    QGroupBox* Frame1 = nullptr;  // chart frame; caption = selected field's name
    TrendChart* MSChart1 = nullptr;
    QCheckBox* Check1 = nullptr;  // "B": checked = bars, cleared = line

    QPushButton* Command1 = nullptr;  // "S": window snapshot
    QLineEdit* Text4 = nullptr;       // status line
    QLineEdit* Text2 = nullptr;       // record counter "#v / n"
    QScrollBar* HScroll1 = nullptr;   // chooses the displayed record, 1-based
    // Shown while limits.ini has problems, at the status line's start, which then begins
    // after it; made by the window once it has read the limits (nullptr before).
    QToolButton* limitsWarning = nullptr;
    // Shown while the station and orbit settings have problems, after the limits warning;
    // made once the window has read them (nullptr before).
    QToolButton* orbitWarning = nullptr;

    QMenu* MnuFile = nullptr;
    QAction* MenuFileOpen = nullptr;
    QAction* MenuFileExit = nullptr;
    QMenu* MnuSettings = nullptr;  // "TLM File"
    QAction* WriteCSVFile = nullptr;
    QAction* WriteTLMFile = nullptr;
    QAction* MnuInfo = nullptr;  // acts on a click of the menu title itself
};

// Builds every control at its place into client (which it sizes to the client area) and
// the menus into menuBar. Captions of the option buttons are left empty: the start-up
// sets them. Returns the pointers; nothing is connected yet.
Form1Controls BuildForm1Controls(QWidget* client, QMenuBar* menuBar);

// Shows text in the record counter Text2. Its place holds the text up to "#9999 / 9999";
// a longer one widens it to the left, and the status line Text4 then ends where it begins.
void ShowRecordCounter(const Form1Controls& c, const QString& text);

// Places the status line Text4 between the warnings that are shown (limits, then orbit) and
// the record counter; each warning takes its own width, at most half of what the ones before
// it leave of the status line.
void PlaceStatusLine(const Form1Controls& c);

}  // namespace velmira
