/*
 * Checks the --limits file alone: exits 0 when it has no bad line, otherwise the I/O status.
 */
#include "cli/CliCommon.h"
#include "cli/LimitsOptions.h"
#include "cli/Modes.h"

namespace velmira {

int RunLimitsCheck(const CliRun& run) {
    bool good = false;
    if (const Status failed = CheckLimitsFile(*run.limitsPath, good)) return Fail(*failed);
    return good ? kExitOk : kExitIo;
}

}  // namespace velmira
