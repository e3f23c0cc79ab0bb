// The update session's download against an update server that works against the user: one table of replies,
// each run from the offer to the download's end over a loopback server, on the session's stepped tick.
//
// Whatever the reply, the desktop keeps every file it had byte for byte, and holds at most one new file, not
// executable, under a name the desktop neither hides nor runs; the result box can name what happened. Replies
// that would never end (a trickle, an endless header or body) end within their limits by construction: a trickling
// server steps the session's clock by 1.5 s before each byte it sends, so no amount of real time makes it fast
// enough. What the client holds is measured from the server's side: before each piece it sends, the server
// samples the bytes the process holds on the heap.
#include "tests/support/HeapUsage.h"
#include "tests/support/TempFolder.h"
#include "tests/update/LoopbackServers.h"
#include "tests/update/SessionTestFixture.h"
#include "tests/update/UpdateTestHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <sys/stat.h>

using namespace UpdateTest;
using Orvel::SessionState;

namespace {

constexpr size_t kMiB = 1024 * 1024;
// What a download may hold on the heap beyond what the process held when it began.
constexpr size_t kHeldBytesBound = 2 * kMiB;
// The body limit of the table's downloads; the endless body goes far beyond it.
constexpr int64_t kBodyLimit = 16 * kMiB;

std::string headerFlood(size_t lines, size_t lineLength)
{
    std::string reply = "HTTP/1.1 200 OK\r\n";
    for (size_t i = 0; i < lines; ++i)
        reply += "X-Flood-" + std::to_string(i) + ": " + std::string(lineLength, 'f') + "\r\n";
    return reply + "Content-Length: 5\r\n\r\nhello";
}

struct Desktop {
    std::map<std::string, std::string> files; // name -> bytes
};

// How the server sends: at once, or trickling from a byte offset on (the session's clock steps 1.5 s before each
// piece from there).
struct Pace {
    bool trickle;
    size_t from;
};
const Pace kAtOnce{false, 0};

struct HostileCase {
    const char* name;
    std::string urlPath;       // the URL's path in the offer ("" with a full address in url)
    std::string installer;     // the reply to the installer's request
    size_t pieceSize;          // pieces of the reply (0: at once)
    Pace pace;
    const char* written;       // the new desktop file, null: none
    const char* failureText;   // the result box's line when the download fails
    std::string url = "";      // the offer's URL when it is not http://<server><urlPath>
};

} // namespace

class HostileRepliesTest : public SessionTest {};

TEST_F(HostileRepliesTest, TheDesktopKeepsItsFilesWhateverTheServerSends)
{
    const std::string installer = installerBytes(100000);
    const std::string notes = "my own notes";
    const char* const kNotSent = "The server did not send the installer.";
    const char* const kRefusedName = "The installer's file name is not accepted.";
    const HostileCase cases[] = {
        {"a file with the server's name stays and the installer lands beside it", "/dl/notes.txt",
         okReply(installer), 0, kAtOnce, "notes (2).txt", nullptr},
        {"two taken names", "/dl/Setup.exe", okReply(installer), 0, kAtOnce, "Setup (3).exe", nullptr},
        {"an escaped blank", "/dl/My%20Setup.exe", okReply(installer), 0, kAtOnce, "My Setup.exe", nullptr},
        {"a shell start-up file", "/dl/.bashrc", okReply("rm -rf ~\n"), 0, kAtOnce, nullptr, kRefusedName},
        {"an escaped hidden name", "/dl/%2Eprofile", okReply("x"), 0, kAtOnce, nullptr, kRefusedName},
        {"a launcher", "/dl/Update.desktop", okReply("[Desktop Entry]\nExec=sh\n"), 0, kAtOnce, nullptr,
         kRefusedName},
        {"a launcher in capitals", "/dl/UPDATE.DESKTOP", okReply("x"), 0, kAtOnce, nullptr, kRefusedName},
        {"shell characters", "/dl/%60id%60.exe", okReply("x"), 0, kAtOnce, nullptr, kRefusedName},
        {"a right-to-left mark", "/dl/Setup%E2%80%AEexe.txt", okReply("x"), 0, kAtOnce, nullptr,
         kRefusedName},
        {"https", "", okReply("x"), 0, kAtOnce, nullptr, "Only http:// addresses are downloaded, not https://.",
         "https://127.0.0.1/dl/Setup.exe"},
        {"a header of long lines", "/dl/Setup.exe", headerFlood(16 * 1024, 2000), 16 * 1024, kAtOnce, nullptr,
         kNotSent},
        {"a header of many short lines", "/dl/Setup.exe", headerFlood(Orvel::kMaxReplyHeaderLines, 1), 0,
         kAtOnce, nullptr, kNotSent},
        {"a header line without end", "/dl/Setup.exe", "HTTP/1.1 200 OK\r\nX-Endless: " + std::string(32 * kMiB, 'e'),
         64 * 1024, kAtOnce, nullptr, kNotSent},
        {"a trickled header", "/dl/Setup.exe", okReply(installer), 1, Pace{true, 0}, nullptr,
         "The server sent the installer too slowly."},
        {"a trickled body", "/dl/Setup.exe", okReply(installer), 1, Pace{true, okReply(installer).size() - 100000},
         nullptr, "The server sent the installer too slowly."},
        {"an endless body", "/dl/Setup.exe", httpReply("HTTP/1.1 200 OK", {}, std::string(kBodyLimit + 16 * kMiB, 'b')),
         64 * 1024, kAtOnce, nullptr, "The installer is larger than the plug-in accepts."},
        {"a body beyond its announced length's limit", "/dl/Setup.exe",
         httpReply("HTTP/1.1 200 OK", {"Content-Length: " + std::to_string(kBodyLimit + 1)}, "x"), 0, kAtOnce,
         nullptr, "The installer is larger than the plug-in accepts."},
        {"a cut download", "/dl/Setup.exe",
         httpReply("HTTP/1.1 200 OK", {"Content-Length: 100000"}, installer.substr(0, 50000)), 4096, kAtOnce,
         nullptr, kNotSent},
    };
    const Desktop before{{{"notes.txt", notes}, {"Setup.exe", "old setup"}, {"Setup (2).exe", "older setup"}}};

    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::RegistrySandbox registry;
        std::filesystem::create_directories(desktopFolder());
        for (const auto& file : before.files)
            TestSupport::writeBytes(desktopFolder() + "/" + file.first,
                                    std::vector<unsigned char>(file.second.begin(), file.second.end()));

        std::atomic<size_t> baseline{0}, peak{0}; // before the server, whose thread samples them
        ScriptedServer server;
        const std::string url = c.url.empty() ? "http://" + server.address() + c.urlPath : c.url;
        server.push(okReply("UPDATE=1\r\nURL=" + url + "\r\n"));
        ScriptedServer::Reply reply;
        reply.bytes = c.installer;
        reply.pieceSize = c.pieceSize;
        reply.beforePiece = [&](size_t sent) {
            if (c.pace.trickle && sent >= c.pace.from)
                tick += 1500;
            const size_t held = TestSupport::heapBytesInUse();
            size_t seen = peak.load();
            while (held > seen && !peak.compare_exchange_weak(seen, held)) {
            }
        };
        server.push(reply);

        RecordingListener listener;
        auto session = makeSession(server.address());
        session->downloader().setMaxBodyBytes(kBodyLimit);
        runCheck(*session, &listener);
        ASSERT_EQ(listener.calls(), std::vector<std::string>{"offer"});
        baseline = TestSupport::heapBytesInUse();
        peak = baseline.load();
        session->startDownload(true, &listener);
        session->waitForDownload();
        session->idle(&listener);

        // The files that were there are there as they were; at most one is new.
        for (const auto& file : before.files) {
            const auto bytes = TestSupport::readBytes(desktopFolder() + "/" + file.first);
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file.second) << file.first;
        }
        EXPECT_EQ(desktopEntries(), before.files.size() + (c.written ? 1 : 0)) << "no temporary file is left";
        if (c.written) {
            EXPECT_EQ(listener.milestones(), (std::vector<std::string>{"offer", "finished"}));
            const std::string path = desktopFolder() + "/" + c.written;
            EXPECT_EQ(session->getInstallerPath(), path);
            const auto bytes = TestSupport::readBytes(path);
            EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == installer);
            struct stat info;
            ASSERT_EQ(stat(path.c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0111, 0u) << "not executable";
            EXPECT_EQ(storedDecision(), std::to_string(kNow));
        } else {
            EXPECT_EQ(listener.milestones(), (std::vector<std::string>{"offer", "failed"}));
            EXPECT_EQ(session->getInstallerPath(), "");
            EXPECT_EQ(session->getDownloadFailureText(), c.failureText);
            EXPECT_EQ(storedDecision(), "0");
        }
        if (c.failureText == kRefusedName || !c.url.empty()) {
            EXPECT_EQ(server.connectionCount(), 1) << "the installer is not asked for";
        }
        EXPECT_LT(peak.load() - baseline.load(), kHeldBytesBound)
            << "held " << (peak.load() - baseline.load()) << " bytes beyond the " << baseline.load() << " before";
    }
}

TEST_F(SessionTest, ATrickledCheckEndsAtItsDeadline)
{
    // A usable offer, one byte per 1.5 s of the session's clock: all of it would take 4 minutes, four times the
    // check's limit.
    const std::string offer = okReply(offerReply("127.0.0.1:1/Setup.exe") + std::string(100, '#'));
    ASSERT_GT(offer.size() * 1500, static_cast<size_t>(4 * Orvel::kCheckDeadlineMs));
    ScriptedServer server;
    ScriptedServer::Reply reply;
    reply.bytes = offer;
    reply.pieceSize = 1;
    reply.beforePiece = [this](size_t) { tick += 1500; };
    server.push(reply);
    RecordingListener listener;
    auto session = makeSession(server.address());
    runCheck(*session, &listener);
    EXPECT_EQ(session->getState(), SessionState::Finished);
    EXPECT_TRUE(listener.calls().empty()) << "no offer";
    EXPECT_EQ(session->getDownloadAddress(), "");
    EXPECT_EQ(TestSupport::readBytes(cacheFile()).size(), 0u) << "no cache written";

    // The same offer at once is taken.
    session.reset(); // the next session of the process does the work
    ScriptedServer quick;
    quick.push(offer);
    auto next = makeSession(quick.address());
    runCheck(*next, &listener);
    EXPECT_EQ(listener.calls(), std::vector<std::string>{"offer"});
}
