#pragma once

// The window program's command line: the log files to read at start, --help and --version.

#include <QString>
#include <QStringList>

namespace velmira::ui {

// The program name the window gives itself: its settings folder, its X11 window class (which
// the launcher's StartupWMClass names) and the head of its help and version texts.
inline constexpr const char* kProgramName = "velmira-decoder";
// The launcher's file name without ".desktop", which also names the icon.
inline constexpr const char* kDesktopId = "org.velmira.Decoder";

struct CommandLine {
    enum class Action {
        Run,         // open the window and read files, if any
        Help,        // print text on standard output, exit 0
        Version,     // print text on standard output, exit 0
        UsageError,  // print text on standard error, exit 2
    };
    Action action = Action::Run;
    QStringList files;  // Run: the log files, as given
    QString text;       // Help, Version, UsageError: what to print, ending in a newline
};

// Takes the arguments after the program's own name, Qt's options already taken out. Returns
// what to do: "--" ends the options, "-" is a file name; an unknown option or a value given
// to --help or --version is a usage error whose text ends with the usage.
CommandLine ParseCommandLine(const QStringList& arguments);

// Takes the arguments Qt reads (the program's name first, up to any "--"), the value of
// QT_QPA_PLATFORM and whether DISPLAY or WAYLAND_DISPLAY is set to something. Returns whether
// the platform Qt would start is X11 or Wayland (by "-platform NAME", else the variable, else
// xcb; of a list "a;b" every one) with neither display there: Qt would then abort the program
// with a message about reinstalling it. Meaningful on X11 and Wayland systems only.
bool DisplayMissing(const QStringList& qtArguments, const QString& platformVariable,
                    bool displaySet);

// Gives the application kProgramName as its name (hence its X11 window class) and kDesktopId
// as its desktop file, so that the desktop ties its windows to the launcher. Called before
// the application object is built, and by the tests.
void SetProgramIdentity();

}  // namespace velmira::ui
