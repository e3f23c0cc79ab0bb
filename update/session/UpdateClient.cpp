/*
 * Drives an update check from the first pause to the saved installer. run repeats step until it
 * reports the end of the cycle; each step advances the connection once, shows its state through
 * the callback and acts on it. The user's consent travels back through goAhead_, which the next
 * step hands to the connection. run holds clientLock_ throughout, so stop signals through an
 * atomic flag and the connection first, and only then waits for the lock.
 */
#include "update/session/UpdateClient.h"

#include "core/CoreDirectory.h"
#include "core/CoreSpecialFolders.h"
#include "platform/plat_timer.h"
#include "update/http/DownloadAddress.h"
#include "update/http/InstallerFile.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace Orvel {

namespace {

constexpr uint32_t kStartPauseMs = 2000;
constexpr int kStepIntervalMs = 10;
const char* const kNoCallbackText = "NO_CALLBACK";

} // namespace

CUpdateClient::CUpdateClient(Core::WindowHandle parentWindow, const char* product, const char* version,
                             const char* interfaceName, IUpdateClientCallback* callback, const char* serverHost,
                             uint16_t serverPort)
    : parentWindow_(parentWindow), product_(product ? product : ""), version_(version ? version : ""),
      interface_(interfaceName ? interfaceName : ""), callback_(callback), serverHost_(serverHost ? serverHost : ""),
      serverPort_(serverPort), tickClock_([] { return static_cast<uint32_t>(plat_timer_now()); }),
      wallClock_([] { return static_cast<int64_t>(time(nullptr)); })
{
    // The lock must exist before run or stop enters it.
    clientLock_.create();
    tick_ = tickClock_();
}

CUpdateClient::~CUpdateClient()
{
    // Returns only after run has left its loop, so the lock and the other members are no longer in
    // use when they are destroyed.
    stop();
    clientLock_.destroy();
}

void CUpdateClient::setClocks(TickClock tick, WallClock wall)
{
    if (tick) {
        tickClock_ = std::move(tick);
        // A reading of the previous clock means nothing to the new one, so the start pause is
        // counted again from here.
        tick_ = tickClock_();
    }
    if (wall)
        wallClock_ = std::move(wall);
}

void CUpdateClient::run()
{
    Core::Threads::ScopedLock lock(clientLock_);
    busy_.store(true);
    while (!stopRequested_.load()) {
        // The second test of the flag spares a stopped client the sleep.
        if (step() || stopRequested_.load())
            break;
        Core::Threads::sleep(kStepIntervalMs);
    }
    busy_.store(false);
}

void CUpdateClient::stop()
{
    stopRequested_.store(true);
    // Called without the lock: run keeps it for the whole cycle, so taking it first would mean
    // waiting for the cycle to end by itself.
    connection_.stop();
    // run holds the client lock for its whole loop: entering it waits for run to return.
    Core::Threads::ScopedLock lock(clientLock_);
}

const char* CUpdateClient::text(const char* key)
{
    if (callback_ == nullptr)
        return kNoCallbackText;
    const char* found = callback_->lookupText(key);
    return found ? found : "";
}

bool CUpdateClient::step()
{
    if (startPause_) {
        if (callback_)
            callback_->showStatus(text("LIVE_INIT"));
        const uint32_t now = tickClock_();
        // The unsigned difference survives the wrap of the tick: from 0xFFFFFF00 to 0x6D0 it is
        // 0x7D0, which is 2000, and the pause ends.
        if (now - tick_ >= kStartPauseMs) {
            startPause_ = false;
            tick_ = now;
        }
        return false;
    }
    if (cycleState_ != kCycleUpdateCheck)
        return false;

    char path[kMaxRequestTargetLength + 1];
    const int length = snprintf(path, sizeof(path), "checkUpdate.php?PLATFORM=%s&INTERFACE=%s&PRODUCT=%s&VERSION=%s",
                                kPlatformName, interface_.c_str(), product_.c_str(), version_.c_str());
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path))
        path[0] = '\0'; // refused by the connection: the cycle ends as a failure

    // Fresh for every step; only the LIVE_READY case of the same step reads it.
    std::vector<char> body;
    const int state = connection_.stepConnection(serverHost_.c_str(), serverPort_, path[0] ? path : nullptr,
                                                 goAhead_, &body);
    if (callback_) {
        const char* status = text(connectionStateName(state));
        // The display text itself chooses the form: one with a '%' gets the number and a progress
        // call, another is shown as it is.
        if (strchr(status, '%') != nullptr) {
            const int64_t expected = connection_.expected();
            // 512 of 2048 bytes give 25. An unknown size gives 0, which also avoids dividing by
            // zero, and the clamp below holds the result within 0 to 100.
            int percent = expected > 0 ? static_cast<int>(connection_.received() * 100 / expected) : 0;
            percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
            callback_->showStatusWithPercent(status, percent);
            callback_->showProgress(static_cast<float>(percent) * 0.01f);
        } else {
            callback_->showStatus(status);
        }
    }

    switch (state) {
    case LIVE_READY: {
        if (callback_)
            callback_->showStatusWithPercent(text("LIVE_RECEIVING_DATA"), 100);
        const bool written = saveInstaller(body);
        // The check time is stored only once the file is written; a failed save ends the cycle
        // without it.
        if (written && callback_)
            callback_->storeCheckTime(now());
        asked_ = false;
        connection_.resetConnection();
        if (written)
            Core::showFrameMessageBox(parentWindow_, Core::kMessageBoxError, text("NTC_DOWNLOAD_COMPLETE_H"), "%s",
                                      text("NTC_DOWNLOAD_COMPLETE_B"));
        return true;
    }
    case LIVE_WAITING_FOR_CONFIRMATION:
        // This state can come back on later steps, 10 ms apart; asked_ keeps the message box from
        // opening again each time.
        if (asked_)
            return false;
        asked_ = true;
        if (callback_)
            callback_->updateAvailable();
        if (Core::showFrameMessageBox(parentWindow_, Core::kMessageBoxYesNo, text("NTC_UPDATE_AVAILABLE_H"), "%s",
                                      text("NTC_UPDATE_AVAILABLE_B"))) {
            // Takes effect on the next step, which passes it to stepConnection.
            goAhead_ = true;
            return false;
        }
        if (callback_)
            callback_->storeCheckTime(now());
        goAhead_ = false;
        connection_.resetConnection();
        return true;
    case LIVE_NO_UPDATE_NEEDED:
        if (callback_)
            callback_->storeCheckTime(now());
        connection_.resetConnection();
        return true;
    // Ends the cycle like the case above, but stores no check time because no answer was obtained.
    case LIVE_NOT_CONNECTED:
        connection_.resetConnection();
        return true;
    default:
        return false;
    }
}

bool CUpdateClient::saveInstaller(std::vector<char>& body)
{
    std::string name;
    // Only the name produced by makeSafeFileName is joined to the desktop folder, never the
    // connection's own text. An empty body creates no file.
    if (body.empty() || !makeSafeFileName(connection_.fileName().c_str(), name))
        return false;
    char desktop[Core::kSpecialFolderPathCapacity];
    Core::getSpecialFolderPath(desktop, sizeof(desktop), Core::kSpecialFolderDesktop, nullptr);
    if (desktop[0] == '\0')
        return false;
    // A new file beside what the desktop holds; nothing there is replaced.
    CInstallerFile file;
    // The order is fixed by the short circuit: nothing is written unless begin succeeded, and
    // commit runs only after the whole body was written.
    return file.begin(desktop, name) && file.write(body.data(), body.size()) && file.commit();
}

} // namespace Orvel
