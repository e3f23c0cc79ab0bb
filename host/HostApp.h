// oxr-render from its arguments to its exit status: parse the command line, refuse an output that names an input,
// load the effect, resolve the settings, read the input, prepare the effect, load the preset and apply the
// settings, measure the latency, render, write the output and print the report. Every check on the input happens
// before anything is rendered or written. --help, --version and --list-parameters print and stop.
#pragma once

#include "host/EffectLoader.h"

#include <ostream>

namespace Host {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,         // a file could not be read or written, the plug-in not loaded, or the effect failed
    kExitUsage = 2,           // bad command line or parameter setting, or an output that names an input
    kExitLatencyMismatch = 3, // the output is written, but its delay is not the reported latency
};

// [main thread] Runs oxr-render; messages go to err, the report to out.
int runHost(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const EffectLoader& loader);

} // namespace Host
