#pragma once

#include "state/ByteSink.h"
#include "state/RawFrameLog.h"

namespace velmira {

// Writes the raw frame log as text to sink: per frame its time text, " | ", its bytes as
// two upper-case hex digits each, CR LF. Write failures are the sink's to keep.
void WriteRawFrameLog(const RawFrameLog& log, ByteSink& sink);

}  // namespace velmira
