// One HTTP GET over cpp-httplib: the only HTTP client of the update notifier (the update check, the installer
// downloader and the older update client all go through it).
//
// The request line is HTTP/1.1 with "Connection: close", "Accept: */*", the Host header and the caller's headers;
// the target is sent as given (callers build it with makeRequestTarget). The body is held to its Content-Length
// (a shorter body is a failure), chunked replies are decoded (one that stops early is a failure), and a reply
// without either is read to the end of the connection. Content encodings are neither asked for nor decoded.
//
// The library reads the reply through a stream of ours that holds it to what the library does not limit: the
// header block (status line, header lines and the blank line that ends them) to kMaxReplyHeaderBytes and
// kMaxReplyHeaderLines, the body's framing (chunk sizes and their line ends) to kMaxFramingBytes beyond a
// sixteenth of the body, and the whole request to the time limits of HttpTimeouts. A reply beyond them is
// refused like any broken one, before it has taken more memory than its limit.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace httplib {
class ClientImpl;
}

namespace Orvel {

using HttpHeaderList = std::vector<std::pair<std::string, std::string>>;

// Time limits of one request, in milliseconds: to connect, and for each wait for the server to send (read) or
// take (write) bytes. A server that sends a byte now and then restarts the read limit each time; two limits on
// the whole request end it all the same: totalMs from the request's start (0: none), and a minimum rate, at
// least minBytesPerWindow bytes of the reply in every rateWindowMs (0 in either: none). Both count on the
// request's clock (CHttpGet::setClock).
struct HttpTimeouts {
    int connectMs = 10000;
    int readMs = 20000;
    int writeMs = 20000;
    int totalMs = 0;
    int rateWindowMs = 0;
    int64_t minBytesPerWindow = 0;
};

// The most a reply's header block may hold, in bytes (all of its lines with their line ends) and in lines (the
// status line counts, the blank line that ends the block does not).
constexpr size_t kMaxReplyHeaderBytes = 64 * 1024;
constexpr int kMaxReplyHeaderLines = 100;
// The most a body's framing may take beyond a sixteenth of the body's bytes (chunked replies; other replies
// have none).
constexpr size_t kMaxFramingBytes = 64 * 1024;

// What a request hands its caller, on the thread that runs the request.
class IHttpReceiver {
public:
    virtual ~IHttpReceiver() = default;
    // The socket has been made; the connection is being set up.
    virtual void onConnecting() {}
    // The status line and the header have arrived (headers in the server's order within each name). False ends
    // the request (its outcome is then Aborted). Not called for replies that carry no body by definition (204).
    virtual bool onHeader(int status, const HttpHeaderList& headers) = 0;
    // The next piece of the body. False ends the request (Aborted).
    virtual bool onBody(const char* data, size_t size) = 0;
};

enum class HttpOutcome {
    Complete, // the whole reply arrived; status holds its status code
    Failed,   // no connection, a time-out, a malformed or cut-short reply, a header block or framing beyond its limit
    TooSlow,  // the request's overall limit or minimum rate (HttpTimeouts) ended it
    Aborted,  // the receiver ended it
    Stopped,  // stop() ended it, or it was stopped before it began
};

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    int status = 0; // status code when a status line was read, else 0
};

class CHttpGet {
public:
    // Milliseconds of a clock that never goes back (default: the system's monotonic clock).
    using Clock = std::function<int64_t()>;

    CHttpGet();
    ~CHttpGet();
    CHttpGet(const CHttpGet&) = delete;
    CHttpGet& operator=(const CHttpGet&) = delete;

    // [worker thread] Runs one GET of target on host:port and returns when it has ended. One run at a time.
    HttpResult run(const std::string& host, int port, const std::string& target, const HttpHeaderList& headers,
                   const HttpTimeouts& timeouts, IHttpReceiver& receiver);

    // [any thread, not the request's own] Ends a running request and returns once run has returned: within a
    // moment whether the server withholds its reply or its connection, except while the host name is being
    // looked up (that call cannot be interrupted). Every later run returns Stopped at once until rearm.
    void stop();
    // [owner] Lets later runs go again after stop.
    void rearm();
    // [any thread] True between stop and rearm.
    bool stopRequested() const;

    // [owning thread, between runs] The clock of the request's overall limits; null restores the default.
    void setClock(Clock clock);

private:
    void shutDownSocket();

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    Clock clock_;                           // under mutex_
    httplib::ClientImpl* client_ = nullptr; // the running request's client, while run is inside it
    bool running_ = false;
    std::atomic<bool> stopRequested_{false};
    // A duplicate of the running request's socket, so that stop can shut it down even while the library still
    // connects it (it holds its own socket lock then). Its own lock: the library calls in with that lock held.
    std::mutex socketMutex_;
    int socketCopy_ = -1;
};

// User-Agent of every request of the update notifier.
extern const char* const kUserAgent;
// The PLATFORM value of the update requests: the system and processor this build runs on ("LINUX_64" on x86-64
// Linux), so that a server offers an installer for it.
extern const char* const kPlatformName;

// [any thread] A Content-Length value: decimal digits only (blanks around them allowed), at most limit. False
// otherwise, so that a negative, non-numeric or oversized length fails before anything is allocated.
bool parseContentLength(const std::string& text, int64_t limit, int64_t& value);
// [any thread] True when a and b are equal, ignoring the case of A to Z (header names).
bool equalsNoCase(const std::string& a, const char* b);

} // namespace Orvel
