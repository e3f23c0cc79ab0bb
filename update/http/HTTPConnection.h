// One HTTP download, advanced by polling: the connection's state machine that the installer downloader's job
// thread and the older update client step. The transfer itself runs on a thread of the connection's own (the
// request through CHttpGet); the poller reads its state, hands the permission to receive the body and takes the
// body once it is complete, or has it written to a sink (a file) as it arrives.
//
// Threads: one poller at a time calls stepConnection, resetConnection and waitForChange; stop may come from any
// other thread. The transfer thread shares the state with them under the connection's lock.
#pragma once

#include "core/CoreThreads.h"
#include "update/http/HttpGet.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace Orvel {

// Connection states. Their names are the keys of the older update client's status texts.
enum ConnectionState : int32_t {
    LIVE_NOT_CONNECTED = 0,            // failed or stopped; the next step cleans up
    LIVE_INIT = 1,                     // ready to start
    LIVE_RESOLVING_HOST = 2,           // transfer thread started
    LIVE_CONNECTING = 3,               // socket made, connecting and sending the request
    LIVE_CONNECTED = 4,                // (not reported separately: the request goes out while connecting)
    LIVE_RECEIVING_HEADER = 5,         // (not reported separately: the header is read as one piece)
    LIVE_NO_UPDATE_NEEDED = 6,         // the server answered 204 (no content)
    LIVE_WAITING_FOR_CONFIRMATION = 7, // header complete, waiting for the go-ahead
    LIVE_RECEIVING_DATA = 8,           // receiving the body
    LIVE_READY = 9,                    // the whole body has arrived
};
constexpr int kConnectionStateCount = 10;

// [any thread] "LIVE_NOT_CONNECTED" ... "LIVE_READY" by state value; "" for other values.
const char* connectionStateName(int state);

// Largest body a connection accepts unless told otherwise (far beyond any installer).
constexpr int64_t kDefaultMaxBodyBytes = int64_t(256) << 20;

// Why the last transfer failed.
enum class TransferFailure {
    None,
    Refused,    // the host, port or path cannot be used: nothing was sent
    NoReply,    // no connection, a time-out, a status other than 2xx, a malformed, oversized or cut-short reply
    TooSlow,    // the request's overall limit or minimum rate
    TooLarge,   // a body (or its Content-Length) beyond the body limit
    NotWritten, // the body's sink did not take its bytes
    Stopped,    // stop or resetConnection ended it
};

// Where a transfer's body goes instead of memory.
class IBodySink {
public:
    virtual ~IBodySink() = default;
    // [worker thread, the transfer's] The next bytes of the body. False ends the transfer (TransferFailure::NotWritten).
    virtual bool write(const char* data, size_t size) = 0;
};

class CHTTPConnection : private IHttpReceiver {
public:
    CHTTPConnection();
    ~CHTTPConnection() override;
    CHTTPConnection(const CHTTPConnection&) = delete;
    CHTTPConnection& operator=(const CHTTPConnection&) = delete;

    // [poller] One step; returns the state reached:
    //  LIVE_INIT: validates host, port and path (a host name of kMaxHostLength characters at most, port 1 to
    //    65535, a path without control characters that makes a request target of at most
    //    kMaxRequestTargetLength characters; refused ones go to LIVE_NOT_CONNECTED without traffic), stores them
    //    and the go-ahead and starts the transfer: LIVE_RESOLVING_HOST.
    //  LIVE_WAITING_FOR_CONFIRMATION: stores the go-ahead (true lets the body come).
    //  LIVE_READY: hands the body to *body (when given) and keeps none.
    //  LIVE_NOT_CONNECTED: waits for the transfer thread to end and cleans up.
    //  Other states are returned as they are.
    // The transfer fails (LIVE_NOT_CONNECTED) on: no connection, a time-out, a status below 200 or from 300 up,
    // a Content-Length that is not a plain decimal number or exceeds the body limit, a body that ends before its
    // Content-Length or exceeds the limit, a chunked reply that stops early, a dropped connection. Status 204
    // gives LIVE_NO_UPDATE_NEEDED. A reply without Content-Length is read to the end of the connection.
    int stepConnection(const char* host, int port, const char* path, bool goAhead,
                       std::vector<char>* body = nullptr);
    // [poller] Ends a transfer that still runs, waits for its thread and returns to LIVE_INIT (to
    // LIVE_NOT_CONNECTED once stopped).
    void resetConnection();
    // [poller] Waits until the state differs from state or the received count from received, at most
    // timeoutMs; returns the state.
    int waitForChange(int state, int64_t received, int timeoutMs);

    // [any thread, not the transfer's own] Ends the transfer for good: the state becomes LIVE_NOT_CONNECTED, a
    // running transfer is ended (also one stalled by its server) and has ended when this returns; later starts
    // fail at once.
    void stop();
    bool isStopped() const;

    // [any thread] Snapshots. expected is the Content-Length, -1 when the reply has none, 1 right after a start.
    int state() const;
    int httpStatus() const;
    int64_t received() const;
    int64_t expected() const;
    // The token after "filename=" in the last header value that has one, unchecked (callers make it safe).
    std::string fileName() const;
    // Why the last transfer failed (None while it runs or after it succeeded).
    TransferFailure failure() const;

    // [owner, between transfers] Base64 credentials sent as basic authorisation ("" for none; longer than 255
    // characters: none), the request time limits and the body limit.
    void setCredentials(const char* base64);
    void setTimeouts(const HttpTimeouts& timeouts);
    void setMaxBodyBytes(int64_t bytes);
    // [owning thread, between transfers] The clock of the request's overall limits (CHttpGet::setClock).
    void setClock(CHttpGet::Clock clock) { get_.setClock(std::move(clock)); }
    // [owning thread, between transfers] Later bodies go to sink as they arrive (null: they are kept in memory); the sink
    // must outlive the transfers that use it.
    void setBodySink(IBodySink* sink);

private:
    static uint32_t transferThread(void* connection);
    void transfer();
    void releaseThread();

    void onConnecting() override;
    bool onHeader(int status, const HttpHeaderList& headers) override;
    bool onBody(const char* data, size_t size) override;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    CHttpGet get_;
    Core::Threads::ThreadHandle thread_ = nullptr; // the transfer thread; touched by the poller only

    // The request (written by the poller before the transfer starts).
    std::string host_;
    int port_ = 80;
    std::string target_;
    std::string credentials_;
    HttpTimeouts timeouts_;
    int64_t maxBodyBytes_ = kDefaultMaxBodyBytes;

    // Shared under mutex_.
    int state_ = LIVE_INIT;
    int status_ = 0;
    bool goAhead_ = false;
    int64_t received_ = 0;
    int64_t expected_ = 1;
    std::string fileName_;
    TransferFailure failure_ = TransferFailure::None;
    IBodySink* sink_ = nullptr;
    bool active_ = false;  // a transfer thread runs (or is about to)
    bool abort_ = false;   // resetConnection is ending the transfer
    bool stopped_ = false; // stop was called

    // Written by the transfer thread until it reports LIVE_READY, then handed to the poller (without a sink).
    std::vector<char> body_;
};

} // namespace Orvel
