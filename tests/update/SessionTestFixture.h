// The update session's test bench: registry and special folders in a temporary sandbox, scripted message boxes,
// stepped clocks, and a listener that records what the session tells its views.
#pragma once

#include "core/CoreRegistry.h"
#include "core/CoreSpecialFolders.h"
#include "platform/plat_msgbox.h"
#include "platform/plat_process.h"
#include "support/RegistryTestSandbox.h"
#include "tests/update/LoopbackServers.h"
#include "tests/update/UpdateTestHelpers.h"
#include "update/session/UpdateSession.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace UpdateTest {

// Records every listener call with the thread it came on.
class RecordingListener : public Orvel::IOrvelSessionListener {
public:
    explicit RecordingListener(bool ownGui = true) : ownGui_(ownGui) {}

    bool hasOwnGui() override { return ownGui_; }
    Core::WindowHandle getParentWindow() override { return &window_; }
    void showUpdateAvailable() override { note("offer"); }
    void onDownloadProgress(float fraction) override
    {
        note("progress");
        std::lock_guard<std::mutex> lock(mutex_);
        fractions_.push_back(fraction);
    }
    void onDownloadFinished() override { note("finished"); }
    void onDownloadFailed() override { note("failed"); }

    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // The calls without the progress reports.
    std::vector<std::string> milestones() const
    {
        std::vector<std::string> out;
        for (const std::string& call : calls()) {
            if (call != "progress")
                out.push_back(call);
        }
        return out;
    }
    std::vector<float> fractions() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return fractions_;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    void* window() { return &window_; }

private:
    void note(const char* call)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
        threads_.push_back(std::this_thread::get_id());
    }

    bool ownGui_;
    int window_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<float> fractions_;
    std::vector<std::thread::id> threads_;
};

// The stored "LastUpdateCheck" of the editor's product, "<none>" when there is none.
inline std::string storedDecision()
{
    char text[Core::kRegistryTextCapacity];
    return Core::readRegistryString("Software\\BRACKMOOR\\OXR MB COMPRESSOR\\", "LastUpdateCheck", text, nullptr)
               ? text
               : "<none>";
}

// The number of entries in the sandbox's desktop folder.
inline size_t desktopEntries()
{
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(currentDesktop()); it != std::filesystem::directory_iterator();
         ++it)
        ++n;
    return n;
}

// While alive, the document opener's program is recorded instead of started ("xdg-open <address>").
struct OpenedDocuments {
    OpenedDocuments() { plat_process_set_starter(&OpenedDocuments::start, this); }
    ~OpenedDocuments() { plat_process_set_starter(nullptr, nullptr); }
    static bool start(const char* const* argv, void* user)
    {
        auto* self = static_cast<OpenedDocuments*>(user);
        std::string line;
        for (; *argv != nullptr; ++argv)
            line += std::string(line.empty() ? "" : " ") + *argv;
        self->started.push_back(line);
        return true;
    }
    std::vector<std::string> started;
};

class SessionTest : public ::testing::Test {
protected:
    static constexpr const char* kProduct = "OXR MB COMPRESSOR";
    static constexpr const char* kKeyPath = "Software\\BRACKMOOR\\OXR MB COMPRESSOR\\";
    static constexpr int64_t kNow = 1700000000;

    SessionTest()
    {
        std::filesystem::create_directories(desktopFolder());
        plat_msgbox_set_handler(&SessionTest::answerBox, this);
    }
    ~SessionTest() override { plat_msgbox_set_handler(nullptr, nullptr); }

    // A session as the editor makes it, pointed at server ("" for none), with the check's overall limit and the
    // download's minimum rate it has (on the stepped tick) and timeoutMs for each wait.
    std::unique_ptr<Orvel::CUpdateSession> makeSession(const std::string& server, int mode = 1,
                                                       int timeoutMs = 20000)
    {
        auto session = std::make_unique<Orvel::CUpdateSession>(mode);
        session->setClocks([this] { return tick.load(); }, [this] { return now.load(); });
        session->setServer(server.c_str());
        Orvel::HttpTimeouts check = timeoutsOf(timeoutMs);
        check.totalMs = Orvel::kCheckDeadlineMs;
        session->setCheckTimeouts(check);
        Orvel::HttpTimeouts download = timeoutsOf(timeoutMs);
        download.rateWindowMs = Orvel::kDownloadRateWindowMs;
        download.minBytesPerWindow = Orvel::kDownloadMinBytesPerWindow;
        session->downloader().setTimeouts(download);
        session->init(kProduct, "COMPRESSOR", 0x10206, nullptr);
        session->setInterfaceName("VST3");
        return session;
    }

    // Ticks the session through its first second, its decision and, when it checks, the whole check and the
    // offer.
    void runCheck(Orvel::CUpdateSession& session, Orvel::IOrvelSessionListener* listener)
    {
        session.idle(listener);
        tick += 1001;
        session.idle(listener); // decide
        if (session.getState() != Orvel::SessionState::StartCheck)
            return;
        session.idle(listener); // start the check worker
        session.waitForCheck();
        session.idle(listener); // offer, when found
    }

    std::string storedDecision() const { return UpdateTest::storedDecision(); }
    void storeDecision(const std::string& text) { ASSERT_TRUE(Core::writeRegistryString(kKeyPath, "LastUpdateCheck", text.c_str())); }

    static std::string desktopFolder() { return currentDesktop(); }
    std::string cacheFile() const
    {
        char path[Core::kSpecialFolderPathCapacity];
        return Core::getSpecialFolderPath(path, sizeof(path), Core::kSpecialFolderCommonAppData,
                                          "Brackmoor/OXR MB COMPRESSOR/0.cache");
    }
    size_t desktopEntries() const { return UpdateTest::desktopEntries(); }

    static int answerBox(const PlatMsgBoxRequest& request, void* context)
    {
        auto* self = static_cast<SessionTest*>(context);
        std::lock_guard<std::mutex> lock(self->boxMutex);
        self->boxes.push_back({request.owner, request.caption, request.text, request.buttons});
        return self->boxAnswer;
    }

    struct Box {
        void* owner;
        std::string caption, text;
        PlatMsgBoxButtons buttons;
    };

    TestSupport::RegistrySandbox sandbox;
    std::atomic<uint64_t> tick{5000};
    std::atomic<int64_t> now{kNow};
    std::mutex boxMutex;
    std::vector<Box> boxes;
    int boxAnswer = kPlatMsgBoxAnswerNo;
};

// A check reply offering an update at address (host:port/path).
inline std::string offerReply(const std::string& address, const std::string& page = "http://www.example.com/oxr")
{
    return "PRODUCT_PAGE=" + page + "\r\nUPDATE=1\r\nURL=http://" + address + "\r\n";
}

// A server with the check and an installer sent in pieces, which the test can hold back at a byte offset until
// it releases the server.
struct UpdateServer {
    static constexpr size_t kNoHold = std::string::npos;

    explicit UpdateServer(std::string installer, size_t pieceSize = 0, size_t holdAt = kNoHold)
        : installer(std::move(installer))
    {
        server.server().Get("/update_available.php", [this](const httplib::Request& request, httplib::Response& response) {
            server.record(request);
            response.set_content(offerReply(server.address() + "/dir/Setup.exe"), "text/plain");
        });
        server.server().Get("/dir/Setup.exe", [this, pieceSize, holdAt](const httplib::Request& request,
                                                                       httplib::Response& response) {
            server.record(request);
            const size_t piece = pieceSize ? pieceSize : this->installer.size();
            response.set_content_provider(
                this->installer.size(), "application/octet-stream",
                [this, piece, holdAt](size_t offset, size_t length, httplib::DataSink& sink) {
                    if (offset == holdAt)
                        server.waitForRelease();
                    size_t size = std::min(length, piece);
                    if (offset < holdAt)
                        size = std::min(size, holdAt - offset);
                    sink.write(this->installer.data() + offset, size);
                    return true;
                });
        });
        server.start();
    }

    std::string installer;
    HttpServer server;
};

} // namespace UpdateTest
