#pragma once

// Lets GoogleTest print Qt texts readably in failure messages.

#include <QString>

#include <ostream>

// Found by argument-dependent lookup: QString lives in the global namespace.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
