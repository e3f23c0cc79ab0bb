/*
 * Runs one HTTP request on its own thread while a poller follows and steers it through a state
 * value. A step in LIVE_INIT stores the request and starts the thread; transfer then calls
 * get_.run, whose callbacks onConnecting, onHeader and onBody move the state on, and transfer sets
 * the final state when run returns. Both sides share their fields under mutex_ and signal through
 * changed_, which also wakes a header waiting for the go-ahead. Each later start needs
 * resetConnection first, because no other call leads back to LIVE_INIT.
 */
#include "update/http/HTTPConnection.h"

#include "update/http/DownloadAddress.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <new>

namespace Orvel {

namespace {

const char* const kStateNames[kConnectionStateCount] = {
    "LIVE_NOT_CONNECTED", "LIVE_INIT",     "LIVE_RESOLVING_HOST",           "LIVE_CONNECTING",      "LIVE_CONNECTED",
    "LIVE_RECEIVING_HEADER", "LIVE_NO_UPDATE_NEEDED", "LIVE_WAITING_FOR_CONFIRMATION", "LIVE_RECEIVING_DATA", "LIVE_READY",
};

// The transfer thread runs at the lowest priority the thread layer offers.
constexpr int kTransferThreadPriority = -2;

// The token after "filename=" in a header value (quotes removed), if any.
bool findFileNameToken(const std::string& value, std::string& token)
{
    static const char kKey[] = "filename=";
    // A match counts only at the start of the value or after a blank, tab or ';', so "xfilename="
    // is passed over. In attachment; filename="a b.exe" the key is at 12, the token part begins at
    // 12 + 9 = 21, and the quoted branch keeps the blank in the name.
    size_t at = value.find(kKey);
    while (at != std::string::npos && at > 0 && value[at - 1] != ' ' && value[at - 1] != ';' && value[at - 1] != '\t')
        at = value.find(kKey, at + 1);
    if (at == std::string::npos)
        return false;
    at += sizeof(kKey) - 1;
    size_t end;
    if (at < value.size() && value[at] == '"') {
        ++at;
        end = value.find('"', at);
        if (end == std::string::npos)
            end = value.size();
    } else {
        end = value.find_first_of("; \t", at);
        if (end == std::string::npos)
            end = value.size();
    }
    token = value.substr(at, end - at);
    return true;
}

} // namespace

const char* connectionStateName(int state)
{
    return state >= 0 && state < kConnectionStateCount ? kStateNames[state] : "";
}

CHTTPConnection::CHTTPConnection() = default;

CHTTPConnection::~CHTTPConnection()
{
    stop();
    releaseThread();
}

int CHTTPConnection::stepConnection(const char* host, int port, const char* path, bool goAhead,
                                    std::vector<char>* body)
{
    std::unique_lock<std::mutex> lock(mutex_);
    switch (state_) {
    case LIVE_INIT: {
        body_.clear();
        received_ = 0;
        expected_ = 1;
        status_ = 0;
        fileName_.clear();
        failure_ = TransferFailure::None;
        std::string target;
        if (stopped_) {
            failure_ = TransferFailure::Stopped;
            state_ = LIVE_NOT_CONNECTED;
            break;
        }
        if (!isValidHostName(host) || port < 1 || port > 65535 ||
            !makeRequestTarget(path ? path : "", kMaxRequestTargetLength, target)) {
            failure_ = TransferFailure::Refused;
            state_ = LIVE_NOT_CONNECTED;
            break;
        }
        host_ = host;
        port_ = port;
        target_ = target;
        goAhead_ = goAhead;
        // Set before the lock is released, so a stop that comes before the thread exists still
        // waits for it. The branch for a failed creation must clear it again, or that stop would
        // wait forever.
        active_ = true;
        state_ = LIVE_RESOLVING_HOST;
        lock.unlock();
        releaseThread();
        Core::Threads::ThreadHandle thread =
            Core::Threads::createThread(&CHTTPConnection::transferThread, this, kTransferThreadPriority);
        lock.lock();
        if (thread == nullptr) {
            failure_ = TransferFailure::NoReply;
            active_ = false;
            state_ = LIVE_NOT_CONNECTED;
            changed_.notify_all();
            break;
        }
        thread_ = thread;
        return LIVE_RESOLVING_HOST;
    }
    case LIVE_WAITING_FOR_CONFIRMATION:
        // The go-ahead can be given but not withdrawn: a later false leaves goAhead_ true.
        // onHeader changes the state once it wakes.
        if (goAhead && !goAhead_) {
            goAhead_ = true;
            changed_.notify_all();
        }
        return LIVE_WAITING_FOR_CONFIRMATION;
    case LIVE_READY:
        // The swap replaces whatever the caller's vector held, and a second step in this state
        // hands over an empty body.
        if (body != nullptr)
            body->swap(body_);
        body_.clear();
        return LIVE_READY;
    case LIVE_NOT_CONNECTED:
        break;
    default:
        return state_;
    }

    // LIVE_NOT_CONNECTED: clean up after the transfer.
    lock.unlock();
    // stop sets this state while the transfer may still run, so the thread is joined before body_
    // is touched, which onBody fills without the lock.
    releaseThread();
    lock.lock();
    received_ = 0;
    body_.clear();
    return LIVE_NOT_CONNECTED;
}

// The order matters: abort_ wakes an onHeader that waits for the go-ahead, get_.stop ends the
// request, and only after the join are get_ rearmed and the fields reset, since the thread may use
// both until then.
void CHTTPConnection::resetConnection()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abort_ = true;
        changed_.notify_all();
    }
    get_.stop();
    releaseThread();
    get_.rearm();
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        abort_ = false;
        stopped = stopped_;
        state_ = stopped ? LIVE_NOT_CONNECTED : LIVE_INIT;
        failure_ = stopped ? TransferFailure::Stopped : TransferFailure::None;
        received_ = 0;
        expected_ = 1;
        body_.clear();
        body_.shrink_to_fit();
        changed_.notify_all();
    }
    if (stopped)
        get_.stop(); // a stop that came while the request was rearmed stays in force
}

int CHTTPConnection::waitForChange(int state, int64_t received, int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Compares with the values the caller last saw, so a change made before the call returns at
    // once instead of being missed.
    changed_.wait_for(lock, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                      [&] { return state_ != state || received_ != received; });
    return state_;
}

// The flag comes first so that callbacks and later starts see it; get_ is stopped outside the lock
// because the callbacks need that lock to return. It waits for active_ instead of joining, since
// thread_ belongs to the poller. Called on the transfer thread, it would wait for itself.
void CHTTPConnection::stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        state_ = LIVE_NOT_CONNECTED;
        failure_ = TransferFailure::Stopped;
        changed_.notify_all();
    }
    get_.stop();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !active_; });
}

bool CHTTPConnection::isStopped() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopped_;
}

int CHTTPConnection::state() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
}

int CHTTPConnection::httpStatus() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

int64_t CHTTPConnection::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

int64_t CHTTPConnection::expected() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return expected_;
}

std::string CHTTPConnection::fileName() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return fileName_;
}

TransferFailure CHTTPConnection::failure() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

void CHTTPConnection::setBodySink(IBodySink* sink)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sink_ = sink;
}

void CHTTPConnection::setCredentials(const char* base64)
{
    std::lock_guard<std::mutex> lock(mutex_);
    credentials_.clear();
    // A line break would end the Authorization header early and add lines to the request, so such
    // a value leaves the credentials empty.
    if (base64 != nullptr && strlen(base64) <= 255 && strpbrk(base64, "\r\n") == nullptr)
        credentials_ = base64;
}

void CHTTPConnection::setTimeouts(const HttpTimeouts& timeouts)
{
    std::lock_guard<std::mutex> lock(mutex_);
    timeouts_ = timeouts;
}

void CHTTPConnection::setMaxBodyBytes(int64_t bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    maxBodyBytes_ = bytes > 0 ? bytes : 0;
}

// Must be called without mutex_ held, because the joined thread takes it in transfer before it
// ends. A repeated call does nothing.
void CHTTPConnection::releaseThread()
{
    if (thread_ != nullptr) {
        Core::Threads::waitForThread(thread_);
        Core::Threads::closeHandle(thread_);
        thread_ = nullptr;
    }
}

uint32_t CHTTPConnection::transferThread(void* connection)
{
    if (connection != nullptr)
        static_cast<CHTTPConnection*>(connection)->transfer();
    return 0;
}

void CHTTPConnection::transfer()
{
    std::string host, target;
    int port;
    HttpTimeouts timeouts;
    HttpHeaderList headers{{"User-Agent", kUserAgent}};
    {
        // Copies the request so that the lock is free during run, whose callbacks take it.
        std::lock_guard<std::mutex> lock(mutex_);
        host = host_;
        port = port_;
        target = target_;
        timeouts = timeouts_;
        if (!credentials_.empty())
            headers.emplace_back("Authorization", "Basic " + credentials_);
    }

    const HttpResult result = get_.run(host, port, target, headers, timeouts, *this);

    std::lock_guard<std::mutex> lock(mutex_);
    if (result.status != 0)
        status_ = result.status;
    // The order of the cases decides: a stop wins even over a complete reply, and 204 is tested
    // before completeness because onHeader returns false for it.
    if (stopped_ || abort_ || result.outcome == HttpOutcome::Stopped) {
        failure_ = TransferFailure::Stopped;
        state_ = LIVE_NOT_CONNECTED;
    } else if (status_ == 204) {
        failure_ = TransferFailure::NoReply;
        state_ = LIVE_NO_UPDATE_NEEDED;
    } else if (result.outcome == HttpOutcome::Complete && status_ >= 200 && status_ < 300 &&
               (expected_ < 0 || received_ == expected_)) {
        // A Content-Length of 0 is complete without a body, while 500 announced and 499 received
        // ends in the failure branch. A negative expected_ leaves the decision to the outcome and
        // status.
        state_ = LIVE_READY;
    } else {
        // A receiver that ended the transfer has said why.
        if (result.outcome == HttpOutcome::TooSlow)
            failure_ = TransferFailure::TooSlow;
        else if (result.outcome != HttpOutcome::Aborted || failure_ == TransferFailure::None)
            failure_ = TransferFailure::NoReply;
        state_ = LIVE_NOT_CONNECTED;
    }
    if (state_ != LIVE_READY)
        body_.clear();
    active_ = false;
    changed_.notify_all();
}

void CHTTPConnection::onConnecting()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The test keeps a late call from overwriting the LIVE_NOT_CONNECTED that stop has set.
    if (state_ == LIVE_RESOLVING_HOST) {
        state_ = LIVE_CONNECTING;
        changed_.notify_all();
    }
}

bool CHTTPConnection::onHeader(int status, const HttpHeaderList& headers)
{
    std::unique_lock<std::mutex> lock(mutex_);
    status_ = status;
    if (stopped_ || abort_ || status < 200 || status >= 300 || status == 204)
        return false;

    int64_t expected = -1;
    bool chunked = false;
    std::string fileName;
    for (const auto& header : headers) {
        if (equalsNoCase(header.first, "Transfer-Encoding")) {
            chunked = true;
        } else if (equalsNoCase(header.first, "Content-Length")) {
            int64_t length;
            // A repeated Content-Length must agree: 10 and 10 pass, 10 and 12 end the transfer.
            if (!parseContentLength(header.second, INT64_MAX, length) || (expected >= 0 && length != expected))
                return false;
            if (length > maxBodyBytes_) {
                failure_ = TransferFailure::TooLarge;
                return false;
            }
            expected = length;
        }
        std::string token;
        // Looks at every header whatever its name, so the last token wins; one longer than 255
        // characters clears an earlier name.
        if (findFileNameToken(header.second, token))
            fileName = token.size() <= 255 ? token : std::string();
    }
    expected_ = chunked ? -1 : expected;
    fileName_ = fileName;

    if (!goAhead_) {
        state_ = LIVE_WAITING_FOR_CONFIRMATION;
        changed_.notify_all();
        // Holds the transfer thread here with the lock released, so stepConnection can store the
        // go-ahead.
        changed_.wait(lock, [this] { return goAhead_ || stopped_ || abort_; });
        if (stopped_ || abort_)
            return false;
    }
    state_ = LIVE_RECEIVING_DATA;
    changed_.notify_all();
    return true;
}

bool CHTTPConnection::onBody(const char* data, size_t size)
{
    int64_t limit, expected, received;
    IBodySink* sink;
    {
        // Takes a snapshot so that a slow sink does not hold up the poller. received_ cannot
        // change meanwhile: the poller resets it only after joining this thread.
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopped_ || abort_)
            return false;
        limit = maxBodyBytes_;
        expected = expected_;
        received = received_;
        sink = sink_;
    }
    const int64_t total = received + static_cast<int64_t>(size);
    if (total > limit) {
        std::lock_guard<std::mutex> lock(mutex_);
        failure_ = TransferFailure::TooLarge;
        return false;
    }
    // Sets no reason, so transfer reports NoReply, as for the failed allocation below.
    if (expected >= 0 && total > expected)
        return false;
    if (sink != nullptr) {
        if (!sink->write(data, size)) {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = TransferFailure::NotWritten;
            return false;
        }
    } else {
        try {
            // An announced length claims at most 1 MiB before its bytes arrive: 300000 reserves
            // 300000, 50 MiB reserves 1048576.
            if (expected > 0 && body_.capacity() == 0)
                body_.reserve(static_cast<size_t>(std::min<int64_t>(expected, int64_t(1) << 20)));
            body_.insert(body_.end(), data, data + size);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Counted only once the bytes are stored, so received_ never runs ahead of the sink or body_.
    received_ = total;
    changed_.notify_all();
    return true;
}

} // namespace Orvel
