#pragma once

// Paths in the texts a person reads, written as the platform writes them: Qt and the core
// keep "/" on every platform, while a Windows user reads "Z:\home\op\passes\Pass3.kss".
// Only text made for the screen goes through here; the files written, the settings stored
// and the paths handed to other programs keep the form they have.

#include <QString>

#include <string_view>

#include "state/Error.h"

namespace velmira {
struct LimitsProblem;
}

namespace velmira::ui {

// Takes a path as the program keeps it (Qt's form, or UTF-8 text from the core); returns it
// with the platform's separators: "\" on Windows, unchanged elsewhere.
QString ShownPath(const QString& path);
QString ShownPath(std::string_view utf8Path);

// Takes a failure from the core; returns its one line, as Error::Message() writes it, with
// the path shown as ShownPath shows it.
QString ShownMessage(const Error& error);

// Takes a limits file's problem; returns "FILE:LINE: reason" with the file shown as
// ShownPath shows it.
QString ShownMessage(const LimitsProblem& problem);

}  // namespace velmira::ui
