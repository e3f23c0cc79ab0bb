/*
 * Holds the state transitions as a pure function: it keeps nothing between calls, and the caller
 * stores the result. The session calls it under its own lock, so that state and checkRunning
 * belong together.
 */
#include "update/session/UpdateSessionState.h"

namespace Orvel {

SessionState nextSessionState(SessionState state, SessionEvent event, bool checkRunning)
{
    switch (event) {
    case SessionEvent::Restart:
        return checkRunning ? state : SessionState::Decide;
    case SessionEvent::CheckDue:
        return state == SessionState::Decide ? SessionState::StartCheck : state;
    case SessionEvent::CheckNotDue:
        return state == SessionState::Decide ? SessionState::Finished : state;
    case SessionEvent::CheckStarted:
        return state == SessionState::StartCheck ? SessionState::Busy : state;
    case SessionEvent::UpdateFound:
        return state == SessionState::Busy ? SessionState::Offer : state;
    case SessionEvent::NoUpdate:
        return state == SessionState::Busy ? SessionState::Finished : state;
    case SessionEvent::OfferTaken:
        return state == SessionState::Offer ? SessionState::Busy : state;
    // These two end in Finished from any state, while the events above except Restart act in one
    // state only.
    case SessionEvent::OfferAnswered:
    case SessionEvent::DownloadStarted:
        return SessionState::Finished;
    }
    return state;
}

} // namespace Orvel
