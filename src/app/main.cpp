// velmira-decoder: the window program. Log files named on the command line are read at
// start as one selection, as if chosen with "Open Kissfile".
//
// For measuring only: with the environment variable VELMIRA_QUIT_AFTER_LOAD set (to any
// value), the program paints the window once after the load and ends, so that the time
// and memory of a load can be taken from outside (/usr/bin/time -v).

#include <QApplication>
#include <QStringList>
#include <QTimer>

#include "app/Form1.h"
#include "state/CommandLine.h"

int main(int argc, char** argv) {
    if (!velmira::OpenStandardDescriptors()) return 1;
    QApplication app(argc, argv);
    velmira::Form1 window;
    window.show();

    // Qt has taken its own options out of the arguments by now.
    const QStringList files = QCoreApplication::arguments().mid(1);
    const bool quitAfterLoad = qEnvironmentVariableIsSet("VELMIRA_QUIT_AFTER_LOAD");
    if (!files.isEmpty() || quitAfterLoad) {
        // Once the event loop runs, so that the window is on screen while the files load.
        QTimer::singleShot(0, &window, [&window, files, quitAfterLoad] {
            if (!files.isEmpty()) window.OpenSelection(files);
            if (quitAfterLoad) {
                window.repaint();
                QCoreApplication::quit();
            }
        });
    }
    return QApplication::exec();
}
