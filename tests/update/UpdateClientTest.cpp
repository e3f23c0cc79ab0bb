#include "core/CoreSpecialFolders.h"
#include "support/RegistryTestSandbox.h"
#include "tests/update/LoopbackServers.h"
#include "tests/update/UpdateTestHelpers.h"
#include "platform/plat_msgbox.h"
#include "update/session/UpdateClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

using namespace UpdateTest;
using Orvel::CUpdateClient;

namespace {

// Records what the client reports; texts are the key in brackets, with a percent sign for the receiving state.
class RecordingCallback : public Orvel::IUpdateClientCallback {
public:
    void showStatusWithPercent(const char* text, int percent) override
    {
        note(std::string("percent ") + text + " " + std::to_string(percent));
    }
    void showStatus(const char* text) override { note(std::string("status ") + text); }
    // Adding 0.5 before the cast rounds to the nearest whole percent: 0.126 becomes 12.6, then
    // 13.1, and is logged as 13.
    void showProgress(float fraction) override { note("progress " + std::to_string(static_cast<int>(fraction * 100.0f + 0.5f))); }
    void storeCheckTime(int64_t seconds) override { note("time " + std::to_string(seconds)); }
    void updateAvailable() override { note("available"); }
    // The returned pointer stays valid for the callback's lifetime: a std::map does not move its
    // entries when others are added, and no entry is changed or erased. Each key gets its text on
    // first use.
    const char* lookupText(const char* key) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = texts_.find(key);
        if (found == texts_.end()) {
            std::string text = std::string("[") + key + "]";
            if (std::string(key) == "LIVE_RECEIVING_DATA")
                text += " %";
            found = texts_.emplace(key, text).first;
        }
        return found->second.c_str();
    }

    // Returns a copy made under the lock, so a test can walk it while the client's thread goes on
    // adding entries.
    std::vector<std::string> log() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_;
    }
    int count(const std::string& entry) const
    {
        int n = 0;
        for (const std::string& e : log())
            n += e == entry;
        return n;
    }
    // An entry shorter than the prefix does not match and does not throw, since compare shortens
    // the range to what the entry holds.
    int countStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (const std::string& e : log())
            n += e.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

private:
    // Takes the mutex itself, and std::mutex is not recursive, so no caller may hold it. The
    // report methods build their entry first and lock only here.
    void note(std::string entry)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        log_.push_back(std::move(entry));
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::string> texts_;
    std::vector<std::string> log_;
};

class UpdateClientTest : public ::testing::Test {
protected:
    static constexpr int64_t kNow = 1700000000;

    // The sandbox member is already built when this body runs, so the desktop path is asked for,
    // and its folder made, with the sandbox in place.
    UpdateClientTest()
    {
        std::filesystem::create_directories(desktop());
        plat_msgbox_set_handler(&UpdateClientTest::answerBox, this);
    }
    // The handler holds a pointer to this fixture, so it is taken out before the members it writes
    // to are destroyed.
    ~UpdateClientTest() override { plat_msgbox_set_handler(nullptr, nullptr); }

    // The client's clock reads the fixture's ticks and its boxes name the fixture's window, so the
    // client must not outlive the fixture. The tests keep it in a local variable, which ends
    // first.
    std::unique_ptr<CUpdateClient> makeClient(int port, Orvel::IUpdateClientCallback* callback, int timeoutMs = 20000)
    {
        auto client = std::make_unique<CUpdateClient>(&window, "OXR MB", "1.2.6", "VST3", callback, "127.0.0.1",
                                                      static_cast<uint16_t>(port));
        // Each reading of the tick advances it 500 ms: the 2000 ms pause takes four steps.
        client->setClocks([this] { return ticks += 500; }, [] { return kNow; });
        client->connection().setTimeouts(timeoutsOf(timeoutMs));
        return client;
    }

    static std::string desktop() { return currentDesktop(); }

    // A static function can serve as the handler; the fixture comes back through the context
    // pointer. Yes/No boxes get the test's chosen answer and other boxes get OK, so the completion
    // box never depends on that answer.
    static int answerBox(const PlatMsgBoxRequest& request, void* context)
    {
        auto* self = static_cast<UpdateClientTest*>(context);
        std::lock_guard<std::mutex> lock(self->boxMutex);
        self->boxes.push_back({request.owner, request.caption, request.text, request.buttons});
        return request.buttons == kPlatMsgBoxYesNo ? self->answer : kPlatMsgBoxAnswerOk;
    }

    struct Box {
        void* owner;
        std::string caption, text;
        PlatMsgBoxButtons buttons;
    };

    TestSupport::RegistrySandbox sandbox;
    // Only the address matters: it stands for the owner window, and a test compares it with the
    // owner each box was given.
    int window = 0;
    // Atomic because the client may read its clock on a thread other than the test's.
    std::atomic<uint32_t> ticks{0};
    std::mutex boxMutex;
    std::vector<Box> boxes;
    int answer = kPlatMsgBoxAnswerYes;
};

// The length header is always taken from the body, so these replies are complete. An empty
// disposition leaves the header out altogether, which differs from sending it without a file name.
std::string installerReply(const std::string& body, const std::string& disposition)
{
    std::vector<std::string> headers{"Content-Length: " + std::to_string(body.size())};
    if (!disposition.empty())
        headers.push_back("Content-Disposition: " + disposition);
    return httpReply("HTTP/1.1 200 OK", headers, body);
}

} // namespace

// A 204 reply ends the cycle without a box, yet it counts as a finished check: the time is stored
// once, as the last report.
TEST_F(UpdateClientTest, RequestIsExactAndNoUpdateStoresTheCheckTime)
{
    ScriptedServer server;
    server.push(httpReply("HTTP/1.1 204 No Content", {}, ""));
    RecordingCallback callback;
    auto client = makeClient(server.port(), &callback);
    client->run();
    EXPECT_FALSE(client->isBusy());

    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(requestLine(server.requests()[0]),
              "GET /checkUpdate.php?PLATFORM=LINUX_64&INTERFACE=VST3&PRODUCT=OXR%20MB&VERSION=1.2.6 HTTP/1.1");
    EXPECT_EQ(sortedHeaderLines(server.requests()[0]),
              (std::vector<std::string>{"Accept: */*", "Connection: close", "Host: " + server.address(),
                                        "User-Agent: hbrx-upmg/1.0"}));
    const auto log = callback.log();
    // Stops the test before the fixed positions 0 to 4 are read from a shorter log.
    ASSERT_GE(log.size(), 5u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(log[i], "status [LIVE_INIT]") << "the pause before the first request";
    EXPECT_EQ(log[4], "status [LIVE_RESOLVING_HOST]");
    EXPECT_EQ(log.back(), "time 1700000000");
    EXPECT_EQ(callback.count("status [LIVE_NO_UPDATE_NEEDED]"), 1);
    EXPECT_EQ(callback.countStartingWith("time "), 1);
    EXPECT_TRUE(boxes.empty());
}

// The body is compared byte for byte with the file, and the time must be the last report, after
// both boxes.
TEST_F(UpdateClientTest, AcceptedUpdateLandsOnTheDesktopBeforeItIsReported)
{
    const std::string installer = installerBytes(150000);
    ScriptedServer server;
    ScriptedServer::Reply reply;
    reply.bytes = installerReply(installer, "attachment; filename=\"Setup 1.2.7.exe\"");
    // At 150000 bytes the installer is far larger than one piece of 4096, so the client has to
    // join many partial reads.
    reply.pieceSize = 4096;
    server.push(reply);
    RecordingCallback callback;
    auto client = makeClient(server.port(), &callback);
    client->run();

    const auto written = TestSupport::readBytes(desktop() + "/Setup 1.2.7.exe");
    EXPECT_EQ(std::string(written.begin(), written.end()), installer);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].owner, &window);
    EXPECT_EQ(boxes[0].buttons, kPlatMsgBoxYesNo);
    EXPECT_EQ(boxes[0].caption, "[NTC_UPDATE_AVAILABLE_H]");
    EXPECT_EQ(boxes[0].text, "[NTC_UPDATE_AVAILABLE_B]");
    EXPECT_EQ(boxes[1].buttons, kPlatMsgBoxOk);
    EXPECT_EQ(boxes[1].caption, "[NTC_DOWNLOAD_COMPLETE_H]");
    EXPECT_EQ(boxes[1].text, "[NTC_DOWNLOAD_COMPLETE_B]");
    EXPECT_EQ(callback.count("available"), 1);
    EXPECT_EQ(callback.countStartingWith("time "), 1);
    EXPECT_EQ(callback.log().back(), "time 1700000000");
    const auto log = callback.log();
    const auto ready = std::find(log.begin(), log.end(), "status [LIVE_READY]");
    ASSERT_NE(ready, log.end());
    // The entry after the ready status is read next, so it has to exist; ready[1] on the last
    // entry would read past the log.
    ASSERT_NE(ready + 1, log.end());
    EXPECT_EQ(ready[1], "percent [LIVE_RECEIVING_DATA] % 100");
    EXPECT_EQ(server.connectionCount(), 1) << "the cycle ends with the download";
    EXPECT_FALSE(client->isBusy());
}

// Saying no is a decision too, so the time is stored although nothing is downloaded.
TEST_F(UpdateClientTest, DeclinedUpdateStoresTheCheckTime)
{
    ScriptedServer server;
    // The second argument makes the server hold the connection open after the reply instead of
    // closing it.
    server.push(installerReply("installer", "attachment; filename=Setup.exe"), true);
    answer = kPlatMsgBoxAnswerNo;
    RecordingCallback callback;
    auto client = makeClient(server.port(), &callback, 60000);
    client->run();
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(callback.countStartingWith("time "), 1);
    EXPECT_FALSE(std::filesystem::exists(desktop() + "/Setup.exe"));
    EXPECT_EQ(server.connectionCount(), 1);
}

// The name comes from the server, so only its last part may be used: ../../Evil.exe is written as
// Evil.exe on the desktop. Names that leave nothing usable, such as a single dot, write no file
// and store no time, though the question has already been asked.
TEST_F(UpdateClientTest, OnlySafeFileNamesAreWrittenAndOnlyThenReported)
{
    struct Case {
        const char* disposition;
        const char* written; // null: nothing is written
    } cases[] = {
        {"attachment; filename=../../Evil.exe", "Evil.exe"},
        {"attachment; filename=\"..\"", nullptr},
        {"attachment; filename=.", nullptr},
        {"attachment; filename=", nullptr},
        {"attachment", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disposition);
        // A new sandbox for each case gives an empty desktop folder, so the entry count below
        // covers this case alone.
        TestSupport::RegistrySandbox registry;
        std::filesystem::create_directories(desktop());
        ScriptedServer server;
        server.push(installerReply("installer", c.disposition));
        RecordingCallback callback;
        boxes.clear();
        auto client = makeClient(server.port(), &callback);
        client->run();
        size_t entries = 0;
        for (auto it = std::filesystem::directory_iterator(desktop()); it != std::filesystem::directory_iterator(); ++it)
            ++entries;
        if (c.written) {
            EXPECT_EQ(entries, 1u);
            // The body is the word installer, which is 9 bytes long.
            EXPECT_EQ(fileSize(desktop() + "/" + c.written), 9);
            EXPECT_EQ(boxes.size(), 2u);
            EXPECT_EQ(callback.countStartingWith("time "), 1);
        } else {
            EXPECT_EQ(entries, 0u);
            EXPECT_EQ(boxes.size(), 1u) << "no completion box without a file";
            EXPECT_EQ(callback.countStartingWith("time "), 0);
        }
        // Looks in the sandbox's own folder for a file that climbed out of the desktop folder.
        EXPECT_FALSE(std::filesystem::exists(registry.temp().file("Evil.exe")));
    }
}

// No failure stores a check time, so none of them passes for a completed check.
TEST_F(UpdateClientTest, FailuresEndTheCycleQuietly)
{
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"not found", httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 0"}, "")},
        {"cut-short installer", httpReply("HTTP/1.1 200 OK", {"Content-Length: 100", "Content-Disposition: attachment; filename=S.exe"}, "short")},
        {"closed at once", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.push(c.reply);
        RecordingCallback callback;
        boxes.clear();
        auto client = makeClient(server.port(), &callback);
        client->run();
        EXPECT_EQ(callback.countStartingWith("time "), 0);
        // The cut-short reply has complete headers, so the question may come before the body
        // fails; a second box would claim a finished download.
        EXPECT_LE(boxes.size(), 1u) << "at most the question";
        EXPECT_FALSE(std::filesystem::exists(desktop() + "/S.exe"));
        EXPECT_EQ(callback.log().back(), "status [LIVE_NOT_CONNECTED]");
    }
}

// A null callback is allowed: the cycle still asks, downloads and writes the file, with a fixed
// text in place of each looked-up one.
TEST_F(UpdateClientTest, WithoutCallbackEveryTextIsNoCallback)
{
    ScriptedServer server;
    server.push(installerReply("installer", "attachment; filename=Setup.exe"));
    auto client = makeClient(server.port(), nullptr);
    client->run();
    ASSERT_EQ(boxes.size(), 2u);
    for (const Box& box : boxes) {
        EXPECT_EQ(box.caption, "NO_CALLBACK");
        EXPECT_EQ(box.text, "NO_CALLBACK");
    }
    EXPECT_EQ(fileSize(desktop() + "/Setup.exe"), 9);
}

// Gives the threaded tests a suite name of their own, which a test filter can select.
class ConcurrentUpdateClientTest : public UpdateClientTest {};

TEST_F(ConcurrentUpdateClientTest, StopEndsARunningCycle)
{
    // Stopped while the server withholds its reply, and while the client still pauses before its request.
    for (bool pausing : {false, true}) {
        SCOPED_TRACE(pausing ? "pausing" : "stalled server");
        ScriptedServer server;
        server.push("", true);
        RecordingCallback callback;
        auto client = makeClient(server.port(), &callback, kNeverMs);
        // Replaces the advancing clock with one fixed at 0, so no time passes and the client
        // cannot leave its pause by itself.
        if (pausing)
            client->setClocks([] { return 0u; }, nullptr);
        std::thread runner([&] { client->run(); });
        if (pausing) {
            // Two reports of the initial status show that the client is going round in its pause
            // and has not merely entered it.
            ASSERT_TRUE(tickUntil([] {}, [&] { return callback.count("status [LIVE_INIT]") >= 2; }));
        } else {
            ASSERT_TRUE(server.waitForRequests(1));
        }
        client->stop(); // returns only by stopping the cycle: no time-out comes first
        EXPECT_FALSE(client->isBusy()) << "run has returned";
        // After the join no other thread touches the boxes, so they can be read below without the
        // lock.
        runner.join();
        EXPECT_EQ(server.connectionCount(), pausing ? 0 : 1);
        EXPECT_TRUE(boxes.empty());

        client->run(); // a stopped client stays stopped
        EXPECT_EQ(server.connectionCount(), pausing ? 0 : 1);
    }
}
