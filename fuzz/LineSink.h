// A sink that counts the line structure of generated text without keeping it.
#pragma once

#include <cstddef>
#include <string_view>

#include "fuzz/Check.h"
#include "state/ByteSink.h"

namespace velmira::fuzz {

// Every export ends its lines with CR LF and never writes a bare CR or LF, so counting the
// pairs, the lines whose last field mark is ";" and the stray breaks checks the layout of
// outputs of any size at the cost of one pass.
class LineSink final : public ByteSink {
  public:
    FUZZ_UNTRACED void Write(std::string_view text) override {
        for (const char c : text) {
            if (c == '\n') {
                if (prev_ == '\r') {
                    ++lines;
                    if (prev2_ == ';') ++semicolonLines;
                } else {
                    ++strayBreaks;
                }
            } else if (prev_ == '\r') {
                ++strayBreaks;
            }
            prev2_ = prev_;
            prev_ = c;
            ++bytes;
        }
    }

    // True when the text is empty or its last line is ended by CR LF.
    bool EndsWithLineBreak() const { return bytes == 0 || (prev2_ == '\r' && prev_ == '\n'); }

    std::size_t bytes = 0;
    std::size_t lines = 0;           // CR LF pairs
    std::size_t semicolonLines = 0;  // ";" CR LF
    std::size_t strayBreaks = 0;     // CR without LF, LF without CR

  private:
    char prev_ = 0;
    char prev2_ = 0;
};

}  // namespace velmira::fuzz
