#include "app/LiveSources.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "app/DesktopSettings.h"
#include "app/ShownPath.h"
#include "app/UserDialogs.h"
#include "app/form1/Form1.h"
#include "export/Exports.h"
#include "live/FileFollower.h"
#include "live/FrameRecorder.h"
#include "live/LiveFramer.h"
#include "live/TcpStream.h"
#include "loading/LogInput.h"
#include "loading/SatnogsLog.h"

namespace velmira {

namespace {

constexpr const char* kServerKey = "kissServer";
constexpr const char* kConfServerKey = "KISS_SERVER";
constexpr std::uint8_t kFendByte = 0xC0;
// The field an Open selects after each file ("Last RX RF Error").
constexpr int kOpenField = 3;

// The form of the followed file, from its head as the Open read saw it.
LogForm FollowedForm(const QString& path) {
    ::velmira::Status failed;
    const std::unique_ptr<LogInput> in = LogInput::Open(path.toStdString(), false, failed);
    if (!in) return LogForm::Kiss;
    std::array<std::uint8_t, kLogFormHead> head{};
    const std::size_t got = in->Read(head, failed);
    return DetectLogForm(std::span(head).first(got));
}

}  // namespace

LiveSources::LiveSources(Form1& form) : QObject(&form), form_(form) {
    pollTimer_ = new QTimer(this);
    pollTimer_->setInterval(kPollMs);
    connect(pollTimer_, &QTimer::timeout, this, [this] { PollFile(); });
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    redrawTimer_->setInterval(kRedrawMs);
    connect(redrawTimer_, &QTimer::timeout, this, [this] { form_.RedrawLiveChart(); });
    reconnectTimer_ = new QTimer(this);
    reconnectTimer_->setSingleShot(true);
    connect(reconnectTimer_, &QTimer::timeout, this, [this] { TryConnect(); });

    AddFileMenuEntries();
    // Open starts a data set of its own: what a source would add no longer belongs to it.
    connect(&form_, &Form1::ReadingSelection, this, [this] {
        if (!starting_) Stop();
    });
    connect(form_.Controls().MenuFileExit, &QAction::triggered, this, [this] { Stop(); });
}

LiveSources::~LiveSources() = default;

void LiveSources::AddFileMenuEntries() {
    const Form1Controls& c = form_.Controls();
    follow_ = new QAction(QStringLiteral("Follow Kissfile..."), c.MnuFile);
    follow_->setCheckable(true);
    connect(follow_, &QAction::triggered, this, [this] { MenuFollow(); });
    connect_ = new QAction(QStringLiteral("Connect to KISS Server..."), c.MnuFile);
    connect_->setCheckable(true);
    connect(connect_, &QAction::triggered, this, [this] { MenuConnect(); });
    record_ = new QAction(QStringLiteral("Record to..."), c.MnuFile);
    record_->setCheckable(true);
    connect(record_, &QAction::triggered, this, [this] { MenuRecord(); });
    // Before Exit, so that Exit stays the menu's last entry.
    c.MnuFile->insertAction(c.MenuFileExit, follow_);
    c.MnuFile->insertAction(c.MenuFileExit, connect_);
    c.MnuFile->insertAction(c.MenuFileExit, record_);
    c.MnuFile->insertSeparator(c.MenuFileExit);
    UpdateActions();
}

void LiveSources::UpdateActions() {
    follow_->setChecked(IsFollowing());
    connect_->setChecked(IsConnecting());
    record_->setEnabled(IsFollowing() || IsConnecting());
    record_->setChecked(IsRecording());
}

void LiveSources::ShowStatus(const QString& text) {
    form_.Controls().Text4->setText(text);
}

void LiveSources::MenuFollow() {
    // A checkable entry has already changed its check: the state decides, not the check.
    if (IsFollowing()) {
        Stop();
        return;
    }
    static const QStringList kFilters{QStringLiteral("Log Files (*.kss)"),
                                      QStringLiteral("Text Files (*.txt)"),
                                      QStringLiteral("All Files (*.*)")};
    const std::optional<QString> path =
        form_.Dialogs().GetOpenFileName(&form_, QStringLiteral("Follow Kissfile"), kFilters);
    if (path) {
        Follow(*path);
    } else {
        UpdateActions();
    }
}

void LiveSources::MakeFramer(bool stampArrivals) {
    LiveFramer::Options options;
    options.stampArrivals = stampArrivals;
    options.onNote = [this](const std::string& note) { ShowStatus(QString::fromStdString(note)); };
    framer_ = std::make_unique<LiveFramer>(
        [this](std::span<const std::uint8_t> frame) { OnFrame(frame); }, std::move(options));
}

void LiveSources::Follow(const QString& path) {
    Stop();
    if (form_.IsLoading()) {
        UpdateActions();
        return;
    }
    // Opened before the Open read, so that a file replaced during that read is seen by the
    // next poll; the bytes the Open read took count as read, and a truncation after it
    // shows as a file shorter than they are. The Open read stops after the last complete
    // frame: the writer may be part-way through the next, whose rest the follower reads.
    ::velmira::Status failed;
    std::unique_ptr<FileFollower> follower = FileFollower::Open(path.toStdString(), failed);
    ReadStats read;
    starting_ = true;
    const ::velmira::Status readFailed =
        form_.ReadFileAsNewDataSet(path, &read, ReadEnd::LastFrameEnd);
    starting_ = false;
    if (readFailed || !follower) {
        // The Open read has shown its failure already.
        if (!readFailed && failed) ShowStatus(ui::ShownMessage(*failed));
        UpdateActions();
        return;
    }
    follower_ = std::move(follower);
    follower_->MarkRead(read.bytes);
    MakeFramer(false);
    if (FollowedForm(path) == LogForm::SatnogsText) {
        framer_->ReadSatnogsLines();
    } else if (read.bytes > 0) {
        // The Open read ended between frames, after a FEND: what follows may begin without a
        // FEND of its own when the writer shares one FEND between two frames. A file with no
        // FEND yet was not read, and is framed from its start as an Open would frame it.
        const std::uint8_t fend = kFendByte;
        framer_->Feed(std::span<const std::uint8_t>(&fend, 1));
    }
    pollTimer_->start();
    UpdateActions();
}

void LiveSources::PollFile() {
    if (!follower_) return;
    const FileFollower::PollResult r = follower_->Poll(
        [this](std::span<const std::uint8_t> bytes) { framer_->Feed(bytes); },
        [this](FileFollower::Change change) {
            framer_->Restart();
            const QString file = ui::ShownPath(follower_->Path());
            ShowStatus(
                change == FileFollower::Change::Truncated
                    ? file + QStringLiteral(" was truncated: reading it again from its start")
                    : file + QStringLiteral(" was replaced: reading it again from its start"));
        });
    if (r.error) ShowStatus(ui::ShownMessage(*r.error));
    if (r.bytes > 0) AfterBytes();
}

QString LiveSources::DefaultServer() const {
    const QSettings settings(ui::SettingsFilePath(), QSettings::IniFormat);
    const QString remembered = settings.value(QLatin1String(kServerKey)).toString();
    if (!remembered.isEmpty()) return remembered;
    const std::string folder = form_.Place().folder.toStdString();
    const std::string fromConf =
        LoadSetting(ui::UserConfigFolder().toStdString() + "/conf.ini", kConfServerKey,
                    LoadSetting(folder + "/conf.ini", kConfServerKey, kDefaultServer));
    return QString::fromStdString(fromConf);
}

void LiveSources::MenuConnect() {
    if (IsConnecting()) {
        Stop();
        return;
    }
    QString text = DefaultServer();
    for (;;) {
        const std::optional<QString> answer =
            form_.Dialogs().GetText(&form_, QStringLiteral("Connect to KISS Server"),
                                    QStringLiteral("Server (host:port):"), text);
        if (!answer) break;
        text = answer->trimmed();
        std::string host;
        std::uint16_t port = 0;
        if (ParseHostPort(text.toStdString(), host, port)) {
            QSettings settings(ui::SettingsFilePath(), QSettings::IniFormat);
            settings.setValue(QLatin1String(kServerKey), text);
            Connect(QString::fromStdString(host), port);
            return;
        }
        // Asked again with the text kept, so that a slip is corrected rather than retyped.
        form_.Dialogs().ShowMessage(&form_, QString::fromLatin1(Form1::kProgramTitle),
                                    QStringLiteral("\"%1\" is not host:port").arg(text),
                                    ui::UserDialogs::Icon::Information);
    }
    UpdateActions();
}

void LiveSources::Connect(const QString& host, std::uint16_t port) {
    Stop();
    // Between two files of a load, frames from the server would land amid the selection.
    if (form_.IsLoading()) {
        UpdateActions();
        return;
    }
    host_ = host;
    port_ = port;
    schedule_.Reset();
    MakeFramer(true);
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, [this] { OnConnected(); });
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        const QByteArray bytes = socket_->readAll();
        framer_->Feed(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                          static_cast<std::size_t>(bytes.size())));
        AfterBytes();
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this] { OnConnectionLost(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { OnConnectionLost(); });
    TryConnect();
    UpdateActions();
}

QString LiveSources::ServerName() const {
    return host_.contains(u':') ? QStringLiteral("[%1]:%2").arg(host_).arg(port_)
                                : QStringLiteral("%1:%2").arg(host_).arg(port_);
}

void LiveSources::TryConnect() {
    if (socket_ == nullptr) return;
    connected_ = false;
    ShowStatus(QStringLiteral("Connecting to %1...").arg(ServerName()));
    socket_->connectToHost(host_, port_);
}

void LiveSources::OnConnected() {
    connected_ = true;
    schedule_.Reset();
    // A frame cut off by the loss is not continued by the new connection.
    framer_->Restart();
    ShowStatus(QStringLiteral("Connected to %1").arg(ServerName()));
}

void LiveSources::OnConnectionLost() {
    // One loss raises both an error and a disconnection; the first one counts.
    if (socket_ == nullptr || reconnectTimer_->isActive()) return;
    const QString reason = socket_->error() == QAbstractSocket::UnknownSocketError
                               ? QStringLiteral("closed")
                               : socket_->errorString();
    const int waitMs = schedule_.NextWaitMs();
    ShowStatus(QStringLiteral("Connection to %1 %2: %3; trying again in %4 s")
                   .arg(ServerName(),
                        connected_ ? QStringLiteral("lost") : QStringLiteral("failed"), reason)
                   .arg(waitMs / 1000));
    connected_ = false;
    reconnectTimer_->start(waitMs);
    socket_->abort();
}

void LiveSources::MenuRecord() {
    if (IsRecording()) {
        StopRecording();
        return;
    }
    static const QStringList kFilters{QStringLiteral("Log Files (*.kss)"),
                                      QStringLiteral("All Files (*)")};
    const std::optional<QString> path =
        form_.Dialogs().GetSaveFileName(&form_, QStringLiteral("Record to"), kFilters);
    if (path) {
        StartRecording(*path);
    } else {
        UpdateActions();
    }
}

void LiveSources::StartRecording(const QString& path) {
    if (!IsFollowing() && !IsConnecting()) return;
    StopRecording();
    ::velmira::Status failed;
    std::unique_ptr<FrameRecorder> recorder = FrameRecorder::Open(path.toStdString(), failed);
    // The records that follow would otherwise read back without their reception time, until
    // the stream's next timestamp.
    if (recorder && !form_.State().TimeText.empty())
        failed = recorder->WriteTimeText(form_.State().TimeText);
    if (failed) {
        form_.ReportExportFailure(*failed);
        UpdateActions();
        return;
    }
    recorder_ = std::move(recorder);
    ShowStatus(QStringLiteral("Recording to %1").arg(ui::ShownPath(path)));
    UpdateActions();
}

void LiveSources::StopRecording() {
    recorder_.reset();
    UpdateActions();
}

void LiveSources::Stop() {
    // The status line would otherwise go on saying the source runs, or when it tries again.
    QString stopped;
    if (follower_) {
        stopped = QStringLiteral("Stopped following %1").arg(ui::ShownPath(follower_->Path()));
    } else if (socket_ != nullptr) {
        stopped = connected_ ? QStringLiteral("Disconnected from %1").arg(ServerName())
                             : QStringLiteral("Stopped connecting to %1").arg(ServerName());
    }
    pollTimer_->stop();
    reconnectTimer_->stop();
    follower_.reset();
    if (socket_ != nullptr) {
        // Its signals would come back to a source that is gone.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    connected_ = false;
    framer_.reset();
    StopRecording();
    // What arrived last is charted without waiting for the redraw.
    if (redrawTimer_->isActive()) {
        redrawTimer_->stop();
        form_.RedrawLiveChart();
    }
    if (!stopped.isEmpty()) ShowStatus(stopped);
}

void LiveSources::OnFrame(std::span<const std::uint8_t> frame) {
    if (framer_->IsArrivalStamp(frame)) arrivalLines_.push_back(form_.State().rawLog.LineCount());
    ProcessFrame(form_.State(), frame, stats_);
    if (!recorder_) return;
    if (const ::velmira::Status failed = recorder_->Write(frame)) {
        recorder_.reset();
        UpdateActions();
        // The error box waits in an event loop of its own, where the source would feed the
        // framer again while it is still handing on this frame: shown once the feed is done.
        QMetaObject::invokeMethod(
            this, [this, failure = *failed] { form_.ReportExportFailure(failure); },
            Qt::QueuedConnection);
    }
}

void LiveSources::AfterBytes() {
    // A fresh window has no field chosen yet: the first records are charted as an Open
    // would chart them, with field 3 selected.
    const Form1Controls& c = form_.Controls();
    const bool chosen = std::any_of(c.Option1.begin(), c.Option1.end(),
                                    [](const QRadioButton* o) { return o->isChecked(); });
    if (!chosen && form_.State().records.RecordCount() > 0) {
        form_.Option1_Click(kOpenField);
        c.Option1[kOpenField]->setChecked(true);
    }
    form_.ShowLiveRecords();
    if (!redrawTimer_->isActive()) redrawTimer_->start();
}

}  // namespace velmira
