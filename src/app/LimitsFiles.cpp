#include "app/LimitsFiles.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QTimer>

#include <utility>

#include "app/ShownPath.h"
#include "state/FsPath.h"

namespace velmira::ui {

LimitsFiles::LimitsFiles(QStringList paths, QObject* parent)
    : ProblemSource(parent),
      paths_(std::move(paths)),
      watcher_(new QFileSystemWatcher(this)),
      settle_(new QTimer(this)) {
    settle_->setSingleShot(true);
    settle_->setInterval(kSettleMs);
    connect(settle_, &QTimer::timeout, this, &LimitsFiles::Reload);
    // A change to the folder is also a file made, removed or renamed into place; a file that
    // is removed or replaced by rename drops out of the watcher, and Watch takes it up again.
    connect(watcher_, &QFileSystemWatcher::fileChanged, settle_, qOverload<>(&QTimer::start));
    connect(watcher_, &QFileSystemWatcher::directoryChanged, settle_, qOverload<>(&QTimer::start));
    Read();
    Watch();
}

void LimitsFiles::Reload() {
    const LimitSet limits = limits_;
    const QStringList problems = problems_;
    Read();
    Watch();
    if (limits_ != limits || problems_ != problems) emit Changed();
}

void LimitsFiles::Read() {
    LimitsFile all;
    QStringList unreadable;
    for (const QString& path : paths_) {
        LimitsFile one;
        // A file that cannot be read is said where it falls in the reading order.
        if (const Status s = LoadLimitsFile(ToFsPath(path.toStdString()), one))
            unreadable << ShownMessage(*s);
        for (const LimitsProblem& p : one.problems) unreadable << ShownMessage(p);
        MergeLimits(all, std::move(one));
    }
    limits_ = all.limits;
    problems_ = unreadable;
}

void LimitsFiles::Watch() {
    QStringList wanted;
    for (const QString& path : paths_) {
        const QFileInfo file(path);
        if (file.exists()) wanted << file.absoluteFilePath();
        // The folder, so that a file made there later is seen; while the folder itself is
        // missing, the one above it, which sees it made.
        const QFileInfo folder(file.absolutePath());
        const QFileInfo above(folder.absolutePath());
        if (folder.isDir()) {
            wanted << folder.absoluteFilePath();
        } else if (above.isDir()) {
            wanted << above.absoluteFilePath();
        }
    }
    const QStringList watched = watcher_->files() + watcher_->directories();
    QStringList added;
    for (const QString& path : wanted)
        if (!watched.contains(path) && !added.contains(path)) added << path;
    if (!added.isEmpty()) watcher_->addPaths(added);
}

ProblemsWording LimitsFiles::Wording() const {
    QStringList shown;
    for (const QString& path : paths_) shown << ShownPath(path);
    const QString read = shown.join(QStringLiteral(", then "));
    return {QStringLiteral("limits.ini"),
            QStringLiteral("Bad lines in limits.ini are skipped: click to list them"),
            QStringLiteral("Problems in the limits files"),
            problems_.isEmpty()
                ? QStringLiteral("No problems: the limits files read cleanly. Read in this "
                                 "order (a missing file sets nothing): %1.")
                      .arg(read)
                : QStringLiteral("These lines are skipped and the rest of each file counts. "
                                 "Read in this order (a missing file sets nothing): %1. The "
                                 "list follows the files as they change.")
                      .arg(read)};
}

}  // namespace velmira::ui
