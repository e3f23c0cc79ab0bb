// The update session's state machine: its states and the one function that moves between them.
#pragma once

#include <cstdint>

namespace Orvel {

enum class SessionState : int32_t {
    Finished = -1,  // nothing more happens until a restart
    Decide = 0,     // read "LastUpdateCheck" and decide whether to check
    StartCheck = 1, // start the check worker
    Offer = 2,      // the check found an update: offer it
    Busy = 3,       // the check runs, or the offer is with the views or the question box
};

enum class SessionEvent {
    Restart,         // the views were built again
    CheckDue,        // the stored decision is more than 79200 s old
    CheckNotDue,     // it is not
    CheckStarted,    // the check worker has been started
    UpdateFound,     // the check worker found an update and stored its address
    NoUpdate,        // the check worker found none, or the check failed
    OfferTaken,      // the offer goes to the views or into a question box
    OfferAnswered,   // the question box was answered
    DownloadStarted, // the user agreed in the views
};

// [any thread] The state that event leads to from state. checkRunning: a check worker is still running; a
// restart then leaves the state as it is, so that the running check delivers its result and no second worker
// starts. Events that do not apply to a state leave it as it is.
SessionState nextSessionState(SessionState state, SessionEvent event, bool checkRunning);

} // namespace Orvel
