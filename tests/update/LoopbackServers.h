// Servers on 127.0.0.1 for the update notifier's tests: a scripted socket server that answers each connection
// with given bytes (malformed, cut short, or followed by a stall), and a cpp-httplib server for well-formed
// replies. Both record what they were asked, under a lock (the client's threads and the test read it).
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace UpdateTest {

class ScriptedServer {
public:
    struct Reply {
        std::string bytes;   // sent after the request head has been read
        bool stall = false;  // then keep the connection open, sending nothing, until release() or the end
        size_t pieceSize = 0; // send in pieces of this size (0: at once)
        size_t holdAt = std::string::npos; // after this many bytes, wait for release() before the rest
        // Called on the server's thread before each piece is sent, with the bytes sent so far (a test steps its
        // clock or samples what the client holds).
        std::function<void(size_t sent)> beforePiece;
    };

    ScriptedServer();
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }
    // Replies for the next connections, in order; a connection without one is closed at once.
    void push(Reply reply);
    void push(std::string bytes, bool stall = false);
    // The request heads received so far, one per connection.
    std::vector<std::string> requests() const;
    int connectionCount() const;
    // Waits until count connections have sent their request head (false after timeoutMs).
    bool waitForRequests(int count, int timeoutMs = 20000) const;
    // Ends every stall.
    void release();

private:
    void serve();
    void handle(int socket);
    bool waitReadable(int socket) const;

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::deque<Reply> replies_;
    std::vector<std::string> requests_;
    bool released_ = false;
    bool closing_ = false;
    std::thread thread_;
};

class HttpServer {
public:
    struct Seen {
        std::string target;
        httplib::Headers headers;
    };

    HttpServer();
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Set handlers on server() before start().
    httplib::Server& server() { return server_; }
    void start();
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // For handlers: records the request; waits until release() (for replies held back by the test).
    void record(const httplib::Request& request);
    void waitForRelease();
    void release();
    std::vector<Seen> seen() const;
    bool waitForRequests(int count, int timeoutMs = 20000) const;

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Seen> seen_;
    bool released_ = false;
};

// A port on 127.0.0.1 whose accept queue is full: connection attempts stay unanswered until they time out.
class UnacceptingServer {
public:
    UnacceptingServer();
    ~UnacceptingServer();
    UnacceptingServer(const UnacceptingServer&) = delete;
    UnacceptingServer& operator=(const UnacceptingServer&) = delete;

    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int filler_ = -1;
    int port_ = 0;
};

// The header lines of a request head (the request line left out), sorted, for comparison as a set.
std::vector<std::string> sortedHeaderLines(const std::string& head);
// The request line of a request head.
std::string requestLine(const std::string& head);

} // namespace UpdateTest
