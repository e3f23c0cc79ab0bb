// The update session: decides whether the user is offered a newer version, runs the update check on a worker
// thread, and, once the user agrees, downloads the installer to the desktop on a thread of its own.
//
// The editor owns one session for its whole life; its notification view ticks it every 15 ms on the UI thread
// (idle) and is its listener. Only the first session of the process that ticks does any of this (the owner).
// "LastUpdateCheck" (seconds since 1970, under Software\BRACKMOOR\<product>\) is written only when the user
// declines the question box or when an installer has been written to the desktop; a check runs when it is more
// than 79200 seconds old.
//
// Threads: everything runs on the UI thread except the check worker (checkForUpdate, which publishes the product
// page, the download address and the state under the session lock), the download thread and the downloader's
// threads (onDownloadEvent, which queues the listener's calls under the session lock for the next idle).
#pragma once

#include "core/CoreThreads.h"
#include "update/http/HttpGet.h"
#include "update/session/IOrvelSessionListener.h"
#include "update/http/SimpleHTTPDownloader.h"
#include "update/session/UpdateSessionState.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace Orvel {

// Maker word of the registry key; value name of the stored decision; seconds a decision holds.
extern const char* const kRegistryMaker;
extern const char* const kLastUpdateCheckValue;
constexpr double kRecheckAfterSeconds = 79200.0;
// Milliseconds after a session's first tick before it does anything.
constexpr uint64_t kStartDelayMs = 1000;
// Largest check reply and cache file read; longest product page kept.
constexpr size_t kMaxCheckReplyBytes = 64 * 1024;
// The check's overall limit, and the download's minimum rate (at least kDownloadMinBytesPerWindow bytes in
// every kDownloadRateWindowMs), on the session's tick clock.
constexpr int kCheckDeadlineMs = 30000;
constexpr int kDownloadRateWindowMs = 60000;
constexpr int64_t kDownloadMinBytesPerWindow = 32 * 1024;
constexpr size_t kMaxCacheFileBytes = 4096;
constexpr size_t kMaxProductPageLength = 2048;

class CUpdateSession {
public:
    // Milliseconds of a monotonic tick (default: the timer service's clock), and seconds since 1970 (default:
    // the system's time).
    using TickClock = std::function<uint64_t()>;
    using WallClock = std::function<int64_t()>;

    // [UI thread] mode 1: offer to download the installer to the desktop; 2: offer to open the update page.
    explicit CUpdateSession(int mode);
    // [UI thread] Ends a running check and download (also from a server that stalls) and waits for every thread.
    ~CUpdateSession();
    CUpdateSession(const CUpdateSession&) = delete;
    CUpdateSession& operator=(const CUpdateSession&) = delete;

    // [UI thread, once, after construction] Product name (registry key and cache folder) and web id, each cut to 128
    // bytes; the packed version (0x10206 is 1.2.6); an opaque context. Reads the product page from the cache.
    void init(const char* productName, const char* webId, int version, void* context);
    // [UI thread] The host-interface text sent as INTERFACE.
    void setInterfaceName(const char* text);

    // [UI thread, every 15 ms] Hands queued download events to the download listener, then one step of the state
    // machine.
    void idle(IOrvelSessionListener* listener);
    // [UI thread] True in state Finished.
    bool isFinished() const;
    // [UI thread] Back to Decide (the views were built again); while a check runs its result is awaited instead.
    void restart();
    // [UI thread] With go, a listener with views of its own: starts the download with listener receiving its events;
    // the state becomes Finished. Otherwise nothing happens.
    void startDownload(bool go, IOrvelSessionListener* listener);
    // [UI thread] No listener call follows once this returns (the notification view calls it from its destructor).
    void detachListener();

    // [worker thread] The downloader's callback, with the session as context. Event 2 writes
    // "LastUpdateCheck"; events 1, 2 and 4 are queued for the download listener. Always 1.
    static int onDownloadEvent(void* context, int event, int reserved, float value, int reserved2);
    // [check worker] Asks the update server. True when an update exists and its address has been stored.
    bool checkForUpdate();
    // [check worker] Writes "0.cache" from the product page.
    void writeCache();
    // [worker thread] Downloads the installer named by the download address to the desktop.
    static uint32_t downloadThread(void* session);

    // [UI thread] What the views show and use.
    int getMode() const { return mode_; }
    // The file the last download wrote ("" when none), and what went wrong with the last failed one (one line
    // for the user; "" when nothing failed). Set before the download's last event reaches the listener.
    std::string getInstallerPath() const;
    std::string getDownloadFailureText() const;
    SessionState getState() const { return static_cast<SessionState>(state_.load()); }
    int getInstanceId() const { return instanceId_; }
    std::string getProductPage() const;
    std::string getDownloadAddress() const;
    // The download address as a full address for the document opener (mode 2): "http://" put back in front
    // (the check removed it); an address naming https is kept. "" without an address, and for any other scheme
    // or a control character (nothing the server names is opened but a web page).
    std::string getDownloadPageUrl() const;
    // [UI thread] Mode 2's acceptance: hands getDownloadPageUrl to the system's document opener. False (nothing
    // opened) when it is empty.
    bool openDownloadPage() const;

    // [UI thread, before the first idle] The update server as "host" or "host:port" (port 80 otherwise); null, empty
    // or invalid: no server, and every check ends at once without traffic. The build's setting is the default.
    void setServer(const char* hostAndPort);
    // [UI thread, before the first idle] The tick clock also times the check's and the download's overall limits.
    void setClocks(TickClock tick, WallClock wall);
    // [UI thread, before the first idle] The check's time limits (totalMs kCheckDeadlineMs by default); the download's
    // are the downloader's (a minimum rate of kDownloadMinBytesPerWindow per kDownloadRateWindowMs by default).
    void setCheckTimeouts(const HttpTimeouts& timeouts);
    CSimpleHTTPDownloader& downloader() { return downloader_; }

    // [UI thread] Waits until a running check (or download) has ended; for callers that must not go on before.
    void waitForCheck();
    void waitForDownload();

private:
    void apply(SessionEvent event);
    void deliverEvents();
    void decide();
    void startCheck();
    void finishCheck(bool found);
    void offer(IOrvelSessionListener* listener);
    void beginDownload(IOrvelSessionListener* listener);
    void runDownload();
    void queueEvent(int event, float value);
    void failDownload(const std::string& text);
    void writeLastUpdateCheck();
    void readCache();
    std::string cacheFolder() const;
    void makeKeyPath(char* out) const;

    // Fixed at construction and init.
    int32_t instanceId_;
    int32_t mode_;
    char productName_[129] = {};
    char webId_[129] = {};
    uint32_t version_ = 0;
    void* context_ = nullptr;
    std::string serverHost_;
    int serverPort_ = 80;
    HttpTimeouts checkTimeouts_;
    TickClock tickClock_;
    WallClock wallClock_;

    // UI thread only.
    bool hasFirstTick_ = false;
    uint64_t firstTick_ = 0;
    Core::Threads::WorkerThread* checkWorker_ = nullptr;
    Core::Threads::ThreadHandle downloadThread_ = nullptr;

    // Under lock_ (state_ is also read without it).
    mutable Core::Threads::CriticalSection lock_;
    std::atomic<int32_t> state_{static_cast<int32_t>(SessionState::Decide)};
    bool checkRunning_ = false;
    std::string interfaceName_;
    std::string downloadAddress_;
    std::string productPage_;
    std::string installerPath_;
    std::string failureText_;
    IOrvelSessionListener* downloadListener_ = nullptr;
    struct PendingEvent {
        int event;
        float value;
    };
    static constexpr int kMaxPendingEvents = 8;
    PendingEvent pending_[kMaxPendingEvents] = {};
    int pendingCount_ = 0;

    std::atomic<bool> downloadRunning_{false};
    CHttpGet checkGet_;
    CSimpleHTTPDownloader downloader_;
};

} // namespace Orvel
