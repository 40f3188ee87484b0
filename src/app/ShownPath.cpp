#include "app/ShownPath.h"

#include <QDir>

#include "limits/Limits.h"

namespace velmira::ui {

QString ShownPath(const QString& path) {
    return QDir::toNativeSeparators(path);
}

QString ShownPath(std::string_view utf8Path) {
    return ShownPath(QString::fromUtf8(utf8Path.data(), static_cast<qsizetype>(utf8Path.size())));
}

QString ShownMessage(const Error& error) {
    // The core writes the line; only its path is ours to put in the platform's form.
    Error shown = error;
    shown.path = ShownPath(error.path).toStdString();
    return QString::fromStdString(shown.Message());
}

QString ShownMessage(const LimitsProblem& problem) {
    LimitsProblem shown = problem;
    shown.file = ShownPath(problem.file).toStdString();
    return QString::fromStdString(shown.Message());
}

}  // namespace velmira::ui
