#include "update/http/HttpGet.h"

#include <httplib.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace Orvel {

const char* const kUserAgent = "hbrx-upmg/1.0";

#if defined(__linux__) && defined(__x86_64__)
const char* const kPlatformName = "LINUX_64";
#elif defined(__linux__) && defined(__aarch64__)
const char* const kPlatformName = "LINUX_ARM64";
#elif defined(__linux__)
const char* const kPlatformName = "LINUX";
#else
#error "the update requests name the platform the plug-in is built for"
#endif

namespace {

// A stop that finds the request still setting up its connection (before the library can end it) tries again
// this often until the request has ended.
constexpr auto kStopRetry = std::chrono::milliseconds(20);
// Bytes received from the socket at a time.
constexpr size_t kReceiveBufferBytes = 16 * 1024;

void setTimeout(httplib::ClientImpl& client, void (httplib::ClientImpl::*setter)(time_t, time_t), int ms)
{
    if (ms < 1)
        ms = 1;
    (client.*setter)(ms / 1000, (ms % 1000) * 1000);
}

int64_t monotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// What one request may take from its server and what it has taken. Used by the request's thread alone (the
// library's reads through ReplyStream, the body through run's receiver).
class ReplyBudget {
public:
    ReplyBudget(const HttpTimeouts& limits, const CHttpGet::Clock& clock)
        : limits_(limits), clock_(clock), start_(clock_()), windowStart_(start_)
    {
    }

    // Bytes have come from the socket.
    void received(size_t count) { bytesRead_ += count; }

    // False (and tooSlow()) once the overall limit has passed, or a rate window has passed with fewer bytes than
    // the minimum rate asks for.
    bool inTime()
    {
        if (tooSlow_)
            return false;
        const int64_t now = clock_();
        if (limits_.totalMs > 0 && now - start_ >= limits_.totalMs) {
            tooSlow_ = true;
            return false;
        }
        if (hasRate() && now - windowStart_ >= limits_.rateWindowMs) {
            // A check that comes late asks for as many bytes as the time that has passed.
            const int64_t elapsed = now - windowStart_;
            const int64_t needed = limits_.minBytesPerWindow / limits_.rateWindowMs * elapsed +
                                   limits_.minBytesPerWindow % limits_.rateWindowMs * elapsed / limits_.rateWindowMs;
            if (static_cast<int64_t>(bytesRead_ - windowBytes_) < needed) {
                tooSlow_ = true;
                return false;
            }
            windowStart_ = now;
            windowBytes_ = bytesRead_;
        }
        return true;
    }

    // Milliseconds until inTime must look again (INT_MAX without limits); at least 1.
    int msUntilCheck() const
    {
        const int64_t now = clock_();
        int64_t until = INT_MAX;
        if (limits_.totalMs > 0)
            until = std::min(until, start_ + limits_.totalMs - now);
        if (hasRate())
            until = std::min(until, windowStart_ + limits_.rateWindowMs - now);
        return static_cast<int>(std::max<int64_t>(until, 1));
    }

    // The library takes count bytes at data. False when they take the header block or the body's framing
    // beyond its limit.
    bool take(const char* data, size_t count)
    {
        size_t at = 0;
        while (!headerDone_ && at < count) {
            const char c = data[at++];
            if (++headerBytes_ > kMaxReplyHeaderBytes)
                return false;
            if (c == '\n') {
                // A line that holds nothing but its line end ends the block.
                if (lineLength_ == 0 || (lineLength_ == 1 && lastWasReturn_)) {
                    headerDone_ = true;
                    break;
                }
                if (++headerLines_ > kMaxReplyHeaderLines)
                    return false;
                lineLength_ = 0;
            } else {
                ++lineLength_;
            }
            lastWasReturn_ = c == '\r';
        }
        if (headerDone_) {
            afterHeader_ += count - at;
            if (afterHeader_ > bodyBytes_ + bodyBytes_ / 16 + kMaxFramingBytes)
                return false;
        }
        return true;
    }

    // The library has handed count bytes of the body to the receiver.
    void deliveredBody(size_t count) { bodyBytes_ += count; }

    bool tooSlow() const { return tooSlow_; }
    int readMs() const { return limits_.readMs; }
    int writeMs() const { return limits_.writeMs; }

private:
    bool hasRate() const { return limits_.rateWindowMs > 0 && limits_.minBytesPerWindow > 0; }

    const HttpTimeouts limits_;
    const CHttpGet::Clock& clock_;
    const int64_t start_;
    int64_t windowStart_;
    uint64_t windowBytes_ = 0; // bytes read when the window began
    uint64_t bytesRead_ = 0;   // from the socket
    bool tooSlow_ = false;
    // The header block as the library takes it.
    bool headerDone_ = false;
    size_t headerBytes_ = 0;
    int headerLines_ = 0;
    size_t lineLength_ = 0;
    bool lastWasReturn_ = false;
    // After it: bytes taken, and body bytes delivered.
    uint64_t afterHeader_ = 0;
    uint64_t bodyBytes_ = 0;
};

// The library's view of the request's socket: reads wait within the read time-out and the budget's limits, and
// every byte the library takes passes the budget.
class ReplyStream final : public httplib::Stream {
public:
    ReplyStream(int socket, ReplyBudget& budget) : socket_(socket), budget_(budget) {}

    bool is_readable() const override { return begin_ < end_ || waitFor(POLLIN, budget_.readMs()); }
    bool is_writable() const override { return waitFor(POLLOUT, budget_.writeMs()); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (size == 0)
            return 0;
        if (begin_ == end_) {
            const ssize_t got = receive();
            if (got <= 0)
                return got;
        }
        const size_t count = std::min(size, end_ - begin_);
        if (!budget_.take(buffer_ + begin_, count))
            return -1;
        memcpy(ptr, buffer_ + begin_, count);
        begin_ += count;
        return static_cast<ssize_t>(count);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        for (;;) {
            if (!waitFor(POLLOUT, budget_.writeMs()))
                return -1;
            const ssize_t sent = send(socket_, ptr, size, MSG_NOSIGNAL);
            if (sent < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            return sent;
        }
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(&getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(&getsockname, ip, port); }
    socket_t socket() const override { return socket_; }

private:
    // Waits for the next bytes within the read time-out and the budget's limits: the bytes received, 0 at the end
    // of the reply, -1 on a failure or a limit.
    ssize_t receive()
    {
        const auto waitStart = std::chrono::steady_clock::now();
        for (;;) {
            if (!budget_.inTime())
                return -1;
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - waitStart)
                                    .count();
            if (waited >= budget_.readMs())
                return -1;
            const int wait = std::min(static_cast<int>(budget_.readMs() - waited), budget_.msUntilCheck());
            pollfd descriptor{socket_, POLLIN, 0};
            const int ready = poll(&descriptor, 1, wait);
            if (ready < 0 && errno != EINTR)
                return -1;
            if (ready <= 0)
                continue;
            const ssize_t got = recv(socket_, buffer_, sizeof(buffer_), 0);
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                return -1;
            }
            if (got == 0)
                return 0;
            budget_.received(static_cast<size_t>(got));
            begin_ = 0;
            end_ = static_cast<size_t>(got);
            return budget_.inTime() ? got : -1;
        }
    }

    bool waitFor(short events, int ms) const
    {
        pollfd descriptor{socket_, events, 0};
        for (;;) {
            const int ready = poll(&descriptor, 1, std::max(ms, 1));
            if (ready < 0 && errno == EINTR)
                continue;
            return ready > 0 && (descriptor.revents & events) != 0;
        }
    }

    void address(int (*query)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const
    {
        sockaddr_storage storage{};
        socklen_t length = sizeof(storage);
        ip.clear();
        port = 0;
        if (query(socket_, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
            return;
        char text[INET6_ADDRSTRLEN] = {};
        if (storage.ss_family == AF_INET) {
            const auto* v4 = reinterpret_cast<const sockaddr_in*>(&storage);
            inet_ntop(AF_INET, &v4->sin_addr, text, sizeof(text));
            port = ntohs(v4->sin_port);
        } else if (storage.ss_family == AF_INET6) {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&storage);
            inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof(text));
            port = ntohs(v6->sin6_port);
        }
        ip = text;
    }

    const int socket_;
    ReplyBudget& budget_;
    char buffer_[kReceiveBufferBytes];
    size_t begin_ = 0;
    size_t end_ = 0;
};

// The library's client, reading its replies through a ReplyStream.
class LimitedClient final : public httplib::ClientImpl {
public:
    LimitedClient(const std::string& host, int port, ReplyBudget& budget) : ClientImpl(host, port), budget_(budget) {}

private:
    bool process_socket(const Socket& socket, std::function<bool(httplib::Stream&)> callback) override
    {
        ReplyStream stream(socket.sock, budget_);
        return callback(stream);
    }

    ReplyBudget& budget_;
};

} // namespace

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
        if (limit < digit || value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

CHttpGet::CHttpGet() : clock_(&monotonicMs) {}

CHttpGet::~CHttpGet() { stop(); }

void CHttpGet::setClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(mutex_);
    clock_ = clock ? std::move(clock) : Clock(&monotonicMs);
}

bool CHttpGet::stopRequested() const { return stopRequested_.load(); }

void CHttpGet::rearm()
{
    std::lock_guard<std::mutex> lock(mutex_);
    stopRequested_.store(false);
}

void CHttpGet::shutDownSocket()
{
    std::lock_guard<std::mutex> lock(socketMutex_);
    if (socketCopy_ >= 0)
        shutdown(socketCopy_, SHUT_RDWR);
}

void CHttpGet::stop()
{
    std::unique_lock<std::mutex> lock(mutex_);
    stopRequested_.store(true);
    while (running_) {
        // Ends a connect or a transfer at the socket, then lets the library close it; under mutex_ so that run
        // cannot free the client meanwhile.
        shutDownSocket();
        client_->stop();
        ended_.wait_for(lock, kStopRetry, [this] { return !running_; });
    }
}

HttpResult CHttpGet::run(const std::string& host, int port, const std::string& target, const HttpHeaderList& headers,
                         const HttpTimeouts& timeouts, IHttpReceiver& receiver)
{
    HttpResult result;
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        clock = clock_;
    }
    ReplyBudget budget(timeouts, clock);
    LimitedClient client(host, port, budget);
    client.set_keep_alive(false);
    client.set_follow_location(false);
    client.set_url_encode(false);
    client.set_decompress(false);
    setTimeout(client, &httplib::ClientImpl::set_connection_timeout, timeouts.connectMs);
    setTimeout(client, &httplib::ClientImpl::set_read_timeout, timeouts.readMs);
    setTimeout(client, &httplib::ClientImpl::set_write_timeout, timeouts.writeMs);
    client.set_socket_options([this, &receiver](socket_t socket) {
        httplib::default_socket_options(socket);
        {
            std::lock_guard<std::mutex> lock(socketMutex_);
            if (socketCopy_ >= 0)
                close(socketCopy_); // an earlier address of the host that failed
            socketCopy_ = fcntl(socket, F_DUPFD_CLOEXEC, 0);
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
        if (stopRequested() || !receiver.onHeader(response.status, list)) {
            aborted = true;
            return false;
        }
        return true;
    };
    auto onContent = [&](const char* data, size_t size) {
        budget.deliveredBody(size);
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
        socketCopy_ = -1;
    }
    bool stopped;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        client_ = nullptr;
        running_ = false;
        stopped = stopRequested_.load();
        ended_.notify_all();
    }

    if (reply)
        result.status = reply->status;
    if (stopped) {
        result.outcome = HttpOutcome::Stopped;
    } else if (budget.tooSlow()) {
        result.outcome = HttpOutcome::TooSlow;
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
