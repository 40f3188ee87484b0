#pragma once

// Settings that can be wrong while the window runs (the limits files, the station and orbit),
// as a warning beside the status line shows them: the problems, the words around them, and a
// signal when they may have changed.

#include <QObject>
#include <QString>
#include <QStringList>

namespace velmira::ui {

// The words of a warning and of its list, which may depend on the problems of the moment.
struct ProblemsWording {
    QString subject;  // the button says "SUBJECT: 2 problems"
    QString tip;      // the button's tool tip
    QString title;    // the list's window title
    QString head;     // over the list: what the problems mean and where to mend them
};

class ProblemSource : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // Every problem, one line each, paths as ShownPath shows them. Empty when all is well.
    virtual const QStringList& Problems() const = 0;
    // The words for the problems as they are now.
    virtual ProblemsWording Wording() const = 0;

  signals:
    // The problems may have changed (a source may also say other changes of its own).
    void Changed();
};

}  // namespace velmira::ui
