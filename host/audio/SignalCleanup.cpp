#include "host/audio/SignalCleanup.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace Host {

namespace {

constexpr int kSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGXFSZ};
constexpr int kSlots = 8; // a render enters two files at most

// A slot is free, being filled or emptied (by the main thread), or holds a path the handler removes.
enum SlotState : int { kFree, kFilling, kEntered };

struct Slot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX] = {};
};

static_assert(std::atomic<int>::is_always_lock_free, "the handler reads the marks");

Slot gSlots[kSlots];

// Removes the files entered and ends the program as the signal does: the signal raised again with its default
// action, held back while its handler runs, ends the program once it returns.
void removeEnteredFiles(int signal, siginfo_t* info, void*)
{
    // The kernel raises SIGXFSZ at a write past the file size limit as if the program had sent it itself; the
    // write fails, and its failure is reported (and the file removed) as any failed write's.
    if (signal == SIGXFSZ && info != nullptr && info->si_code == SI_USER && info->si_pid == ::getpid())
        return;
    for (Slot& slot : gSlots)
        if (slot.state.load(std::memory_order_acquire) == kEntered)
            ::unlink(slot.path);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    ::sigaction(signal, &fallback, nullptr);
    ::raise(signal);
}

void fillSignalSet(sigset_t& set)
{
    sigemptyset(&set);
    for (int signal : kSignals)
        sigaddset(&set, signal);
}

} // namespace

void installSignalCleanup()
{
    struct sigaction action {};
    action.sa_sigaction = removeEnteredFiles;
    fillSignalSet(action.sa_mask); // one signal at a time
    action.sa_flags = SA_SIGINFO;
    for (int signal : kSignals) {
        struct sigaction before {};
        if (::sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
}

bool CSignalCleanupEntry::set(const char* path)
{
    clear();
    if (path == nullptr || ::strnlen(path, PATH_MAX) >= PATH_MAX)
        return false;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (gSlots[i].state.compare_exchange_strong(expected, kFilling, std::memory_order_acquire)) {
            std::strcpy(gSlots[i].path, path);
            gSlots[i].state.store(kEntered, std::memory_order_release);
            slot_ = i;
            return true;
        }
    }
    return false;
}

void CSignalCleanupEntry::clear()
{
    if (slot_ < 0)
        return;
    gSlots[slot_].state.store(kFree, std::memory_order_release);
    slot_ = -1;
}

CSignalsHeld::CSignalsHeld()
{
    sigset_t held;
    fillSignalSet(held);
    ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

CSignalsHeld::~CSignalsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

} // namespace Host
