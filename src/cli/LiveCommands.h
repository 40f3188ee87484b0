#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "state/SourceFilter.h"

namespace velmira {

// What a live run of the command-line tool reads and where it records.
struct LiveOptions {
    std::optional<std::string> followPath;  // --follow LOGFILE
    std::optional<std::string> server;      // --kiss-tcp HOST:PORT, as given
    std::string host;                       // the server's host and port, parsed from it
    std::uint16_t port = 0;
    bool reconnect = true;                  // false: --no-reconnect
    std::optional<std::string> recordPath;  // --record-to FILE.kss
    std::optional<SourceFilter> sourceFilter;  // --source CALL[-SSID]
};

// Reads the live source of options (with host and port parsed from the server text), writing the
// CSV header and then one CSV line per beacon to standard output, flushed as it is decoded, with
// notes (truncation, connection loss, dropped frames) on standard error. Runs until interrupted;
// with
// --no-reconnect it ends when the server closes the connection. decimalSeparator is the exports'
// separator. Returns the exit status: 0 when the server closed under --no-reconnect, 1 when the
// source cannot be opened or reached at first, or an output cannot be written.
int RunLive(const LiveOptions& options, const std::string& decimalSeparator);

}  // namespace velmira
