#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "state/ByteSink.h"
#include "state/RawFrameLog.h"

namespace velmira {

// Appends one line of the raw frame log text to out: timeText, " | ", the frame's bytes as
// two upper-case hex digits each, CR LF. WriteRawFrameLog and the streaming export both
// write through it, so their bytes cannot differ.
void AppendRawFrameLine(std::string& out, std::string_view timeText,
                        std::span<const std::uint8_t> frame);

// Writes the raw frame log as text to sink, one AppendRawFrameLine per frame. Write failures
// are the sink's to keep.
void WriteRawFrameLog(const RawFrameLog& log, ByteSink& sink);

}  // namespace velmira
