#pragma once

// The warning a window shows while its limits files have problems: a button with the warning
// sign and the count, shown for as long as the files are bad, that opens the list of every
// problem. The list follows the files as they change.

#include <QDialog>
#include <QPointer>
#include <QToolButton>

class QLabel;
class QPlainTextEdit;

namespace velmira::ui {

class LimitsFiles;

// The list of every problem of the limits files, "FILE:LINE: reason" a line.
class LimitsProblemsDialog : public QDialog {
    Q_OBJECT

  public:
    // A window over parent that lists the problems of files and follows them.
    LimitsProblemsDialog(const LimitsFiles& files, QWidget* parent);
    // The list's text, one problem a line.
    QString Text() const;

  private:
    void Fill();

    const LimitsFiles& files_;
    QLabel* head_;
    QPlainTextEdit* list_;
};

class LimitsWarning : public QToolButton {
    Q_OBJECT

  public:
    // A button in parent, shown while files has problems; files must outlive it.
    LimitsWarning(const LimitsFiles& files, QWidget* parent);
    // Opens the list of problems, or brings it to the front when it is open (a click does this).
    void ShowList();
    // The list while it is open, else nullptr.
    LimitsProblemsDialog* List() const;

  signals:
    // The button has been shown or hidden, or its text has changed: its place may change.
    void Updated();

  private:
    void Follow();

    const LimitsFiles& files_;
    QPointer<LimitsProblemsDialog> list_;
};

}  // namespace velmira::ui
