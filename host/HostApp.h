// oxr-render from its arguments to its exit status: parse the command line, refuse an output that names an input
// or that cannot be written, load the effect, resolve the settings, open the input and the output, prepare the
// effect, load the preset and apply the settings, measure the latency on a second instance set up the same way,
// then render block by block from the input to the output through the first, and print the report. What can be checked before rendering is checked before; what only reading
// shows (a sample that is not a number or too large, a stream cut short) stops the render, and the output file is
// not written (on standard output, the stream ends where it stands).
// --help, --version and --list-parameters print and stop.
#pragma once

#include "host/effects/EffectLoader.h"

#include <ostream>

namespace Host {

enum ExitStatus : int {
    kExitOk = 0,
    kExitFailure = 1,         // a file could not be read or written, the plug-in not loaded, or the effect failed
    kExitUsage = 2,           // bad command line or parameter setting, or an output that names an input
    kExitLatencyMismatch = 3, // the output is written, but its delay is not the reported latency
};

// The program's standard streams, as far as the render reads and writes them itself.
struct HostConsole {
    int input = 0;         // what "-" as the input reads
    int output = 1;        // what "-o -" writes
    int error = 2;         // what err writes to: the report for "-o -", and every message
    bool progress = false; // err is a terminal: show the render's progress on it
};

// [main thread] Runs oxr-render; messages (and the progress line) go to err, the report to out (to err when the
// output file goes to standard output).
int runHost(int argc, const char* const* argv, std::ostream& out, std::ostream& err, const EffectLoader& loader,
            const HostConsole& console = HostConsole());

} // namespace Host
