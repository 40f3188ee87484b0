#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace genkiss {

inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

// A file written through one large buffer: logs of hundreds of megabytes are written in
// big blocks rather than frame by frame.
class OutputFile {
  public:
    // Creates or truncates path; throws std::runtime_error when it cannot be opened.
    explicit OutputFile(const std::string& path);

    // Returns room for at least n bytes; Commit says how many of them were filled.
    std::uint8_t* Reserve(std::size_t n);
    void Commit(std::size_t n) { used_ += n; }

    // Bytes written so far, buffered ones included.
    std::uint64_t Size() const { return flushed_ + used_; }

    // Flushes and closes; throws std::runtime_error on any write error. Without it the
    // destructor still closes the file, but a failed write then goes unnoticed.
    void Close();

  private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    void Flush();

    std::string path_;
    std::unique_ptr<std::FILE, Closer> file_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0;
    std::uint64_t flushed_ = 0;
};

// Writes frames to a KISS log: escapes FEND and FESC and puts FENDs around each frame.
class KissWriter {
  public:
    // With sharedFends, one FEND both closes a frame and opens the next (C0 f1 C0 f2 C0);
    // otherwise each frame gets its own pair (C0 f1 C0 C0 f2 C0), as most ground stations
    // write them.
    KissWriter(OutputFile& out, bool sharedFends) : out_(out), sharedFends_(sharedFends) {}

    // Writes one frame, KISS command byte first. An empty frame is written as adjacent FENDs.
    void Write(std::span<const std::uint8_t> frame);

  private:
    OutputFile& out_;
    bool sharedFends_;
    bool opened_ = false;
};

}  // namespace genkiss
