#pragma once

#include <memory>
#include <string>

#include "export/AtomicOutputFile.h"
#include "state/Error.h"

// What every mode of velmira-cli shares: its exit statuses, how it tells an error, and how it
// opens an output.

namespace velmira {

// Exit statuses: each failure class has its own so scripts can tell them apart.
inline constexpr int kExitOk = 0;
inline constexpr int kExitIo = 1;
inline constexpr int kExitUsage = 2;

// Tells text on standard error as one line "velmira-cli: TEXT".
void Note(const std::string& text);

// Tells message as bad usage on standard error ("velmira-cli: MESSAGE" and a pointer to
// --help); returns kExitUsage.
int UsageError(const std::string& message);

// Tells e on standard error as "velmira-cli: MESSAGE"; returns kExitIo.
int Fail(const Error& e);

// Takes an output path ("-" is standard output); returns the output, written in full only on
// Commit(), or null with error set when the file cannot be made.
std::unique_ptr<AtomicOutputFile> OpenOutput(const std::string& path, Status& error);

// Takes two output paths ("-" is standard output); returns whether they would land in one
// file. Existing files are compared by identity, so hard and symbolic links count; paths
// that do not exist yet by their normalised form. Cannot fail: what cannot be looked at is
// compared by its spelling.
bool SameOutput(const std::string& a, const std::string& b);

// Returns the exports' decimal separator for the locale the environment names (LC_ALL,
// LC_NUMERIC, LANG), as ExportDecimalSeparator makes it of the locale's own.
std::string ExportSeparatorFromEnvironment();

}  // namespace velmira
