// What a render leaves when a signal stops it: nothing. The files it writes under temporary names (the output's
// "NAME.partial-XXXXXX", a factory preset's copy in $TMPDIR) are kept in a table of fixed buffers while they exist;
// on SIGINT (Ctrl-C), SIGQUIT (Ctrl-\), SIGTERM, SIGHUP or SIGXFSZ a handler removes them and the program ends as
// the signal ends it, so the shell sees 128 + the signal (130, 131, 143, 129, 153). The handler does nothing but
// unlink(2), restore the default action and re-raise, which are safe in a signal handler; the table is filled and
// emptied through atomic marks. A write past the file size limit (ulimit -f) raises SIGXFSZ too: that one leaves
// the program running, and the write fails (EFBIG), which the writer reports, removing its file.
//
//     installSignalCleanup();                 // main(), before anything is written
//     CSignalCleanupEntry entry;
//     {
//         CSignalsHeld held;                  // no signal between making the file and entering it
//         fd = mkstemp(name);
//         entry.set(name);
//     }
//     ...
//     unlink(name);
//     entry.clear();
#pragma once

#include <csignal>

namespace Host {

// [main thread] Installs the handler for SIGINT, SIGQUIT, SIGTERM, SIGHUP and SIGXFSZ. A signal the program was started with set to
// be ignored (nohup, a background job without job control) stays ignored.
void installSignalCleanup();

// One entry of the table: a file to remove when a signal ends the program. Without installSignalCleanup (tests
// that run the host in their own process) entries are kept but nothing acts on them.
class CSignalCleanupEntry {
public:
    CSignalCleanupEntry() = default;
    ~CSignalCleanupEntry() { clear(); }
    CSignalCleanupEntry(const CSignalCleanupEntry&) = delete;
    CSignalCleanupEntry& operator=(const CSignalCleanupEntry&) = delete;

    // [main thread] Enters path (the one entered before, if any, is left). False when it cannot be entered: a
    // path longer than a path can be, or a full table.
    bool set(const char* path);
    // [main thread] Leaves the table: the file is gone, or has its final name.
    void clear();

private:
    int slot_ = -1;
};

// [main thread] Holds the signals the handler takes back from the calling thread while alive; one that comes
// meanwhile is delivered when it ends.
class CSignalsHeld {
public:
    CSignalsHeld();
    ~CSignalsHeld();
    CSignalsHeld(const CSignalsHeld&) = delete;
    CSignalsHeld& operator=(const CSignalsHeld&) = delete;

private:
    sigset_t previous_;
};

} // namespace Host
