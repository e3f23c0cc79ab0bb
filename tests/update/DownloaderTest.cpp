/*
 * Runs the downloader against servers on the loopback address and judges it by its result code,
 * the events its callback hears, and what ends up in memory or in a temporary folder. One test
 * uses a real HTTP server; the others mostly use a scripted one that sends exact bytes, can pause
 * or stall, and keeps the requests it got. Replies are queued before the download starts, because
 * a download blocks its caller until it ends. Tests that must look on or step in meanwhile run it
 * on a second thread, and read its result only after joining that thread.
 */
#include "support/TempFolder.h"
#include "tests/update/LoopbackServers.h"
#include "tests/update/UpdateTestHelpers.h"
#include "update/http/SimpleHTTPDownloader.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace UpdateTest;
using Orvel::CSimpleHTTPDownloader;

namespace {

// Short enough that a stalled server fails a test quickly should a stop not work; long enough that a test which
// ends quickly shows that something other than a time-out ended it.
Orvel::HttpTimeouts shortTimeouts() { return timeoutsOf(300); }
Orvel::HttpTimeouts longTimeouts() { return timeoutsOf(60000); }

// A port on 127.0.0.1 where nothing listens.
int closedPort()
{
    // The port is found by asking the system for a free one and giving it up again. The socket
    // never listens, so a connection to the port is refused.
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port is 0, which lets bind() pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    // Overwrites the 0 with the port that was picked, in network byte order, hence the ntohs()
    // below.
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    close(s);
    return ntohs(address.sin_port);
}

// Each test gets a fresh folder, recorder and downloader. Members are destroyed in reverse order,
// so the downloader goes before the recorder it reports to and the folder it writes in.
class DownloaderTest : public ::testing::Test {
protected:
    // Long time-outs are the default; a test that expects a time-out sets short ones itself.
    DownloaderTest() { downloader.setTimeouts(longTimeouts()); }

    int downloadTo(const ScriptedServer& server, const std::string& file, const char* path = "/dir/Setup.exe")
    {
        // The recorder has to know the file before the download starts, because the finish event
        // at which it notes the size arrives during the call.
        recorder.watch(file);
        return downloader.downloadToFile("127.0.0.1", server.port(), "%s", file.c_str(), &EventRecorder::callback,
                                         &recorder, path);
    }

    TestSupport::TempFolder folder;
    EventRecorder recorder;
    CSimpleHTTPDownloader downloader;
};

} // namespace

// Follows one complete download through the file, the events and the request. The file's size is
// also taken at the moment of the finish event, since a callback may start using the installer
// right then.
TEST_F(DownloaderTest, InstallerLandsByteForByteBeforeItIsReportedFinished)
{
    // 307207 bytes: 75 pieces of 4096 and a last one of 7, so the end does not fall on a piece
    // boundary.
    const std::string installer = installerBytes(300 * 1024 + 7);
    HttpServer server;
    server.server().Get("/dir/Setup.exe", [&](const httplib::Request& request, httplib::Response& response) {
        server.record(request);
        response.set_content_provider(installer.size(), "application/octet-stream",
                                      [&](size_t offset, size_t length, httplib::DataSink& sink) {
                                          // Sends at most 4096 bytes a call; the library calls
                                          // again with the next offset until the whole length is
                                          // out.
                                          sink.write(installer.data() + offset, std::min<size_t>(length, 4096));
                                          return true;
                                      });
    });
    server.start();
    const std::string file = folder.file("Setup.exe");
    recorder.watch(file);
    ASSERT_EQ(downloader.downloadToFile("127.0.0.1", server.port(), "%s", file.c_str(), &EventRecorder::callback,
                                        &recorder, "/dir/Setup.exe"),
              Orvel::kDownloadOk);

    const std::vector<unsigned char> written = TestSupport::readBytes(file);
    ASSERT_EQ(written.size(), installer.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), installer.begin(),
                           [](unsigned char a, char b) { return a == static_cast<unsigned char>(b); }));
    EXPECT_EQ(recorder.sizeAtFinish(), static_cast<int64_t>(installer.size()))
        << "event 2 comes only once the whole file is on disk";
    EXPECT_EQ(folder.entryCount(), 1u) << "no temporary file is left behind";

    // The permission question must come first and the finish last and only once, with no failure
    // in between. Progress events also carry a fraction, which is collected below to check that it
    // rises.
    const auto events = recorder.events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().first, Orvel::kDownloadMayReceive);
    EXPECT_EQ(events.back().first, Orvel::kDownloadReceived);
    EXPECT_EQ(recorder.count(Orvel::kDownloadReceived), 1);
    EXPECT_EQ(recorder.count(Orvel::kDownloadFailed), 0);
    std::vector<float> fractions;
    for (const auto& e : events) {
        if (e.first == Orvel::kDownloadProgress)
            fractions.push_back(e.second);
    }
    expectRisingFractions(fractions);
    // Exactly one request: the downloader neither probes the address first nor asks twice.
    ASSERT_EQ(server.seen().size(), 1u);
    EXPECT_EQ(server.seen()[0].target, "/dir/Setup.exe");
}

// Proves that progress is told during the transfer, not all at once at its end, by stopping the
// server partway and looking at the events so far.
TEST_F(DownloaderTest, ProgressIsReportedWhileTheBodyArrives)
{
    const std::string installer = installerBytes(64 * 1024);
    ScriptedServer server;
    ScriptedServer::Reply reply;
    reply.bytes = okReply(installer);
    // Of the 65536 body bytes the last 16384 are held back, so progress can reach 0.75 but the
    // download cannot finish before release().
    reply.holdAt = reply.bytes.size() - installer.size() / 4; // three quarters of the body, then a pause
    reply.pieceSize = 4096;
    server.push(reply);
    int result = -1;
    std::thread caller([&] {
        std::vector<char> body;
        result = downloader.download("127.0.0.1", server.port(), "/x", body, &EventRecorder::callback, &recorder);
    });
    // An EXPECT, not an ASSERT: leaving the test here would skip release() and destroy a thread
    // that is still joinable, which ends the whole program.
    EXPECT_TRUE(recorder.waitForProgress(0.75f));
    EXPECT_EQ(recorder.count(Orvel::kDownloadReceived), 0);
    // Must come before the join, as the download is waiting for the bytes held back.
    server.release();
    caller.join();
    EXPECT_EQ(result, Orvel::kDownloadOk);
    EXPECT_EQ(recorder.last(), Orvel::kDownloadReceived);
    std::vector<float> fractions;
    for (const auto& e : recorder.events()) {
        if (e.first == Orvel::kDownloadProgress)
            fractions.push_back(e.second);
    }
    expectRisingFractions(fractions);
}

// Compares the full set of headers, so an extra one fails the test as surely as a missing one. The
// lines are sorted first, which leaves their order on the wire free; the expected lists are
// therefore in alphabetical order.
TEST_F(DownloaderTest, RequestLineAndHeadersAreExact)
{
    ScriptedServer server;
    server.push(okReply("x"));
    server.push(okReply("y"));
    std::vector<char> body;
    // Two leading slashes and a raw blank go in; one slash and "%20" must come out in the request
    // line.
    ASSERT_EQ(downloader.download("127.0.0.1", server.port(), "//dir/My Setup.exe", body, nullptr, nullptr),
              Orvel::kDownloadOk);
    EXPECT_EQ(std::string(body.begin(), body.end()), "x");
    // Set between the two downloads, so the first request shows that no Authorization header is
    // sent without credentials.
    downloader.setCredentials("user", "pass");
    ASSERT_EQ(downloader.download("127.0.0.1", server.port(), "/a%20b", body, nullptr, nullptr), Orvel::kDownloadOk);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string host = "Host: " + server.address();
    EXPECT_EQ(requestLine(requests[0]), "GET /dir/My%20Setup.exe HTTP/1.1");
    EXPECT_EQ(sortedHeaderLines(requests[0]),
              (std::vector<std::string>{"Accept: */*", "Connection: close", host, "User-Agent: hbrx-upmg/1.0"}));
    EXPECT_EQ(requestLine(requests[1]), "GET /a%20b HTTP/1.1");
    EXPECT_EQ(sortedHeaderLines(requests[1]),
              (std::vector<std::string>{"Accept: */*", "Authorization: Basic dXNlcjpwYXNz", "Connection: close", host,
                                        "User-Agent: hbrx-upmg/1.0"}));
}

// Whatever is wrong with a reply, the outcome has to be the same: one failure event, no finish
// event and an empty folder. Chunk sizes are hexadecimal, so the cut chunk announces 16 bytes with
// its "10" and delivers 3. An empty body is refused here because a file was asked for; the next
// test accepts the same reply in memory.
TEST_F(DownloaderTest, BrokenRepliesFailWithoutAFile)
{
    const std::string body(5000, 'b');
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"body shorter than its Content-Length", httpReply("HTTP/1.1 200 OK", {"Content-Length: 5000"}, body.substr(0, 4000))},
        {"chunked reply cut inside a chunk",
         httpReply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"}, "5\r\nhello\r\n10\r\nwor")},
        {"chunked reply without its last chunk", httpReply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"}, "5\r\nhello\r\n")},
        {"negative Content-Length", httpReply("HTTP/1.1 200 OK", {"Content-Length: -5"}, "hello")},
        {"Content-Length not a number", httpReply("HTTP/1.1 200 OK", {"Content-Length: abc"}, "hello")},
        {"Content-Length with junk", httpReply("HTTP/1.1 200 OK", {"Content-Length: 5x"}, "hello")},
        {"Content-Length far beyond an installer", httpReply("HTTP/1.1 200 OK", {"Content-Length: 99999999999999999999"}, "hello")},
        {"Content-Length above the limit", httpReply("HTTP/1.1 200 OK", {"Content-Length: 2000000"}, "hello")},
        {"two Content-Lengths", httpReply("HTTP/1.1 200 OK", {"Content-Length: 5", "Content-Length: 6"}, "hello!")},
        {"no Content-Length, more than the limit", httpReply("HTTP/1.1 200 OK", {}, std::string(1024 * 1024 + 1, 'x'))},
        {"status 204", httpReply("HTTP/1.1 204 No Content", {}, "")},
        {"redirect", httpReply("HTTP/1.1 302 Found", {"Location: http://127.0.0.1/x", "Content-Length: 0"}, "")},
        {"not found", httpReply("HTTP/1.1 404 Not Found", {"Content-Length: 5"}, "nope!")},
        {"informational status", httpReply("HTTP/1.1 199 Odd", {"Content-Length: 5"}, "hello")},
        {"garbage status line", "XYZ\r\n\r\nhello"},
        {"header ended by bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello"},
        {"connection closed before a reply", ""},
        {"connection closed inside the header", "HTTP/1.1 200 OK\r\nContent-Len"},
        {"empty installer", httpReply("HTTP/1.1 200 OK", {"Content-Length: 0"}, "")},
    };
    // The folder is shared by the rows, so a file left behind by one would also fail those after
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        server.push(c.reply);
        EventRecorder events;
        // Hides the fixture's downloader, so the short time-outs and the body limit stay within
        // this test and each row starts anew.
        CSimpleHTTPDownloader downloader;
        downloader.setTimeouts(shortTimeouts());
        // The limit is 1048576 bytes. One row announces 2000000 and must fail on the header;
        // another announces nothing and sends 1048577, so it can only be caught while the body is
        // being read.
        downloader.setMaxBodyBytes(1024 * 1024);
        const std::string file = folder.file("Setup.exe");
        EXPECT_EQ(downloader.downloadToFile("127.0.0.1", server.port(), "%s", file.c_str(), &EventRecorder::callback,
                                            &events, "/Setup.exe"),
                  Orvel::kDownloadFailedResult);
        EXPECT_EQ(events.last(), Orvel::kDownloadFailed);
        // Together with the line above: the failure is told once, and nothing follows it.
        EXPECT_EQ(events.count(Orvel::kDownloadFailed), 1);
        EXPECT_EQ(events.count(Orvel::kDownloadReceived), 0);
        EXPECT_EQ(folder.entryCount(), 0u) << "no file, no temporary file";
    }
}

// How the end of a body is found: by the Content-Length if there is one, by the last chunk if
// chunked, else by the closing of the connection. Bytes after the announced length are dropped, so
// "helloEXTRA" with a length of 5 gives "hello".
TEST_F(DownloaderTest, RepliesWithoutLengthAreReadToTheEndAndLengthsAreKept)
{
    const std::string big = installerBytes(200000);
    struct Case {
        const char* name;
        std::string reply;
        std::string body;
    } cases[] = {
        {"no Content-Length: read to the end of the connection", httpReply("HTTP/1.1 200 OK", {}, big), big},
        {"more bytes than the Content-Length", httpReply("HTTP/1.1 200 OK", {"Content-Length: 5"}, "helloEXTRA"), "hello"},
        {"chunked", httpReply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"}, "5\r\nhello\r\n3\r\nabc\r\n0\r\n\r\n"),
         "helloabc"},
        {"lower-case header, blanks around the length", httpReply("HTTP/1.1 200 OK", {"content-length:  5 "}, "hello"),
         "hello"},
        {"HTTP/1.0 status line", httpReply("HTTP/1.0 200 OK", {"Content-Length: 5"}, "hello"), "hello"},
        {"empty body in memory", httpReply("HTTP/1.1 200 OK", {"Content-Length: 0"}, ""), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        ScriptedServer::Reply reply;
        reply.bytes = c.reply;
        // Cuts the large reply into a little over 200 pieces, so its body has to be put together
        // from many reads.
        reply.pieceSize = 1000;
        server.push(reply);
        EventRecorder events;
        std::vector<char> body;
        // The fixture's downloader serves all rows, so each download after the first also shows
        // that the one before left nothing behind in it.
        ASSERT_EQ(downloader.download("127.0.0.1", server.port(), "/x", body, &EventRecorder::callback, &events),
                  Orvel::kDownloadOk);
        EXPECT_EQ(std::string(body.begin(), body.end()), c.body);
        EXPECT_EQ(events.last(), Orvel::kDownloadReceived);
    }
}

namespace {

// A reply whose header block (status line to blank line) holds exactly bytes bytes, in lines of at most 8000
// bytes (below the library's own line limit), with the body "hello".
std::string replyWithHeaderBytes(size_t bytes)
{
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n";
    // The bytes left for filler lines once the blank line's 2 and the 36 of the two lines above
    // are taken off. The arithmetic is unsigned, so bytes must be 38 (no filler) or at least 43,
    // room for the shortest line.
    size_t room = bytes - 2 - head.size();
    while (room > 0) {
        // A line costs 5 bytes besides its letters ("F: " and the line end), so the remainder must
        // never become too small for one. That is why a room of 8001 to 8006 is split in half:
        // 8003 gives lines of 4001 and 4002, where a line of 8000 would leave only 3 bytes.
        const size_t line = room > 8000 + 6 ? 8000 : room > 8000 ? room / 2 : room;
        head += "F: " + std::string(line - 5, 'a') + "\r\n";
        room -= line;
    }
    return head + "\r\nhello";
}

// A reply whose header block has exactly lines lines (the status line counts, the blank line does not).
std::string replyWithHeaderLines(int lines)
{
    // These are already two lines, so the loop starts at 2: for 4 lines it adds two. Fewer than 2
    // cannot be made.
    std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n";
    for (int i = 2; i < lines; ++i)
        head += "F: a\r\n";
    return head + "\r\nhello";
}

} // namespace

// Tries the header's byte and line limits at their exact value, which must pass, and one above,
// which must fail. The rows on chunks do the same for framing: many tiny chunks are fine, while a
// single size line longer than kMaxFramingBytes is not.
TEST_F(DownloaderTest, HeaderAndFramingAreHeldToTheirLimits)
{
    // Each chunk takes 6 bytes to carry one, so 3000 body bytes travel as 18000 and the framing
    // far outweighs the content.
    std::string oneByteChunks;
    for (int i = 0; i < 3000; ++i)
        oneByteChunks += "1\r\nc\r\n";
    struct Case {
        const char* name;
        std::string reply;
        size_t body; // bytes received; 0: refused
    } cases[] = {
        {"header block of the most bytes", replyWithHeaderBytes(Orvel::kMaxReplyHeaderBytes), 5},
        {"header block one byte longer", replyWithHeaderBytes(Orvel::kMaxReplyHeaderBytes + 1), 0},
        {"header block of the most lines", replyWithHeaderLines(Orvel::kMaxReplyHeaderLines), 5},
        {"header block one line longer", replyWithHeaderLines(Orvel::kMaxReplyHeaderLines + 1), 0},
        {"chunks of one byte",
         httpReply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"}, oneByteChunks + "0\r\n\r\n"), 3000},
        {"a chunk size line without end",
         httpReply("HTTP/1.1 200 OK", {"Transfer-Encoding: chunked"},
                   "5;" + std::string(Orvel::kMaxFramingBytes + 1, 'x') + "\r\nhello\r\n0\r\n\r\n"),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        ScriptedServer::Reply reply;
        reply.bytes = c.reply;
        reply.pieceSize = 4096;
        server.push(reply);
        EventRecorder events;
        std::vector<char> body;
        const bool accepted = c.body > 0;
        EXPECT_EQ(downloader.download("127.0.0.1", server.port(), "/x", body, &EventRecorder::callback, &events),
                  accepted ? Orvel::kDownloadOk : Orvel::kDownloadFailedResult);
        EXPECT_EQ(events.last(), accepted ? Orvel::kDownloadReceived : Orvel::kDownloadFailed);
        // For a refused row this is 0: the caller is given no partial body.
        EXPECT_EQ(body.size(), c.body);
        // Accepted and refused rows alternate on the same downloader, so this also checks that a
        // success clears the failure of the download before it.
        EXPECT_EQ(downloader.lastFailure(),
                  accepted ? Orvel::DownloadFailure::None : Orvel::DownloadFailure::NoReply);
    }
}

// An installer already on disk must survive a download that cannot be written. Two causes are
// tried: the disk write fails partway, and the target folder does not exist. Both give the write
// error and not the general failure, though the event is the same.
TEST_F(DownloaderTest, FailedWritesKeepTheOlderFile)
{
    const std::string installer = installerBytes(20000);
    const std::string file = folder.file("Setup.exe");
    TestSupport::writeBytes(file, {'o', 'l', 'd'});
    {
        ScriptedServer server;
        server.push(okReply(installer));
        // Lets the 20000-byte installer be written only up to 4096 bytes. The inner block keeps
        // the limit to this one download.
        TestSupport::FileSizeLimit limit(4096);
        EXPECT_EQ(downloadTo(server, file), Orvel::kDownloadWriteFailed);
    }
    EXPECT_EQ(TestSupport::readBytes(file), (std::vector<unsigned char>{'o', 'l', 'd'}));
    // Only the old file is there, so the partly written data has been removed.
    EXPECT_EQ(folder.entryCount(), 1u);
    EXPECT_EQ(recorder.last(), Orvel::kDownloadFailed);
    EXPECT_EQ(recorder.count(Orvel::kDownloadReceived), 0);

    ScriptedServer server;
    server.push(okReply(installer));
    // A new recorder, because the fixture's already holds the failure of the first download.
    EventRecorder events;
    const std::string missingFolder = folder.file("missing/Setup.exe");
    EXPECT_EQ(downloader.downloadToFile("127.0.0.1", server.port(), "%s", missingFolder.c_str(),
                                        &EventRecorder::callback, &events, "/Setup.exe"),
              Orvel::kDownloadWriteFailed);
    EXPECT_EQ(events.last(), Orvel::kDownloadFailed);
}

// The callback's answer decides whether the body is fetched; a refusal only puts it off, and the
// question is repeated after the retry time.
TEST_F(DownloaderTest, TheBodyWaitsForPermission)
{
    ScriptedServer server;
    server.push(okReply("hello"));
    // Keeps the pauses between the questions too short to slow the test.
    downloader.setConfirmRetryMs(1);
    // Two refusals and then a yes make three questions, the number counted below.
    recorder.refuse(2);
    std::vector<char> body;
    ASSERT_EQ(downloader.download("127.0.0.1", server.port(), "/x", body, &EventRecorder::callback, &recorder),
              Orvel::kDownloadOk);
    EXPECT_EQ(std::string(body.begin(), body.end()), "hello");
    EXPECT_EQ(recorder.count(Orvel::kDownloadMayReceive), 3) << "asked again until the answer was 1";
    const auto events = recorder.events();
    // Nothing else may be reported before permission is given, so the three questions are also the
    // first three events.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(events[i].first, Orvel::kDownloadMayReceive);
}

// Covers a server that goes silent at different points, a port without a server, and host names
// that cannot be used. Each has to end in a failure event, so that a caller waiting on events is
// not left hanging.
TEST_F(DownloaderTest, StalledServersTimeOutAndMissingServersFail)
{
    struct Case {
        const char* name;
        std::string reply;
    } cases[] = {
        {"nothing after the request", ""},
        {"half a header", "HTTP/1.1 200 OK\r\nContent-Le"},
        {"half a body", httpReply("HTTP/1.1 200 OK", {"Content-Length: 10"}, "hello")},
    };
    // Here the time-out is the expected end, so it has to come soon.
    downloader.setTimeouts(shortTimeouts());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        // With true the server stalls after these bytes; the broken replies above are pushed
        // without it and end with the connection.
        server.push(c.reply, true);
        EventRecorder events;
        std::vector<char> body;
        EXPECT_EQ(downloader.download("127.0.0.1", server.port(), "/x", body, &EventRecorder::callback, &events),
                  Orvel::kDownloadFailedResult);
        EXPECT_EQ(events.last(), Orvel::kDownloadFailed);
        // Also holds for the half body: the 5 bytes that did arrive are not handed over.
        EXPECT_TRUE(body.empty());
    }
    std::vector<char> body;
    downloader.setTimeouts(shortTimeouts());
    EXPECT_EQ(downloader.download("127.0.0.1", closedPort(), "/x", body, &EventRecorder::callback, &recorder),
              Orvel::kDownloadFailedResult);
    EXPECT_EQ(recorder.last(), Orvel::kDownloadFailed);
    // These fail on the name itself, with no server set up for them. The line break in the last
    // would otherwise split the Host header.
    for (const char* host : {"", "bad host", "a\r\nb"}) {
        EventRecorder events;
        EXPECT_EQ(downloader.download(host, 80, "/x", body, &EventRecorder::callback, &events),
                  Orvel::kDownloadFailedResult);
        EXPECT_EQ(events.last(), Orvel::kDownloadFailed);
    }
}

// Stops a download from another thread at each point where it can be waiting: for a connection,
// for the reply, for the rest of the body, and for permission. Every row has its own downloader
// because a stop is final, as the second download at the end shows.
TEST(ConcurrentDownloaderTest, StopEndsAStalledDownloadPromptly)
{
    struct Case {
        const char* name;
        std::string reply;
        bool refusePermission;
        bool unaccepted;
    } cases[] = {
        {"server sends nothing", "", false, false},
        {"server stalls inside the body", httpReply("HTTP/1.1 200 OK", {"Content-Length: 100"}, "hello"), false, false},
        {"body waits for a permission never given", okReply("hello"), true, false},
        {"server never accepts the connection", "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server;
        // Queued in every row, though the row that is never accepted connects to the other server;
        // this one then has to count no connection at all.
        server.push(c.reply, true);
        UnacceptingServer unaccepting;
        EventRecorder events;
        if (c.refusePermission)
            events.refuse(-1);
        CSimpleHTTPDownloader downloader;
        // With time-outs that never come, a stop that did not work would hang the test and not
        // pass by luck.
        downloader.setTimeouts(timeoutsOf(kNeverMs));
        downloader.setConfirmRetryMs(5);
        int result = -1;
        const int port = c.unaccepted ? unaccepting.port() : server.port();
        std::thread caller([&] {
            std::vector<char> body;
            result = downloader.download("127.0.0.1", port, "/x", body, &EventRecorder::callback, &events);
        });
        // In this row no server ever reads a request, so the state of the connection is watched
        // instead to learn that the download is under way. A failure event ends the wait too.
        if (c.unaccepted) {
            // Stopped while connecting, or even before: either way the download must end at once.
            while (downloader.connection().state() < Orvel::LIVE_CONNECTING && !events.waitFor(Orvel::kDownloadFailed, 1, 1))
                ;
        } else {
            // The request has arrived, so the download is now waiting for the reply or a later
            // step when it is stopped.
            ASSERT_TRUE(server.waitForRequests(1));
        }
        if (c.refusePermission) {
            // A second question means the first was refused and the download is in its retry loop,
            // the wait this row wants to interrupt.
            ASSERT_TRUE(events.waitFor(Orvel::kDownloadMayReceive, 2));
        }
        downloader.stop();
        caller.join(); // the download ends only by the stop: no time-out comes first
        EXPECT_EQ(result, Orvel::kDownloadFailedResult);
        EXPECT_EQ(events.last(), Orvel::kDownloadFailed);

        // A stopped downloader fails at once and sends nothing.
        EventRecorder after;
        std::vector<char> body;
        // Goes to the scripted server in every row, even the unaccepted one, so that a connection
        // made in spite of the stop would be counted below.
        EXPECT_EQ(downloader.download("127.0.0.1", server.port(), "/x", body, &EventRecorder::callback, &after),
                  Orvel::kDownloadFailedResult);
        EXPECT_EQ(after.events().size(), 1u);
        // Unchanged by the second call: 1 from the stopped download, or 0 where that one went to
        // the server that does not accept.
        EXPECT_EQ(server.connectionCount(), c.unaccepted ? 0 : 1);
    }
}
