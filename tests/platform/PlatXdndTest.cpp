// Things another program drags onto a window of ours in a host's window, on an X server of the test's own: a second
// client plays the file manager (the drag's source) and drives the desktop's drag-and-drop protocol by the book or
// not. The window's owner hears files as paths and texts as their bytes, at the pointer in window pixels, once
// the data is there; the source hears what became of each position and of the drop. Types not taken, data larger
// than the limits, sent in pieces or in the wrong shape, messages outside a drag and a source that goes away leave
// the owner with nothing or with the end of its drag, and the source never waiting.
#include "platform/plat_window.h"
#include "platform/plat_xdnd.h"
#include "tests/platform/FileUriCases.h"
#include "tests/support/x11/XdndSource.h"
#include "tests/support/x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using TestX11::waitUntil;
using TestX11::XdndSource;

class DropOwner : public PlatWindowOwner {
public:
    struct Heard {
        PlatInputKind kind = kPlatInputDragEnter;
        PlatPoint where;
        bool withData = false;
        PlatDropData data;
        int offered = kPlatDropNone;
    };

    bool onWindowInput(PlatWindow&, PlatInputEvent& event) override
    {
        if (event.kind != kPlatInputDragEnter && event.kind != kPlatInputDragOver &&
            event.kind != kPlatInputDragLeave && event.kind != kPlatInputDrop)
            return false;
        Heard h;
        h.kind = event.kind;
        h.where = event.where;
        h.withData = event.drop != nullptr;
        if (event.drop != nullptr)
            h.data = *event.drop;
        h.offered = event.dropEffect;
        heard.push_back(h);
        // As the frame answers: copy when allowed.
        if ((event.dropEffect & kPlatDropCopy) != 0)
            event.dropEffect = kPlatDropCopy;
        if (onDrop && event.kind == kPlatInputDrop)
            onDrop();
        return true;
    }
    void onWindowPaint(PlatWindow&, PlatSurface&) override {}

    // The kinds heard, as "enter", "over", "leave", "drop".
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> out;
        for (const Heard& h : heard)
            out.push_back(h.kind == kPlatInputDragEnter  ? "enter"
                          : h.kind == kPlatInputDragOver ? "over"
                          : h.kind == kPlatInputDrop     ? "drop"
                                                         : "leave");
        return out;
    }

    std::vector<Heard> heard;
    std::function<void()> onDrop; // called as a drop is heard
};

using Kinds = std::vector<std::string>;
using Paths = std::vector<std::string>;

class XdndTest : public ::testing::Test {
protected:
    // The host's window at (50, 60) on the screen, ours at (10, 20) in it.
    static constexpr int kLeft = 60;
    static constexpr int kTop = 80;

    void SetUp() override
    {
        std::string error;
        if (!server.start(error))
            GTEST_SKIP() << "no X server for this test: " << error;
        ASSERT_TRUE(client.connect());
        host = client.createTopLevel(50, 60, 400, 300);
        parent = plat_x11_parent_create(host);
        window = plat_window_create(parent, 10, 20, 200, 100, &owner);
        ASSERT_NE(window, nullptr);
        target = window->getNativeId();
    }
    void TearDown() override
    {
        delete window;
        plat_x11_parent_destroy(parent);
    }

    std::unique_ptr<XdndSource> newSource()
    {
        auto source = std::make_unique<XdndSource>();
        EXPECT_TRUE(source->connect());
        return source;
    }
    // Both sides take what came in until done answers true (false after the deadline).
    bool waitFor(XdndSource& source, const std::function<bool()>& done)
    {
        return waitUntil(done, [&] {
            plat_window_dispatch();
            source.serve();
        });
    }
    static std::function<bool()> replies(XdndSource& source, const char* message, size_t count)
    {
        return [&source, message, count] { return source.repliesOf(message).size() == count; };
    }
    // The whole drag: in at (x, y) of our window, dropped there. Waits for the source to hear the end.
    bool dragAndDrop(XdndSource& source, int x, int y)
    {
        const size_t statuses = source.repliesOf("XdndStatus").size();
        source.enter(target);
        source.position(target, kLeft + x, kTop + y);
        if (!waitFor(source, replies(source, "XdndStatus", statuses + 1)))
            return false;
        source.drop(target);
        return waitFor(source, replies(source, "XdndFinished", 1));
    }
    // A property of our window, as the server has it ("" when there is none).
    std::string property(const char* name)
    {
        xcb_connection_t* c = client.connection();
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
        std::string out;
        if (atom != nullptr) {
            xcb_get_property_reply_t* p = xcb_get_property_reply(
                c, xcb_get_property(c, 0, target, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
            if (p != nullptr)
                out.assign(static_cast<const char*>(xcb_get_property_value(p)),
                           static_cast<size_t>(xcb_get_property_value_length(p)));
            free(p);
        }
        free(atom);
        return out;
    }

    TestX11::XvfbServer server;
    TestX11::Client client;
    uint32_t host = 0;
    PlatX11Parent* parent = nullptr;
    DropOwner owner;
    PlatWindow* window = nullptr;
    uint32_t target = 0;
};

TEST_F(XdndTest, FilesFromAFileManagerReachTheOwnerAsPathsWhereThePointerIs)
{
    const std::string aware = property("XdndAware");
    ASSERT_EQ(aware.size(), 4u) << "the window says it takes drops";
    uint32_t version = 0;
    memcpy(&version, aware.data(), 4);
    EXPECT_EQ(version, 5u);

    auto source = newSource();
    source->offer("text/uri-list", "file:///home/user/Presets/Warm%20Pad.fxp\r\n"
                                   "file://localhost/tmp/B%C3%A4ss.wav\r\n");
    source->offer("text/plain", "/home/user/Presets/Warm Pad.fxp");
    source->enter(target);
    source->position(target, kLeft + 30, kTop + 40, "XdndActionMove");
    ASSERT_TRUE(waitFor(*source, replies(*source, "XdndStatus", 1)));
    const XdndSource::Reply status = source->repliesOf("XdndStatus")[0];
    EXPECT_EQ(status.target, target);
    EXPECT_TRUE(status.accepted);
    EXPECT_EQ(status.action, "XdndActionCopy") << "copied, whatever was proposed: the file stays where it is";
    EXPECT_EQ(source->requested, Kinds{"text/uri-list"});
    ASSERT_EQ(owner.kinds(), Kinds{"enter"});
    const DropOwner::Heard& enter = owner.heard[0];
    EXPECT_EQ(enter.where.x, 30);
    EXPECT_EQ(enter.where.y, 40);
    ASSERT_TRUE(enter.withData);
    EXPECT_EQ(enter.data.paths, (Paths{"/home/user/Presets/Warm Pad.fxp", "/tmp/B\xC3\xA4ss.wav"}));
    EXPECT_FALSE(enter.data.hasText);
    EXPECT_EQ(enter.offered, kPlatDropCopy | kPlatDropMove);
    EXPECT_EQ(window->getPointer().x, 30) << "the window's pointer follows the drag, as headless";

    source->position(target, kLeft + 120, kTop + 60);
    ASSERT_TRUE(waitFor(*source, replies(*source, "XdndStatus", 2)));
    ASSERT_EQ(owner.kinds(), (Kinds{"enter", "over"}));
    EXPECT_EQ(owner.heard[1].where.x, 120);
    EXPECT_EQ(owner.heard[1].where.y, 60);

    source->drop(target);
    ASSERT_TRUE(waitFor(*source, replies(*source, "XdndFinished", 1)));
    const XdndSource::Reply finished = source->repliesOf("XdndFinished")[0];
    EXPECT_TRUE(finished.accepted);
    EXPECT_EQ(finished.action, "XdndActionCopy");
    ASSERT_TRUE(waitFor(*source, [&] { return owner.heard.size() == 3; }));
    EXPECT_EQ(owner.kinds(), (Kinds{"enter", "over", "drop"}));
    EXPECT_EQ(owner.heard[2].where.x, 120);
    EXPECT_EQ(owner.heard[2].data.paths.size(), 2u);
    EXPECT_EQ(source->requested.size(), 1u) << "the data is asked for once per drag";
    EXPECT_EQ(property("PLAT_DROP_DATA"), "") << "nothing of the data stays on our window";
}

TEST_F(XdndTest, TheBestTypeOfferedIsTakenAndALinkListWithoutFilesGivesText)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> offers; // in the order announced
        Paths paths;
        const char* text; // null: no text
        Kinds requested;
    };
    const std::string junk[4] = {"application/x-kde-cutselection", "x-special/gnome-icon-list", "STRING",
                                 "text/x-moz-url"};
    const Case cases[] = {
        {"files and their names as text: the files",
         {{"text/plain", "/a"}, {"text/uri-list", "file:///a"}}, {"/a"}, nullptr, {"text/uri-list"}},
        {"web links and their text: the text",
         {{"text/uri-list", "https://example.org/a\r\n"}, {"text/plain;charset=utf-8", "https://example.org/a"}},
         {}, "https://example.org/a", {"text/uri-list", "text/plain;charset=utf-8"}},
        {"text in UTF-8 before plain text",
         {{"text/plain", "Gr??e"}, {"text/plain;charset=utf-8", "Gr\xC3\xBC\xC3\x9F" "e"}},
         {}, "Gr\xC3\xBC\xC3\x9F" "e", {"text/plain;charset=utf-8"}},
        {"plain text alone", {{"text/plain", "Hello, world!"}}, {}, "Hello, world!", {"text/plain"}},
        {"comments, other hosts, NUL bytes and broken escapes left out",
         {{"text/uri-list", "# dragged from a file manager\r\nfile://elsewhere.example/x\r\nfile:///a%00b\r\n"
                            "file:///bad%zz\r\nfile:relative\r\n\r\nFILE:///Ok%2fyes\nfile:/single\r\n"}},
         {"/Ok/yes", "/single"}, nullptr, {"text/uri-list"}},
        {"files found through the type list",
         {{junk[0], "x"}, {junk[1], "x"}, {junk[2], "x"}, {junk[3], "x"}, {"text/uri-list", "file:///b"}},
         {"/b"}, nullptr, {"text/uri-list"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.heard.clear();
        auto source = newSource();
        std::vector<std::string> order;
        for (const auto& [type, bytes] : c.offers) {
            source->offer(type, bytes);
            order.push_back(type);
        }
        source->announce(order);
        ASSERT_TRUE(dragAndDrop(*source, 5, 5));
        ASSERT_TRUE(waitFor(*source, [&] { return owner.heard.size() == 2; }));
        EXPECT_EQ(owner.kinds(), (Kinds{"enter", "drop"}));
        EXPECT_EQ(owner.heard[0].data.paths, c.paths);
        EXPECT_EQ(owner.heard[0].data.hasText, c.text != nullptr);
        if (c.text != nullptr) {
            EXPECT_EQ(owner.heard[0].data.text, c.text);
        }
        EXPECT_EQ(source->requested, c.requested);
        EXPECT_TRUE(source->repliesOf("XdndStatus")[0].accepted);
        EXPECT_TRUE(source->repliesOf("XdndFinished")[0].accepted);
    }
}

TEST_F(XdndTest, HostileOrOversizedDataIsRefusedAndTheNextDragIsTaken)
{
    // Paths of 250 bytes: just over the byte limit in fewer files than the file limit.
    const std::string longName = "file:///" + std::string(240, 'x') + "/";
    std::string overLimit;
    for (int i = 0; overLimit.size() <= kPlatXdndMaxDataBytes; ++i)
        overLimit += longName + std::to_string(i) + "\r\n";
    std::string tooMany;
    for (size_t i = 0; i <= kPlatXdndMaxFiles; ++i)
        tooMany += "file:///f" + std::to_string(i) + "\r\n";
    ASSERT_LT(tooMany.size(), kPlatXdndMaxDataBytes);
    std::vector<std::string> manyTypes;
    for (int i = 0; i < kPlatXdndMaxTypes; ++i)
        manyTypes.push_back("application/x-junk-" + std::to_string(i));
    manyTypes.push_back("text/uri-list");

    struct Case {
        const char* what;
        std::string uriList;
        XdndSource::Answer answer;
        std::vector<std::string> announced; // empty: "text/uri-list"
        Kinds requested;
    };
    const Kinds uriList{"text/uri-list"};
    const Case cases[] = {
        {"more bytes than taken", overLimit, XdndSource::Answer::kData, {}, uriList},
        {"more files than taken", tooMany, XdndSource::Answer::kData, {}, uriList},
        {"the data in pieces", "file:///a", XdndSource::Answer::kIncr, {}, uriList},
        {"32-bit items instead of bytes", "file:///abc", XdndSource::Answer::kWords, {}, uriList},
        {"the conversion refused", "file:///a", XdndSource::Answer::kRefuse, {}, uriList},
        {"only types not taken", "file:///a", XdndSource::Answer::kData, {"image/png", "application/octet-stream"},
         {}},
        {"the type past the types looked at", "file:///a", XdndSource::Answer::kData, manyTypes, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        owner.heard.clear();
        auto source = newSource();
        source->offer("text/uri-list", c.uriList);
        if (!c.announced.empty())
            source->announce(c.announced);
        source->answer = c.answer;
        ASSERT_TRUE(dragAndDrop(*source, 5, 5));
        EXPECT_FALSE(source->repliesOf("XdndStatus")[0].accepted);
        EXPECT_EQ(source->repliesOf("XdndStatus")[0].action, "");
        EXPECT_FALSE(source->repliesOf("XdndFinished")[0].accepted);
        EXPECT_EQ(source->requested, c.requested);
        ASSERT_TRUE(waitFor(*source, [&] { return owner.heard.size() == 2; }));
        // As a headless drag of data offering nothing: the owner hears a drag with no items, which it leaves.
        EXPECT_EQ(owner.kinds(), (Kinds{"enter", "leave"}));
        EXPECT_TRUE(owner.heard[0].withData);
        EXPECT_TRUE(owner.heard[0].data.paths.empty());
        EXPECT_FALSE(owner.heard[0].data.hasText);
        EXPECT_EQ(property("PLAT_DROP_DATA"), "");
    }
    owner.heard.clear();
    auto good = newSource();
    good->offer("text/uri-list", "file:///after/all.fxp");
    ASSERT_TRUE(dragAndDrop(*good, 5, 5));
    EXPECT_TRUE(good->repliesOf("XdndFinished")[0].accepted);
    ASSERT_TRUE(waitFor(*good, [&] { return owner.heard.size() == 2; }));
    EXPECT_EQ(owner.heard[1].data.paths, Paths{"/after/all.fxp"});
}

TEST_F(XdndTest, MessagesOutsideADragAreRefused)
{
    auto other = newSource(); // another program (the drag's selection is the source's, which connects later)
    auto source = newSource();
    source->offer("text/uri-list", "file:///a");
    // A drop with no drag before it: the source hears it refused, the owner nothing.
    source->drop(target);
    ASSERT_TRUE(waitFor(*source, replies(*source, "XdndFinished", 1)));
    EXPECT_FALSE(source->repliesOf("XdndFinished")[0].accepted);
    // A position with no enter, and a drag of a protocol older than served: no answer, nothing heard (the drop
    // after them shows they have been read).
    source->position(target, kLeft + 5, kTop + 5);
    source->enter(target, 2);
    source->position(target, kLeft + 5, kTop + 5);
    source->drop(target);
    ASSERT_TRUE(waitFor(*source, replies(*source, "XdndFinished", 2)));
    EXPECT_FALSE(source->repliesOf("XdndFinished")[1].accepted);
    EXPECT_TRUE(source->repliesOf("XdndStatus").empty());
    EXPECT_TRUE(source->requested.empty());
    EXPECT_TRUE(owner.heard.empty());

    // Another program's messages in the middle of a drag touch neither.
    source->enter(target);
    source->position(target, kLeft + 5, kTop + 5);
    ASSERT_TRUE(waitFor(*source, replies(*source, "XdndStatus", 1)));
    other->position(target, kLeft + 50, kTop + 50);
    other->leave(target);
    other->drop(target);
    ASSERT_TRUE(waitFor(*other, replies(*other, "XdndFinished", 1)));
    EXPECT_FALSE(other->repliesOf("XdndFinished")[0].accepted);
    EXPECT_TRUE(other->repliesOf("XdndStatus").empty());
    source->drop(target);
    ASSERT_TRUE(waitFor(*source, replies(*source, "XdndFinished", 3)));
    EXPECT_TRUE(source->repliesOf("XdndFinished")[2].accepted);
    ASSERT_TRUE(waitFor(*source, [&] { return owner.heard.size() == 2; }));
    EXPECT_EQ(owner.kinds(), (Kinds{"enter", "drop"}));
    EXPECT_EQ(owner.heard[1].where.x, 5);

    // Under a modal loop (a menu open above the window) every position is answered no and the owner hears nothing.
    owner.heard.clear();
    plat_window_begin_modal();
    source->enter(target);
    source->position(target, kLeft + 5, kTop + 5);
    source->drop(target);
    const bool answered = waitFor(*source, replies(*source, "XdndFinished", 4));
    plat_window_end_modal();
    ASSERT_TRUE(answered);
    EXPECT_FALSE(source->repliesOf("XdndStatus").back().accepted);
    EXPECT_FALSE(source->repliesOf("XdndFinished").back().accepted);
    EXPECT_TRUE(owner.heard.empty());
}

TEST_F(XdndTest, ASourceThatGoesAwayEndsItsDrag)
{
    // Gone after the owner heard the drag: the owner hears it leave.
    auto first = newSource();
    first->offer("text/uri-list", "file:///a");
    first->enter(target);
    first->position(target, kLeft + 5, kTop + 5);
    ASSERT_TRUE(waitFor(*first, replies(*first, "XdndStatus", 1)));
    first->vanish();
    ASSERT_TRUE(waitFor(*first, [&] { return owner.heard.size() == 2; }));
    EXPECT_EQ(owner.kinds(), (Kinds{"enter", "leave"}));

    // A source that never hands its data over, then goes: nothing was heard, so nothing is.
    owner.heard.clear();
    auto silent = newSource();
    silent->offer("text/uri-list", "file:///b");
    silent->answer = XdndSource::Answer::kSilent;
    silent->enter(target);
    silent->position(target, kLeft + 5, kTop + 5);
    ASSERT_TRUE(waitFor(*silent, [&] { return silent->requested.size() == 1; }));
    silent->vanish();

    // A source that never hands its data over and is dropped on: when our window goes, it hears the drop refused.
    auto marker = newSource(); // its refused drop, sent after the other's drop, shows that one has been read
    auto stuck = newSource();
    stuck->offer("text/uri-list", "file:///c");
    stuck->answer = XdndSource::Answer::kSilent;
    stuck->enter(target);
    stuck->position(target, kLeft + 5, kTop + 5);
    ASSERT_TRUE(waitFor(*stuck, [&] { return stuck->requested.size() == 1; }));
    stuck->drop(target);
    marker->drop(target);
    ASSERT_TRUE(waitFor(*marker, replies(*marker, "XdndFinished", 1)));
    stuck->serve();
    EXPECT_TRUE(stuck->repliesOf("XdndStatus").empty());
    EXPECT_TRUE(stuck->repliesOf("XdndFinished").empty());
    delete window;
    window = nullptr;
    ASSERT_TRUE(waitFor(*stuck, replies(*stuck, "XdndFinished", 1)));
    EXPECT_FALSE(stuck->repliesOf("XdndFinished")[0].accepted);
    EXPECT_TRUE(owner.heard.empty());

    // A window made afterwards takes drops as before.
    window = plat_window_create(parent, 10, 20, 200, 100, &owner);
    ASSERT_NE(window, nullptr);
    target = window->getNativeId();
    auto good = newSource();
    good->offer("text/uri-list", "file:///d");
    ASSERT_TRUE(dragAndDrop(*good, 5, 5));
    ASSERT_TRUE(waitFor(*good, [&] { return owner.heard.size() == 2; }));
    EXPECT_EQ(owner.heard[1].data.paths, Paths{"/d"});
}

TEST_F(XdndTest, AnOwnerThatClosesItsWindowOnTheDropEndsTheConnectionCleanly)
{
    // The last window goes while its owner hears the drop, and the connection (with the drag's state) with it.
    owner.onDrop = [this] {
        delete window;
        window = nullptr;
    };
    auto source = newSource();
    source->offer("text/uri-list", "file:///a");
    ASSERT_TRUE(dragAndDrop(*source, 5, 5));
    EXPECT_TRUE(source->repliesOf("XdndFinished")[0].accepted);
    ASSERT_TRUE(waitFor(*source, [&] { return window == nullptr; }));
    EXPECT_EQ(owner.kinds(), (Kinds{"enter", "drop"}));
    EXPECT_FALSE(plat_window_display_connected());
}

TEST(XdndUriListTest, LocalFilesOfAUriList)
{
    struct Case {
        const char* what;
        std::string list;
        PlatUriList result;
        Paths paths;
    };
    const Case cases[] = {
        {"CR LF lines, escapes decoded", "file:///a%20b\r\nfile:///c%2Fd\r\n", kPlatUriListFiles, {"/a b", "/c/d"}},
        {"LF lines, no line end at the end", "file:///a\nfile:///b", kPlatUriListFiles, {"/a", "/b"}},
        {"a NUL after the list", std::string("file:///a\r\n\0", sizeof("file:///a\r\n\0") - 1), kPlatUriListFiles, {"/a"}},
        {"a local file between two that are not", "https://example.org/a\r\nfile:///b\r\nfile:///c%00\r\n",
         kPlatUriListFiles, {"/b"}},
        {"comments and blank lines", "# a comment\r\n\r\n  file:///a  \r\n", kPlatUriListFiles, {"/a"}},
        {"a NUL inside a line", std::string("file:///a\0b\r\nfile:///c\r\n", sizeof("file:///a\0b\r\nfile:///c\r\n") - 1), kPlatUriListFiles, {"/c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Paths paths{"left over"};
        EXPECT_EQ(plat_xdnd_parse_uri_list(c.list.data(), c.list.size(), "testhost", paths), c.result);
        EXPECT_EQ(paths, c.paths);
    }
    // Each URI of the table the file dialog's answers run too, as a list of one line.
    for (const PlatformTest::FileUriCase& c : PlatformTest::fileUriCases("testhost")) {
        SCOPED_TRACE(c.what);
        const std::string list = c.uri + "\r\n";
        Paths paths{"left over"};
        EXPECT_EQ(plat_xdnd_parse_uri_list(list.data(), list.size(), "testhost", paths),
                  c.path ? kPlatUriListFiles : kPlatUriListNoFiles);
        EXPECT_EQ(paths, c.path ? Paths{*c.path} : Paths{});
    }
    std::string many;
    for (size_t i = 0; i < kPlatXdndMaxFiles; ++i)
        many += "file:///f\r\n";
    Paths paths;
    EXPECT_EQ(plat_xdnd_parse_uri_list(many.data(), many.size(), "", paths), kPlatUriListFiles);
    EXPECT_EQ(paths.size(), kPlatXdndMaxFiles);
    many += "file:///one-too-many\r\n";
    EXPECT_EQ(plat_xdnd_parse_uri_list(many.data(), many.size(), "", paths), kPlatUriListRefused);
    EXPECT_TRUE(paths.empty());
}

} // namespace
