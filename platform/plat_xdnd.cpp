// The receiving side of the desktop's drag-and-drop protocol (XDND, version 5) over xcb. See plat_xdnd.h.
//
// One drag at a time per connection (one pointer drags). Its steps wait on three parties: the server (the source's
// type list, the source window's event mask, where a position lies in our window, the data left on our window), the
// source (the conversion of its selection) and the window's owner (what it makes of the drag). Nothing here waits
// (but for one round trip to the server as the connection closes, see close()): requests go out, and advance()
// goes as far as what has come back allows. The owner hears the drag through a queue of owed events, delivered one
// at a time after the protocol's state has moved on, so an owner that runs a modal loop (which reads the connection
// again) meets a consistent state, and one that closes the last window (and with it the connection and this state)
// is noticed and nothing more is touched.
#include "platform/plat_xdnd.h"

#include "platform/plat_fileuri.h"
#include "platform/plat_x11.h"

#include <xcb/xcbext.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

namespace {

enum AtomIndex : int {
    kAware,
    kEnter,
    kPosition,
    kStatus,
    kLeave,
    kDrop,
    kFinished,
    kSelection,
    kTypeList,
    kActionCopy,
    kActionMove,
    kActionLink,
    kUriList,
    kPlainUtf8,
    kPlain,
    kIncr,
    kDataProperty,
    kAtomCount,
};

const char* const kAtomNames[kAtomCount] = {
    "XdndAware",      "XdndEnter",      "XdndPosition",   "XdndStatus",    "XdndLeave",
    "XdndDrop",       "XdndFinished",   "XdndSelection",  "XdndTypeList",  "XdndActionCopy",
    "XdndActionMove", "XdndActionLink", "text/uri-list",  "text/plain;charset=utf-8",
    "text/plain",     "INCR",           "PLAT_DROP_DATA",
};

constexpr uint32_t kVersion = 5;       // the version we speak
constexpr uint32_t kOldestVersion = 3; // sources older than this are not served
// The types taken, best first.
constexpr AtomIndex kWanted[] = {kUriList, kPlainUtf8, kPlain};
// XdndStatus flags: the drop would be taken; send positions even inside the (empty) rectangle.
constexpr uint32_t kStatusAccept = 1;
constexpr uint32_t kStatusPositionsEverywhere = 2;

// The live state (one connection per process) by serial number: an owner that closes the last window ends it.
std::atomic<uint64_t> g_live{0};
std::atomic<uint64_t> g_made{0};

struct Aware {
    xcb_window_t id = 0;
    xcb_window_t root = 0;
    PlatWindow* window = nullptr;
};

// A request whose reply is awaited.
struct Pending {
    bool on = false;
    unsigned sequence = 0;
};

struct Drag {
    enum Fetch { kNotAsked, kConverting, kReading, kFetched };

    uint64_t serial = 0; // 0: no drag
    Aware target;
    xcb_window_t source = 0;
    uint32_t version = 0;
    bool refused = false; // begun below a modal loop: every position is answered no, the owner hears nothing
    std::vector<xcb_atom_t> offered;
    Pending typeList;
    Pending sourceMask; // our event mask on the source window, which is widened to hear of its end
    bool sourceWatched = false;
    uint32_t sourceMaskBefore = 0;
    // The pointer: the last position, where it lies in the window.
    bool positioned = false;
    int16_t rootX = 0;
    int16_t rootY = 0;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    xcb_atom_t action = XCB_NONE;
    Pending translate;
    PlatPoint where{-1, -1};
    bool statusOwed = false; // a position waits for its answer
    // The data.
    Fetch fetch = kNotAsked;
    size_t nextWanted = 0; // the next of kWanted to ask for
    xcb_atom_t asked = XCB_NONE;
    Pending read;
    std::shared_ptr<PlatDropData> data;
    // The owner.
    bool awaitingOwner = false; // an enter or move is owed to the owner and not answered yet
    bool entered = false;
    bool accepted = false;
    int effect = kPlatDropNone;
    bool dropped = false;
};

// An event the owner of a window is owed.
struct Owed {
    uint64_t serial = 0;
    PlatWindow* window = nullptr;
    xcb_window_t id = 0;
    PlatInputKind kind = kPlatInputDragLeave;
    PlatPoint where;
    std::shared_ptr<PlatDropData> data;
    int effect = kPlatDropNone;
};

int effectOfAction(const xcb_atom_t* atoms, xcb_atom_t action)
{
    if (action == atoms[kActionCopy])
        return kPlatDropCopy;
    if (action == atoms[kActionMove])
        return kPlatDropMove;
    if (action == atoms[kActionLink])
        return kPlatDropLink;
    return kPlatDropNone;
}

// One effect of those given: copy before move before link.
int narrowed(int effect)
{
    if ((effect & kPlatDropCopy) != 0)
        return kPlatDropCopy;
    if ((effect & kPlatDropMove) != 0)
        return kPlatDropMove;
    if ((effect & kPlatDropLink) != 0)
        return kPlatDropLink;
    return kPlatDropNone;
}

xcb_atom_t actionOf(const xcb_atom_t* atoms, int effect)
{
    switch (narrowed(effect)) {
    case kPlatDropCopy: return atoms[kActionCopy];
    case kPlatDropMove: return atoms[kActionMove];
    case kPlatDropLink: return atoms[kActionLink];
    default: return XCB_NONE;
    }
}

bool hasItems(const PlatDropData* data)
{
    return data != nullptr && (!data->paths.empty() || data->hasText);
}

} // namespace

PlatUriList plat_xdnd_parse_uri_list(const char* bytes, size_t size, const std::string& hostName,
                                     std::vector<std::string>& paths)
{
    paths.clear();
    // Some sources end the list with a NUL.
    while (size > 0 && bytes[size - 1] == '\0')
        --size;
    size_t start = 0;
    std::string path;
    while (start < size) {
        const char* newline = static_cast<const char*>(memchr(bytes + start, '\n', size - start));
        const size_t end = newline != nullptr ? static_cast<size_t>(newline - bytes) : size;
        size_t first = start;
        size_t last = end;
        start = end + 1;
        while (last > first && (bytes[last - 1] == '\r' || bytes[last - 1] == ' ' || bytes[last - 1] == '\t'))
            --last;
        while (first < last && (bytes[first] == ' ' || bytes[first] == '\t'))
            ++first;
        if (first == last || bytes[first] == '#')
            continue;
        if (!plat_file_uri_path(bytes + first, last - first, hostName, path))
            continue;
        if (paths.size() == kPlatXdndMaxFiles) {
            paths.clear();
            return kPlatUriListRefused;
        }
        paths.push_back(path);
    }
    return paths.empty() ? kPlatUriListNoFiles : kPlatUriListFiles;
}

class PlatXdnd {
public:
    explicit PlatXdnd(xcb_connection_t* c) : c_(c), instance_(++g_made) {}

    bool start();
    void close();
    void add(uint32_t id, uint32_t root, PlatWindow* window);
    void remove(uint32_t id);
    bool handle(const xcb_generic_event_t* event);
    void poll();

private:
    const Aware* findAware(xcb_window_t id) const;
    bool ours(xcb_window_t id) const;
    void send(xcb_window_t to, AtomIndex type, uint32_t l0, uint32_t l1, uint32_t l2, uint32_t l3, uint32_t l4);

    void onEnter(const Aware& target, const uint32_t* l);
    void onPosition(const xcb_client_message_event_t& e);
    void onLeave(const xcb_client_message_event_t& e);
    void onDrop(const xcb_client_message_event_t& e);
    void onSelectionNotify(const xcb_selection_notify_event_t& e);
    void tookTypeList(xcb_get_property_reply_t* reply);
    void tookSourceMask(xcb_get_window_attributes_reply_t* reply);
    void tookData(xcb_get_property_reply_t* reply);

    bool askNext();
    void settle();
    void advance();
    void owe(PlatInputKind kind, int effect);
    void answered(const Owed& item, bool used, int effect);
    void deliverOwed();
    void endDrag(bool sourceAlive);
    void reset(bool sourceAlive);
    void discard(Pending& pending);
    template <typename Reply>
    bool take(Pending& pending, Reply*& reply);

    xcb_connection_t* c_;
    const uint64_t instance_;
    xcb_atom_t atoms_[kAtomCount] = {};
    std::string hostName_;
    std::vector<Aware> windows_;
    Drag drag_;
    uint64_t serials_ = 0;
    std::vector<Owed> owed_;
    bool delivering_ = false;
    bool unconfirmed_ = false; // a message has gone to a source since the connection opened
};

bool PlatXdnd::start()
{
    xcb_intern_atom_cookie_t cookies[kAtomCount];
    for (int i = 0; i < kAtomCount; ++i)
        cookies[i] = xcb_intern_atom(c_, 0, static_cast<uint16_t>(strlen(kAtomNames[i])), kAtomNames[i]);
    bool all = true;
    for (int i = 0; i < kAtomCount; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c_, cookies[i], nullptr);
        atoms_[i] = reply != nullptr ? reply->atom : XCB_NONE;
        all = all && atoms_[i] != XCB_NONE;
        free(reply);
    }
    hostName_ = plat_file_uri_host_name();
    g_live.store(instance_);
    return all;
}

void PlatXdnd::close()
{
    g_live.store(0);
    // The server may drop what it has not read of a connection that closes: a message a source waits for (the
    // end of its drag) must have been handled first.
    if (unconfirmed_ && xcb_connection_has_error(c_) == 0)
        free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    discard(drag_.typeList);
    discard(drag_.sourceMask);
    discard(drag_.translate);
    discard(drag_.read);
}

const Aware* PlatXdnd::findAware(xcb_window_t id) const
{
    for (const Aware& w : windows_)
        if (w.id == id)
            return &w;
    return nullptr;
}

// Made on this connection (its resource ids share the connection's base).
bool PlatXdnd::ours(xcb_window_t id) const
{
    const xcb_setup_t* setup = xcb_get_setup(c_);
    return (id & ~setup->resource_id_mask) == setup->resource_id_base;
}

void PlatXdnd::send(xcb_window_t to, AtomIndex type, uint32_t l0, uint32_t l1, uint32_t l2, uint32_t l3,
                    uint32_t l4)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = to;
    event.type = atoms_[type];
    event.data.data32[0] = l0;
    event.data.data32[1] = l1;
    event.data.data32[2] = l2;
    event.data.data32[3] = l3;
    event.data.data32[4] = l4;
    xcb_send_event(c_, 0, to, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c_);
    unconfirmed_ = true;
}

void PlatXdnd::add(uint32_t id, uint32_t root, PlatWindow* window)
{
    windows_.push_back(Aware{id, root, window});
    const uint32_t version = kVersion;
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id, atoms_[kAware], XCB_ATOM_ATOM, 32, 1, &version);
}

void PlatXdnd::remove(uint32_t id)
{
    std::erase_if(windows_, [id](const Aware& w) { return w.id == id; });
    std::erase_if(owed_, [id](const Owed& o) { return o.id == id; });
    if (drag_.serial == 0 || drag_.target.id != id)
        return;
    if (drag_.dropped)
        send(drag_.source, kFinished, id, 0, XCB_NONE, 0, 0);
    reset(true);
}

void PlatXdnd::discard(Pending& pending)
{
    if (pending.on)
        xcb_discard_reply(c_, pending.sequence);
    pending.on = false;
}

template <typename Reply>
bool PlatXdnd::take(Pending& pending, Reply*& reply)
{
    reply = nullptr;
    if (!pending.on)
        return false;
    void* answer = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(c_, pending.sequence, &answer, &error) == 0)
        return false;
    free(error);
    pending.on = false;
    reply = static_cast<Reply*>(answer);
    return true;
}

// ---- Messages ----

bool PlatXdnd::handle(const xcb_generic_event_t* event)
{
    const uint8_t type = event->response_type & 0x7F;
    if (type == XCB_CLIENT_MESSAGE) {
        const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (e->type != atoms_[kEnter] && e->type != atoms_[kPosition] && e->type != atoms_[kLeave] &&
            e->type != atoms_[kDrop])
            return false;
        const Aware* target = findAware(e->window);
        if (target == nullptr || e->format != 32)
            return true; // not a window that takes drops
        if (e->type == atoms_[kEnter])
            onEnter(*target, e->data.data32);
        else if (e->type == atoms_[kPosition])
            onPosition(*e);
        else if (e->type == atoms_[kLeave])
            onLeave(*e);
        else
            onDrop(*e);
    } else if (type == XCB_SELECTION_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        if (e->selection != atoms_[kSelection])
            return false;
        onSelectionNotify(*e);
    } else if (type == XCB_DESTROY_NOTIFY) {
        const auto* e = reinterpret_cast<const xcb_destroy_notify_event_t*>(event);
        if (drag_.serial != 0 && e->window == drag_.source) {
            endDrag(false); // the source is gone (its program ended)
            deliverOwed();
        }
        return false; // others may watch the window too
    } else {
        return false;
    }
    advance();
    deliverOwed();
    return true;
}

void PlatXdnd::onEnter(const Aware& target, const uint32_t* l)
{
    const xcb_window_t source = l[0];
    const uint32_t version = l[1] >> 24;
    if (source == XCB_NONE || version < kOldestVersion || ours(source))
        return; // not a drag we take part in
    const Aware where = target; // endDrag may change the list's storage
    if (drag_.serial != 0)
        endDrag(true); // a drag that never ended gives way
    Drag& d = drag_;
    d.serial = ++serials_;
    d.target = where;
    d.source = source;
    d.version = std::min(version, kVersion);
    d.data = std::make_shared<PlatDropData>();
    for (int i = 2; i < 5; ++i)
        if (l[i] != XCB_NONE)
            d.offered.push_back(l[i]);
    d.refused = where.window->getModalLevel() < plat_x11_modal_level();
    if (d.refused)
        return;
    if ((l[1] & 1) != 0)
        d.typeList = Pending{true, xcb_get_property(c_, 0, source, atoms_[kTypeList], XCB_ATOM_ATOM, 0,
                                                    kPlatXdndMaxTypes)
                                       .sequence};
    d.sourceMask = Pending{true, xcb_get_window_attributes(c_, source).sequence};
    xcb_flush(c_);
}

void PlatXdnd::onPosition(const xcb_client_message_event_t& e)
{
    Drag& d = drag_;
    const uint32_t* l = e.data.data32;
    if (d.serial == 0 || e.window != d.target.id || l[0] != d.source || d.dropped)
        return;
    d.rootX = static_cast<int16_t>(l[2] >> 16);
    d.rootY = static_cast<int16_t>(l[2] & 0xFFFF);
    if (!d.positioned)
        d.time = l[3]; // the time the data is asked for
    d.action = l[4];
    d.positioned = true;
    d.statusOwed = true;
    if (d.refused)
        return;
    discard(d.translate);
    d.translate =
        Pending{true, xcb_translate_coordinates(c_, d.target.root, d.target.id, d.rootX, d.rootY).sequence};
    xcb_flush(c_);
}

void PlatXdnd::onLeave(const xcb_client_message_event_t& e)
{
    if (drag_.serial == 0 || e.window != drag_.target.id || e.data.data32[0] != drag_.source || drag_.dropped)
        return;
    endDrag(true);
}

void PlatXdnd::onDrop(const xcb_client_message_event_t& e)
{
    const xcb_window_t source = e.data.data32[0];
    if (drag_.serial == 0 || e.window != drag_.target.id || source != drag_.source || drag_.dropped) {
        // A drop of no drag of ours (no enter before it, or another program's): refused, so that a source that
        // believes otherwise does not wait.
        if (source != XCB_NONE && !ours(source))
            send(source, kFinished, e.window, 0, XCB_NONE, 0, 0);
        return;
    }
    drag_.dropped = true;
}

void PlatXdnd::onSelectionNotify(const xcb_selection_notify_event_t& e)
{
    Drag& d = drag_;
    const bool awaited = d.serial != 0 && d.fetch == Drag::kConverting && e.requestor == d.target.id &&
                         e.target == d.asked;
    if (!awaited) {
        // An answer no drag waits for any more: what it left on our window goes.
        if (e.property != XCB_NONE && findAware(e.requestor) != nullptr)
            xcb_delete_property(c_, e.requestor, atoms_[kDataProperty]);
        return;
    }
    if (e.property == XCB_NONE) {
        d.fetch = Drag::kNotAsked; // refused: the next type
        return;
    }
    // Deleted as it is read, when it is read whole.
    d.read = Pending{true, xcb_get_property(c_, 1, d.target.id, atoms_[kDataProperty], XCB_GET_PROPERTY_TYPE_ANY,
                                            0, static_cast<uint32_t>(kPlatXdndMaxDataBytes / 4))
                               .sequence};
    d.fetch = Drag::kReading;
    xcb_flush(c_);
}

// ---- Replies ----

void PlatXdnd::poll()
{
    Drag& d = drag_;
    if (d.serial != 0) {
        xcb_get_property_reply_t* types = nullptr;
        if (take(d.typeList, types)) {
            tookTypeList(types);
            free(types);
        }
        xcb_get_window_attributes_reply_t* attributes = nullptr;
        if (take(d.sourceMask, attributes)) {
            tookSourceMask(attributes);
            free(attributes);
        }
        xcb_translate_coordinates_reply_t* point = nullptr;
        if (d.serial != 0 && take(d.translate, point)) {
            if (point != nullptr && point->same_screen != 0)
                d.where = PlatPoint{point->dst_x, point->dst_y};
            free(point);
        }
        xcb_get_property_reply_t* data = nullptr;
        if (d.serial != 0 && take(d.read, data)) {
            tookData(data);
            free(data);
        }
    }
    advance();
    deliverOwed();
}

void PlatXdnd::tookTypeList(xcb_get_property_reply_t* reply)
{
    if (reply == nullptr || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return; // the three types of the enter message stand
    const auto* types = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
    const int count = std::min(xcb_get_property_value_length(reply) / 4, kPlatXdndMaxTypes);
    for (int i = 0; i < count; ++i)
        if (types[i] != XCB_NONE && std::find(drag_.offered.begin(), drag_.offered.end(), types[i]) ==
                                        drag_.offered.end())
            drag_.offered.push_back(types[i]);
}

void PlatXdnd::tookSourceMask(xcb_get_window_attributes_reply_t* reply)
{
    if (reply == nullptr) {
        endDrag(false); // no such window (any more)
        return;
    }
    if (drag_.sourceWatched)
        return; // the second look: still there, and watched
    // Told when the source's window goes (its program ended), keeping what we listened to there before.
    drag_.sourceMaskBefore = reply->your_event_mask;
    drag_.sourceWatched = true;
    const uint32_t mask = reply->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c_, drag_.source, XCB_CW_EVENT_MASK, &mask);
    // The window may have gone between the question and now: a second look, after the widening.
    drag_.sourceMask = Pending{true, xcb_get_window_attributes(c_, drag_.source).sequence};
    xcb_flush(c_);
}

void PlatXdnd::tookData(xcb_get_property_reply_t* reply)
{
    Drag& d = drag_;
    d.fetch = Drag::kNotAsked;
    if (reply == nullptr) {
        settle(); // our window is going
        return;
    }
    if (reply->bytes_after > 0) {
        xcb_delete_property(c_, d.target.id, atoms_[kDataProperty]);
        settle(); // larger than we take
        return;
    }
    if (reply->type == atoms_[kIncr]) {
        settle(); // in pieces: larger than the source sends at once, so larger than we take
        return;
    }
    const int length = xcb_get_property_value_length(reply);
    if (reply->format != 8 || length <= 0)
        return; // not bytes, or nothing: the next type
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(reply));
    if (d.asked == atoms_[kUriList]) {
        std::vector<std::string> paths;
        switch (plat_xdnd_parse_uri_list(bytes, static_cast<size_t>(length), hostName_, paths)) {
        case kPlatUriListFiles:
            d.data->paths = std::move(paths);
            settle();
            return;
        case kPlatUriListNoFiles:
            return; // a text, when one is offered
        default:
            settle();
            return;
        }
    }
    d.data->hasText = true;
    d.data->text.assign(bytes, static_cast<size_t>(length));
    settle();
}

// ---- The drag's course ----

bool PlatXdnd::askNext()
{
    Drag& d = drag_;
    while (d.nextWanted < std::size(kWanted)) {
        const xcb_atom_t type = atoms_[kWanted[d.nextWanted++]];
        if (std::find(d.offered.begin(), d.offered.end(), type) == d.offered.end())
            continue;
        xcb_convert_selection(c_, d.target.id, atoms_[kSelection], type, atoms_[kDataProperty], d.time);
        xcb_flush(c_);
        d.asked = type;
        d.fetch = Drag::kConverting;
        return true;
    }
    return false;
}

void PlatXdnd::settle()
{
    drag_.fetch = Drag::kFetched;
    drag_.nextWanted = std::size(kWanted);
}

void PlatXdnd::advance()
{
    Drag& d = drag_;
    while (d.serial != 0) {
        if (d.refused) {
            if (d.statusOwed)
                send(d.source, kStatus, d.target.id, kStatusPositionsEverywhere, 0, 0, XCB_NONE);
            d.statusOwed = false;
            if (d.dropped) {
                send(d.source, kFinished, d.target.id, 0, XCB_NONE, 0, 0);
                reset(true);
            }
            return;
        }
        if (d.typeList.on || (d.sourceMask.on && !d.sourceWatched))
            return; // the server has yet to say what is offered, and whether the source is there
        if (!d.positioned) {
            if (d.dropped) {
                // Dropped without a position: nothing was pointed at.
                send(d.source, kFinished, d.target.id, 0, XCB_NONE, 0, 0);
                reset(true);
            }
            return;
        }
        if (d.fetch == Drag::kNotAsked) {
            if (!askNext())
                settle();
            continue;
        }
        if (d.fetch != Drag::kFetched || d.translate.on || d.awaitingOwner)
            return; // waiting on the source, the server or the owner
        if (d.statusOwed || (d.dropped && !d.entered)) {
            d.statusOwed = false;
            d.awaitingOwner = true;
            owe(d.entered ? kPlatInputDragOver : kPlatInputDragEnter,
                kPlatDropCopy | effectOfAction(atoms_, d.action));
            return;
        }
        if (d.dropped) {
            const bool accepted = d.accepted;
            send(d.source, kFinished, d.target.id, accepted ? 1u : 0u,
                 accepted ? actionOf(atoms_, d.effect) : XCB_NONE, 0, 0);
            owe(accepted ? kPlatInputDrop : kPlatInputDragLeave, d.effect);
            reset(true);
        }
        return;
    }
}

void PlatXdnd::owe(PlatInputKind kind, int effect)
{
    owed_.push_back(Owed{drag_.serial, drag_.target.window, drag_.target.id, kind, drag_.where, drag_.data, effect});
}

// The owner's answer to an enter or a move: the answer to the source.
void PlatXdnd::answered(const Owed& item, bool used, int effect)
{
    Drag& d = drag_;
    if (item.serial != d.serial)
        return; // that drag has ended
    d.awaitingOwner = false;
    d.entered = true;
    d.effect = used ? narrowed(effect) : kPlatDropNone;
    d.accepted = d.effect != kPlatDropNone && hasItems(item.data.get());
    if (!d.dropped)
        send(d.source, kStatus, d.target.id, (d.accepted ? kStatusAccept : 0u) | kStatusPositionsEverywhere, 0, 0,
             d.accepted ? actionOf(atoms_, d.effect) : XCB_NONE);
}

void PlatXdnd::deliverOwed()
{
    if (delivering_)
        return; // the delivery under way goes on with the rest
    while (!owed_.empty()) {
        const Owed item = owed_.front();
        owed_.erase(owed_.begin());
        PlatInputEvent event;
        event.kind = item.kind;
        event.where = item.where;
        event.modifiers = item.window->getModifiers();
        event.drop = item.data.get();
        event.dropEffect = item.effect;
        const uint64_t self = instance_;
        delivering_ = true;
        const bool used = item.window->deliver(event);
        if (g_live.load() != self)
            return; // the connection closed with the owner's last window, and this state with it
        delivering_ = false;
        if (item.kind == kPlatInputDragEnter || item.kind == kPlatInputDragOver)
            answered(item, used, event.dropEffect);
        advance();
    }
}

void PlatXdnd::endDrag(bool sourceAlive)
{
    if (drag_.entered || drag_.awaitingOwner)
        owe(kPlatInputDragLeave, kPlatDropNone);
    reset(sourceAlive);
}

void PlatXdnd::reset(bool sourceAlive)
{
    Drag& d = drag_;
    discard(d.typeList);
    discard(d.sourceMask);
    discard(d.translate);
    discard(d.read);
    if (sourceAlive && d.sourceWatched)
        xcb_change_window_attributes(c_, d.source, XCB_CW_EVENT_MASK, &d.sourceMaskBefore);
    d = Drag{};
    xcb_flush(c_);
}

// ---- Entry points ----

PlatXdnd* plat_xdnd_open(xcb_connection_t* c)
{
    auto* xdnd = new (std::nothrow) PlatXdnd(c);
    if (xdnd != nullptr && !xdnd->start()) {
        xdnd->close();
        delete xdnd;
        return nullptr;
    }
    return xdnd;
}

void plat_xdnd_close(PlatXdnd* xdnd)
{
    if (xdnd == nullptr)
        return;
    xdnd->close();
    delete xdnd;
}

void plat_xdnd_add(PlatXdnd* xdnd, uint32_t id, uint32_t root, PlatWindow* window)
{
    if (xdnd != nullptr && window != nullptr)
        xdnd->add(id, root, window);
}

void plat_xdnd_remove(PlatXdnd* xdnd, uint32_t id)
{
    if (xdnd != nullptr)
        xdnd->remove(id);
}

bool plat_xdnd_handle(PlatXdnd* xdnd, const xcb_generic_event_t* event)
{
    return xdnd != nullptr && event != nullptr && xdnd->handle(event);
}

void plat_xdnd_poll(PlatXdnd* xdnd)
{
    if (xdnd != nullptr)
        xdnd->poll();
}
