#pragma once

// The warning a window shows while some of its settings have problems (the limits files, the
// station and orbit): a button with the warning sign and the count, shown for as long as the
// settings are bad, that opens the list of every problem. The list follows the problems as
// they change.

#include <QDialog>
#include <QPointer>
#include <QToolButton>

class QLabel;
class QPlainTextEdit;

namespace velmira::ui {

class ProblemSource;

// The list of every problem of a source, one a line, under the source's explanation.
class ProblemsDialog : public QDialog {
    Q_OBJECT

  public:
    // A window over parent that lists the problems of source and follows them.
    ProblemsDialog(const ProblemSource& source, QWidget* parent);
    // The list's text, one problem a line.
    QString Text() const;

  private:
    void Fill();

    const ProblemSource& source_;
    QLabel* head_;
    QPlainTextEdit* list_;
};

class ProblemsWarning : public QToolButton {
    Q_OBJECT

  public:
    // A button in parent, shown while source has problems; source must outlive it.
    ProblemsWarning(const ProblemSource& source, QWidget* parent);
    // Opens the list of problems, or brings it to the front when it is open (a click does this).
    void ShowList();
    // The list while it is open, else nullptr.
    ProblemsDialog* List() const;

  signals:
    // The button has been shown or hidden, or its text has changed: its place may change.
    void Updated();

  private:
    void Follow();

    const ProblemSource& source_;
    QPointer<ProblemsDialog> list_;
};

}  // namespace velmira::ui
