// velmira-cli: reads KISS logs as the window's Open command does and writes the CSV
// export, the telemetry report or a summary, for scripts and for machines without a display.
// It streams: frames go to the exports as they are read and are not kept, so memory does not
// grow with the logs. The command line becomes one CliRun (Options.h); each mode carries it
// out in its own file (Modes.h, LiveCommands.h).

#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/LiveCommands.h"
#include "cli/Modes.h"
#include "cli/Options.h"
#include "state/CommandLine.h"

namespace {

using namespace velmira;

// Takes the command line (UTF-8); returns the exit status of the run it asks for.
int Run(int argc, char** argv) {
    CliRun run;
    if (const std::optional<int> status = ParseCommandLine(argc, argv, run)) return *status;
    switch (run.mode) {
        case CliMode::LimitsCheck:
            return RunLimitsCheck(run);
        case CliMode::Live:
            // A live run never ends by itself: its lines must reach a pipe at once.
            return RunLive(run.live, ExportSeparatorFromEnvironment());
        case CliMode::Predict:
            return RunPredict(run);
        case CliMode::Batch:
            break;
    }
    return RunBatch(run);
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything is opened: a closed standard output must not become the recording.
    if (!velmira::OpenStandardDescriptors()) return kExitIo;
    // Every export and message is bytes: the CSV's CR LF must reach standard output as it is.
    velmira::SetBinaryStandardOutput();
    try {
        std::vector<std::string> args = velmira::Utf8Arguments(argc, argv);
        std::vector<char*> utf8Argv = velmira::ArgumentPointers(args);
        return Run(static_cast<int>(args.size()), utf8Argv.data());
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "velmira-cli: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmira-cli: %s\n", e.what());
    }
    return kExitIo;
}
