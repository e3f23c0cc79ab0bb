/*
 * Drives an update check and an installer download from a periodic tick. Each idle call first
 * hands over queued download events, then takes at most one step: decide from the stored time,
 * start the check worker, or offer what it found. The download threads never call the listener;
 * they store results under lock_ and queue events for a later idle. Clocks, server and names have
 * to be set before the first idle, because the worker threads use them.
 */
#include "update/session/UpdateSession.h"

#include "core/CoreDirectory.h"
#include "core/CoreMessageBox.h"
#include "core/CoreRegistry.h"
#include "core/CoreSpecialFolders.h"
#include "framework/ProductIdentity.h"
#include "platform/plat_timer.h"
#include "update/http/DownloadAddress.h"
#include "update/session/KeyValueReply.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#ifndef ORVEL_UPDATE_SERVER
#define ORVEL_UPDATE_SERVER ""
#endif

namespace Orvel {

const char* const kRegistryMaker = kProductRegistryMaker;
const char* const kLastUpdateCheckValue = "LastUpdateCheck";

namespace {

// Process-wide: the sessions alive, the last instance id handed out (ids are never reused) and the owner.
std::atomic<int32_t> g_liveSessions{0};
std::atomic<int32_t> g_lastInstanceId{0};
// The first session gets id 1 (fetch_add returns the old 0), so -1 can't match a session and means
// that there is no owner.
std::atomic<int32_t> g_ownerId{-1};

// Cuts text to 128 bytes. strncpy adds no terminator when it cuts, so the zero fill supplies it;
// null gives an empty name.
void copyName(char (&out)[129], const char* text)
{
    memset(out, 0, sizeof(out));
    if (text != nullptr)
        strncpy(out, text, sizeof(out) - 1);
}

// The line the failed-download box shows for failure.
const char* failureText(DownloadFailure failure)
{
    switch (failure) {
    case DownloadFailure::Unusable:
        return "The installer's address cannot be used.";
    case DownloadFailure::TooSlow:
        return "The server sent the installer too slowly.";
    case DownloadFailure::TooLarge:
        return "The installer is larger than the plug-in accepts.";
    case DownloadFailure::NotWritten:
        return "The installer could not be written to your desktop.";
    case DownloadFailure::Stopped:
        return "The download was stopped.";
    case DownloadFailure::NoReply:
    case DownloadFailure::None:
        break;
    }
    return "The server did not send the installer.";
}

// At least 32768 bytes per 60000 ms, about 546 bytes a second. There is no total limit set here,
// so a large installer on a slow line may take long.
HttpTimeouts downloadTimeouts()
{
    HttpTimeouts timeouts;
    timeouts.rateWindowMs = kDownloadRateWindowMs;
    timeouts.minBytesPerWindow = kDownloadMinBytesPerWindow;
    return timeouts;
}

} // namespace

CUpdateSession::CUpdateSession(int mode)
    : instanceId_(g_lastInstanceId.fetch_add(1) + 1), mode_(mode),
      tickClock_([] { return static_cast<uint64_t>(plat_timer_now()); }),
      wallClock_([] { return static_cast<int64_t>(time(nullptr)); })
{
    // Has to come before setServer, which takes the lock.
    lock_.create();
    setServer(ORVEL_UPDATE_SERVER);
    checkTimeouts_.totalMs = kCheckDeadlineMs;
    downloader_.setTimeouts(downloadTimeouts());
    // Empty clocks keep the defaults from the initializer list; the call is needed to pass the
    // tick clock on to checkGet_ and downloader_.
    setClocks(nullptr, nullptr);
    g_liveSessions.fetch_add(1);
}

CUpdateSession::~CUpdateSession()
{
    // Both transfers are told to stop before either thread is waited for, so the waits below don't
    // have to sit out a slow server.
    checkGet_.stop();
    downloader_.stop();
    if (checkWorker_ != nullptr) {
        if (checkWorker_->isOtherThread())
            checkWorker_->join();
        delete checkWorker_;
        checkWorker_ = nullptr;
    }
    if (downloadThread_ != nullptr) {
        Core::Threads::waitForThread(downloadThread_);
        Core::Threads::closeHandle(downloadThread_);
        downloadThread_ = nullptr;
    }
    // fetch_sub returns the count before the subtraction, so 1 means the last session is going.
    // Until then the owner's id stays set, even if the owner itself has gone.
    if (g_liveSessions.fetch_sub(1) == 1)
        g_ownerId.store(-1);
    // Destroyed only after both threads have ended, since they take it to deliver their results.
    lock_.destroy();
}

void CUpdateSession::init(const char* productName, const char* webId, int version, void* context)
{
    context_ = context;
    copyName(productName_, productName);
    copyName(webId_, webId);
    version_ = static_cast<uint32_t>(version);
    readCache();
}

void CUpdateSession::setInterfaceName(const char* text)
{
    const std::string copy = text ? text : ""; // text may point into the current name
    Core::Threads::ScopedLock lock(lock_);
    interfaceName_ = copy;
}

// Parses into locals first, so the lock is held only while host and port are replaced together.
void CUpdateSession::setServer(const char* hostAndPort)
{
    std::string host;
    int port = 80;
    if (hostAndPort == nullptr || !splitServerAddress(hostAndPort, 80, host, port))
        host.clear();
    Core::Threads::ScopedLock lock(lock_);
    serverHost_ = host;
    serverPort_ = port;
}

void CUpdateSession::setClocks(TickClock tick, WallClock wall)
{
    if (tick)
        tickClock_ = std::move(tick);
    if (wall)
        wallClock_ = std::move(wall);
    // The lambda holds its own copy of the clock: assigning tickClock_ elsewhere would not reach
    // the two transfers.
    const TickClock clock = tickClock_;
    const CHttpGet::Clock limits = [clock] { return static_cast<int64_t>(clock()); };
    checkGet_.setClock(limits);
    downloader_.setClock(limits);
}

void CUpdateSession::setCheckTimeouts(const HttpTimeouts& timeouts)
{
    Core::Threads::ScopedLock lock(lock_);
    checkTimeouts_ = timeouts;
}

// This getter and the next three return copies made under the lock, because another thread may
// replace the string at any moment.
std::string CUpdateSession::getProductPage() const
{
    Core::Threads::ScopedLock lock(lock_);
    return productPage_;
}

std::string CUpdateSession::getDownloadAddress() const
{
    Core::Threads::ScopedLock lock(lock_);
    return downloadAddress_;
}

std::string CUpdateSession::getInstallerPath() const
{
    Core::Threads::ScopedLock lock(lock_);
    return installerPath_;
}

std::string CUpdateSession::getDownloadFailureText() const
{
    Core::Threads::ScopedLock lock(lock_);
    return failureText_;
}

std::string CUpdateSession::getDownloadPageUrl() const
{
    const std::string address = getDownloadAddress();
    // Read as unsigned char, so that bytes above 0x7F don't turn negative and count as control
    // characters.
    for (unsigned char c : address) {
        if (c < 0x20 || c == 0x7F)
            return std::string();
    }
    if (address.compare(0, 8, "https://") == 0)
        return address;
    if (address.empty() || address[0] == ':' || address[0] == '/')
        return std::string();
    // A ':' before the first '/' is a port only when digits alone follow it; otherwise it ends another scheme
    // (file:, mailto:, ...).
    const size_t colon = address.find(':');
    const size_t end = std::min(address.find('/'), address.size());
    if (colon < end) {
        if (colon + 1 == end)
            return std::string();
        for (size_t i = colon + 1; i < end; ++i) {
            if (address[i] < '0' || address[i] > '9')
                return std::string();
        }
    }
    return "http://" + address;
}

bool CUpdateSession::openDownloadPage() const
{
    const std::string url = getDownloadPageUrl();
    if (url.empty())
        return false;
    Core::openDocument(url.c_str());
    return true;
}

bool CUpdateSession::isFinished() const { return getState() == SessionState::Finished; }

// The atomic protects only a single load or store. The lock makes reading the state, choosing the
// next one and storing it one step, so a result from the check worker can't be overwritten in
// between.
void CUpdateSession::apply(SessionEvent event)
{
    Core::Threads::ScopedLock lock(lock_);
    state_.store(static_cast<int32_t>(nextSessionState(getState(), event, checkRunning_)));
}

void CUpdateSession::restart() { apply(SessionEvent::Restart); }

void CUpdateSession::idle(IOrvelSessionListener* listener)
{
    // Comes before the Finished test because the state is already Finished while an accepted
    // download still runs; otherwise its events would not be delivered.
    deliverEvents();
    if (getState() == SessionState::Finished)
        return;

    // Only the first session of the process that ticks does any work.
    const int32_t owner = g_ownerId.load();
    if (owner >= 0 && owner != instanceId_)
        return;
    g_ownerId.store(instanceId_);

    const uint64_t tick = tickClock_();
    if (!hasFirstTick_) {
        hasFirstTick_ = true;
        firstTick_ = tick;
    }
    // On the first tick the difference is 0, so that call returns here. With a first tick of 5000,
    // 6000 still waits and 6001 goes on.
    if (tick - firstTick_ <= kStartDelayMs)
        return;

    // One step per tick. Busy needs nothing here: finishCheck, offer, startDownload or restart
    // moves it on.
    switch (getState()) {
    case SessionState::Decide:
        decide();
        break;
    case SessionState::StartCheck:
        startCheck();
        break;
    case SessionState::Offer:
        offer(listener);
        break;
    default:
        break;
    }
}

void CUpdateSession::makeKeyPath(char* out) const { Core::makeRegistryKeyPath(out, kRegistryMaker, productName_); }

void CUpdateSession::decide()
{
    char keyPath[Core::kRegistryKeyPathCapacity];
    makeKeyPath(keyPath);
    char stored[Core::kRegistryTextCapacity];
    Core::readRegistryString(keyPath, kLastUpdateCheckValue, stored, "0");
    // A missing value reads as "0", which makes a check due. With 1000000 stored, a clock of
    // 1079200 is not yet due and 1079201 is. A stored time in the future gives a negative
    // difference and so no check.
    const int64_t storedTime = parseDecimal(stored);
    const int64_t now = wallClock_();
    const double elapsed = storedTime < 0 || now < 0 ? 0.0 : static_cast<double>(now) - static_cast<double>(storedTime);
    apply(elapsed > kRecheckAfterSeconds ? SessionEvent::CheckDue : SessionEvent::CheckNotDue);
}

void CUpdateSession::startCheck()
{
    if (checkWorker_ != nullptr) {
        // The previous check has delivered its result (no check runs in StartCheck); its thread ends at once.
        checkWorker_->join();
        delete checkWorker_;
        checkWorker_ = nullptr;
    }
    {
        // Busy and checkRunning_ are set before the worker exists: it may finish at once, and
        // UpdateFound is ignored in any state but Busy.
        Core::Threads::ScopedLock lock(lock_);
        checkRunning_ = true;
        state_.store(static_cast<int32_t>(nextSessionState(getState(), SessionEvent::CheckStarted, true)));
    }
    checkWorker_ = new Core::Threads::WorkerThread([this] { finishCheck(checkForUpdate()); }, 0);
    // A worker that could not start counts as a check without an update, so the session doesn't
    // stay Busy. If the worker has already delivered its result, this changes nothing, as NoUpdate
    // acts only in Busy.
    if (!checkWorker_->isRunning())
        finishCheck(false);
}

// Clears the flag and moves the state under one lock, so a restart sees either a check still
// running or its complete result.
void CUpdateSession::finishCheck(bool found)
{
    Core::Threads::ScopedLock lock(lock_);
    checkRunning_ = false;
    state_.store(static_cast<int32_t>(
        nextSessionState(getState(), found ? SessionEvent::UpdateFound : SessionEvent::NoUpdate, false)));
}

void CUpdateSession::offer(IOrvelSessionListener* listener)
{
    // Moves Offer to Busy before the question box opens, so an idle call made while it is open
    // can't offer a second time.
    apply(SessionEvent::OfferTaken);
    if (listener == nullptr)
        return;
    // The views answer later; the state stays Busy until startDownload or restart changes it.
    if (listener->hasOwnGui()) {
        listener->showUpdateAvailable();
        return;
    }
    if (Core::showMessageBox(listener->getParentWindow(), Core::kMessageBoxYesNo, "Update Available",
                             "A update for %s is available, should it be downloaded to your desktop?",
                             productName_)) {
        beginDownload(listener);
    } else {
        // Declining keeps the question away for 79200 seconds (22 hours). After a yes the time is
        // written only once the installer has arrived, so a failed download doesn't postpone the
        // next check.
        writeLastUpdateCheck();
    }
    apply(SessionEvent::OfferAnswered);
}

void CUpdateSession::startDownload(bool go, IOrvelSessionListener* listener)
{
    if (!go || listener == nullptr || !listener->hasOwnGui())
        return;
    beginDownload(listener);
    apply(SessionEvent::DownloadStarted);
}

void CUpdateSession::beginDownload(IOrvelSessionListener* listener)
{
    {
        Core::Threads::ScopedLock lock(lock_);
        downloadListener_ = listener;
        // Events still queued from an earlier download are not meant for this listener.
        pendingCount_ = 0;
        if (!downloadRunning_.load()) {
            installerPath_.clear();
            failureText_.clear();
        }
    }
    if (downloadThread_ != nullptr) {
        if (downloadRunning_.load())
            return; // one download at a time: the running one reports to this listener
        Core::Threads::waitForThread(downloadThread_);
        Core::Threads::closeHandle(downloadThread_);
        downloadThread_ = nullptr;
    }
    // Set before the thread is created, since the thread clears it when done. Set afterwards, it
    // could overwrite that clear and block later downloads.
    downloadRunning_.store(true);
    downloadThread_ =
        Core::Threads::createThread(&CUpdateSession::downloadThread, this, Core::Threads::kThreadPriorityBelowNormal);
    if (downloadThread_ == nullptr) {
        downloadRunning_.store(false);
        // Goes through the queue, so the listener hears of the failure in a later idle and not
        // inside this call.
        failDownload(failureText(DownloadFailure::NoReply));
    }
}

// The download itself goes on; queueEvent drops its events while there is no listener.
void CUpdateSession::detachListener()
{
    Core::Threads::ScopedLock lock(lock_);
    downloadListener_ = nullptr;
    pendingCount_ = 0;
}

// Must not be called with lock_ held: the worker needs it in finishCheck before it can end. The
// same goes for waitForDownload.
void CUpdateSession::waitForCheck()
{
    if (checkWorker_ != nullptr)
        checkWorker_->join();
}

void CUpdateSession::waitForDownload()
{
    if (downloadThread_ != nullptr)
        Core::Threads::waitForThread(downloadThread_);
}

// ---- Download events ----------------------------------------------------------------------------------------

int CUpdateSession::onDownloadEvent(void* context, int event, int /*reserved*/, float value, int /*reserved2*/)
{
    auto* session = static_cast<CUpdateSession*>(context);
    if (session == nullptr)
        return 1;
    if (event == kDownloadReceived || event == kDownloadFailed) {
        // What the views show with the result, in place before the event can reach them.
        const std::string path = session->downloader_.writtenPath();
        const DownloadFailure failure = session->downloader_.lastFailure();
        // Taken only after the downloader has been asked, so no call into it is made under the
        // session lock.
        Core::Threads::ScopedLock lock(session->lock_);
        session->installerPath_ = event == kDownloadReceived ? path : std::string();
        session->failureText_ = event == kDownloadFailed ? failureText(failure) : "";
    }
    if (event == kDownloadReceived)
        session->writeLastUpdateCheck();
    if (event == kDownloadProgress || event == kDownloadReceived || event == kDownloadFailed)
        session->queueEvent(event, value);
    return 1;
}

void CUpdateSession::queueEvent(int event, float value)
{
    // The lock is held by others only for moments (never across I/O or a listener call), so the job thread
    // waits for it rather than drop the event.
    Core::Threads::ScopedLock lock(lock_);
    if (downloadListener_ == nullptr)
        return;
    // Only the newest entry is merged, which keeps the order: progress 0.3 replaces a waiting 0.2
    // but doesn't move ahead of an end event.
    if (pendingCount_ > 0 && event == kDownloadProgress && pending_[pendingCount_ - 1].event == kDownloadProgress) {
        pending_[pendingCount_ - 1].value = value; // the listener needs the latest fraction only
        return;
    }
    if (pendingCount_ == kMaxPendingEvents) {
        if (event == kDownloadProgress)
            return;
        --pendingCount_; // an end event replaces the last queued one rather than be lost
    }
    pending_[pendingCount_++] = PendingEvent{event, value};
}

void CUpdateSession::deliverEvents()
{
    for (;;) {
        PendingEvent next;
        IOrvelSessionListener* listener;
        {
            // Released before the listener is called, so that the listener can call back into the
            // session and the download thread isn't held up.
            Core::Threads::ScopedLock lock(lock_);
            if (pendingCount_ == 0 || downloadListener_ == nullptr)
                return;
            next = pending_[0];
            memmove(pending_, pending_ + 1, sizeof(PendingEvent) * static_cast<size_t>(pendingCount_ - 1));
            --pendingCount_;
            listener = downloadListener_;
        }
        // Delivered one at a time, so that a listener that detaches itself hears nothing more.
        switch (next.event) {
        case kDownloadProgress:
            listener->onDownloadProgress(next.value);
            break;
        case kDownloadReceived:
            listener->onDownloadFinished();
            break;
        // Can only be kDownloadFailed, as the callers of queueEvent pass no other kinds.
        default:
            listener->onDownloadFailed();
            break;
        }
    }
}

void CUpdateSession::writeLastUpdateCheck()
{
    char keyPath[Core::kRegistryKeyPathCapacity];
    makeKeyPath(keyPath);
    char text[32];
    // Decimal text that decide parses again; 64 bits need at most 20 digits.
    snprintf(text, sizeof(text), "%llu", static_cast<unsigned long long>(wallClock_()));
    Core::writeRegistryString(keyPath, kLastUpdateCheckValue, text);
}

// ---- The download ---------------------------------------------------------------------------------------------

uint32_t CUpdateSession::downloadThread(void* session)
{
    auto* self = static_cast<CUpdateSession*>(session);
    if (self != nullptr) {
        self->runDownload();
        // The thread's last use of the session; from here on beginDownload may close it and start
        // another.
        self->downloadRunning_.store(false);
    }
    return 0;
}

// For failures outside the downloader. The text is stored before the event is queued, so the
// listener finds it in place.
void CUpdateSession::failDownload(const std::string& text)
{
    {
        Core::Threads::ScopedLock lock(lock_);
        installerPath_.clear();
        failureText_ = text;
    }
    queueEvent(kDownloadFailed, 0.0f);
}

void CUpdateSession::runDownload()
{
    const std::string source = getDownloadAddress();
    // The check has taken "http://" off; any other scheme is one the downloader does not speak.
    const std::string scheme = addressScheme(source.c_str());
    if (!scheme.empty() && scheme != "http") {
        failDownload("Only http:// addresses are downloaded, not " + scheme + "://.");
        return;
    }
    DownloadAddress address;
    if (!splitDownloadAddress(source.c_str(), 80, address)) {
        failDownload(failureText(DownloadFailure::Unusable));
        return;
    }
    if (address.fileName.empty()) {
        failDownload("The installer's file name is not accepted.");
        return;
    }
    char desktop[Core::kSpecialFolderPathCapacity];
    Core::getSpecialFolderPath(desktop, sizeof(desktop), Core::kSpecialFolderDesktop, nullptr);
    // Without a folder the path would be the bare file name, and the installer would land in the
    // current directory.
    if (desktop[0] == '\0') {
        failDownload(failureText(DownloadFailure::NotWritten));
        return;
    }
    // No separator is added, so the folder text has to end with one.
    const std::string filePath = std::string(desktop) + address.fileName;
    // The target is passed as the argument of "%s", so a '%' in it, as in "a%20b", is not read as
    // a format.
    downloader_.downloadToFile(address.host.c_str(), address.port, "%s", filePath.c_str(), &onDownloadEvent, this,
                               address.target.c_str());
}

} // namespace Orvel
