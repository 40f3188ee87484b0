#pragma once

// The window's live sources, kept apart from its own commands: "Follow Kissfile..." reads a
// log that is still being written, "Connect to KISS Server..." reads a KISS TCP server, and
// "Record to..." appends what either brings to a log. Everything runs on the window's thread,
// driven by timers and the socket's signals. Unused, it leaves the window as it was.

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "live/Reconnect.h"
#include "loading/KissReader.h"

class QAction;
class QTcpSocket;
class QTimer;

namespace velmira {

class FileFollower;
class Form1;
class FrameRecorder;
class LiveFramer;

class LiveSources : public QObject {
    Q_OBJECT

  public:
    // How often a followed file is looked at: frames appended show within half a second.
    static constexpr int kPollMs = 100;
    // The least time between two chart redraws: a chart of many rows costs more than the
    // frames that arrive meanwhile.
    static constexpr int kRedrawMs = 250;
    // The server asked for when neither the settings nor conf.ini name one (direwolf's port).
    static constexpr const char* kDefaultServer = "localhost:8001";

    // Adds the File menu entries to form, and becomes its child.
    explicit LiveSources(Form1& form);
    ~LiveSources() override;
    LiveSources(const LiveSources&) = delete;
    LiveSources& operator=(const LiveSources&) = delete;

    QAction* FollowAction() const { return follow_; }
    QAction* ConnectAction() const { return connect_; }
    QAction* RecordAction() const { return record_; }

    // Reads the file at path as a new data set, as Open does, then what is appended to it,
    // until Stop. Stops a running source first. A file that cannot be read is reported in
    // the status line and not followed. Does nothing while a load is running.
    void Follow(const QString& path);
    // Connects to host:port and decodes what the server sends, connecting again after a
    // loss, until Stop. Stops a running source first; the records decoded so far stay. Does
    // nothing while a load is running.
    void Connect(const QString& host, std::uint16_t port);
    // Appends every frame that arrives from now on to the log at path (made when missing),
    // preceded by the current reception time when there is one. Needs a running source;
    // a file that cannot be opened is reported as the exports report theirs.
    void StartRecording(const QString& path);
    // Stops the source and the recording; the records decoded stay.
    void Stop();
    void StopRecording();

    bool IsFollowing() const { return follower_ != nullptr; }
    bool IsConnecting() const { return socket_ != nullptr; }
    bool IsRecording() const { return recorder_ != nullptr; }
    // The raw frame log's lines (0-based, ascending) that are timestamps of a frame's
    // arrival made by the window, not sent by the source. Only grows, as the log does.
    const std::vector<std::size_t>& ArrivalStampLines() const { return arrivalLines_; }

    // The server the connect dialog offers: the last one connected to, else conf.ini's
    // KISS_SERVER (the user's own, then the program's), else kDefaultServer.
    QString DefaultServer() const;

  private:
    void AddFileMenuEntries();
    void MenuFollow();
    void MenuConnect();
    void MenuRecord();
    void MakeFramer(bool stampArrivals);
    void PollFile();
    void TryConnect();
    void OnConnected();
    void OnConnectionLost();
    void OnFrame(std::span<const std::uint8_t> frame);
    // After a piece of the stream: the view follows, the chart is redrawn soon.
    void AfterBytes();
    void ShowStatus(const QString& text);
    void UpdateActions();
    QString ServerName() const;

    Form1& form_;
    QAction* follow_ = nullptr;         // owned by the File menu (Qt parent)
    QAction* connect_ = nullptr;        // owned by the File menu (Qt parent)
    QAction* record_ = nullptr;         // owned by the File menu (Qt parent)
    QTimer* pollTimer_ = nullptr;       // owned by this (Qt parent)
    QTimer* redrawTimer_ = nullptr;     // owned by this (Qt parent)
    QTimer* reconnectTimer_ = nullptr;  // owned by this (Qt parent)
    QTcpSocket* socket_ = nullptr;      // owned by this (Qt parent) while connecting
    std::unique_ptr<FileFollower> follower_;
    std::unique_ptr<LiveFramer> framer_;
    std::unique_ptr<FrameRecorder> recorder_;
    ReconnectSchedule schedule_;
    ReadStats stats_;
    std::vector<std::size_t> arrivalLines_;
    QString host_;
    std::uint16_t port_ = 0;
    bool connected_ = false;
    bool starting_ = false;  // our own Open read runs: its ReadingSelection is no Open
};

}  // namespace velmira
