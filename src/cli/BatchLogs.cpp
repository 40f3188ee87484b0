/*
 * Feeds the logs of a batch run to an exporter, either one after another (ReadAll) or interleaved
 * as a merge asks for them (ReadMerged). A stream cannot be read twice, so a First pass copies
 * each stream's blocks into spooled_ and later passes replay those copies. Rewind takes files back
 * to their start instead. Open must run first, since it sizes spooled_ and frameless_ to the logs.
 * Only the Writing pass records bad lines and frameless flags.
 */
#include "cli/BatchLogs.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
// The Windows C runtime names these with an underscore; the macros let the terminal check below
// build on both platforms.
#define isatty _isatty
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace velmira {

namespace {

// The pieces logs are read in when merged: small, since each log holds one piece's beacons
// waiting while the merge takes the others'.
constexpr std::size_t kMergeReadSize = std::size_t{64} << 10;

}  // namespace

Status BatchLogs::Open(const std::vector<std::string>& paths) {
    for (const std::string& log : paths) {
        Status error;
        // The first log that fails to open ends the loop; logs opened before it stay in inputs_.
        inputs_.push_back(LogInput::Open(log, true, error));
        if (!inputs_.back()) return error;
    }
    // Progress is drawn only when standard error is a terminal, so a redirected standard error
    // gets no carriage-return lines.
    showProgress_ = isatty(fileno(stderr)) != 0;
    spooled_.resize(inputs_.size());
    frameless_.assign(inputs_.size(), false);
    return std::nullopt;
}

Status BatchLogs::EndLog(StreamingExport& exporter, std::size_t i, Pass pass) {
    if (Status failed = exporter.EndLog()) {
        failed->path = inputs_[i]->Path();
        return failed;
    }
    // Recording only in the Writing pass keeps the counting and repeat passes from adding the same
    // bad lines again.
    if (pass == Pass::Writing && exporter.LastBadLines().count > 0)
        badLines_.emplace_back(inputs_[i]->Path(), exporter.LastBadLines());
    if (pass == Pass::Writing) frameless_[i] = exporter.LastLog().NoFrame();
    return std::nullopt;
}

Status BatchLogs::ReadAll(StreamingExport& exporter, Pass pass,
                          const std::function<void(std::size_t)>& onLogStart) {
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        LogInput& in = *inputs_[i];
        if (onLogStart) onLogStart(i);
        // With nothing kept, as for an empty stream or when no First pass ran, a stream is read
        // through ReadBlocks like a file.
        if (in.IsStream() && pass != Pass::First && !spooled_[i].empty()) {
            for (const auto& block : spooled_[i]) exporter.Feed(block);
            if (const Status s = EndLog(exporter, i, pass)) return s;
            continue;
        }
        ReadProgress progress;
        if (showProgress_) {
            progress = [&in](std::uint64_t done, std::uint64_t total) {
                // Only inputs of at least 32 MiB report; 10 MiB done of 64 MiB prints 15%.
                if (total >= (std::uint64_t{32} << 20))
                    std::fprintf(stderr, "\rreading %s: %3d%%", in.Path().c_str(),
                                 static_cast<int>(done * 100 / total));
            };
        }
        const bool keep = pass == Pass::First && in.IsStream();
        const Status status = ReadBlocks(
            in,
            [&](std::span<const std::uint8_t> block) {
                exporter.Feed(block);
                if (keep) spooled_[i].emplace_back(block.begin(), block.end());
            },
            progress);
        // Returns to the line's start and erases it, clearing the progress text.
        if (showProgress_) std::fprintf(stderr, "\r\033[K");
        if (status) return status;
        if (const Status s = EndLog(exporter, i, pass)) return s;
    }
    return std::nullopt;
}

Status BatchLogs::NextMergedPiece(std::size_t i, Pass pass, std::span<std::uint8_t> buffer,
                                  std::size_t& next, std::span<const std::uint8_t>& piece) {
    LogInput& in = *inputs_[i];
    // Cleared first, so a replayed stream past its last kept piece yields an empty piece, which
    // ReadMerged takes as that log's end.
    piece = {};
    if (in.IsStream() && pass != Pass::First && !spooled_[i].empty()) {
        if (next < spooled_[i].size()) piece = spooled_[i][next++];
        return std::nullopt;
    }
    Status error;
    piece = {buffer.data(), in.Read(buffer, error)};
    if (error) return error;
    // Copied out because the next read reuses buffer.
    if (pass == Pass::First && in.IsStream() && !piece.empty())
        spooled_[i].emplace_back(piece.begin(), piece.end());
    return std::nullopt;
}

Status BatchLogs::ReadMerged(MergingExport& merged, Pass pass) {
    std::vector<std::size_t> next(inputs_.size(), 0);
    // One 64 KiB buffer serves every read of every log.
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(kMergeReadSize);
    // Each round feeds every log for as long as the merge wants it, then drains what the merge can
    // emit.
    while (!merged.Done()) {
        for (std::size_t i = 0; i < inputs_.size(); ++i) {
            while (merged.Wants(i)) {
                std::span<const std::uint8_t> piece;
                if (const Status s =
                        NextMergedPiece(i, pass, {buffer.get(), kMergeReadSize}, next[i], piece))
                    return s;
                if (piece.empty()) {
                    if (Status failed = merged.EndLog(i)) {
                        failed->path = inputs_[i]->Path();
                        return failed;
                    }
                    break;
                }
                merged.Feed(i, piece);
            }
        }
        merged.Drain();
    }
    // Only the Writing pass records bad lines and frameless flags, as ReadAll does.
    if (pass != Pass::Writing) return std::nullopt;
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        if (merged.BadLinesOf(i).count > 0)
            badLines_.emplace_back(inputs_[i]->Path(), merged.BadLinesOf(i));
    for (std::size_t i = 0; i < inputs_.size(); ++i) frameless_[i] = merged.FindingsOf(i).NoFrame();
    return std::nullopt;
}

Status BatchLogs::Rewind() {
    // Streams are skipped: later passes replay the bytes the First pass kept.
    for (const auto& in : inputs_)
        if (!in->IsStream())
            if (const Status s = in->Rewind()) return s;
    return std::nullopt;
}

}  // namespace velmira
