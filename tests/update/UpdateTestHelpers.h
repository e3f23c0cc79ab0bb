// Shared pieces of the update notifier's tests: reply texts, installer bytes and a recorder of download events.
#pragma once

#include "core/CoreSpecialFolders.h"
#include "update/http/SimpleHTTPDownloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

namespace UpdateTest {

// A reply head and body as a server would send them.
inline std::string httpReply(const std::string& statusLine, const std::vector<std::string>& headers,
                             const std::string& body)
{
    std::string reply = statusLine + "\r\n";
    for (const std::string& header : headers)
        reply += header + "\r\n";
    return reply + "\r\n" + body;
}

inline std::string okReply(const std::string& body)
{
    return httpReply("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(body.size())}, body);
}

// Bytes that differ from position to position, so that a misplaced or lost piece shows.
inline std::string installerBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>(x >> 24);
    }
    return bytes;
}

inline int64_t fileSize(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : -1;
}

// Records the events a downloader raises and answers its permission requests.
class EventRecorder {
public:
    static int callback(void* context, int event, int reserved, float value, int reserved2)
    {
        auto* self = static_cast<EventRecorder*>(context);
        std::lock_guard<std::mutex> lock(self->mutex_);
        EXPECT_EQ(reserved, 0);
        EXPECT_EQ(reserved2, 0);
        self->events_.emplace_back(event, value);
        if (event == Orvel::kDownloadReceived && !self->watchedFile_.empty())
            self->watchedSizeAtFinish_ = fileSize(self->watchedFile_);
        self->changed_.notify_all();
        if (event == Orvel::kDownloadMayReceive) {
            if (self->refusals_ > 0) {
                --self->refusals_;
                return 0;
            }
            return self->refuseForever_ ? 0 : 1;
        }
        return 1;
    }

    // Answers "not yet" to the first count permission requests (forever with count < 0).
    void refuse(int count)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        refuseForever_ = count < 0;
        refusals_ = count < 0 ? 0 : count;
    }
    // At event 2, notes the size of this file.
    void watch(const std::string& path)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        watchedFile_ = path;
    }
    int64_t sizeAtFinish() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return watchedSizeAtFinish_;
    }
    std::vector<std::pair<int, float>> events() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    int count(int event) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& e : events_)
            n += e.first == event;
        return n;
    }
    bool waitFor(int event, int count, int timeoutMs = 20000) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            int n = 0;
            for (const auto& e : events_)
                n += e.first == event;
            return n >= count;
        });
    }
    // Waits until a progress event of exactly this value has come.
    bool waitForProgress(float value, int timeoutMs = 20000) const
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            for (const auto& e : events_) {
                if (e.first == Orvel::kDownloadProgress && e.second == value)
                    return true;
            }
            return false;
        });
    }
    // The last event, 0 when none.
    int last() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_.empty() ? 0 : events_.back().first;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::pair<int, float>> events_;
    int refusals_ = 0;
    bool refuseForever_ = false;
    std::string watchedFile_;
    int64_t watchedSizeAtFinish_ = -2;
};

// Time-outs longer than any test run: a test that stops a stalled request under them ends only because the stop
// ended it (a stop that waited for a time-out would keep the test running until its time limit fails it), so it
// needs no clock to show that the stop was prompt.
constexpr int kNeverMs = 24 * 60 * 60 * 1000;

// The same limit for connecting, reading and writing.
inline Orvel::HttpTimeouts timeoutsOf(int ms)
{
    Orvel::HttpTimeouts timeouts;
    timeouts.connectMs = timeouts.readMs = timeouts.writeMs = ms;
    return timeouts;
}

// Progress fractions never fall and stay within 0 to 1.
inline void expectRisingFractions(const std::vector<float>& fractions)
{
    float previous = 0.0f;
    for (float fraction : fractions) {
        EXPECT_GE(fraction, previous);
        EXPECT_LE(fraction, 1.0f);
        previous = fraction;
    }
}

// The desktop folder of the innermost test sandbox alive, without its trailing '/'.
inline std::string currentDesktop()
{
    char path[Core::kSpecialFolderPathCapacity];
    const std::string folder = Core::getSpecialFolderPath(path, sizeof(path), Core::kSpecialFolderDesktop, nullptr);
    return folder.empty() ? folder : folder.substr(0, folder.size() - 1);
}

// Calls step until done() holds, at most timeoutMs; true when it held. For the UI thread's tick, which has no
// event to wait on.
template <typename Step, typename Done>
bool tickUntil(Step step, Done done, int timeoutMs = 20000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        step();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace UpdateTest
