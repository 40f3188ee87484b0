/*
 * Escapes each frame into the reused escaped_ string and hands it to the ByteSink in one write.
 */
#include "gen_kiss/KissWriter.h"

namespace genkiss {

void KissWriter::Write(std::span<const std::uint8_t> frame) {
    escaped_.clear();
    if (!sharedFends_ || !opened_) escaped_.push_back(static_cast<char>(kFend));
    opened_ = true;
    for (const std::uint8_t b : frame) {
        if (b == kFend) {
            escaped_.push_back(static_cast<char>(kFesc));
            escaped_.push_back(static_cast<char>(kTfend));
        } else if (b == kFesc) {
            escaped_.push_back(static_cast<char>(kFesc));
            escaped_.push_back(static_cast<char>(kTfesc));
        } else {
            escaped_.push_back(static_cast<char>(b));
        }
    }
    escaped_.push_back(static_cast<char>(kFend));
    out_.Write(escaped_);
    // Counts escaped bytes and FENDs, so that the total matches what the sink received.
    size_ += escaped_.size();
}

}  // namespace genkiss
