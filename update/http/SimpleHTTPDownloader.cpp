/*
 * Downloads a path into memory or a file and returns when the transfer has ended. The calling
 * thread fills a Job in run, starts jobThread on it and waits; jobThread steps connection_ until
 * it is ready or has failed, raising the callback on the way. With a file, the body goes through
 * the connection's body sink, and the file gets its name only at the end. lastFailure_,
 * writtenPath_ and runningJobs_ are shared between threads under jobsMutex_.
 */
#include "update/http/SimpleHTTPDownloader.h"

#include "update/http/InstallerFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Orvel {

namespace {

// The terminator counts too, so the longest formatted path is 2047 characters.
constexpr size_t kPathCapacity = 2048;
// While receiving, the job thread wakes at least this often even when nothing changes.
constexpr int kJobWaitMs = 1000;

DownloadFailure failureOf(TransferFailure failure)
{
    switch (failure) {
    case TransferFailure::Refused:
        return DownloadFailure::Unusable;
    case TransferFailure::TooSlow:
        return DownloadFailure::TooSlow;
    case TransferFailure::TooLarge:
        return DownloadFailure::TooLarge;
    case TransferFailure::NotWritten:
        return DownloadFailure::NotWritten;
    case TransferFailure::Stopped:
        return DownloadFailure::Stopped;
    case TransferFailure::None:
    case TransferFailure::NoReply:
        break;
    }
    return DownloadFailure::NoReply;
}

} // namespace

// Lives on run's stack and is lent to the job thread, which is sound only because run waits for
// that thread before it returns.
struct CSimpleHTTPDownloader::Job {
    CSimpleHTTPDownloader* owner = nullptr;
    std::string host;
    int port = 0;
    std::string path;
    CInstallerFile* file = nullptr; // null: keep the body in memory only
    DownloadCallback callback = nullptr;
    void* context = nullptr;
    std::vector<char> body;
    // Starts as a failure, so a job whose thread could not be created returns one.
    int result = kDownloadFailedResult;
};

CSimpleHTTPDownloader::CSimpleHTTPDownloader() = default;

CSimpleHTTPDownloader::~CSimpleHTTPDownloader() { stop(); }

// Ends the transfer first, since the wait would otherwise last as long as the download. Must not
// be called from a download callback: the callback holds up the job thread, so runningJobs_ could
// not reach 0.
void CSimpleHTTPDownloader::stop()
{
    connection_.stop();
    std::unique_lock<std::mutex> lock(jobsMutex_);
    jobsEnded_.wait(lock, [this] { return runningJobs_ == 0; });
}

std::string CSimpleHTTPDownloader::writtenPath() const
{
    std::lock_guard<std::mutex> lock(jobsMutex_);
    return writtenPath_;
}

DownloadFailure CSimpleHTTPDownloader::lastFailure() const
{
    std::lock_guard<std::mutex> lock(jobsMutex_);
    return lastFailure_;
}

// Sets both values under one lock; failures pass an empty path, so none lingers from an earlier
// download.
void CSimpleHTTPDownloader::report(DownloadFailure failure, const std::string& writtenPath)
{
    std::lock_guard<std::mutex> lock(jobsMutex_);
    lastFailure_ = failure;
    writtenPath_ = writtenPath;
}

void CSimpleHTTPDownloader::setCredentials(const char* user, const char* password)
{
    if (user == nullptr || password == nullptr) {
        connection_.setCredentials("");
        return;
    }
    const std::string text = std::string(user) + ":" + password;
    // Holds the code for up to 189 bytes of "user:password" (63 groups, 252 characters and the
    // terminator); longer text makes encodeBase64 return -1.
    char encoded[256];
    if (encodeBase64(encoded, sizeof(encoded), text.data(), text.size(), 0) < 0)
        encoded[0] = '\0';
    connection_.setCredentials(encoded);
}

// Returns the number of characters written without the terminator, or -1. The full size is worked
// out before the first character is stored, so a buffer that is too small gets an empty string,
// not a partial code. A lineLength of 0 or less means no line breaks.
int CSimpleHTTPDownloader::encodeBase64(char* out, size_t capacity, const char* data, size_t length, int lineLength)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (out == nullptr || capacity == 0)
        return -1;
    out[0] = '\0';
    if (data == nullptr && length > 0)
        return -1;
    const size_t groups = (length + 2) / 3;
    const size_t characters = groups * 4;
    // Breaks stand only between lines: with lineLength 76, 76 characters need none and 80 need
    // one.
    const size_t breaks = lineLength > 0 && characters > 0 ? (characters - 1) / static_cast<size_t>(lineLength) : 0;
    // The second bound keeps the length within the int that is returned.
    if (characters + breaks * 2 + 1 > capacity || characters + breaks * 2 > 0x7FFFFFFF)
        return -1;
    size_t written = 0, onLine = 0;
    auto put = [&](char c) {
        // Breaking before the character that would overflow the line, not after a full one, keeps
        // the output from ending in a break and matches the count above.
        if (lineLength > 0 && onLine == static_cast<size_t>(lineLength)) {
            out[written++] = '\r';
            out[written++] = '\n';
            onLine = 0;
        }
        out[written++] = c;
        ++onLine;
    };
    // Read as unsigned, because a negative char would spread its sign bits over the whole group.
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; i += 3) {
        const size_t left = length - i;
        // Packs three bytes into 24 bits, with zeros for missing ones. The single byte "M" (0x4D)
        // gives 0x4D0000, whose first two indices are 19 and 16: "TQ==".
        const unsigned value = (unsigned(bytes[i]) << 16) | (left > 1 ? unsigned(bytes[i + 1]) << 8 : 0u) |
                               (left > 2 ? unsigned(bytes[i + 2]) : 0u);
        put(kAlphabet[(value >> 18) & 63]);
        put(kAlphabet[(value >> 12) & 63]);
        put(left > 1 ? kAlphabet[(value >> 6) & 63] : '=');
        put(left > 2 ? kAlphabet[value & 63] : '=');
    }
    out[written] = '\0';
    return static_cast<int>(written);
}

int CSimpleHTTPDownloader::downloadToFile(const char* host, int port, const char* pathFormat, const char* filePath,
                                          DownloadCallback callback, void* context, ...)
{
    char path[kPathCapacity];
    va_list args;
    va_start(args, context);
    const int length = pathFormat ? vsnprintf(path, sizeof(path), pathFormat, args) : -1;
    va_end(args);
    std::vector<char> body;
    // vsnprintf returns the length it needed, so a value at or above the capacity means a
    // truncated path, which is refused rather than requested.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(path) || filePath == nullptr || filePath[0] == '\0') {
        report(DownloadFailure::Unusable, std::string());
        if (callback)
            callback(context, kDownloadFailed, 0, 0.0f, 0);
        return kDownloadFailedResult;
    }
    return run(host, port, path, filePath, body, callback, context);
}

int CSimpleHTTPDownloader::download(const char* host, int port, const char* path, std::vector<char>& body,
                                    DownloadCallback callback, void* context)
{
    return run(host, port, path, nullptr, body, callback, context);
}

int CSimpleHTTPDownloader::run(const char* host, int port, const char* path, const char* filePath,
                               std::vector<char>& body, DownloadCallback callback, void* context)
{
    body.clear();
    report(DownloadFailure::None, std::string());
    connection_.resetConnection();

    // The file's folder and name: everything up to the last '/', and the rest.
    CInstallerFile file;
    if (filePath != nullptr) {
        const std::string full = filePath;
        const size_t slash = full.find_last_of('/');
        // The folder keeps its '/', because CInstallerFile joins folder and name as they are:
        // "/tmp/Setup.exe" gives "/tmp/" and "Setup.exe". A path ending in '/' leaves no name and
        // is refused below.
        const std::string folder = slash == std::string::npos ? std::string() : full.substr(0, slash + 1);
        const std::string name = slash == std::string::npos ? full : full.substr(slash + 1);
        if (name.empty() || !file.begin(folder, name)) {
            report(DownloadFailure::NotWritten, std::string());
            if (callback)
                callback(context, kDownloadFailed, 0, 0.0f, 0);
            return kDownloadWriteFailed;
        }
    }

    Job job;
    job.owner = this;
    job.host = host ? host : "";
    job.port = port;
    job.path = path ? path : "";
    job.file = filePath != nullptr ? &file : nullptr;
    job.callback = callback;
    job.context = context;
    connection_.setBodySink(job.file);

    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        // Counted before the thread is created, so that stop also waits for the clean-up below.
        ++runningJobs_;
    }
    Core::Threads::ThreadHandle thread =
        Core::Threads::createThread(&CSimpleHTTPDownloader::jobThread, &job, Core::Threads::kThreadPriorityBelowNormal);
    if (thread != nullptr) {
        Core::Threads::waitForThread(thread);
        Core::Threads::closeHandle(thread);
    } else {
        // No job thread will raise the failure, so it is told here.
        report(DownloadFailure::NoReply, std::string());
        if (callback)
            callback(context, kDownloadFailed, 0, 0.0f, 0);
    }
    // Detached before file goes out of scope, so the connection keeps no pointer to it.
    connection_.setBodySink(nullptr);
    file.abort(); // nothing after a failure (a committed file is no longer the writer's)
    {
        std::lock_guard<std::mutex> lock(jobsMutex_);
        --runningJobs_;
        // Notified under the lock: stop, and with it the destructor, cannot return before this
        // call is done with the members. Nothing after this block may touch them.
        jobsEnded_.notify_all();
    }
    body.swap(job.body);
    return job.result;
}

uint32_t CSimpleHTTPDownloader::jobThread(void* jobPointer)
{
    Job& job = *static_cast<Job*>(jobPointer);
    CHTTPConnection& connection = job.owner->connection_;
    auto raise = [&job](int event, float value) {
        return job.callback ? job.callback(job.context, event, 0, value, 0) : 1;
    };
    // A failure is told only once its partial file is gone: whoever hears it may look at the folder at once.
    auto fail = [&job, &raise](int result, DownloadFailure failure) {
        if (job.file != nullptr)
            job.file->abort();
        job.result = result;
        job.owner->report(failure, std::string());
        raise(kDownloadFailed, 0.0f);
    };

    // Without a callback there is nobody to ask, so the first step already carries the go-ahead.
    bool goAhead = job.callback == nullptr;
    // No count equals -1, so the first receiving pass reports progress even at 0 bytes.
    int64_t reported = -1;
    for (;;) {
        std::vector<char> body;
        const int state = connection.stepConnection(job.host.c_str(), job.port, job.path.c_str(), goAhead, &body);
        int waitMs = kJobWaitMs;
        if (state == LIVE_NOT_CONNECTED || state == LIVE_NO_UPDATE_NEEDED) {
            const DownloadFailure failure = failureOf(connection.failure());
            // Only a write failure has a result code of its own; the other reasons are told apart
            // through lastFailure.
            fail(failure == DownloadFailure::NotWritten ? kDownloadWriteFailed : kDownloadFailedResult, failure);
            break;
        }
        if (state == LIVE_READY) {
            if (job.file == nullptr) {
                job.body.swap(body);
                job.result = kDownloadOk;
                job.owner->report(DownloadFailure::None, std::string());
                raise(kDownloadReceived, 1.0f);
            } else if (connection.received() == 0) {
                fail(kDownloadFailedResult, DownloadFailure::NoReply);
            } else if (job.file->size() != static_cast<uint64_t>(connection.received()) || !job.file->commit()) {
                fail(kDownloadWriteFailed, DownloadFailure::NotWritten);
            } else {
                job.result = kDownloadOk;
                // The path actually taken, which may carry a number the caller did not ask for.
                job.owner->report(DownloadFailure::None, job.file->path());
                raise(kDownloadReceived, 1.0f);
            }
            break;
        }
        if (state == LIVE_WAITING_FOR_CONFIRMATION && !goAhead) {
            // Only exactly 1 is consent; after another answer the question is raised again on a
            // later pass.
            if (raise(kDownloadMayReceive, 0.0f) == 1) {
                goAhead = true;
                continue; // the next step hands the go-ahead over
            }
            waitMs = job.owner->confirmRetryMs_;
        }
        const int64_t received = connection.received();
        if (state == LIVE_RECEIVING_DATA && received != reported) {
            const int64_t expected = connection.expected();
            // Without a known length the fraction stays 0; 512 of 2048 bytes gives 0.25.
            const float fraction = expected > 0 ? static_cast<float>(received) / static_cast<float>(expected) : 0.0f;
            raise(kDownloadProgress, fraction);
            reported = received;
        }
        connection.waitForChange(state, received, waitMs);
    }
    return 0;
}

} // namespace Orvel
