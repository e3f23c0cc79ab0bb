// A program that drags things onto a window, as a file manager does, for tests on an X server of their own: a
// second client with a window of its own that owns the drag's selection (XdndSelection), sends the drag's messages
// (XdndEnter, XdndPosition, XdndLeave, XdndDrop) and answers the requests for its data, in the ways a test asks
// for, well behaved or not. It never waits on the other side: serve() takes what has come in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace TestX11 {

class XdndSource {
public:
    // How a request for the data is answered.
    enum class Answer {
        kData,     // the bytes offered for the type asked for (refused when none are)
        kRefuse,   // no data (property None)
        kIncr,     // "in pieces" (an INCR property), and nothing after
        kWords,    // the bytes as 32-bit items instead of bytes
        kSilent,   // no answer at all
    };

    struct Reply {
        std::string message; // "XdndStatus" or "XdndFinished"
        uint32_t target = 0; // the window that answered
        bool accepted = false;
        std::string action; // the action's name, "" for None
    };

    XdndSource() = default;
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    // Connects to $DISPLAY, makes the source's window and takes the drag's selection.
    bool connect();
    // The program ends: its connection closes and its window goes with it.
    void vanish();
    uint32_t window() const { return window_; }

    // The data offered for a type (its bytes, as the program hands them over).
    void offer(const std::string& type, const std::string& bytes);
    // The types the next enter names, in this order (by default the types offered, in the order offered).
    void announce(const std::vector<std::string>& types) { announced_ = types; }

    // The drag's messages to target. Enter names up to three types in the message, more through the type list
    // property (also when typeList is set). Each message has been handled by the server (sent on to the target)
    // when the call returns, so what any client sends afterwards reaches the target after it.
    void enter(uint32_t target, uint32_t version = 5, bool typeList = false);
    void position(uint32_t target, int rootX, int rootY, const std::string& action = "XdndActionCopy");
    void leave(uint32_t target);
    void drop(uint32_t target);
    // Any message of the protocol, its five words as given (l0 is not filled in).
    void message(uint32_t target, const std::string& type, const uint32_t (&words)[5]);

    // Handles what has come in: answers requests for the data, notes the replies of the drop side.
    void serve();

    Answer answer = Answer::kData;
    std::vector<Reply> replies;
    std::vector<std::string> requested; // the types asked for, in order

    // The replies of one kind so far.
    std::vector<Reply> repliesOf(const std::string& message) const;
    uint32_t atom(const std::string& name);
    std::string atomName(uint32_t atom);

private:
    void answerRequest(const void* request);

    xcb_connection_t* c_ = nullptr;
    uint32_t window_ = 0;
    uint32_t root_ = 0;
    std::map<std::string, std::string> offered_;
    std::vector<std::string> order_;
    std::vector<std::string> announced_;
    std::map<std::string, uint32_t> atoms_;
};

} // namespace TestX11
