// The window snapshot: the buffer Picture2, the button "S" and the converter it starts.

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>

#include <initializer_list>
#include <utility>
#include <vector>

#include "app/ShownPath.h"
#include "app/Snapshot.h"
#include "app/UiStyle.h"
#include "app/form1/Form1.h"
#include "export/AtomicOutputFile.h"
#include "export/OutputPath.h"

namespace velmira {

namespace {

constexpr const char* kCannotSave = "cannot save snapshot";
// How long closing the window waits for a running conversion, so that a snapshot taken
// just before quitting still becomes a PNG; a converter that hangs is then killed.
constexpr int kExitWaitMs = 10000;

// Hides widgets for its lifetime and then gives each its former visibility back, also
// when the code in between leaves early. A widget not made yet (nullptr) is passed over.
class HiddenWhile {
  public:
    explicit HiddenWhile(std::initializer_list<QWidget*> widgets) {
        for (QWidget* w : widgets) {
            if (w == nullptr) continue;
            shown_.emplace_back(w, w->isVisible());
            w->hide();
        }
    }
    ~HiddenWhile() {
        for (const auto& [w, visible] : shown_) w->setVisible(visible);
    }
    HiddenWhile(const HiddenWhile&) = delete;
    HiddenWhile& operator=(const HiddenWhile&) = delete;

  private:
    std::vector<std::pair<QWidget*, bool>> shown_;
};

// Writes the image as a BMP that appears whole or not at all, replacing any file there.
Status SaveBmp(const QImage& image, const QString& path) {
    const auto fail = [&path](const QString& reason) {
        return Error{path.toStdString(), kCannotSave, reason.toStdString()};
    };
    if (QFileInfo(path).isDir()) return fail(QStringLiteral("is a folder"));
    // Encoded in memory first, then written by the exports' own writer, so that every file
    // the program writes is replaced whole or not at all in one way.
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(image)) return fail(writer.errorString());
    Status error;
    const std::unique_ptr<AtomicOutputFile> file =
        AtomicOutputFile::Open(path.toStdString(), error);
    if (!file) return fail(QString::fromStdString(error->reason));
    file->Write(std::string_view(bmp.constData(), static_cast<std::size_t>(bmp.size())));
    if (const Status failed = file->Commit()) return fail(QString::fromStdString(failed->reason));
    return std::nullopt;
}

// The status line once the converter has ended: success needs exit code 0 and the PNG
// actually there; otherwise the BMP is what remains, with the first line the converter wrote on
// why.
QString ConversionStatus(const QString& bmpPath, bool exitedOk, const QByteArray& errors) {
    const QString png = QString::fromStdString(OutputPathFor(bmpPath.toStdString(), ".png"));
    if (exitedOk && QFileInfo(png).isFile())
        return ui::ShownPath(png) + QStringLiteral(" converted and saved");
    QString status = ui::ShownPath(bmpPath) + QStringLiteral(" saved, conversion to PNG failed");
    for (const QByteArray& line : errors.split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (text.isEmpty()) continue;
        status += QStringLiteral(": ") + text;
        break;
    }
    return status;
}

// The folder prefix to save the snapshot under: imagePath, except that the default, the
// program's own folder, gives way to the user's Pictures folder (made if missing) when the
// program's folder cannot be written, as an installed program's /usr/bin cannot.
std::string SnapshotFolder(const std::string& imagePath, const QString& programFolder) {
    if (imagePath != programFolder.toStdString() + "/") return imagePath;
    const QFileInfo folder(programFolder);
    if (folder.isDir() && folder.isWritable()) return imagePath;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // Without a Pictures folder the save is tried where it was, and its failure reported.
    if (pictures.isEmpty() || !QDir().mkpath(pictures)) return imagePath;
    return pictures.toStdString() + "/";
}

}  // namespace

void Form1::SizePicture2() {
    const qreal ratio = devicePixelRatioF();
    const QSize size = ui_.client->size() * ratio;
    if (picture2_.size() == size && picture2_.devicePixelRatio() == ratio) return;
    picture2_ = QImage(size, QImage::Format_RGB32);
    picture2_.setDevicePixelRatio(ratio);
    picture2_.fill(ui::BgrColor(ui::kFaceGrey));
}

void Form1::CapturePicture2() {
    // The warnings are about the program's settings, not about the record shown.
    const HiddenWhile hidden{ui_.Check1, ui_.Command1, ui_.limitsWarning, ui_.orbitWarning};
    // The window repaints without the two controls, and input that came meanwhile is
    // handled before the copy, not in the middle of the snapshot.
    QCoreApplication::processEvents();
    if (picture2_.isNull()) SizePicture2();  // a window that was never shown
    ui_.client->render(&picture2_);
}

Status Form1::SavePicture2(const std::string& path) const {
    if (state_.CurrentFile.empty()) return Error{path, kCannotSave, "no log file read yet"};
    const QString target = QString::fromStdString(path);
    // A log named *.bmp in the snapshot folder would be replaced, then deleted by -D.
    if (QFileInfo(target) == QFileInfo(QString::fromStdString(state_.CurrentFile)))
        return Error{path, kCannotSave, "it would replace the log file"};
    return SaveBmp(picture2_, target);
}

void Form1::Command1_Click() {
    CapturePicture2();
    const std::string path =
        SnapshotPathFor(SnapshotFolder(state_.ImagePath, place_.folder), state_.CurrentFile);
    if (const Status failed = SavePicture2(path)) {
        ReportExportFailure(*failed);
        return;
    }
    const QString bmp = QString::fromStdString(path);
    ui_.Text4->setText(ui::ShownPath(bmp) + QStringLiteral(" saved"));
    StartConverter(bmp);
}

void Form1::StartConverter(const QString& bmpPath) {
    const QString program = FindConverter(place_);
    if (program.isEmpty()) {
        ReportConverterMissing();
        return;
    }
    // Owned by the window until it has ended; every click gets a process of its own.
    auto* process = new QProcess(this);
    process->setProgram(program);
    process->setArguments(ConverterArguments(bmpPath));
    process->setStandardInputFile(QProcess::nullDevice());
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
        // After any other error the process still ends with finished().
        if (e != QProcess::FailedToStart) return;
        process->deleteLater();
        ReportConverterMissing();
    });
    connect(process, &QProcess::finished, this,
            [this, process, bmpPath](int exitCode, QProcess::ExitStatus status) {
                process->deleteLater();
                const bool exitedOk = status == QProcess::NormalExit && exitCode == 0;
                ui_.Text4->setText(
                    ConversionStatus(bmpPath, exitedOk, process->readAllStandardError()));
            });
    process->start();
}

void Form1::ReportConverterMissing() {
    dialogs_->ShowMessage(this, QStringLiteral("Error"), QStringLiteral("nconvert.exe not found"),
                          ui::UserDialogs::Icon::Information);
}

void Form1::LetConvertersFinish() {
    for (QProcess* process : findChildren<QProcess*>(Qt::FindDirectChildrenOnly)) {
        // The window's members and controls are destroyed before its children, so a process
        // that ends while being deleted must not report to them.
        process->disconnect(this);
        process->waitForFinished(kExitWaitMs);
    }
}

}  // namespace velmira
