#pragma once

// The limits files the windows read (limits.ini beside the program, then in the user's
// configuration folder), followed as they change: an edit, a removal, a file made anew or
// saved by rename is read again without a restart, and the windows take the new limits.

#include <QStringList>

#include "app/ProblemSource.h"
#include "limits/Limits.h"

class QFileSystemWatcher;
class QTimer;

namespace velmira::ui {

class LimitsFiles : public ProblemSource {
    Q_OBJECT

  public:
    // How long a change waits for more before the files are read: an editor's save is a few
    // steps (write a copy, rename it over), which should be read once, whole.
    static constexpr int kSettleMs = 150;

    // Reads the files at paths, in order (a later file's section replaces the field's section
    // read before; a missing file sets nothing), and watches them and their folders.
    LimitsFiles(QStringList paths, QObject* parent);

    // The limits of every file merged.
    const LimitSet& Limits() const { return limits_; }
    // Every problem, in reading order, one line each: "FILE:LINE: reason" for a bad line,
    // "FILE: action: reason" for a file that exists but cannot be read, FILE in the platform's
    // form (ShownPath). Empty when all is well.
    const QStringList& Problems() const override { return problems_; }
    // "limits.ini", and over the list the files in reading order.
    ProblemsWording Wording() const override;
    const QStringList& Paths() const { return paths_; }

    // Reads the files again now and watches them anew. Emits Changed when the limits or the
    // problems differ from what was read before.
    void Reload();

  private:
    void Read();
    void Watch();

    QStringList paths_;
    QFileSystemWatcher* watcher_;
    QTimer* settle_;
    LimitSet limits_;
    QStringList problems_;
};

}  // namespace velmira::ui
