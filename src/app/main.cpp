// velmira-decoder: the window program. Log files named on the command line are read at
// start as one selection, as if chosen with "Open Kissfile"; --help and --version print and
// end without a window, an unknown option is a usage error (exit status 2).
//
// For measuring only: with the environment variable VELMIRA_QUIT_AFTER_LOAD set (to any
// value), the program paints the window once after the load and ends, so that the time
// and memory of a load can be taken from outside (/usr/bin/time -v). Set to "plots", it
// also opens the "Plots" window with its remembered panes and paints it before it ends.

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DesktopCommands.h"
#include "app/form1/Form1.h"
#include "app/plots/PlotsWindow.h"
#include "state/CommandLine.h"

namespace {

constexpr int kExitUsage = 2;

// The arguments as text. Windows' argv is in the ANSI code page, which loses letters outside
// it ("Überflug.kss" under a Cyrillic code page): there they come from the UTF-16 command
// line, which splits the same way.
QStringList ArgumentsText(int argc, char** argv) {
    const std::vector<std::string> utf8 = velmira::Utf8Arguments(argc, argv);
    const bool same = utf8.size() == static_cast<std::size_t>(argc);
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << (same ? QString::fromStdString(utf8[static_cast<std::size_t>(i)])
                      : QString::fromLocal8Bit(argv[i]));
    return args;
}

// Prints what the command line asks for instead of a window; returns the exit status.
int Answer(const velmira::ui::CommandLine& line) {
    const bool error = line.action == velmira::ui::CommandLine::Action::UsageError;
    std::fputs(line.text.toLocal8Bit().constData(), error ? stderr : stdout);
    return error ? kExitUsage : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
    using velmira::ui::CommandLine;
    // Qt takes its own options (-platform, -style, ...) from anywhere in argv, also after
    // "--": what follows "--" is kept from it, so that a log named "-style" stays a log.
    char** const end = argv + argc;
    char** const dashes =
        std::find_if(argv + 1, end, [](const char* a) { return std::strcmp(a, "--") == 0; });
    const QStringList arguments = ArgumentsText(argc, argv);
    const QStringList afterDashes = arguments.mid(dashes - argv);

    // Help and version need no display: answered before Qt looks for one.
    const CommandLine early = velmira::ui::ParseCommandLine(arguments.mid(1));
    if (early.action == CommandLine::Action::Help || early.action == CommandLine::Action::Version)
        return Answer(early);

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS) && !defined(Q_OS_ANDROID)
    // Without a display Qt's X11 and Wayland platforms abort with an unhelpful message.
    const bool displaySet =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (velmira::ui::DisplayMissing(arguments.mid(0, dashes - argv),
                                    qEnvironmentVariable("QT_QPA_PLATFORM"), displaySet)) {
        std::fputs("velmira-decoder: no display: use velmira-cli\n", stderr);
        return 1;
    }
#endif

    std::vector<char*> qtArgv(argv, dashes);
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    velmira::ui::SetProgramIdentity();
    QApplication app(qtArgc, qtArgv.data());

    // Qt has taken its own options out of the arguments by now.
    const CommandLine line =
        velmira::ui::ParseCommandLine(QCoreApplication::arguments().mid(1) + afterDashes);
    if (line.action != CommandLine::Action::Run) return Answer(line);

    velmira::Form1 window;
    window.show();

    const QStringList files = line.files;
    const bool quitAfterLoad = qEnvironmentVariableIsSet("VELMIRA_QUIT_AFTER_LOAD");
    const bool openPlots = qEnvironmentVariable("VELMIRA_QUIT_AFTER_LOAD") == "plots";
    if (!files.isEmpty() || quitAfterLoad) {
        // Once the event loop runs, so that the window is on screen while the files load.
        QTimer::singleShot(0, &window, [&window, files, quitAfterLoad, openPlots] {
            if (!files.isEmpty()) window.OpenSelection(files);
            if (quitAfterLoad) {
                window.repaint();
                if (auto* commands = window.findChild<velmira::DesktopCommands*>();
                    openPlots && commands != nullptr) {
                    commands->ShowPlots();
                    commands->Plots()->repaint();
                }
                QCoreApplication::quit();
            }
        });
    }
    return QApplication::exec();
}
