// The update notifier's views in the editor's window: an invisible notification that ticks the update session
// every 15 ms through the toolkit's timer service and is the session's listener, a pulsing "Update available"
// badge, a message box drawn over the whole editor (the offer and the download's result) and a progress meter in
// the bottom-right corner. createUpdateViews adds all four to the editor's frame; the frame owns them, the
// notification holds plain pointers to the other three.
//
// [UI thread] Everything here runs on the UI thread: the session hands the download's events (raised on its download
// threads) to its listener from idle, which the notification's timer calls, in the order they were raised.
#pragma once

#include "toolkit/views/CView.h"
#include "toolkit/views/TimerService.h"
#include "toolkit/views/VestoClock.h"
#include "update/session/IOrvelSessionListener.h"

namespace Vesto {
class CViewContainer;
}

namespace Orvel {

class CProgressMeter;
class CUpdateInfoIcon;
class CUpdateMessageBox;
class CUpdateSession;

class CUpdateNotification : public Vesto::CView,
                            public IOrvelSessionListener,
                            public Vesto::CTimerObject,
                            public Vesto::Vesto_Animation {
public:
    // Milliseconds between two steps of the session.
    static constexpr int kTimerIntervalMs = 15;

    CUpdateNotification(const CViewRect& size, CUpdateSession* session);
    // The same session and the same three views.
    CUpdateNotification(const CUpdateNotification& other);
    // The session hears nothing more from this listener; the timer is unregistered.
    ~CUpdateNotification() override;

    // ---- View ----
    void draw(CPaintContext* context) override; // draws nothing
    // The 15 ms timer runs from attached to removed.
    bool attached(Vesto::CView* parent) override;
    bool removed(Vesto::CView* parent) override;
    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CUpdateNotification"; }

    // ---- Timer ----
    // One step of the session (nothing without one).
    void onTimer(int elapsedMs) override;

    // ---- The session's listener ----
    bool hasOwnGui() override { return true; }
    Core::WindowHandle getParentWindow() override { return nullptr; }
    // The badge shows.
    void showUpdateAvailable() override;
    // The meter eases towards fraction.
    void onDownloadProgress(float fraction) override;
    // The box reports the result (state 1 or 2) with the file the session wrote or what went wrong; badge and
    // meter hide.
    void onDownloadFinished() override;
    void onDownloadFailed() override;

    // ---- The views' actions ----
    // The question's "OK": mode 2 opens the update page in the browser; otherwise the meter shows and the download
    // starts. Nothing without a session.
    void acceptOffer();
    // The badge was clicked: the question shows, the badge and the meter hide.
    void showQuestion();
    // The question's "Cancel": back to the badge; the session is told no (which changes nothing), so the offer
    // stays available.
    void declineOffer();

    CUpdateSession* getSession() const { return session; }
    CUpdateInfoIcon* getInfoIcon() const { return infoIcon; }
    CUpdateMessageBox* getMessageBox() const { return messageBox; }
    CProgressMeter* getProgressMeter() const { return progressMeter; }
    void setViews(CUpdateInfoIcon* icon, CUpdateMessageBox* box, CProgressMeter* meter);

private:
    // The box in boxState; badge and meter hidden.
    void showBox(int boxState);

    CUpdateSession* session;
    CUpdateInfoIcon* infoIcon = nullptr;
    CUpdateMessageBox* messageBox = nullptr;
    CProgressMeter* progressMeter = nullptr;
};

// [UI thread] Adds the four views to parent (badge at iconPosition, box over the whole parent, meter in its
// bottom-right corner; all but the invisible notification hidden) and returns the notification. A session that has not
// finished starts again from its decision.
CUpdateNotification* createUpdateViews(Vesto::CViewContainer* parent, const CViewPoint& iconPosition,
                                       CUpdateSession* session);

} // namespace Orvel
