/*
 * Buffers a file's output in memory: a caller reserves room, writes into it directly and commits
 * the bytes it used. KissWriter reserves the worst-case size of a frame, escapes the frame into
 * that room and commits only what it filled.
 */
#include "KissOutput.h"

#include <stdexcept>

namespace genkiss {
namespace {

constexpr std::size_t kBufferSize = std::size_t{8} << 20;

}  // namespace

OutputFile::OutputFile(const std::string& path)
    : path_(path), file_(std::fopen(path.c_str(), "wb")), buffer_(kBufferSize) {
    if (!file_) throw std::runtime_error("cannot open " + path + " for writing");
}

std::uint8_t* OutputFile::Reserve(std::size_t n) {
    // Flushing first keeps the earlier bytes in order. The buffer grows only when n alone exceeds
    // it.
    if (used_ + n > buffer_.size()) {
        Flush();
        if (n > buffer_.size()) buffer_.resize(n);
    }
    return buffer_.data() + used_;
}

void OutputFile::Flush() {
    if (used_ == 0) return;
    // On a short write, used_ stays unchanged and the buffered bytes are not counted as flushed.
    if (std::fwrite(buffer_.data(), 1, used_, file_.get()) != used_) {
        throw std::runtime_error("cannot write " + path_);
    }
    flushed_ += used_;
    used_ = 0;
}

void OutputFile::Close() {
    Flush();
    // release() hands the handle over, so Closer does not close it a second time.
    if (std::fclose(file_.release()) != 0) throw std::runtime_error("cannot write " + path_);
}

void KissWriter::Write(std::span<const std::uint8_t> frame) {
    // Worst case: every byte escaped, plus both FENDs.
    std::uint8_t* const begin = out_.Reserve(2 * frame.size() + 2);
    std::uint8_t* p = begin;
    // An opening FEND is written for the first frame, and before every frame when FENDs are not
    // shared.
    if (!sharedFends_ || !opened_) *p++ = kFend;
    opened_ = true;
    for (const std::uint8_t b : frame) {
        if (b == kFend) {
            *p++ = kFesc;
            *p++ = kTfend;
        } else if (b == kFesc) {
            *p++ = kFesc;
            *p++ = kTfesc;
        } else {
            *p++ = b;
        }
    }
    *p++ = kFend;
    out_.Commit(static_cast<std::size_t>(p - begin));
}

}  // namespace genkiss
