#include "cli/LiveCommands.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "cli/CliCommon.h"
#include "live/FileFollower.h"
#include "live/FrameRecorder.h"
#include "live/LiveFramer.h"
#include "live/Reconnect.h"
#include "live/TcpStream.h"
#include "state/ByteSink.h"
#include "state/Error.h"
#include "streaming/StreamingExport.h"

namespace velmira {

namespace {

// A followed file is looked at this often: frames appear well within half a second.
constexpr auto kFollowInterval = std::chrono::milliseconds(100);
constexpr int kReadWaitMs = 200;

class StandardOutputSink final : public ByteSink {
  public:
    void Write(std::string_view bytes) override {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) Failed(errno);
    }
    // Hands what was written to the reader at once; false when standard output failed.
    bool Flush() {
        if (std::fflush(stdout) != 0) Failed(errno);
        return !error_;
    }
    // Why standard output failed first; empty while it has not.
    const Status& Failure() const { return error_; }

  private:
    void Failed(int errorNumber) {
        if (!error_) error_ = Error{"-", "cannot write", std::strerror(errorNumber)};
    }

    Status error_;
};

// The frames of the source go to the recording (when asked for) and the CSV.
class LiveRun {
  public:
    LiveRun(const std::string& decimalSeparator, bool stampArrivals,
            const std::optional<SourceFilter>& sourceFilter)
        : decimalSeparator_(decimalSeparator),
          sourceFilter_(sourceFilter),
          framer_([this](std::span<const std::uint8_t> f) { OnFrame(f); },
                  {.stampArrivals = stampArrivals, .clock = {}, .onNote = &Note}) {}

    bool StartRecording(const std::string& path) {
        Status error;
        recorder_ = FrameRecorder::Open(path, error);
        if (!recorder_) Note(error->Message());
        return recorder_ != nullptr;
    }
    // Writes the CSV header, once the source has been reached: a source that cannot be
    // reached at first leaves standard output empty. False when it cannot be written.
    bool Begin() {
        exporter_.emplace(StreamingExport::Outputs{
            .csv = &out_, .decimalSeparator = decimalSeparator_, .sourceFilter = sourceFilter_});
        return Flush();
    }
    void Feed(std::span<const std::uint8_t> bytes) { framer_.Feed(bytes); }
    // A followed file may be a SatNOGS text export, known by its first line.
    void DetectForm() { framer_.DetectForm(); }
    void Restart() { framer_.Restart(); }
    // Sends the lines decoded so far; false when an output failed, which has been said.
    bool Flush() {
        if (exporter_) exporter_->Flush();
        if (!out_.Flush()) {
            if (!outFailureSaid_) Note(out_.Failure()->Message());
            outFailureSaid_ = true;
            return false;
        }
        return !recordFailed_;
    }

  private:
    void OnFrame(std::span<const std::uint8_t> frame) {
        // A frame that is not in the recording gets no CSV line, so that the CSV never
        // holds a record that reading the recording again would not give.
        if (recordFailed_ || !exporter_) return;
        if (recorder_) {
            if (const Status s = recorder_->Write(frame)) {
                Note(s->Message());
                recordFailed_ = true;
                return;
            }
        }
        exporter_->OnFrame(frame);
    }

    std::string decimalSeparator_;
    std::optional<SourceFilter> sourceFilter_;
    StandardOutputSink out_;
    std::optional<StreamingExport> exporter_;
    std::unique_ptr<FrameRecorder> recorder_;
    bool recordFailed_ = false;
    bool outFailureSaid_ = false;
    LiveFramer framer_;
};

int Follow(const std::string& path, LiveRun& run) {
    Status error;
    const std::unique_ptr<FileFollower> follower = FileFollower::Open(path, error);
    if (!follower) {
        Note(error->Message());
        return kExitIo;
    }
    if (!run.Begin()) return kExitIo;
    run.DetectForm();
    bool unreadable = false;
    for (;;) {
        const FileFollower::PollResult r =
            follower->Poll([&run](std::span<const std::uint8_t> bytes) { run.Feed(bytes); },
                           [&](FileFollower::Change change) {
                               Note(path +
                                    (change == FileFollower::Change::Truncated ? " was truncated"
                                                                               : " was replaced") +
                                    "; reading it again from its start");
                               run.Restart();
                           });
        if (r.error && !unreadable) Note(r.error->Message());
        unreadable = r.error.has_value();
        if (!run.Flush()) return kExitIo;
        std::this_thread::sleep_for(kFollowInterval);
    }
}

int Serve(const LiveOptions& options, LiveRun& run) {
    const std::string& server = *options.server;
    ReconnectSchedule schedule;
    // Says why the server is out of reach and waits before the next attempt.
    const auto waitAfter = [&schedule](const std::string& reason) {
        const int wait = schedule.NextWaitMs();
        Note(reason + "; trying again in " + std::to_string(wait / 1000) + " s");
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
    };
    bool everConnected = false;
    std::vector<std::uint8_t> buffer(std::size_t{1} << 16);
    for (;;) {
        Status error;
        const std::unique_ptr<TcpStream> stream =
            TcpStream::Connect(options.host, options.port, error);
        if (!stream) {
            if (!everConnected) {
                Note(error->Message());
                return kExitIo;
            }
            waitAfter(error->Message());
            continue;
        }
        if (everConnected) Note("connected again to " + server);
        if (!everConnected && !run.Begin()) return kExitIo;
        everConnected = true;
        schedule.Reset();
        run.Restart();
        for (;;) {
            const ByteStream::ReadResult r = stream->Read(buffer, kReadWaitMs);
            if (r.bytes > 0) run.Feed(std::span(buffer).first(r.bytes));
            if (!run.Flush()) return kExitIo;
            if (!r.closed) continue;
            if (!options.reconnect) return kExitOk;
            waitAfter(r.error ? r.error->Message() : server + ": connection closed by the server");
            break;
        }
    }
}

}  // namespace

int RunLive(const LiveOptions& options, const std::string& decimalSeparator) {
    LiveRun run(decimalSeparator, options.server.has_value(), options.sourceFilter);
    if (options.recordPath && !run.StartRecording(*options.recordPath)) return kExitIo;
    if (options.followPath) return Follow(*options.followPath, run);
    return Serve(options, run);
}

}  // namespace velmira
