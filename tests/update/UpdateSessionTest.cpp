/*
 * Drives an update session tick by tick against local servers and checks its states, its requests,
 * what it stores and what its listener hears. A test makes a session, lets idle carry it through
 * the delay and the check, and then accepts or declines the offer. Checks and downloads go on in
 * the background, and their results reach the listener only through a later idle call. The tests
 * therefore wait for the worker first and tick once more before they look at the listener. The
 * last group holds servers back to catch the session in the middle of its work.
 */
#include "platform/plat_process.h"
#include "support/TempFolder.h"
#include "tests/update/LoopbackServers.h"
#include "tests/update/SessionTestFixture.h"
#include "tests/update/UpdateTestHelpers.h"
#include "update/session/UpdateSessionState.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace UpdateTest;
using Orvel::CUpdateSession;
using Orvel::SessionEvent;
using Orvel::SessionState;

// Each row gives a state, an event, whether a check is running, and the state that must follow.
// The function is called with nothing else, so the table can be tested without a session or a
// server.
TEST(UpdateSessionStateTest, TransitionsFollowTheTable)
{
    const SessionState F = SessionState::Finished, D = SessionState::Decide, S = SessionState::StartCheck,
                       O = SessionState::Offer, B = SessionState::Busy;
    struct Case {
        SessionState from;
        SessionEvent event;
        bool checkRunning;
        SessionState to;
    } cases[] = {
        {D, SessionEvent::CheckDue, false, S},         {D, SessionEvent::CheckNotDue, false, F},
        {S, SessionEvent::CheckStarted, true, B},      {B, SessionEvent::UpdateFound, false, O},
        {B, SessionEvent::NoUpdate, false, F},         {O, SessionEvent::OfferTaken, false, B},
        {B, SessionEvent::OfferAnswered, false, F},    {B, SessionEvent::DownloadStarted, false, F},
        {F, SessionEvent::Restart, false, D},          {O, SessionEvent::Restart, false, D},
        {B, SessionEvent::Restart, false, D},
        // A rebuild while the check runs waits for its result instead of starting another.
        {B, SessionEvent::Restart, true, B},
        // Events that do not belong to a state leave it alone.
        {F, SessionEvent::UpdateFound, false, F},      {D, SessionEvent::UpdateFound, false, D},
        {F, SessionEvent::CheckDue, false, F},         {B, SessionEvent::CheckDue, true, B},
        {D, SessionEvent::OfferTaken, false, D},       {S, SessionEvent::NoUpdate, false, S},
    };
    for (const Case& c : cases) {
        // The trace prints the numeric values of state and event, which pick out the failing row.
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.from) << " event " << static_cast<int>(c.event));
        EXPECT_EQ(Orvel::nextSessionState(c.from, c.event, c.checkRunning), c.to);
    }
}

// Pins the order and spelling of the query and the full set of headers; the header lines are
// sorted first, so their order on the wire is left open.
TEST_F(SessionTest, CheckRequestIsExact)
{
    ScriptedServer server;
    server.push(okReply("UPDATE=0\r\n"));
    auto session = makeSession(server.address());
    runCheck(*session, nullptr);
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requestLine(requests[0]),
              "GET /update_available.php?WEB_ID=COMPRESSOR&VERSION=1.2.6&INTERFACE=VST3&PLATFORM=LINUX_64 HTTP/1.1");
    EXPECT_EQ(sortedHeaderLines(requests[0]),
              (std::vector<std::string>{"Accept: */*", "Connection: close", "Host: " + server.address(),
                                        "User-Agent: hbrx-upmg/1.0"}));
}

// The limit is 22 * 3600 = 79200 seconds and must be exceeded. With the clock at 1700000000, a
// decision stored at 1699920800 is exactly that old and blocks the check, while one a second older
// lets it through. Text without leading digits counts as 0, which is long past.
TEST_F(SessionTest, ChecksOnlyWhenTheStoredDecisionIsOlderThan22Hours)
{
    struct Case {
        const char* stored; // null: no value
        bool checks;
    } cases[] = {
        {nullptr, true},
        {"0", true},
        {"1699920800", false},          // 79200 s old
        {"1699920799", true},           // 79201 s old
        {"1699999999", false},
        {"1700000100", false},          // in the future
        {"1699920800abc", false},       // leading digits count
        {"123abc", true},
        {"abc", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "no value");
        TestSupport::RegistrySandbox registry; // a fresh store for each case
        // A null entry leaves the store untouched, which is the state of a first run.
        if (c.stored)
            storeDecision(c.stored);
        ScriptedServer server;
        server.push(okReply("UPDATE=0\r\n"));
        auto session = makeSession(server.address());
        runCheck(*session, nullptr);
        // Counting connections shows whether the server was asked at all; the final state is the
        // same either way.
        EXPECT_EQ(server.connectionCount(), c.checks ? 1 : 0);
        EXPECT_EQ(session->getState(), SessionState::Finished);
        EXPECT_EQ(storedDecision(), c.stored ? c.stored : "0") << "a check that finds nothing stores nothing";
    }
}

// The delay runs from the first idle call and must be exceeded: 1000 ms is too early, 1001 is
// enough. The start at 0 shows that a zero tick is a valid time, and the start just below the top
// of the range makes the counter wrap, so start + 1000 is 989 and only the unsigned difference
// gives the true age.
TEST_F(SessionTest, NothingHappensInTheFirstSecond)
{
    // A decision stored just now makes the session go from Decide to Finished without a check, so
    // leaving Decide is the only sign needed.
    storeDecision(std::to_string(kNow));
    for (uint64_t start : {uint64_t(0), uint64_t(5000), ~uint64_t(0) - 10}) {
        SCOPED_TRACE(start);
        tick = start;
        auto session = makeSession("");
        session->idle(nullptr);
        EXPECT_EQ(session->getState(), SessionState::Decide);
        tick = start + 1000;
        session->idle(nullptr);
        EXPECT_EQ(session->getState(), SessionState::Decide);
        tick = start + 1001;
        session->idle(nullptr);
        EXPECT_EQ(session->getState(), SessionState::Finished);
        // Later calls are not delayed again.
        session->restart();
        session->idle(nullptr);
        EXPECT_EQ(session->getState(), SessionState::Finished);
    }
}

// Several sessions may live in one process, but one of them does the work. Ownership goes to the
// first that calls idle, not to the first that was made.
TEST_F(SessionTest, OnlyTheFirstSessionThatTicksWorks)
{
    storeDecision(std::to_string(kNow));
    auto first = makeSession("");
    auto second = makeSession("");
    EXPECT_NE(first->getInstanceId(), second->getInstanceId());
    // The session made later ticks first here, which tells the order of ticking apart from the
    // order of creation.
    second->idle(nullptr);
    first->idle(nullptr);
    tick += 5000;
    for (int i = 0; i < 3; ++i) {
        first->idle(nullptr);
        second->idle(nullptr);
    }
    EXPECT_EQ(second->getState(), SessionState::Finished);
    EXPECT_EQ(first->getState(), SessionState::Decide) << "the second session ticked first and owns the work";

    // The owner stays the owner while any session lives; ids are never handed out twice.
    const int secondId = second->getInstanceId();
    // The owner goes away while first is still alive. The work must not pass to first or to a
    // newcomer, so both stay in Decide below even after the delay.
    second.reset();
    auto third = makeSession("");
    EXPECT_NE(third->getInstanceId(), secondId);
    EXPECT_NE(third->getInstanceId(), first->getInstanceId());
    third->idle(nullptr);
    tick += 5000;
    third->idle(nullptr);
    first->idle(nullptr);
    EXPECT_EQ(third->getState(), SessionState::Decide);
    EXPECT_EQ(first->getState(), SessionState::Decide);

    // Once every session is gone, the next one to tick becomes the owner.
    first.reset();
    // With this the last session is gone, which frees the ownership for the fourth.
    third.reset();
    auto fourth = makeSession("");
    fourth->idle(nullptr);
    tick += 5000;
    fourth->idle(nullptr);
    EXPECT_EQ(fourth->getState(), SessionState::Finished);
}

// Follows a reply through parsing, the views' getters, the cache file and the next session. The
// product page is kept whether or not there is an update; the address is kept only with one. The
// value of UPDATE must be exactly 1, so 10 is no offer, and a key counts only at the start of a
// line, so UPDATE=1 inside the page's address is ignored.
TEST_F(SessionTest, ReplyIsStoredAndCached)
{
    struct Case {
        const char* name;
        std::string reply;
        bool found;
        const char* page;
        const char* address;
    } cases[] = {
        {"offer", "PRODUCT_PAGE=http://www.example.com/oxr\r\nUPDATE=1\r\nURL=http://dl.example.com/dir/Setup.exe\r\n",
         true, "http://www.example.com/oxr", "dl.example.com/dir/Setup.exe"},
        {"line feeds, blanks, last line without end", "UPDATE = 1\nPRODUCT_PAGE = p\nURL = http://h/x.exe", true, "p",
         "h/x.exe"},
        {"upper-case scheme is kept", "UPDATE=1\r\nURL=HTTP://h/x.exe\r\n", true, "", "HTTP://h/x.exe"},
        {"update without address", "UPDATE=1\r\n", true, "", ""},
        {"no update", "PRODUCT_PAGE=http://p/\r\nUPDATE=0\r\nURL=http://h/x.exe\r\n", false, "http://p/", ""},
        {"update of 10", "UPDATE=10\r\n", false, "", ""},
        {"key inside the product page", "PRODUCT_PAGE=http://p/?UPDATE=1\r\nURL=http://h/x.exe\r\n", false,
         "http://p/?UPDATE=1", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::RegistrySandbox registry;
        ScriptedServer server;
        server.push(okReply(c.reply));
        RecordingListener listener;
        {
            // The inner block destroys the session before the cache is read, so the comparison
            // covers what outlives it.
            auto session = makeSession(server.address());
            runCheck(*session, &listener);
            EXPECT_EQ(session->getProductPage(), c.page);
            EXPECT_EQ(session->getDownloadAddress(), c.address);
            // An offer leaves the session in Busy, waiting for the listener to answer; without an
            // update it is done.
            EXPECT_EQ(session->getState(), c.found ? SessionState::Busy : SessionState::Finished);
            EXPECT_EQ(listener.calls(), c.found ? std::vector<std::string>{"offer"} : std::vector<std::string>{});
        }
        const std::vector<unsigned char> cache = TestSupport::readBytes(cacheFile());
        // Only the product page is cached, with a plain line feed, and the line is written even
        // when the page is empty. The address has to come from a new check.
        EXPECT_EQ(std::string(cache.begin(), cache.end()), std::string("PRODUCT_PAGE=") + c.page + "\n");
        // Being offered an update is not yet a decision, so the next session may check again.
        EXPECT_EQ(storedDecision(), "0");
        // The next run starts with the cached page.
        auto next = makeSession("");
        EXPECT_EQ(next->getProductPage(), c.page);
    }
}

// Many of these replies carry UPDATE=1 in the body, so a session that overlooked the status, the
// length or the size limit would make an offer and be caught by the listener check.
TEST_F(SessionTest, FailedChecksStoreNothing)
{
    struct Case {
        const char* name;
        std::string reply;
        // When set, the server keeps the connection open after the reply, so only the client's
        // time-out ends the wait.
        bool stall;
    } cases[] = {
        {"not found", httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 8"}, "UPDATE=1"), false},
        {"server error", httpReply("HTTP/1.1 500 Oops", {"Content-Length: 8"}, "UPDATE=1"), false},
        {"redirect", httpReply("HTTP/1.1 301 Moved", {"Location: http://127.0.0.1/", "Content-Length: 0"}, ""), false},
        {"no content", httpReply("HTTP/1.1 204 No Content", {}, ""), false},
        {"empty body", okReply(""), false},
        {"cut-short body", httpReply("HTTP/1.1 200 OK", {"Content-Length: 100"}, "PRODUCT_PAGE=x\r\nUPDATE=1"), false},
        {"negative length", httpReply("HTTP/1.1 200 OK", {"Content-Length: -1"}, "UPDATE=1"), false},
        {"oversized reply", okReply("UPDATE=1\r\n" + std::string(Orvel::kMaxCheckReplyBytes, 'x')), false},
        {"oversized reply without length", httpReply("HTTP/1.1 200 OK", {}, std::string(Orvel::kMaxCheckReplyBytes + 1, 'x')),
         false},
        {"malformed status line", "HTP/1.1 200 OK\r\n\r\nUPDATE=1", false},
        {"closed at once", "", false},
        {"stalled before the reply", "", true},
        {"stalled inside the body", httpReply("HTTP/1.1 200 OK", {"Content-Length: 100"}, "UPDATE=1"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.push(c.reply, c.stall);
        RecordingListener listener;
        // The short time-out of 300 ms bounds the two stalled cases.
        auto session = makeSession(server.address(), 1, 300);
        runCheck(*session, &listener);
        // Makes sure that the request did arrive, so the empty results come from the bad reply and
        // not from a check that never began.
        EXPECT_TRUE(server.waitForRequests(1));
        EXPECT_EQ(session->getState(), SessionState::Finished);
        EXPECT_TRUE(listener.calls().empty());
        EXPECT_EQ(TestSupport::readBytes(cacheFile()).size(), 0u) << "no cache written";
        EXPECT_EQ(storedDecision(), "0");
    }
}

// An empty setting, one that is not a host name and one with port 0 each finish the session
// without a connection, a cache file or a stored decision.
TEST_F(SessionTest, WithoutAServerNothingIsSent)
{
    ScriptedServer server; // would see any request
    for (const char* setting : {"", "not a host/", "127.0.0.1:0"}) {
        SCOPED_TRACE(setting);
        auto session = makeSession(setting);
        runCheck(*session, nullptr);
        EXPECT_EQ(session->getState(), SessionState::Finished);
    }
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(TestSupport::readBytes(cacheFile()).size(), 0u);
    EXPECT_EQ(storedDecision(), "0");
}

// The line "PRODUCT_PAGE=q\n" is 15 bytes, so the filler of the limit minus 15 makes a file of
// exactly the permitted size, which is read; the next case is 15 bytes over and is ignored as a
// whole. A page longer than its own limit is dropped, not shortened.
TEST_F(SessionTest, CacheIsReadOnInitAndOversizedOnesAreIgnored)
{
    // No check has run that could have made the folder, so it is created before the files are
    // written into it.
    std::filesystem::create_directories(std::filesystem::path(cacheFile()).parent_path());
    struct Case {
        const char* name;
        std::string content;
        const char* page;
    } cases[] = {
        {"written here", "PRODUCT_PAGE=http://p/\n", "http://p/"},
        {"written on Windows", "PRODUCT_PAGE=http://p/\r\n", "http://p/"},
        {"no line end", "PRODUCT_PAGE=http://p/", "http://p/"},
        {"other keys", "X=1\nPRODUCT_PAGE=q\n", "q"},
        {"at the size limit", "PRODUCT_PAGE=q\n" + std::string(Orvel::kMaxCacheFileBytes - 15, '#'), "q"},
        {"over the size limit", "PRODUCT_PAGE=q\n" + std::string(Orvel::kMaxCacheFileBytes, '#'), ""},
        {"page too long to keep", "PRODUCT_PAGE=" + std::string(Orvel::kMaxProductPageLength + 1, 'p') + "\n", ""},
        {"binary junk", std::string("\0\xff\x01PRODUCT", 10), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::writeBytes(cacheFile(), std::vector<unsigned char>(c.content.begin(), c.content.end()));
        auto session = makeSession("");
        EXPECT_EQ(session->getProductPage(), c.page);
    }
    // A missing file is the normal state of a first run and gives an empty page.
    std::filesystem::remove(cacheFile());
    EXPECT_EQ(makeSession("")->getProductPage(), "");
}

// Without a view to show the offer, the session asks in a message box. A no is stored as the
// decision and starts the 22 hours.
TEST_F(SessionTest, DeclinedQuestionStoresTheDecision)
{
    ScriptedServer server;
    server.push(okReply(offerReply("127.0.0.1:1/Setup.exe")));
    // False makes a listener without a GUI, so the offer goes to the message box and the listener
    // hears nothing.
    RecordingListener listener(false);
    boxAnswer = kPlatMsgBoxAnswerNo;
    {
        auto session = makeSession(server.address());
        runCheck(*session, &listener);
        EXPECT_EQ(session->getState(), SessionState::Finished);
    }
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, listener.window());
    EXPECT_EQ(boxes[0].caption, "Update Available");
    EXPECT_EQ(boxes[0].text, "A update for OXR MB COMPRESSOR is available, should it be downloaded to your desktop?");
    EXPECT_EQ(boxes[0].buttons, kPlatMsgBoxYesNo);
    EXPECT_TRUE(listener.calls().empty());
    EXPECT_EQ(storedDecision(), std::to_string(kNow));

    // The next session in the next 22 hours does not ask the server.
    now += 79200;
    auto next = makeSession(server.address());
    runCheck(*next, &listener);
    // The count is still 1, from the first session's check.
    EXPECT_EQ(server.connectionCount(), 1);
    EXPECT_EQ(next->getState(), SessionState::Finished);
}

// The state is Finished as soon as the download has started, but the decision is stored only when
// the file is complete. The held server makes the time between the two visible.
TEST_F(SessionTest, AcceptedQuestionDownloadsAndStoresOnlyOnReceipt)
{
    // The last argument is the byte at which the server holds the installer back until release; 0
    // holds it from the start.
    UpdateServer server(installerBytes(100000), 0, 0);
    RecordingListener listener(false);
    boxAnswer = kPlatMsgBoxAnswerYes;
    auto session = makeSession(server.server.address());
    runCheck(*session, &listener);
    EXPECT_EQ(session->getState(), SessionState::Finished);
    ASSERT_EQ(boxes.size(), 1u);
    // The first request is the check and the second the download, so the worker is now waiting for
    // the installer.
    ASSERT_TRUE(server.server.waitForRequests(2));
    EXPECT_EQ(storedDecision(), "0") << "nothing is stored before the installer is on the desktop";

    // The release has to come before the wait, which would otherwise depend on a server that is
    // still holding back.
    server.server.release();
    session->waitForDownload();
    EXPECT_EQ(storedDecision(), std::to_string(kNow));
    const auto written = TestSupport::readBytes(desktopFolder() + "/Setup.exe");
    EXPECT_EQ(std::string(written.begin(), written.end()), server.installer);
    EXPECT_TRUE(listener.calls().empty()) << "events wait for the UI thread's tick";
    // This tick hands the queued event to the listener on the calling thread.
    session->idle(&listener);
    EXPECT_EQ(listener.milestones(), std::vector<std::string>{"finished"});
    EXPECT_EQ(server.server.seen()[1].target, "/dir/Setup.exe") << "one leading slash";
}

// With a GUI the offer goes to the views, no box appears, and the session stays in Busy until a
// view starts the download.
TEST_F(SessionTest, ViewsStartTheDownload)
{
    UpdateServer server(installerBytes(200000), 8192);
    RecordingListener listener;
    auto session = makeSession(server.server.address());
    runCheck(*session, &listener);
    EXPECT_EQ(listener.calls(), std::vector<std::string>{"offer"});
    EXPECT_EQ(session->getState(), SessionState::Busy);
    session->idle(&listener);
    EXPECT_EQ(listener.calls().size(), 1u) << "offered once";

    RecordingListener withoutGui(false);
    // None of these three calls may start anything: the first does not ask for a download, the
    // second has no listener and the third has one without a GUI. The single request seen so far
    // is the check.
    session->startDownload(false, &listener);
    session->startDownload(true, nullptr);
    session->startDownload(true, &withoutGui);
    EXPECT_EQ(session->getState(), SessionState::Busy);
    EXPECT_EQ(server.server.seen().size(), 1u);

    // The state changes at once, while the download itself goes on in the background.
    session->startDownload(true, &listener);
    EXPECT_EQ(session->getState(), SessionState::Finished);
    session->waitForDownload();
    session->idle(&listener);
    EXPECT_EQ(listener.milestones(), (std::vector<std::string>{"offer", "finished"}));
    expectRisingFractions(listener.fractions());
    const auto written = TestSupport::readBytes(desktopFolder() + "/Setup.exe");
    EXPECT_EQ(std::string(written.begin(), written.end()), server.installer);
    EXPECT_EQ(storedDecision(), std::to_string(kNow));
    // One entry means that the installer is there and no partial or temporary file was left beside
    // it.
    EXPECT_EQ(desktopEntries(), 1u);
}

// The first three cases fail on the installer reply, the others because the address gives no
// usable file name. Each ends in one failed event, leaves the desktop empty and stores no
// decision, so the update can be offered again.
TEST_F(SessionTest, FailedDownloadsWriteNothing)
{
    struct Case {
        const char* name;
        std::string installerReply; // served at /dir/Setup.exe
        std::string urlPath;        // the URL's path in the check reply
    } cases[] = {
        {"cut-short installer", httpReply("HTTP/1.1 200 OK", {"Content-Length: 1000"}, std::string(999, 'i')),
         "/dir/Setup.exe"},
        {"installer not found", httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 0"}, ""), "/dir/Setup.exe"},
        {"empty installer", okReply(""), "/dir/Setup.exe"},
        {"address without a file name", okReply("x"), "/dir/"},
        {"file name that leaves the desktop", okReply("x"), "/dir/.."},
        {"file name with a control character", okReply("x"), "/dir/a%01b\x01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::RegistrySandbox registry;
        std::filesystem::create_directories(desktopFolder());
        ScriptedServer server;
        // The replies are used in the order they are pushed: first the check, then the installer.
        server.push(okReply(offerReply(server.address() + c.urlPath)));
        server.push(c.installerReply);
        RecordingListener listener;
        auto session = makeSession(server.address());
        runCheck(*session, &listener);
        session->startDownload(true, &listener);
        session->waitForDownload();
        session->idle(&listener);
        // The offer was made in every case, which shows that it was the download that failed and
        // not the check.
        EXPECT_EQ(listener.milestones(), (std::vector<std::string>{"offer", "failed"}));
        EXPECT_EQ(desktopEntries(), 0u);
        EXPECT_EQ(storedDecision(), "0");
    }
}

// Closing the views must not lose the result: the worker still writes the file and stores the
// decision by itself, without a listener or a tick.
TEST_F(SessionTest, ReceiptIsStoredAfterTheViewsAreGone)
{
    UpdateServer server(installerBytes(5000), 0, 0);
    RecordingListener listener;
    auto session = makeSession(server.server.address());
    runCheck(*session, &listener);
    session->startDownload(true, &listener);
    ASSERT_TRUE(server.server.waitForRequests(2));
    // Detached while the server still holds the installer, so the download is certain to finish
    // without a listener.
    session->detachListener();
    server.server.release();
    session->waitForDownload();
    session->idle(&listener);
    EXPECT_EQ(listener.calls(), std::vector<std::string>{"offer"});
    EXPECT_EQ(storedDecision(), std::to_string(kNow));
    EXPECT_EQ(fileSize(desktopFolder() + "/Setup.exe"), 5000);
}

TEST_F(SessionTest, UpdatePageIsOpenedWithItsScheme)
{
    struct Case {
        const char* url;
        const char* address;
        const char* page; // "" : nothing is opened
    } cases[] = {
        {"http://www.example.com/update", "www.example.com/update", "http://www.example.com/update"},
        {"http://www.example.com:8080/update", "www.example.com:8080/update", "http://www.example.com:8080/update"},
        {"https://www.example.com/update", "https://www.example.com/update", "https://www.example.com/update"},
        {"www.example.com", "www.example.com", "http://www.example.com"},
        {"file:///etc/passwd", "file:///etc/passwd", ""},
        {"http://file:///etc/passwd", "file:///etc/passwd", ""},
        {"mailto:someone@example.com", "mailto:someone@example.com", ""},
        {"http://host:/x", "host:/x", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ScriptedServer server;
        server.push(okReply(std::string("UPDATE=1\r\nURL=") + c.url + "\r\n"));
        RecordingListener listener;
        // The second argument is the mode, which the next line reads back.
        auto session = makeSession(server.address(), 2);
        EXPECT_EQ(session->getMode(), 2);
        runCheck(*session, &listener);
        EXPECT_EQ(session->getDownloadAddress(), c.address);
        EXPECT_EQ(session->getDownloadPageUrl(), c.page);
        // Made before the call, so that the command started by it is recorded here.
        OpenedDocuments opened;
        EXPECT_EQ(session->openDownloadPage(), c.page[0] != '\0');
        EXPECT_EQ(opened.started, c.page[0] ? std::vector<std::string>{std::string("xdg-open ") + c.page}
                                            : std::vector<std::string>{});
    }
}

// The name can be set repeatedly before the check, with a null in between, and the request carries
// the last one.
TEST_F(SessionTest, InterfaceNameMayComeFromItself)
{
    ScriptedServer server;
    server.push(okReply("UPDATE=0"));
    auto session = makeSession(server.address());
    session->setInterfaceName("XVST3");
    // A text that lies inside the current name.
    const std::string current = "XVST2";
    session->setInterfaceName(current.c_str());
    session->setInterfaceName(nullptr);
    session->setInterfaceName("VST2");
    runCheck(*session, nullptr);
    ASSERT_EQ(server.requests().size(), 1u);
    // The ampersands on both sides make this an exact match, so XVST2 from an earlier call would
    // not pass.
    EXPECT_NE(requestLine(server.requests()[0]).find("&INTERFACE=VST2&"), std::string::npos);
}

// ---- Two threads ------------------------------------------------------------------------------------------------

class ConcurrentSessionTest : public SessionTest {};

// Destroying a session must end its worker at once, wherever it waits: for a connection, for the
// check reply or for the installer. The time-outs are set to kNeverMs, so a worker that was not
// woken would leave the test hanging.
TEST_F(ConcurrentSessionTest, ClosingDuringAStalledCheckOrDownloadIsPrompt)
{
    struct Case {
        const char* name;
        bool inDownload;
        bool unaccepted;
    } cases[] = {
        {"check, server sends nothing", false, false},
        {"download, server sends nothing", true, false},
        {"check, server never accepts", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool inDownload = c.inDownload;
        TestSupport::RegistrySandbox registry;
        std::filesystem::create_directories(desktopFolder()); // the download begins its file there
        ScriptedServer server;
        UnacceptingServer unaccepting;
        if (inDownload)
            server.push(okReply(offerReply(server.address() + "/Setup.exe")));
        server.push("", true); // accepts, then sends nothing
        RecordingListener listener;
        auto session = makeSession(c.unaccepted ? unaccepting.address() : server.address(), 1, kNeverMs);
        session->idle(&listener);
        // The first idle call starts the delay. The next one, now past it, leaves Decide, and the
        // third starts the check.
        tick += 1001;
        session->idle(&listener);
        session->idle(&listener);
        if (inDownload) {
            // The check has to be over before the next tick can make the offer, and only an
            // offered update can be downloaded.
            session->waitForCheck();
            session->idle(&listener);
            session->startDownload(true, &listener);
        }
        // Waits until the worker has sent its request, so the session is closed in the middle of
        // an exchange. The server that never accepts cannot report one, so that case is left out.
        if (!c.unaccepted) {
            ASSERT_TRUE(server.waitForRequests(inDownload ? 2 : 1));
        }
        session.reset(); // returns only by stopping: no time-out comes first
        EXPECT_EQ(storedDecision(), "0");
    }
}

// Hosts may rebuild the views while a check is in progress. Restart must then leave the session in
// Busy, and the one running check delivers one offer at the end.
TEST_F(ConcurrentSessionTest, RebuildDuringACheckStartsNoSecondWorker)
{
    HttpServer server;
    // The request is recorded before the handler blocks, so the test can see that the check has
    // arrived while its reply is still held.
    server.server().Get("/update_available.php", [&](const httplib::Request& request, httplib::Response& response) {
        server.record(request);
        server.waitForRelease();
        response.set_content(offerReply("127.0.0.1:1/Setup.exe"), "text/plain");
    });
    server.start();
    RecordingListener listener;
    auto session = makeSession(server.address());
    session->idle(&listener);
    tick += 1001;
    session->idle(&listener);
    session->idle(&listener); // the check starts
    ASSERT_TRUE(server.waitForRequests(1));
    // Four ticks after each restart give a wrongly restarted session enough steps to pass through
    // Decide and start a second check.
    for (int rebuild = 0; rebuild < 3; ++rebuild) {
        session->restart();
        for (int i = 0; i < 4; ++i) {
            tick += 15;
            session->idle(&listener);
        }
        EXPECT_EQ(session->getState(), SessionState::Busy);
        // The views read what the worker publishes while it runs.
        EXPECT_EQ(session->getDownloadAddress(), "");
    }
    server.release();
    session->waitForCheck();
    session->idle(&listener);
    EXPECT_EQ(listener.calls(), std::vector<std::string>{"offer"});
    EXPECT_EQ(session->getDownloadAddress(), "127.0.0.1:1/Setup.exe");
    // Counts the requests over the whole test, so a second check would show here even if its
    // result were dropped.
    EXPECT_EQ(server.seen().size(), 1u) << "one check, one worker";
}

// The worker raises events on its own threads, but the listener may touch views, so its calls must
// come from the thread that calls idle, with rising fractions and the end last.
TEST_F(ConcurrentSessionTest, DownloadEventsReachTheListenerOnTheUiThreadInOrder)
{
    // The server stops at 256 of 512 KiB, which is a fraction of exactly 0.5. The float comparison
    // below can therefore use equality.
    UpdateServer server(installerBytes(512 * 1024), 2048, 256 * 1024);
    RecordingListener listener;
    auto session = makeSession(server.server.address());
    runCheck(*session, &listener);
    session->startDownload(true, &listener);
    // The UI thread ticks while the download's threads raise events: half of them while the server holds the
    // second half back, the rest after.
    ASSERT_TRUE(tickUntil([&] { session->idle(&listener); },
                          [&] { return !listener.fractions().empty() && listener.fractions().back() == 0.5f; }));
    server.server.release();
    // The offer is the first milestone, so a second one means that the download has ended, well or
    // badly.
    ASSERT_TRUE(tickUntil([&] { session->idle(&listener); }, [&] { return listener.milestones().size() > 1; }));
    session->waitForDownload();
    // One more tick delivers anything still queued, so an event that came after the end would be
    // noticed below.
    session->idle(&listener);

    EXPECT_EQ(listener.milestones(), (std::vector<std::string>{"offer", "finished"}));
    for (std::thread::id id : listener.threads())
        EXPECT_EQ(id, std::this_thread::get_id());
    expectRisingFractions(listener.fractions());
    EXPECT_EQ(listener.calls().back(), "finished");
}

// Once detachListener has returned, the listener may be destroyed, so not even an event queued
// earlier may reach it.
TEST_F(ConcurrentSessionTest, NoListenerCallFollowsDetach)
{
    UpdateServer server(installerBytes(512 * 1024), 1024, 128 * 1024);
    RecordingListener listener;
    auto session = makeSession(server.server.address());
    runCheck(*session, &listener);
    session->startDownload(true, &listener);
    // Waits for a first fraction, so the detach falls into a download that is already reporting.
    ASSERT_TRUE(tickUntil([&] { session->idle(&listener); }, [&] { return !listener.fractions().empty(); }));
    server.server.release(); // events keep coming while the listener goes
    session->detachListener();
    // Taken after the detach: calls up to that point are allowed, and any later one changes the
    // count.
    const size_t heard = listener.calls().size();
    for (int i = 0; i < 20; ++i)
        session->idle(&listener);
    // The download runs to its end without the listener, so the decision is still stored.
    session->waitForDownload();
    session->idle(&listener);
    EXPECT_EQ(listener.calls().size(), heard);
    EXPECT_EQ(storedDecision(), std::to_string(kNow));
}
