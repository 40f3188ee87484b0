// The rules of the window snapshot: where the picture goes, and how the converter is
// found and called.

#include "app/Snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "export/OutputPath.h"

namespace velmira {

// QStandardPaths::findExecutable returns an empty string when the name is not found, which matches
// the contract of findOnPath.
ProgramPlace ProgramPlace::OfThisProgram() {
    return {QCoreApplication::applicationDirPath(),
            [](const QString& name) { return QStandardPaths::findExecutable(name); }};
}

// The prefix is joined without a separator: "snaps/" and "/logs/pass3.kss" give "snaps/pass3.bmp",
// while "snaps" would give "snapspass3.bmp".
std::string SnapshotPathFor(std::string_view imagePath, std::string_view currentFile) {
    const std::string_view name = currentFile.substr(FileNameStart(currentFile));
    std::string path(imagePath);
    path += OutputPathFor(name, ".bmp");
    return path;
}

QStringList ConverterArguments(const QString& bmpPath) {
    const QString file = bmpPath.startsWith(u'-') ? QStringLiteral("./") + bmpPath : bmpPath;
    return {QStringLiteral("-out"),
            QStringLiteral("png"),
            QStringLiteral("-transpcolor"),
            QStringLiteral("240"),
            QStringLiteral("240"),
            QStringLiteral("240"),
            QStringLiteral("-colors"),
            QStringLiteral("256"),
            QStringLiteral("-quiet"),
            QStringLiteral("-D"),
            file};
}

QString FindConverter(const ProgramPlace& place) {
    if (!place.folder.isEmpty()) {
        const QFileInfo beside(
            QDir(place.folder).filePath(QString::fromLatin1(kConverterFileName)));
        // A folder, or a file of that name that is not executable, is passed over, and PATH is
        // tried instead.
        if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    }
    // An empty findOnPath is never called, and the result is then empty.
    return place.findOnPath ? place.findOnPath(QStringLiteral("nconvert")) : QString();
}

}  // namespace velmira
