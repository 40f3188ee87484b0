#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "state/Error.h"
#include "state/FsPath.h"

namespace velmira {

// Reads a log that another program is still writing: what is there, then what is appended,
// each time Poll is called. A file that shrinks or is written again in place (truncated) or
// is another file under the same name (replaced, as a rotating logger does) is read again
// from its start; a replaced file is first read to its end through the file held open.
class FileFollower {
  public:
    enum class Change { None, Truncated, Replaced };
    struct PollResult {
        Change change = Change::None;  // what happened to the file since the last poll
        std::uint64_t bytes = 0;       // bytes read in this poll
        Status error;                  // the file cannot be read now; Poll may be tried again
    };
    // Which file a name stands for: device and file number, where the system has them.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t number = 0;
        bool operator==(const Identity&) const = default;
    };
    using BytesHandler = std::function<void(std::span<const std::uint8_t>)>;

    // Opens path; nullptr and error set when it cannot be opened or is not a regular file.
    static std::unique_ptr<FileFollower> Open(const std::string& path, Status& error);

    // Takes a file opened and not yet read; use Open.
    FileFollower(std::string path, FilePtr file);

    using ChangeHandler = std::function<void(Change)>;
    // Reads what the file holds beyond what was read, handing it to onBytes in pieces. On a
    // replacement onBytes first gets the rest of the file held open (what was appended to it
    // before it was renamed away); then, on a truncation or replacement, onChange is told
    // (when given) and onBytes gets the file's new content from its start. While no file has
    // the name, the one held open is read on and error says that the name is missing.
    PollResult Poll(const BytesHandler& onBytes, const ChangeHandler& onChange = {});

    // Counts the file's first bytes as read, as when another reader took them: the next
    // poll reads on from there, or starts over if the file is then shorter or its bytes up to
    // there have changed.
    void MarkRead(std::uint64_t bytes);

    const std::string& Path() const { return path_; }
    // Bytes of the file read so far (since its last truncation or replacement).
    std::uint64_t Position() const { return position_; }

  private:
    // Reads the file held open from position_ to its end.
    void ReadOn(const BytesHandler& onBytes, PollResult& result);
    // Whether the bytes before position_ are no longer the ones read there.
    bool RewrittenInPlace();
    void KeepTail(std::span<const std::uint8_t> bytes);

    std::string path_;
    FilePtr file_;
    std::uint64_t position_ = 0;
    Identity identity_;
    std::vector<std::uint8_t> buffer_;
    std::vector<std::uint8_t> tail_;  // the last bytes read, which end at position_
};

}  // namespace velmira
