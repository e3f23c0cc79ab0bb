// The interface through which the update session reaches its user interface (the update notification views).
//
// Every call comes on the UI thread, from CUpdateSession::idle or CUpdateSession::startDownload's caller's
// tick: the download's events, raised on the downloader's threads, are queued by the session and handed over by
// its next idle call, in the order they were raised.
#pragma once

#include "core/CoreMessageBox.h"

namespace Orvel {

class IOrvelSessionListener {
public:
    virtual ~IOrvelSessionListener() = default;

    // True when the listener shows the offer and the download in views of its own; false lets the session ask
    // with a message box.
    virtual bool hasOwnGui() = 0;
    // The owner window of the session's message box (may be null).
    virtual Core::WindowHandle getParentWindow() = 0;
    // An update is available: show the offer.
    virtual void showUpdateAvailable() = 0;
    // Fraction 0 to 1 of the installer received (0 while its size is unknown).
    virtual void onDownloadProgress(float fraction) = 0;
    // The installer is on the desktop.
    virtual void onDownloadFinished() = 0;
    // The download failed; nothing was written.
    virtual void onDownloadFailed() = 0;
};

} // namespace Orvel
