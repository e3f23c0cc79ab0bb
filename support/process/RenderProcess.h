// Runs a program (the built oxr-render) as a process of its own, the way a shell runs one in the foreground
// (interrupt, quit, termination, hang-up and the file size signal at their default actions, no signal held back),
// with this process's working folder, umask and limits unless given others: standard input fed from a
// function (which may also signal the process), standard output kept or handed to a function as it comes,
// either of them a descriptor of the caller's instead (a file opened as a shell's "<", ">>" or "1<>" opens it),
// standard error kept (on a pseudo-terminal when asked) or a descriptor of the caller's too ("2>>", "2<>"), and the
// process's peak resident memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace HostTests {

struct ProcessOptions {
    std::vector<std::string> environment;             // "NAME=VALUE" entries added to (or replacing) this one's
    std::function<void(int fd)> feed;                 // writes standard input, then it is closed; none: empty
    std::function<void(int fd, pid_t pid)> drive;     // in place of feed: also given the process, to signal it
    std::function<void(const char*, size_t)> consume; // takes standard output as it comes; none: kept in out
    bool terminal = false;                            // standard error is a pseudo-terminal
    int umask = -1;                                   // the file mode creation mask; -1: this one's
    int64_t fileSizeLimit = -1;                       // RLIMIT_FSIZE in bytes (a write past it fails); -1: this one's
    bool noCoreDump = false;                          // RLIMIT_CORE 0: a signal that dumps core leaves no file
    std::string workingFolder;                        // the folder the program starts in; empty: this one's
    int standardInput = -1;                           // a descriptor in place of the fed pipe; -1: the pipe
    int standardOutput = -1;                          // a descriptor in place of the kept pipe; -1: the pipe
    int standardError = -1;                           // a descriptor in place of the kept pipe (or terminal)
};

struct ProcessResult {
    int status = -1;        // exit status; 128 + the signal when a signal ended it
    std::string out;        // standard output (unless consumed)
    std::string err;        // standard error (what the terminal received, with a terminal; none on a descriptor)
    uint64_t outBytes = 0;  // bytes on standard output
    long peakResidentKb = 0;
};

ProcessResult runProgram(const std::string& program, const std::vector<std::string>& args,
                         const ProcessOptions& options = ProcessOptions());

// The oxr-render this build made.
std::string renderProgram();

} // namespace HostTests
