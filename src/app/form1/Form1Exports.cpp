// The two file exports of the "TLM File" menu.

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStandardPaths>

#include <optional>

#include "app/form1/Form1.h"
#include "app/LocaleText.h"
#include "app/ShownPath.h"
#include "app/UserDialogs.h"
#include "export/AtomicOutputFile.h"
#include "export/Exports.h"
#include "export/OutputPath.h"

namespace velmira {

namespace {

constexpr const char* kWritten = " has been written";
constexpr const char* kNoInputFile = "no input file";
// Added to the name of a merged set's exports: "stationB-merged.csv".
constexpr const char* kMergedSuffix = "-merged";

// Runs write into a new output at path and commits it: the file appears whole or not at
// all. Returns the first failure (open, write, close, rename), naming the path.
template <typename Write>
Status WriteOutput(const std::string& path, Write&& write) {
    Status error;
    const std::unique_ptr<AtomicOutputFile> out = AtomicOutputFile::Open(path, error);
    if (!out) return error;
    write(*out);
    return out->Commit();
}

// What sets one export apart: its extension (".csv"), the save dialog's caption and file
// type.
struct ExportKind {
    const char* extension;
    QString caption;
    QString fileType;
};

// The user's Documents folder, made if missing; empty when there is none.
QString DocumentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty() || !QDir().mkpath(documents)) return {};
    return documents;
}

// Takes the export's path beside the log; returns it when its folder can be written, else
// where the user chooses in a save dialog that starts in the Documents folder with the same
// file name (as the snapshot goes to Pictures). A log read from a read-only medium or
// another user's folder need not end the export. nullopt, with the status line set, when
// the user cancels.
std::optional<std::string> WritablePath(const std::string& beside, ui::UserDialogs& dialogs,
                                        QWidget* parent, QLineEdit* status,
                                        const ExportKind& kind) {
    const QFileInfo file(QString::fromStdString(beside));
    const QString folder = file.absolutePath();
    if (QFileInfo(folder).isWritable()) return beside;
    const QString documents = DocumentsFolder();
    const QString start =
        documents.isEmpty() ? file.fileName() : documents + u'/' + file.fileName();
    const std::optional<QString> chosen = dialogs.GetSaveFileName(
        parent, kind.caption + QStringLiteral(": %1 cannot be written").arg(ui::ShownPath(folder)),
        {kind.fileType, QStringLiteral("All Files (*)")}, start);
    if (!chosen) {
        status->setText(QStringLiteral("%1 not written: its folder cannot be written and the "
                                       "save was cancelled")
                            .arg(ui::ShownPath(file.filePath())));
        return std::nullopt;
    }
    return chosen->toStdString();
}

// Returns where the export goes: beside the log read last (named after the merge for a
// merged set), or where the user chooses when that folder cannot be written; for records
// that came from a live source alone, where the user chooses. nullopt, with the status line
// set, when there is nothing to write; nullopt also when the user cancels.
std::optional<std::string> ExportPath(const TelemetryState& state, ui::UserDialogs& dialogs,
                                      QWidget* parent, QLineEdit* status, const ExportKind& kind) {
    if (!state.CurrentFile.empty()) {
        // A merged set is no one station's: beside the last log it must not take the name
        // of, and so replace, that log's own export.
        const std::string extension =
            state.records.Merged() ? std::string(kMergedSuffix) + kind.extension : kind.extension;
        return WritablePath(OutputPathFor(state.CurrentFile, extension), dialogs, parent, status,
                            kind);
    }
    if (state.records.RecordCount() == 0) {
        status->setText(QString::fromLatin1(kNoInputFile));
        return std::nullopt;
    }
    const std::optional<QString> chosen = dialogs.GetSaveFileName(
        parent, kind.caption, {kind.fileType, QStringLiteral("All Files (*)")});
    if (!chosen) return std::nullopt;
    return chosen->toStdString();
}

}  // namespace

std::array<std::string, kFieldCount> Form1::FieldCaptions() const {
    std::array<std::string, kFieldCount> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = ui_.Option1[i]->text().toLatin1().toStdString();
    return names;
}

void Form1::ReportExportFailure(const Error& failure) {
    const QString text = ui::ShownMessage(failure);
    ui_.Text4->setText(text);
    dialogs_->ShowMessage(this, QString::fromLatin1(kProgramTitle), text,
                          ui::UserDialogs::Icon::Critical);
}

void Form1::WriteCSVFile() {
    const std::optional<std::string> where =
        ExportPath(state_, *dialogs_, this, ui_.Text4,
                   {".csv", QStringLiteral("Write CSV File"), QStringLiteral("CSV Files (*.csv)")});
    if (!where) return;
    const std::string& path = *where;
    const std::array<std::string, kFieldCount> names = FieldCaptions();
    if (const Status failed = WriteOutput(path, [&](AtomicOutputFile& out) {
            WriteCsv(state_.records, names, exportSeparator_, out);
        })) {
        ReportExportFailure(*failed);
        return;
    }
    ui_.Text4->setText(ui::ShownPath(path) + QLatin1String(kWritten));
}

void Form1::WriteTLMFile() {
    const std::optional<std::string> where = ExportPath(
        state_, *dialogs_, this, ui_.Text4,
        {".tlm", QStringLiteral("Write TLM File"), QStringLiteral("Telemetry Reports (*.tlm)")});
    if (!where) return;
    const std::string& path = *where;
    // The report copies the window's display as it stands, not the store; only the
    // decimal separator becomes the one the CSV file has, which single-byte text can hold.
    ReportView view;
    view.rxTime = ui_.Label6->text().toLatin1().toStdString();
    view.names = FieldCaptions();
    for (std::size_t i = 0; i < view.values.size(); ++i)
        view.values[i] = ui::ExportText(ui_.Text1[i]->text(), decimalSeparator_, exportSeparator_);
    if (const Status failed = WriteOutput(
            path, [&](AtomicOutputFile& out) { WriteReport(view, state_.rawLog, out); })) {
        ReportExportFailure(*failed);
        return;
    }
    ui_.Text4->setText(ui::ShownPath(path) + QLatin1String(kWritten));
}

}  // namespace velmira
