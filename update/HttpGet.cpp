/*
 * Performs a blocking HTTP GET through cpp-httplib, hands the reply to a receiver as it arrives,
 * and lets another thread end it early. run publishes its local client through client_ and
 * running_, which have room for one request, so runs on one object must not overlap. A stop stays
 * in force until rearm; until then run returns Stopped without connecting. mutex_ guards the
 * request's state and socketMutex_ the duplicated socket; stop takes them in that order.
 */
#include "update/HttpGet.h"

#include <httplib.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace Orvel {

const char* const kUserAgent = "hbrx-upmg/1.0";

namespace {

// A stop that finds the request still setting up its connection (before the library can end it) tries again
// this often until the request has ended.
constexpr auto kStopRetry = std::chrono::milliseconds(20);

// Splits milliseconds into the seconds and microseconds the setter takes: 1500 becomes 1 and
// 500000. Zero and negative values are raised to 1 ms.
void setTimeout(httplib::Client& client, void (httplib::Client::*setter)(time_t, time_t), int ms)
{
    if (ms < 1)
        ms = 1;
    (client.*setter)(ms / 1000, (ms % 1000) * 1000);
}

} // namespace

// Folds only ASCII A to Z, so the result does not depend on the locale.
bool equalsNoCase(const std::string& a, const char* b)
{
    const size_t length = strlen(b);
    if (a.size() != length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Accepts decimal digits with blanks or tabs around them; a sign, an inner blank or blank text
// fails. On failure value may already hold the digits read so far.
bool parseContentLength(const std::string& text, int64_t limit, int64_t& value)
{
    size_t at = text.find_first_not_of(" \t");
    size_t end = text.find_last_not_of(" \t");
    if (at == std::string::npos)
        return false;
    value = 0;
    for (; at <= end; ++at) {
        const char c = text[at];
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Tests before multiplying, so value can neither pass limit nor overflow. With limit 100
        // and value 10, digit 0 passes (10 > 10 is false) and digit 1 fails (10 > 99 / 10 = 9).
        if (limit < digit || value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

CHttpGet::~CHttpGet() { stop(); }

bool CHttpGet::stopRequested() const { return stopRequested_.load(); }

void CHttpGet::rearm()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_.store(false);
}

// The copy shares its connection with the library's socket, so shutting it down ends the transfer
// there too, while the descriptor number stays ours even if the library closes its own.
void CHttpGet::shutDownSocket()
{
    std::lock_guard<std::mutex> lock(socketMutex_);
    if (socketCopy_ >= 0)
        shutdown(socketCopy_, SHUT_RDWR);
}

// Returns only once no request is running, so it must not be called from a receiver's callback:
// run could then never clear running_.
void CHttpGet::stop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    stopRequested_.store(true);
    while (running_) {
        // Ends a connect or a transfer at the socket, then lets the library close it; under mutex_ so that run
        // cannot free the client meanwhile.
        shutDownSocket();
        client_->stop();
        // Waiting releases mutex_, which run needs in order to clear running_.
        ended_.wait_for(lock, kStopRetry, [this] { return !running_; });
    }
}

HttpResult CHttpGet::run(const std::string& host, int port, const std::string& target, const HttpHeaderList& headers,
                         const HttpTimeouts& timeouts, IHttpReceiver& receiver)
{
    HttpResult result;
    httplib::Client client(host, port);
    client.set_keep_alive(false);
    client.set_follow_location(false);
    // The target goes out as given, so the caller must have escaped it already.
    client.set_url_encode(false);
    // The receiver gets the body bytes as sent, still compressed if the server compressed them.
    client.set_decompress(false);
    setTimeout(client, &httplib::Client::set_connection_timeout, timeouts.connectMs);
    setTimeout(client, &httplib::Client::set_read_timeout, timeouts.readMs);
    setTimeout(client, &httplib::Client::set_write_timeout, timeouts.writeMs);
    client.set_socket_options([this, &receiver](socket_t socket) {
        httplib::default_socket_options(socket);
        {
            std::lock_guard<std::mutex> lock(socketMutex_);
            if (socketCopy_ >= 0)
                close(socketCopy_); // an earlier address of the host that failed
            socketCopy_ = fcntl(socket, F_DUPFD_CLOEXEC, 0);
            // stop sets the flag before it takes socketMutex_, so either it finds the copy stored
            // above or this test sees the flag.
            if (stopRequested_.load())
                shutdown(socket, SHUT_RDWR); // a stop that came before the socket existed
        }
        receiver.onConnecting();
    });

    httplib::Headers requestHeaders;
    for (const auto& header : headers)
        requestHeaders.emplace(header.first, header.second);

    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Tested under the same lock that sets running_, so a stop either prevents this request or
        // finds it running and waits for it.
        if (stopRequested_) {
            result.outcome = HttpOutcome::Stopped;
            return result;
        }
        client_ = &client;
        running_ = true;
    }

    bool headerDelivered = false;
    bool aborted = false;
    auto onResponse = [&](const httplib::Response& response) {
        headerDelivered = true;
        HttpHeaderList list;
        list.reserve(response.headers.size());
        for (const auto& header : response.headers)
            list.emplace_back(header.first, header.second);
        // Returning false makes the library cancel the request; aborted later tells this apart
        // from a network failure.
        if (stopRequested() || !receiver.onHeader(response.status, list)) {
            aborted = true;
            return false;
        }
        return true;
    };
    auto onContent = [&](const char* data, size_t size) {
        if (stopRequested() || !receiver.onBody(data, size)) {
            aborted = true;
            return false;
        }
        return true;
    };
    bool threw = false;
    httplib::Result reply(std::unique_ptr<httplib::Response>(), httplib::Error::Unknown);
    try {
        reply = client.Get(target, requestHeaders, onResponse, onContent);
    } catch (...) {
        threw = true; // out of memory inside the library or a receiver: a failed request
    }

    {
        std::lock_guard<std::mutex> lock(socketMutex_);
        if (socketCopy_ >= 0)
            close(socketCopy_);
        // Marks the copy as gone, so that a later stop or run does not touch a descriptor number
        // that has been reused.
        socketCopy_ = -1;
    }
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Cleared under mutex_ before the local client is destroyed, so stop cannot reach a dead
        // object.
        client_ = nullptr;
        running_ = false;
        stopped = stopRequested_.load();
        ended_.notify_all();
    }

    if (reply)
        result.status = reply->status;
    // Tested first because a stop also shows up as an abort or a failed transfer; one that arrives
    // just after the last byte still gives Stopped.
    if (stopped) {
        result.outcome = HttpOutcome::Stopped;
    } else if (aborted) {
        result.outcome = HttpOutcome::Aborted;
    } else if (threw || !reply || reply.error() != httplib::Error::Success) {
        result.outcome = HttpOutcome::Failed;
    } else {
        // Replies without a body by definition (204, 304) reach the caller's header check here.
        if (!headerDelivered && !receiver.onHeader(reply->status, {})) {
            result.outcome = HttpOutcome::Aborted;
            return result;
        }
        result.outcome = HttpOutcome::Complete;
    }
    return result;
}

} // namespace Orvel
