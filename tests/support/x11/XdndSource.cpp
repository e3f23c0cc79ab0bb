/*
 * Plays the source side of an XDND drag on an X connection of its own: it owns the selection,
 * sends the drag messages to a target window and answers the target's requests for data. connect()
 * has to succeed first, since the messages use the connection and window made there. offer() fills
 * the table of bytes per type that answerRequest() reads. Requests and replies from the target
 * wait in the connection's queue until serve() is called, so a drop completes only if serve() runs
 * after it.
 */
#include "tests/support/x11/XdndSource.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace TestX11 {

XdndSource::~XdndSource()
{
    vanish();
}

bool XdndSource::connect()
{
    int screen = 0;
    c_ = xcb_connect(nullptr, &screen);
    // xcb_connect reports failure through a connection object in an error state; it stays in c_,
    // so vanish() still releases it.
    if (c_ == nullptr || xcb_connection_has_error(c_) != 0)
        return false;
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    window_ = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_set_selection_owner(c_, window_, atom("XdndSelection"), XCB_CURRENT_TIME);
    // The reply itself is of no use, but waiting for it means the server has handled the window
    // and selection requests before connect() returns.
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    return true;
}

// Closing the connection makes the server destroy the window and drop the selection, with no
// XdndLeave sent, so a target sees the source die in mid-drag.
void XdndSource::vanish()
{
    if (c_ != nullptr)
        xcb_disconnect(c_);
    c_ = nullptr;
}

uint32_t XdndSource::atom(const std::string& name)
{
    const auto it = atoms_.find(name);
    if (it != atoms_.end())
        return it->second;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
    const uint32_t value = reply != nullptr ? reply->atom : 0;
    free(reply);
    atoms_[name] = value;
    return value;
}

std::string XdndSource::atomName(uint32_t value)
{
    if (value == XCB_NONE)
        return std::string();
    for (const auto& [name, known] : atoms_)
        if (known == value)
            return name;
    xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c_, xcb_get_atom_name(c_, value), nullptr);
    std::string name;
    if (reply != nullptr)
        name.assign(xcb_get_atom_name_name(reply), static_cast<size_t>(xcb_get_atom_name_name_length(reply)));
    free(reply);
    atoms_[name] = value;
    return name;
}

void XdndSource::offer(const std::string& type, const std::string& bytes)
{
    // A type offered again gets new bytes but keeps its first place in the order.
    if (offered_.find(type) == offered_.end())
        order_.push_back(type);
    offered_[type] = bytes;
}

void XdndSource::message(uint32_t target, const std::string& type, const uint32_t (&words)[5])
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = target;
    event.type = atom(type);
    for (int i = 0; i < 5; ++i)
        event.data.data32[i] = words[i];
    // With an empty event mask the server delivers the event to the client that created the target
    // window.
    xcb_send_event(c_, 0, target, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // Handled by the server before anything sent after this (by any client).
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void XdndSource::enter(uint32_t target, uint32_t version, bool typeList)
{
    // A set announced_ replaces the offered types in the message only; requests are still answered
    // from offered_.
    const std::vector<std::string>& types = announced_.empty() ? order_ : announced_;
    std::vector<uint32_t> atoms;
    for (const std::string& t : types)
        atoms.push_back(atom(t));
    // The message has room for three types. With four at version 5, word 1 is 0x05000001, the
    // first three travel in the message and the property, written beforehand, holds all four.
    const bool list = typeList || atoms.size() > 3;
    if (list)
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window_, atom("XdndTypeList"), XCB_ATOM_ATOM, 32,
                            static_cast<uint32_t>(atoms.size()), atoms.data());
    uint32_t words[5] = {window_, (version << 24) | (list ? 1u : 0u), 0, 0, 0};
    for (size_t i = 0; i < 3 && i < atoms.size(); ++i)
        words[2 + i] = atoms[i];
    message(target, "XdndEnter", words);
}

void XdndSource::position(uint32_t target, int rootX, int rootY, const std::string& action)
{
    // x goes in the high half and y in the low: 300, 200 gives 0x012C00C8. The mask keeps a
    // negative y from spilling into x.
    const uint32_t words[5] = {window_, 0, (static_cast<uint32_t>(rootX) << 16) | static_cast<uint32_t>(rootY & 0xFFFF),
                               XCB_CURRENT_TIME, atom(action)};
    message(target, "XdndPosition", words);
}

void XdndSource::leave(uint32_t target)
{
    const uint32_t words[5] = {window_, 0, 0, 0, 0};
    message(target, "XdndLeave", words);
}

void XdndSource::drop(uint32_t target)
{
    const uint32_t words[5] = {window_, 0, XCB_CURRENT_TIME, 0, 0};
    message(target, "XdndDrop", words);
}

void XdndSource::serve()
{
    if (c_ == nullptr)
        return;
    while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
        // The top bit marks events made by SendEvent, as the target's messages are; left in, they
        // would match no type.
        const uint8_t type = event->response_type & 0x7F;
        if (type == XCB_SELECTION_REQUEST) {
            answerRequest(event);
        } else if (type == XCB_CLIENT_MESSAGE) {
            const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
            const std::string name = atomName(e->type);
            if (name == "XdndStatus" || name == "XdndFinished") {
                Reply reply;
                reply.message = name;
                reply.target = e->data.data32[0];
                reply.accepted = (e->data.data32[1] & 1) != 0;
                reply.action = atomName(e->data.data32[name == "XdndStatus" ? 4 : 2]);
                replies.push_back(reply);
            }
        }
        free(event);
    }
}

void XdndSource::answerRequest(const void* raw)
{
    const auto* request = static_cast<const xcb_selection_request_event_t*>(raw);
    const std::string type = atomName(request->target);
    // Noted before the silent case returns, so a test can see a request that got no answer.
    requested.push_back(type);
    if (answer == Answer::kSilent)
        return;
    // Older requestors may pass no property; the convention is then to use the target atom as its
    // name.
    const uint32_t property = request->property != XCB_NONE ? request->property : request->target;
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    // None tells the requestor it was refused, and stays so for a type that was not offered.
    notify.property = XCB_NONE;
    const auto it = offered_.find(type);
    if (it != offered_.end() && answer != Answer::kRefuse) {
        const std::string& bytes = it->second;
        if (answer == Answer::kIncr) {
            const uint32_t size = static_cast<uint32_t>(bytes.size());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, property, atom("INCR"), 32, 1, &size);
        } else if (answer == Answer::kWords) {
            // Rounded up to whole words, the rest zero: 5 bytes become 2 words.
            std::vector<uint32_t> words((bytes.size() + 3) / 4);
            memcpy(words.data(), bytes.data(), bytes.size());
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 32,
                                static_cast<uint32_t>(words.size()), words.data());
        } else {
            // In pieces that fit any request limit, one after the other onto the property.
            constexpr size_t kPiece = 64 * 1024;
            // The empty replace clears old contents and creates the property even for empty data,
            // when the loop adds nothing. 150000 bytes then go as 65536, 65536 and 18928.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, request->requestor, property, request->target, 8, 0,
                                nullptr);
            for (size_t at = 0; at < bytes.size(); at += kPiece) {
                const size_t n = std::min(kPiece, bytes.size() - at);
                xcb_change_property(c_, XCB_PROP_MODE_APPEND, request->requestor, property, request->target, 8,
                                    static_cast<uint32_t>(n), bytes.data() + at);
            }
        }
        notify.property = property;
    }
    xcb_send_event(c_, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    // No reply is awaited here, so unflushed requests could sit in the output buffer while the
    // target waits.
    xcb_flush(c_);
}

std::vector<XdndSource::Reply> XdndSource::repliesOf(const std::string& message) const
{
    std::vector<Reply> out;
    for (const Reply& r : replies)
        if (r.message == message)
            out.push_back(r);
    return out;
}

} // namespace TestX11
