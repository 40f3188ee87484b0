#pragma once

// The window snapshot's pieces that do not need a window: where the program finds its
// settings file and the converter, the snapshot's file name, and the converter's arguments.

#include <QString>
#include <QStringList>

#include <functional>
#include <string>
#include <string_view>

namespace velmira {

// Where the program looks for conf.ini and for the converter. Tests point it elsewhere, so
// that neither the build's own folder nor the machine's PATH decides their outcome.
struct ProgramPlace {
    // The folder of the program's executable: conf.ini is read from here, and the converter
    // is looked for here first. Empty: no folder is searched for the converter.
    QString folder;
    // Takes a program name; returns the full path of that program found on PATH, or "".
    // Empty: nothing is found on PATH.
    std::function<QString(const QString& name)> findOnPath;

    // The running program's folder and the real PATH lookup.
    static ProgramPlace OfThisProgram();
};

// The converter's file name beside the program.
#ifdef Q_OS_WIN
inline constexpr const char* kConverterFileName = "nconvert.exe";
#else
inline constexpr const char* kConverterFileName = "nconvert";
#endif

// Takes the snapshot folder (a plain prefix, never rewritten) and the log file taken up last;
// returns the prefix followed by the log's file name with its extension replaced by ".bmp"
// ("name" and "name.KSS" both give "name.bmp"). An empty log path gives the prefix alone.
std::string SnapshotPathFor(std::string_view imagePath, std::string_view currentFile);

// Takes the BMP's path; returns the converter's arguments, the path as the last one.
// A path starting with "-" is given as "./-..." so that it is not read as an option.
QStringList ConverterArguments(const QString& bmpPath);

// Returns the converter program to start: an executable kConverterFileName in
// place.folder, else what place.findOnPath finds for "nconvert", else "".
QString FindConverter(const ProgramPlace& place);

}  // namespace velmira
