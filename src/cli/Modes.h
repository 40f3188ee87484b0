#pragma once

#include "cli/Options.h"

// The modes of velmira-cli, each in a file of its own, which main chooses among by
// CliRun::mode. A live run goes to RunLive (LiveCommands.h).

namespace velmira {

// Checks the limits file of run (--limits FILE alone), telling each bad line on standard
// error. Returns the exit status: 0 when the file has no bad line, 1 when it has any or
// cannot be read (told).
int RunLimitsCheck(const CliRun& run);

// Reads the logs of run and writes the exports, the summary and the notes it asks for; with
// run.merge, as several stations' logs of the same passes. Every log and output is opened
// before anything is written, so a failure leaves nothing behind. Returns the exit status:
// 0 success; 1 a log, the limits or an output failed, or no log gave a frame (told); 2 a
// record number outside the records (told).
int RunBatch(const CliRun& run);

// Writes the passes of run's satellite over its station from run.predictFromUnix for
// run.predictHours on standard output (--predict), reading no log. Returns the exit status:
// 0 success; 1 the TLE file cannot be read or holds no set of the satellite, or standard
// output cannot be written (told).
int RunPredict(const CliRun& run);

}  // namespace velmira
