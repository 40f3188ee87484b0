#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "state/ByteSink.h"
#include "state/Error.h"

namespace velmira {

// An output file that appears whole or not at all. A regular (or not yet existing) target
// is written to a temporary file beside it and renamed over it by Commit(); a target that
// exists and is not a regular file (a terminal, a pipe, /dev/null) is written directly.
// A symbolic link is followed: the file it names is replaced, and the link stays.
// Destroying an uncommitted output removes the temporary file.
class AtomicOutputFile final : public ByteSink {
  public:
    ~AtomicOutputFile() override;

    // Opens the output for path (UTF-8). Fails when the folder is missing or read-only,
    // the path is a directory, or the file cannot be created.
    static std::unique_ptr<AtomicOutputFile> Open(const std::string& path, Status& error);
    // Wraps standard output; Commit flushes it.
    static std::unique_ptr<AtomicOutputFile> StandardOutput();

    void Write(std::string_view bytes) override;

    // Flushes and closes, then renames the temporary file over the target.
    // Returns the first write, flush, close or rename failure, naming the path.
    Status Commit();

    const std::string& Path() const { return path_; }

  private:
    AtomicOutputFile() = default;
    Status Fail(const char* action, int err);
    void Discard();

    std::string path_;
    std::string target_;    // the file replaced on commit: path_, or the file a link names
    std::string tempPath_;  // empty when writing directly
    std::FILE* file_ = nullptr;
    bool ownsFile_ = true;
    int writeError_ = 0;
    std::string buffer_;
};

}  // namespace velmira
