#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "loading/LogInput.h"
#include "loading/SatnogsLog.h"
#include "state/Error.h"
#include "streaming/MergingExport.h"
#include "streaming/StreamingExport.h"

namespace velmira {

// The log files of a batch run, all opened before anything is written, and read in passes: a
// first pass that counts, the pass that writes, and one after it for the merge's raw frame
// log. A stream reads once, so the first pass keeps its bytes for the passes after it.
class BatchLogs {
  public:
    // What a pass does besides reading.
    enum class Pass {
        First,    // keeps each stream's bytes for the passes after it
        Writing,  // takes the streams' kept bytes; keeps what each log held besides frames
        Again,    // takes the streams' kept bytes; keeps nothing
    };

    // Opens the logs at paths, in that order ("-" is standard input). Fails with the first
    // that cannot be opened.
    Status Open(const std::vector<std::string>& paths);

    // The number of logs, and the path of log i as given.
    std::size_t Size() const { return inputs_.size(); }
    const std::string& Path(std::size_t i) const { return inputs_[i]->Path(); }

    // Reads every log, one after another, into exporter, telling onLogStart (when set) of
    // each log's index before its bytes. On a terminal, a large file's progress is shown on
    // standard error. Fails with the first log that cannot be read (its path set).
    Status ReadAll(StreamingExport& exporter, Pass pass,
                   const std::function<void(std::size_t)>& onLogStart = {});

    // Reads every log into merged, log i only while merged.Wants(i), so that one piece of
    // each is held. Fails as ReadAll does.
    Status ReadMerged(MergingExport& merged, Pass pass);

    // Takes every log that is a file back to its start for the next pass; a stream is
    // taken from the bytes the first pass kept. Fails with the first that cannot.
    Status Rewind();

    // The bad lines of each SatNOGS export that had any (its path, them), in log order, as
    // the pass that writes found them.
    const std::vector<std::pair<std::string, BadLines>>& BadLinesByLog() const { return badLines_; }
    // Whether log i held bytes but gave no frame (LogFindings::NoFrame) in the pass that
    // writes.
    bool Frameless(std::size_t i) const { return frameless_[i]; }

  private:
    Status EndLog(StreamingExport& exporter, std::size_t i, Pass pass);
    // Takes the next piece of log i for the merge into piece (empty at its end): read into
    // buffer, or the stream's kept piece next, which it then moves past.
    Status NextMergedPiece(std::size_t i, Pass pass, std::span<std::uint8_t> buffer,
                           std::size_t& next, std::span<const std::uint8_t>& piece);

    std::vector<std::unique_ptr<LogInput>> inputs_;
    bool showProgress_ = false;
    // The bytes of each stream, kept by a first pass for the passes after it.
    std::vector<std::vector<std::vector<std::uint8_t>>> spooled_;
    std::vector<std::pair<std::string, BadLines>> badLines_;
    std::vector<bool> frameless_;
};

}  // namespace velmira
