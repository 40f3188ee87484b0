// The two file exports of the "TLM File" menu.

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "app/Form1.h"
#include "app/LocaleText.h"
#include "app/UserDialogs.h"
#include "export/AtomicOutputFile.h"
#include "export/Exports.h"
#include "export/OutputPath.h"

namespace velmira {

namespace {

constexpr const char* kWritten = " has been written";
constexpr const char* kNoInputFile = "no input file";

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

}  // namespace

std::array<std::string, kFieldCount> Form1::FieldCaptions() const {
    std::array<std::string, kFieldCount> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = ui_.Option1[i]->text().toLatin1().toStdString();
    return names;
}

void Form1::ReportExportFailure(const std::string& message) {
    const QString text = QString::fromStdString(message);
    ui_.Text4->setText(text);
    dialogs_->ShowMessage(this, QString::fromLatin1(kProgramTitle), text,
                          ui::UserDialogs::Icon::Critical);
}

void Form1::WriteCSVFile() {
    if (state_.CurrentFile.empty()) {
        ui_.Text4->setText(QString::fromLatin1(kNoInputFile));
        return;
    }
    const std::string path = OutputPathFor(state_.CurrentFile, ".csv");
    const std::array<std::string, kFieldCount> names = FieldCaptions();
    if (const Status failed = WriteOutput(path, [&](AtomicOutputFile& out) {
            WriteCsv(state_.records, names, exportSeparator_, out);
        })) {
        ReportExportFailure(failed->Message());
        return;
    }
    ui_.Text4->setText(QString::fromStdString(path + kWritten));
}

void Form1::WriteTLMFile() {
    if (state_.CurrentFile.empty()) {
        ui_.Text4->setText(QString::fromLatin1(kNoInputFile));
        return;
    }
    const std::string path = OutputPathFor(state_.CurrentFile, ".tlm");
    // The report copies the window's display as it stands, not the store; only the
    // decimal separator becomes the one the CSV file has, which single-byte text can hold.
    ReportView view;
    view.rxTime = ui_.Label6->text().toLatin1().toStdString();
    view.names = FieldCaptions();
    for (std::size_t i = 0; i < view.values.size(); ++i)
        view.values[i] = ui::ExportText(ui_.Text1[i]->text(), decimalSeparator_, exportSeparator_);
    if (const Status failed = WriteOutput(
            path, [&](AtomicOutputFile& out) { WriteReport(view, state_.rawLog, out); })) {
        ReportExportFailure(failed->Message());
        return;
    }
    ui_.Text4->setText(QString::fromStdString(path + kWritten));
}

}  // namespace velmira
