// The older generation of the update notifier: a polled client that asks the update server's checkUpdate.php
// whether an update exists, reports its progress as status texts looked up by key through a callback object,
// asks the user with message boxes and saves the installer (which the server sends as the check's reply) to the
// desktop. Nothing in the plug-in creates one; it shares the installer downloader's connection.
//
// Threads: run loops on the caller's thread; stop may come from any other thread.
#pragma once

#include "core/CoreMessageBox.h"
#include "core/CoreThreads.h"
#include "update/http/HTTPConnection.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Orvel {

// What the client reports to and asks of its owner (on run's thread).
class IUpdateClientCallback {
public:
    virtual ~IUpdateClientCallback() = default;
    virtual void showStatusWithPercent(const char* text, int percent) = 0;
    virtual void showStatus(const char* text) = 0;
    virtual void showProgress(float fraction) = 0;
    virtual void storeCheckTime(int64_t secondsSince1970) = 0;
    virtual void updateAvailable() = 0;
    // The display text of a key (connection-state names and the "NTC_..." message-box texts); null reads as "".
    virtual const char* lookupText(const char* key) = 0;
};

class CUpdateClient {
public:
    // Milliseconds of a tick (wrapping at 2^32; default: the timer service's clock) and seconds since 1970.
    using TickClock = std::function<uint32_t()>;
    using WallClock = std::function<int64_t()>;

    // [owner] parentWindow owns the message boxes (null: none); product, version and interface texts are sent
    // as PRODUCT, VERSION and INTERFACE; callback may be null (every text is then "NO_CALLBACK"); host and port
    // name the update server. The client waits 2000 ms (from construction) before its first request.
    CUpdateClient(Core::WindowHandle parentWindow, const char* product, const char* version,
                  const char* interfaceName, IUpdateClientCallback* callback, const char* serverHost,
                  uint16_t serverPort);
    ~CUpdateClient();
    CUpdateClient(const CUpdateClient&) = delete;
    CUpdateClient& operator=(const CUpdateClient&) = delete;

    // [owning thread, blocks] One cycle: steps every 10 ms until the cycle ends (no update, declined,
    // downloaded, failed) or stop is called.
    void run();
    // [any thread, not run's own] Ends a running cycle, its connection included, and returns once run has returned.
    // A stopped client stays stopped.
    void stop();
    bool isBusy() const { return busy_.load(); }

    // [owner, before run] Clocks; the connection (its time limits and body limit).
    void setClocks(TickClock tick, WallClock wall);
    CHTTPConnection& connection() { return connection_; }

    // Cycle states.
    static constexpr int kCycleUpdateCheck = 1;

private:
    bool step();
    const char* text(const char* key);
    int64_t now() const { return wallClock_(); }
    bool saveInstaller(std::vector<char>& body);

    Core::WindowHandle parentWindow_;
    std::string product_, version_, interface_;
    IUpdateClientCallback* callback_;
    std::string serverHost_;
    uint16_t serverPort_;
    TickClock tickClock_;
    WallClock wallClock_;

    bool startPause_ = true;
    uint32_t tick_ = 0;
    int cycleState_ = kCycleUpdateCheck;
    CHTTPConnection connection_;
    bool goAhead_ = false;
    bool asked_ = false;
    std::atomic<bool> busy_{false};
    Core::Threads::CriticalSection clientLock_;
    std::atomic<bool> stopRequested_{false};
};

} // namespace Orvel
