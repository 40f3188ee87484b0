// The Open command: choosing log files and reading them into one data set.

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>

#include "app/ShownPath.h"
#include "app/UserDialogs.h"
#include "app/WaitCursor.h"
#include "app/form1/Form1.h"
#include "loading/KissReader.h"
#include "loading/SatnogsLog.h"
#include "loading/Selection.h"
#include "state/StationMerge.h"

namespace velmira {

namespace {

// The longest dialog result, folder and NUL-separated names, that the command accepts.
constexpr qsizetype kMaxDialogResult = 2048;
// Qt gives paths with "/" on every platform.
constexpr char kSeparator = '/';

// Marks a load as running for its lifetime: the Open command is refused meanwhile, since
// a second run between two files would reset the data set under the first one's pass.
class LoadingScope {
  public:
    LoadingScope(bool& loading, QAction* openAction) : loading_(loading), open_(openAction) {
        loading_ = true;
        open_->setEnabled(false);
    }
    ~LoadingScope() {
        loading_ = false;
        open_->setEnabled(true);
    }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

  private:
    bool& loading_;
    QAction* open_;
};

// The part of a file read, in whole percent; a file that has grown since it was opened
// stays at 100.
int ReadPercent(std::uint64_t done, std::uint64_t size) {
    if (size == 0 || done >= size) return 100;
    return static_cast<int>(done * 100 / size);
}

// The records a file will hold, judged from the part read so far.
std::size_t ExpectedRows(std::size_t rowsRead, std::uint64_t done, std::uint64_t size) {
    if (done == 0 || done >= size) return rowsRead;
    const double perByte = static_cast<double>(rowsRead) / static_cast<double>(done);
    return static_cast<std::size_t>(perByte * static_cast<double>(size)) + 1;
}

}  // namespace

void Form1::ResetDataSet() {
    InitFieldCaptions();
    for (QLineEdit* box : ui_.Text1) box->clear();
}

void Form1::MenuFileOpen() {
    if (loading_) return;
    ResetDataSet();
    // SatNOGS DB's JSON exports are logs too; the older filters keep their places.
    static const QStringList kFilters{
        QStringLiteral("Log Files (*.kss)"), QStringLiteral("Text Files (*.txt)"),
        QStringLiteral("All Files (*.*)"), QStringLiteral("JSON Files (*.json)")};
    // A cancel keeps List3, so that the previous selection is read again below.
    if (const std::optional<QStringList> chosen = dialogs_->GetOpenFileNames(this, kFilters)) {
        std::vector<std::string> paths;
        paths.reserve(static_cast<std::size_t>(chosen->size()));
        for (const QString& path : *chosen) paths.push_back(path.toStdString());
        const std::string result = BuildDialogResult(paths, kSeparator);
        if (QString::fromStdString(result).size() > kMaxDialogResult) {
            dialogs_->ShowMessage(this, QString::fromLatin1(kProgramTitle),
                                  QStringLiteral("Es wurden zu viele Dateien ausgewählt!"),
                                  ui::UserDialogs::Icon::None);
            return;
        }
        list3_ = ParseDialogResult(result, kSeparator);
        SortForReading(list3_);
    }
    ReadList3();
}

void Form1::OpenSelection(const QStringList& paths) {
    if (loading_) return;
    ResetDataSet();
    list3_.clear();
    for (const QString& path : paths)
        list3_.push_back(QFileInfo(path).absoluteFilePath().toStdString());
    SortForReading(list3_);
    ReadList3();
}

void Form1::ReadSelectionAgain() {
    if (loading_) return;
    ResetDataSet();
    if (lastRead_ && lastRead_->list == list3_ && state_.rawLog.Mark() == lastRead_->after) {
        state_.TakeBackRead(lastRead_->before);
        // Views of the log let go of the lines taken back before any is logged again.
        emit LogRead();
    }
    ReadList3();
}

Status Form1::ReadFileAsNewDataSet(const QString& path, ReadStats* stats, ReadEnd end) {
    if (loading_) return Error{path.toStdString(), "cannot read", "another load is running"};
    ResetDataSet();
    list3_ = {QFileInfo(path).absoluteFilePath().toStdString()};
    // A followed log is one station's: nothing to merge.
    return ReadList3(stats, false, end);
}

Status Form1::ReadList3(ReadStats* stats, bool mayMerge, ReadEnd end) {
    const LoadingScope scope(loading_, ui_.MenuFileOpen);
    const TelemetryState::ReadMark before = state_.MarkRead();
    emit ReadingSelection();
    const std::size_t count = list3_.size();
    Status result;
    bool anyRead = false;
    const bool merge = mayMerge && mergeStations_;
    std::vector<std::size_t> logEnds;  // the record count after each log, when merging
    std::vector<std::string> frameless;  // the files before the last that gave no frame
    for (std::size_t i = 0; i < count; ++i) {
        if (merge) {
            // Each station's log has its own clock: a beacon before a log's first timestamp
            // has no reception time rather than the last one of the log before.
            state_.TimeText.clear();
            state_.timeTextRef = {};
        }
        // The passes count the logs their records came from, as the command line does.
        state_.records.StartLog(static_cast<std::uint32_t>(i));
        state_.CurrentFile = list3_[i];
        ui_.Text4->setText(ui::ShownPath(state_.CurrentFile));
        // Shows the path, and lets the user look at the records read so far.
        QCoreApplication::processEvents();
        if (exiting_) break;
        Status failed;
        bool noFrame = false;
        {
            const ui::WaitCursor wait;
            failed = ReadLogFile(state_.CurrentFile, stats, noFrame, end);
        }
        if (noFrame && i + 1 < count) frameless.push_back(state_.CurrentFile);
        if (exiting_) return {};
        emit LogRead();
        if (failed) {
            // The load stops here; the files before this one stay loaded and shown.
            ui_.Text4->setText(ui::ShownMessage(*failed));
            result = failed;
            break;
        }
        anyRead = true;
        RefreshAfterFile();
        if (merge) logEnds.push_back(state_.records.RecordCount());
    }
    if (merge && anyRead) MergeSelection(logEnds);
    // The status line names the last file, so the others that gave no frame are added to it.
    if (!result && !frameless.empty()) {
        QString others = ui::ShownPath(frameless.front());
        if (frameless.size() > 1) {
            others +=
                QStringLiteral(" and %1 other %2")
                    .arg(frameless.size() - 1)
                    .arg(frameless.size() == 2 ? QStringLiteral("file") : QStringLiteral("files"));
        }
        ui_.Text4->setText(
            ui_.Text4->text() + QStringLiteral("; ") + others + QStringLiteral(": ") +
            QString::fromUtf8(kNoFrameText.data(), static_cast<qsizetype>(kNoFrameText.size())));
    }
    lastRead_ = LastRead{before, state_.rawLog.Mark(), list3_};
    // A selection of which nothing could be read is no selection to offer again.
    if (anyRead) emit SelectionRead();
    return result;
}

Status Form1::ReadLogFile(const std::string& path, ReadStats* stats, bool& noFrame, ReadEnd end) {
    Status failed;
    const std::unique_ptr<KissFileReader> reader = KissFileReader::Open(state_, path, failed, end);
    if (!reader) return failed;
    const QString name = QFileInfo(QString::fromStdString(path)).fileName();
    int shownPercent = -1;
    const std::size_t rowsBefore = state_.records.RecordCount();
    // A block takes a few milliseconds, so the window answers between any two of them as
    // it does between files; the view itself is refreshed after the file.
    while (reader->ReadNextBlock()) {
        const std::size_t rowsRead = state_.records.RecordCount() - rowsBefore;
        StageChartValues(rowsBefore + ExpectedRows(rowsRead, reader->BytesRead(), reader->Size()));
        const int percent = ReadPercent(reader->BytesRead(), reader->Size());
        if (percent != shownPercent) {
            shownPercent = percent;
            ui_.Text4->setText(QStringLiteral("Reading %1\u2026 %2 %").arg(name).arg(percent));
        }
        QCoreApplication::processEvents();
        if (exiting_) return {};
    }
    if (stats != nullptr) *stats += reader->Stats();
    // A SatNOGS export's bad lines, and a file that gave no frame, are named beside the path,
    // which the status line shows.
    std::string said;
    const std::string bad = BadLinesText(reader->Bad());
    if (!bad.empty()) said += ": " + bad;
    // A read that stopped short of the file's end left a frame in progress to a follower.
    const bool wholeFile = end == ReadEnd::FileEnd || reader->BytesRead() >= reader->Size();
    noFrame = !reader->Error() && reader->Findings().NoFrame() && wholeFile;
    if (noFrame) said += (bad.empty() ? ": " : "; ") + std::string(kNoFrameText);
    ui_.Text4->setText(ui::ShownPath(path) + QString::fromStdString(said));
    return reader->Error();
}

void Form1::MergeSelection(const std::vector<std::size_t>& logEnds) {
    const MergeResult result = MergeStations(state_.records, logEnds, mergeWindow_);
    // The records changed places: the chart is drawn anew from the store.
    if (chartLabels_) chartLabels_->Freeze();
    chartField_ = -1;
    stagedValues_ = {};
    stagedIndex_ = {};
    RefreshAfterFile();
    // A merge that dropped nothing for a station clock that is off says how far off.
    const std::string hint = UnmergedHint(result, mergeWindow_);
    const QString told = hint.empty() ? QStringLiteral("%1 duplicate %2 merged")
                                            .arg(result.duplicates)
                                            .arg(result.duplicates == 1 ? QStringLiteral("beacon")
                                                                        : QStringLiteral("beacons"))
                                      : QString::fromStdString(hint);
    ui_.Text4->setText(ui_.Text4->text() + QStringLiteral(": ") + told);
    emit LogRead();
}

void Form1::RefreshAfterFile() {
    Option1_Click(kRefreshField);
    // setChecked raises no click, so the selection above is not run twice.
    ui_.Option1[kRefreshField]->setChecked(true);
    HScroll1_Change();
}

void Form1::StageChartValues(std::size_t expectedRows) {
    const RecordStore& records = state_.records;
    // The refresh appends to a chart that already holds the field of this data set.
    if (stagedValues_.empty()) stagedFrom_ = chartField_ == kRefreshField ? chartRows_ : 0;
    // Room beyond the estimate: outgrowing it would copy all values at once, while room
    // never written costs no memory.
    if (expectedRows > stagedFrom_ + stagedValues_.capacity()) {
        const std::size_t more = expectedRows - stagedFrom_;
        stagedValues_.reserve(more + more / 4);
    }
    const std::size_t rows = records.RecordCount();
    for (std::size_t k = stagedFrom_ + stagedValues_.size() + 1; k <= rows; ++k)
        stagedValues_.push_back(records.Value(k, kRefreshField));
    // A chart that is filled anew takes the index with the values.
    if (stagedFrom_ == 0) stagedIndex_.Extend(stagedValues_);
}

}  // namespace velmira
