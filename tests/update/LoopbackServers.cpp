/*
 * Runs small servers on the loopback address, each on a port the system picks, so tests can steer
 * what a client meets on the network. The scripted server uses one thread that accepts a
 * connection, reads the request head, takes the next queued reply and sends it in pieces, with
 * optional waits. The HTTP server hands requests to handlers that can record them and block. In
 * both, a mutex guards the recorded requests and the release flag, and a condition variable wakes
 * waiting tests and held replies. The third server only keeps its connection queue full.
 */
#include "tests/update/LoopbackServers.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace UpdateTest {

ScriptedServer::ScriptedServer()
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname below reads back which one it was.
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(listener_, 16);
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (pipe2(wake_, O_CLOEXEC) != 0)
        wake_[0] = wake_[1] = -1;
    // Started last, because serve() uses the listener and the wake pipe at once. The socket
    // already listens, so a client may connect as soon as the constructor returns.
    thread_ = std::thread([this] { serve(); });
}

// The thread can be blocked in two ways, so it is woken in two: the flag and notification end a
// wait for release, and the pipe ends a poll. The descriptors are closed only after the join,
// since the thread uses them until then.
ScriptedServer::~ScriptedServer()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        closing_ = true;
        changed_.notify_all();
    }
    // This byte is never read back, so the pipe stays readable and each later waitReadable()
    // returns false too.
    const char byte = 1;
    if (write(wake_[1], &byte, 1) != 1) {
    }
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void ScriptedServer::push(Reply reply)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.push_back(std::move(reply));
}

void ScriptedServer::push(std::string bytes, bool stall)
{
    Reply reply;
    reply.bytes = std::move(bytes);
    reply.stall = stall;
    push(std::move(reply));
}

std::vector<std::string> ScriptedServer::requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

// Counts connections whose head has been read, not those still sending it or waiting to be
// accepted.
int ScriptedServer::connectionCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int>(requests_.size());
}

bool ScriptedServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return static_cast<int>(requests_.size()) >= count; });
}

void ScriptedServer::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The flag is never reset, so replies held or stalled after this call go through without
    // waiting.
    released_ = true;
    changed_.notify_all();
}

// Waits without a time limit for data or a connection on the socket. The wake pipe wins: when both
// are readable the result is false, so shutdown is not put off by a busy client.
bool ScriptedServer::waitReadable(int socket) const
{
    pollfd fds[2] = {{socket, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (poll(fds, 2, -1) <= 0)
        return false;
    return (fds[1].revents & POLLIN) == 0;
}

// Connections are handled one at a time. While one reply is held or stalled, further clients wait
// in the listen queue.
void ScriptedServer::serve()
{
    for (;;) {
        if (!waitReadable(listener_))
            return;
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0)
            handle(connection);
    }
}

void ScriptedServer::handle(int connection)
{
    std::string head;
    char buffer[1024];
    // The head ends at the blank line, but a client that closes early or sends 64 KiB without one
    // also ends the loop. What arrived is recorded either way.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        if (!waitReadable(connection))
            break;
        const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0)
            break;
        head.append(buffer, static_cast<size_t>(got));
    }
    Reply reply;
    bool haveReply = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Recording the request and taking its reply under one lock keeps them paired in order.
        // The reply is moved out so that sending needs no lock and tests can keep calling in.
        requests_.push_back(head);
        if (!replies_.empty()) {
            reply = std::move(replies_.front());
            replies_.pop_front();
            haveReply = true;
        }
        changed_.notify_all();
    }
    if (haveReply) {
        const size_t piece = reply.pieceSize ? reply.pieceSize : reply.bytes.size();
        for (size_t at = 0; at < reply.bytes.size();) {
            if (at == reply.holdAt) {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return released_ || closing_; });
            }
            size_t size = std::min(piece, reply.bytes.size() - at);
            // Cutting the piece at holdAt makes the offset land on it exactly, which the equality
            // test above relies on. With 12 bytes, pieces of 5 and holdAt 7, it sends 5 and 2,
            // waits, then sends 5.
            if (at < reply.holdAt)
                size = std::min(size, reply.holdAt - at);
            if (reply.beforePiece)
                reply.beforePiece(at);
            // MSG_NOSIGNAL turns a send to a client that has gone into an error; otherwise SIGPIPE
            // could end the whole test process.
            if (send(connection, reply.bytes.data() + at, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size))
                break;
            at += size;
        }
        if (reply.stall) {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return released_ || closing_; });
        }
    }
    close(connection);
}

// ---- UnacceptingServer -----------------------------------------------------------------------------------------

UnacceptingServer::UnacceptingServer()
{
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    // A queue of one, filled at once and never accepted: the system drops every further connection request.
    listen(listener_, 0);
    // The chosen port is read back into address, which the filler's connect below then uses.
    socklen_t length = sizeof(address);
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The system completes this connection without an accept, so it holds the place in the queue
    // until the destructor closes it.
    connect(filler_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
}

UnacceptingServer::~UnacceptingServer()
{
    close(filler_);
    close(listener_);
}

// ---- HttpServer ------------------------------------------------------------------------------------------------

HttpServer::HttpServer() { port_ = server_.bind_to_any_port("127.0.0.1"); }

HttpServer::~HttpServer()
{
    // Released first, because a handler blocked in waitForRelease() would keep the server's thread
    // from ending and the join would hang. The thread is joinable only if start() was called.
    release();
    if (thread_.joinable()) {
        server_.stop();
        thread_.join();
    }
}

void HttpServer::start()
{
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() only ends a server that has begun listening.
    while (!server_.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The target and headers are copied, so they stay valid after the handler returns.
void HttpServer::record(const httplib::Request& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    seen_.push_back(Seen{request.target, request.headers});
    changed_.notify_all();
}

void HttpServer::waitForRelease()
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return released_; });
}

void HttpServer::release()
{
    std::lock_guard<std::mutex> lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

std::vector<HttpServer::Seen> HttpServer::seen() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_;
}

bool HttpServer::waitForRequests(int count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return static_cast<int>(seen_.size()) >= count; });
}

// Without a line end, find gives npos and the whole head is returned.
std::string requestLine(const std::string& head) { return head.substr(0, head.find("\r\n")); }

// Here at stands on the line end before each header line. The blank line, found when next is at +
// 2, stops the loop, and a last line without an end is left out.
std::vector<std::string> sortedHeaderLines(const std::string& head)
{
    std::vector<std::string> lines;
    size_t at = head.find("\r\n");
    while (at != std::string::npos) {
        const size_t next = head.find("\r\n", at + 2);
        if (next == std::string::npos || next == at + 2)
            break;
        lines.push_back(head.substr(at + 2, next - at - 2));
        at = next;
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

} // namespace UpdateTest
