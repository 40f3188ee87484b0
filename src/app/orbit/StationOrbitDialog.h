#pragma once

// "Station and Orbit…": where the station stands, which element sets to read and which
// satellite of them, the frequency it sends on and the elevation mask of predicted passes.

#include <QDialog>

#include <optional>

#include "orbit/OrbitSettings.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace velmira::ui {

class UserDialogs;

class StationOrbitDialog : public QDialog {
    Q_OBJECT

  public:
    static constexpr const char* kTitle = "Station and Orbit";

    // A dialog over parent showing settings; dialogs answers its "Browse…" button and must
    // outlive it.
    StationOrbitDialog(const OrbitSettings& settings, UserDialogs& dialogs, QWidget* parent);

    // The settings as entered, read with the core's readers; nullopt when a value is bad,
    // which Problem() then names.
    std::optional<OrbitSettings> Entered() const;
    // Accepts when every value is good; otherwise names the bad one in the dialog and stays.
    void accept() override;
    // Reads the TLE file named in the box: lists its satellites (the one chosen before kept
    // when the file still has it) and says the file's problems under the list.
    void ReadTleFile();
    // Asks for a TLE file through the dialogs and reads it.
    void Browse();

    // The controls, for the tests.
    QLineEdit* Latitude() const { return latitude_; }
    QLineEdit* Longitude() const { return longitude_; }
    QLineEdit* Height() const { return height_; }
    QLineEdit* TleBox() const { return tleFile_; }
    QPushButton* BrowseButton() const { return browse_; }
    QComboBox* Satellite() const { return satellite_; }
    QLineEdit* Frequency() const { return frequency_; }
    QLineEdit* Mask() const { return mask_; }
    // What is wrong with the TLE file (unreadable, bad lines), one finding a line.
    QLabel* FileProblems() const { return fileProblems_; }
    // Why OK was refused; empty while nothing was refused.
    QLabel* Problem() const { return problem_; }

  private:
    // Sets the problem line and returns nullopt, for Entered.
    std::optional<OrbitSettings> Refuse(const QString& why) const;

    UserDialogs& dialogs_;
    OrbitSettings settings_;  // what the dialog started from (the pass gap is kept)
    QLineEdit* latitude_;
    QLineEdit* longitude_;
    QLineEdit* height_;
    QLineEdit* tleFile_;
    QPushButton* browse_;
    QComboBox* satellite_;
    QLineEdit* frequency_;
    QLineEdit* mask_;
    QLabel* fileProblems_;
    QLabel* problem_;
};

}  // namespace velmira::ui
