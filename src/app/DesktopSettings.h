#pragma once

// What the window keeps in the user's own configuration folder: a conf.ini that overrides the
// one beside the program, and the recent selections.

#include <QRect>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "orbit/OrbitSettings.h"

namespace velmira::ui {

// The most selections the "Recent Selections" menu offers.
inline constexpr int kMaxRecentSelections = 5;

// The user's configuration folder for this program: $VELMIRA_CONFIG_HOME/velmira-decoder when
// that variable is set, else QStandardPaths::AppConfigLocation (~/.config/velmira-decoder on
// Linux, %LOCALAPPDATA%\velmira-decoder on Windows). It need not exist.
QString UserConfigFolder();

// The recent selections, newest first, each a list of paths in reading order, as stored in
// the settings file of UserConfigFolder(). At most kMaxRecentSelections; none when nothing
// is stored or the file cannot be read.
std::vector<QStringList> LoadRecentSelections();

// Puts selection in front of the stored ones, dropping an equal older entry and any beyond
// kMaxRecentSelections, and stores the result. An empty selection changes nothing. Returns
// the list as stored (newest first).
std::vector<QStringList> RememberSelection(const QStringList& selection);

// Whether "Merge Stations" was on when last set; off when never set or unreadable.
bool LoadMergeStations();
// Stores whether "Merge Stations" is on.
void SaveMergeStations(bool on);

// The frame (the window with its title bar and borders, in the desktop's coordinates) the
// window named window ("Form1", "Plots", "RawFrames") had when last closed; none when never
// stored or not a rectangle.
std::optional<QRect> LoadWindowFrame(const QString& window);
// Stores frame as the frame of the window named window.
void SaveWindowFrame(const QString& window, const QRect& frame);

// The station and orbit settings last accepted in "Station and Orbit…" over base (what
// conf.ini set); base alone when never stored. A stored value that does not read back (a
// hand edit) leaves base's.
OrbitSettings LoadOrbitSettings(OrbitSettings base);
// Stores settings as those of "Station and Orbit…".
void SaveOrbitSettings(const OrbitSettings& settings);

// The settings file in UserConfigFolder() where the window keeps what it remembers.
QString SettingsFilePath();

}  // namespace velmira::ui
