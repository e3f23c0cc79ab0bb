// Fetches one file over HTTP/1.1, into memory or straight into a file, raising progress, permission,
// completion and failure events through a callback.
//
// Threads: the caller's thread blocks in download or downloadToFile until the job thread has ended; the job thread
// (below normal priority) steps the connection, waits for its changes (it never spins) and calls the callback;
// the connection's transfer thread does the network input and output. stop may come from any other thread.
#pragma once

#include "core/CoreThreads.h"
#include "update/http/HTTPConnection.h"

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace Orvel {

// Download events of the callback.
enum DownloadEvent : int {
    kDownloadProgress = 1,       // value: fraction of the body received, 0 to 1 (0 while the size is unknown)
    kDownloadReceived = 2,       // value 1; with a file, the file has been written
    kDownloadMayReceive = 3,     // header complete; answer 1 to let the body come, anything else to be asked again
    kDownloadFailed = 4,         // value 0
};

// int callback(context, event, reserved (0), value, reserved2 (0)).
using DownloadCallback = int (*)(void* context, int event, int reserved, float value, int reserved2);

// Results of download and downloadToFile.
enum DownloadResult : int {
    kDownloadOk = 0,
    kDownloadFailedResult = 1,  // nothing (or nothing usable) was received; no file was written
    kDownloadWriteFailed = 2,   // the file could not be written; nothing was left in its folder
};

// Why a download failed.
enum class DownloadFailure {
    None,
    Unusable,   // the address (host, port, path or scheme) or the file name cannot be used: nothing was sent
    NoReply,    // no connection, a time-out, a status other than 2xx, a malformed, oversized or cut-short reply
    TooSlow,    // the overall limit or the minimum rate of the download's time limits
    TooLarge,   // an installer beyond the body limit
    NotWritten, // the file could not be written, or every name up to kMaxNameNumber was taken
    Stopped,    // stop ended it
};

class CSimpleHTTPDownloader {
public:
    CSimpleHTTPDownloader();
    virtual ~CSimpleHTTPDownloader();
    CSimpleHTTPDownloader(const CSimpleHTTPDownloader&) = delete;
    CSimpleHTTPDownloader& operator=(const CSimpleHTTPDownloader&) = delete;

    // [owning thread, blocks] Downloads the target formatted printf-style from pathFormat (at most 2047
    // bytes; a longer one fails) into a new file: the body goes into a temporary file beside filePath as it
    // arrives, and only when it is complete and of its Content-Length does the file take the name of filePath,
    // or "Name (2).ext" and so on when that exists (see CInstallerFile); no existing file is replaced.
    // writtenPath() then names it. Event 2 follows; a file that cannot be written raises event 4 and returns
    // kDownloadWriteFailed. An empty body is no installer: it fails (event 4, kDownloadFailedResult). After any
    // failure the folder holds what it held before.
    int downloadToFile(const char* host, int port, const char* pathFormat, const char* filePath,
                       DownloadCallback callback, void* context, ...) __attribute__((format(printf, 4, 8)));
    // [owning thread, blocks] Downloads path into body (empty unless kDownloadOk). Event 2 when complete.
    int download(const char* host, int port, const char* path, std::vector<char>& body, DownloadCallback callback,
                 void* context);

    // [any thread] Ends a running download (event 4 on its job thread) and waits for its threads; every later
    // download fails at once.
    void stop();

    // [owner] Basic authorisation for later downloads: the base64 of "user:password"; with either text null
    // (or a result longer than 255 characters) none is sent.
    void setCredentials(const char* user, const char* password);

    // [any thread] Base64 (RFC 4648 alphabet, '=' padding) of length bytes into out (capacity bytes, terminated),
    // with "\r\n" after every lineLength output characters when lineLength > 0. Returns the characters written,
    // or -1 (out empty) when the result does not fit.
    static int encodeBase64(char* out, size_t capacity, const char* data, size_t length, int lineLength);

    // [any thread] The file written by the last downloadToFile ("" unless it succeeded), and why the last
    // download failed (None after success); both are set before event 2 or 4 is raised.
    std::string writtenPath() const;
    DownloadFailure lastFailure() const;

    // [owner, between downloads] Settings of the connection; how long to wait before asking event 3 again.
    void setTimeouts(const HttpTimeouts& timeouts) { connection_.setTimeouts(timeouts); }
    void setMaxBodyBytes(int64_t bytes) { connection_.setMaxBodyBytes(bytes); }
    void setClock(CHttpGet::Clock clock) { connection_.setClock(std::move(clock)); }
    void setConfirmRetryMs(int ms) { confirmRetryMs_ = ms > 0 ? ms : 1; }
    CHTTPConnection& connection() { return connection_; }

private:
    struct Job;
    static uint32_t jobThread(void* job);
    int run(const char* host, int port, const char* path, const char* filePath, std::vector<char>& body,
            DownloadCallback callback, void* context);
    void report(DownloadFailure failure, const std::string& writtenPath);

    mutable std::mutex jobsMutex_;
    DownloadFailure lastFailure_ = DownloadFailure::None; // under jobsMutex_
    std::string writtenPath_;                             // under jobsMutex_
    std::condition_variable jobsEnded_;
    int runningJobs_ = 0; // job threads started and not yet joined by their caller
    CHTTPConnection connection_;
    int confirmRetryMs_ = 1000;
};

} // namespace Orvel
