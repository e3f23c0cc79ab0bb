/*
 * Connects the update session to the three visible views. While attached, a timer calls onTimer,
 * which lets the session run one step with this object as its listener; the session answers
 * through the listener methods, and those change the views. The user's choices travel the other
 * way, from the badge or the box into showQuestion, acceptOffer and declineOffer, and on to
 * startDownload. Badge, box and meter are reached through pointers that stay null until setViews,
 * so each use checks them first.
 */
#include "update/views/CUpdateNotification.h"

#include "toolkit/views/CViewContainer.h"
#include "update/views/CProgressMeter.h"
#include "update/views/CUpdateInfoIcon.h"
#include "update/views/CUpdateMessageBox.h"
#include "update/session/UpdateSession.h"

#include <cmath>
#include <cstring>

namespace Orvel {

CUpdateNotification::CUpdateNotification(const CViewRect& size, CUpdateSession* s) : Vesto::CView(size), session(s)
{
}

// The copy points at the same three views instead of cloning them, and its listener base starts
// fresh. Its timer is registered when the copy itself is attached.
CUpdateNotification::CUpdateNotification(const CUpdateNotification& other)
    : Vesto::CView(other),
      IOrvelSessionListener(),
      Vesto::CTimerObject(other),
      Vesto::Vesto_Animation(other),
      session(other.session),
      infoIcon(other.infoIcon),
      messageBox(other.messageBox),
      progressMeter(other.progressMeter)
{
}

CUpdateNotification::~CUpdateNotification()
{
    // The session is told first, so that it does not keep a listener that is about to disappear.
    // Unregistering the timer here as well as in removed covers destruction while still attached.
    if (session != nullptr)
        session->detachListener();
    TimerService::unregisterTimer(this);
}

void CUpdateNotification::draw(CPaintContext*)
{
    // There is nothing to paint, so the mark is simply cleared.
    setDirty(false);
}

bool CUpdateNotification::attached(Vesto::CView* parent)
{
    TimerService::registerTimer(this, kTimerIntervalMs, false);
    return Vesto::CView::attached(parent);
}

bool CUpdateNotification::removed(Vesto::CView* parent)
{
    TimerService::unregisterTimer(this);
    return Vesto::CView::removed(parent);
}

bool CUpdateNotification::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CUpdateNotification") == 0 || Vesto::CView::isTypeOf(name));
}

Vesto::CView* CUpdateNotification::newCopy() const
{
    return new CUpdateNotification(*this);
}

void CUpdateNotification::onTimer(int)
{
    if (session != nullptr)
        session->idle(this);
}

void CUpdateNotification::setViews(CUpdateInfoIcon* icon, CUpdateMessageBox* box, CProgressMeter* meter)
{
    infoIcon = icon;
    messageBox = box;
    progressMeter = meter;
}

// ---- Listener ----

void CUpdateNotification::showUpdateAvailable()
{
    if (infoIcon != nullptr)
        infoIcon->setVisible(true);
}

void CUpdateNotification::onDownloadProgress(float fraction)
{
    if (progressMeter == nullptr)
        return;
    progressMeter->setTargetFraction(fraction);
    progressMeter->setDirty(true);
}

void CUpdateNotification::onDownloadFinished()
{
    // The detail is set before the box appears, so its first draw already has the right line.
    // Without a session it is empty and drawDetail skips it.
    if (messageBox != nullptr)
        messageBox->setDetail(session != nullptr ? session->getInstallerPath() : std::string());
    showBox(CUpdateMessageBox::kFinished);
}

void CUpdateNotification::onDownloadFailed()
{
    if (messageBox != nullptr)
        messageBox->setDetail(session != nullptr ? session->getDownloadFailureText() : std::string());
    showBox(CUpdateMessageBox::kFailed);
}

void CUpdateNotification::showBox(int boxState)
{
    if (infoIcon != nullptr)
        infoIcon->setVisible(false);
    if (messageBox != nullptr) {
        // State before visibility: the box picks its title, text and buttons from the state, and
        // would otherwise be shown with those of the previous one.
        messageBox->setBoxState(boxState);
        messageBox->setVisible(true);
    }
    if (progressMeter != nullptr)
        progressMeter->setVisible(false);
}

// ---- Actions ----

void CUpdateNotification::showQuestion()
{
    showBox(CUpdateMessageBox::kQuestion);
}

void CUpdateNotification::declineOffer()
{
    if (infoIcon != nullptr)
        infoIcon->setVisible(true);
    if (messageBox != nullptr)
        messageBox->setVisible(false);
    if (progressMeter != nullptr)
        progressMeter->setVisible(false);
    if (session != nullptr)
        session->startDownload(false, this);
}

void CUpdateNotification::acceptOffer()
{
    if (session == nullptr)
        return;
    // Mode 2 downloads nothing here: the session gets false, the same answer as on "Cancel", and
    // then opens the page. The box hides itself after this call returns.
    if (session->getMode() == 2) {
        if (progressMeter != nullptr)
            progressMeter->setVisible(false);
        session->startDownload(false, this);
        session->openDownloadPage();
        return;
    }
    if (progressMeter != nullptr) {
        progressMeter->setVisible(true);
        // Only the target returns to 0. The shown fraction eases back from where it was, so after
        // an attempt that stopped at 0.6 the next draw shows 0.54. This comes before startDownload
        // so that it cannot overwrite progress reported by the new download.
        progressMeter->setTargetFraction(0.0f);
        progressMeter->setDirty(true);
    }
    session->startDownload(true, this);
}

// ---- Building ----

CUpdateNotification* createUpdateViews(Vesto::CViewContainer* parent, const CViewPoint& iconPosition,
                                       CUpdateSession* session)
{
    if (parent == nullptr)
        return nullptr;
    const double w = parent->getViewSize().getWidth();
    const double h = parent->getViewSize().getHeight();
    // Done before the notification exists, so its timer cannot step the session ahead of the
    // restart.
    if (session != nullptr && !session->isFinished())
        session->restart();

    // The rectangle lies wholly at negative coordinates, outside the parent's visible area, so the
    // view covers nothing although it has to be attached for its timer.
    auto* notification = new CUpdateNotification(CViewRect(-100, -100, -10, -10), session);
    notification->setVisible(false);
    parent->addView(notification);
    parent->bringToFront(notification);

    auto* icon = new CUpdateInfoIcon(CViewRect(iconPosition.x, iconPosition.y, iconPosition.x + CUpdateInfoIcon::kWidth,
                                               iconPosition.y + CUpdateInfoIcon::kHeight),
                                     notification);
    icon->setVisible(false);
    parent->addView(icon);

    // The box keeps this mode for the wording of its question, while acceptOffer asks the session
    // again. Without a session, 1 selects the download wording.
    auto* box = new CUpdateMessageBox(CViewRect(0, 0, w, h), notification, session != nullptr ? session->getMode() : 1);
    box->setVisible(false);
    parent->addView(box);

    auto* meter = new CProgressMeter(CViewRect(w - CProgressMeter::kWidth, h - CProgressMeter::kHeight, w, h),
                                     notification);
    meter->setVisible(false);
    parent->addView(meter);

    // Last, once all three exist; until this call the listener methods find null pointers and
    // leave the views alone.
    notification->setViews(icon, box, meter);
    return notification;
}

} // namespace Orvel
