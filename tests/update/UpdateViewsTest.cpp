// The update notification views in a headless 838 x 727 window on a stepped clock: how createUpdateViews lays
// them out, the timer that ticks the session, the offer, question, download and result flow against loopback
// servers with injected mouse input, the box's veil, fade and flash, the buttons' inclusive edges and
// highlight, the meter's easing and limits, and mode 2's page.

#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/update/SessionTestFixture.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/views/TimerService.h"
#include "update/views/CProgressMeter.h"
#include "update/views/CUpdateInfoIcon.h"
#include "update/views/CUpdateMessageBox.h"
#include "update/views/CUpdateNotification.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

using namespace UpdateTest;
using Orvel::CProgressMeter;
using Orvel::CUpdateInfoIcon;
using Orvel::CUpdateMessageBox;
using Orvel::CUpdateNotification;
using Orvel::CUpdateSession;
using Orvel::SessionState;
using ToolkitTest::pumpUi;

namespace {

constexpr int kW = 838;
constexpr int kH = 727;
constexpr int64_t kNow = 1700000000;

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The file holds exactly bytes (compared without printing them).
::testing::AssertionResult holds(const std::string& path, const std::string& bytes)
{
    const std::string content = readFile(path);
    if (content == bytes)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << path << ": " << content.size() << " bytes, expected " << bytes.size();
}

class UpdateViewsTest : public ToolkitTest::EditorFixture {
protected:
    UpdateViewsTest() { std::filesystem::create_directories(currentDesktop()); }

    // A session as the editor makes it, on the stepped clock, pointed at server ("" for none).
    CUpdateSession* makeSession(const std::string& server, int mode = 1)
    {
        session = std::make_unique<CUpdateSession>(mode);
        session->setClocks(nullptr, [] { return kNow; });
        session->setServer(server.c_str());
        session->init("OXR MB COMPRESSOR", "COMPRESSOR", 0x10206, nullptr);
        session->setInterfaceName("VST3");
        return session.get();
    }
    // Opens the window with the update views built on the frame.
    void openViews(CUpdateSession* s)
    {
        open(kW, kH, [this, s](CFrame* f) {
            f->setBackgroundColor(CRgba(40, 60, 80, 255));
            notification = Orvel::createUpdateViews(f, CViewPoint(560, 684), s);
        });
        ASSERT_NE(notification, nullptr);
    }
    CUpdateInfoIcon* icon() const { return notification->getInfoIcon(); }
    CUpdateMessageBox* box() const { return notification->getMessageBox(); }
    CProgressMeter* meter() const { return notification->getProgressMeter(); }

    // Pumps the UI in 15 ms steps until done holds (the session's worker threads run on real time).
    template <typename Done>
    bool pumpUntil(Done done)
    {
        return tickUntil([] { pumpUi(15); }, done);
    }
    // Pumps through the session's first second, its check and its offer.
    void pumpToOffer()
    {
        ASSERT_TRUE(pumpUntil([this] { return icon()->isVisible(); }));
    }
    void click(int x, int y)
    {
        ToolkitTest::press(window(), x, y);
        ToolkitTest::release(window(), x, y);
        pumpUi(15);
    }
    CRgba pixel(int x, int y) const { return ToolkitTest::offscreenPixel(frame(), x, y); }

    TestSupport::RegistrySandbox sandbox;
    std::unique_ptr<CUpdateSession> session;
    CUpdateNotification* notification = nullptr;
};

bool near(int a, int b)
{
    return std::abs(a - b) <= 1;
}

// src over dst with alpha a (0..255), per channel, as the canvas blends.
int over(int src, int dst, int a)
{
    return (src * a + dst * (255 - a) + 127) / 255;
}


} // namespace

TEST_F(UpdateViewsTest, CreateLaysOutFourViewsAndTicksTheSession)
{
    openViews(makeSession(""));
    CFrame* f = frame();
    // The notification first, off-screen; then badge, box over the whole window and meter in the corner. All but
    // the notification's timer start hidden.
    ASSERT_EQ(f->getNbViews(), 4);
    EXPECT_EQ(f->getView(0), notification);
    EXPECT_EQ(f->getView(1), icon());
    EXPECT_EQ(f->getView(2), box());
    EXPECT_EQ(f->getView(3), meter());
    EXPECT_EQ(notification->getViewSize(), CViewRect(-100, -100, -10, -10));
    EXPECT_EQ(icon()->getViewSize(), CViewRect(560, 684, 660, 724));
    EXPECT_EQ(box()->getViewSize(), CViewRect(0, 0, kW, kH));
    EXPECT_EQ(meter()->getViewSize(), CViewRect(kW - 120, kH - 50, kW, kH));
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(f->getView(i)->isVisible()) << i;
    EXPECT_TRUE(notification->isTypeOf("CUpdateNotification"));
    EXPECT_TRUE(notification->isTypeOf("CView"));
    EXPECT_STREQ(notification->getClassName(), "CUpdateNotification");

    // The panel centred on half pixels, its buttons under the text.
    EXPECT_EQ(box()->getDialogRect(), CViewRect(169.5, 263.5, 668.5, 462.5));
    EXPECT_EQ(box()->getLeftButton(), CViewRect(269.5, 412.5, 369.5, 442.5));
    EXPECT_EQ(box()->getCentreButton(), CViewRect(369.0, 412.5, 469.0, 442.5));
    EXPECT_EQ(box()->getRightButton(), CViewRect(468.5, 412.5, 568.5, 442.5));
    EXPECT_EQ(box()->getBoxState(), CUpdateMessageBox::kQuestion);
    EXPECT_EQ(box()->getMode(), 1);

    // The timer runs at 15 ms from attached to removed; without a server the session ends after its first
    // second.
    bool registered = false;
    for (const TimerService::Entry& e : TimerService::getEntries())
        registered |= e.client == notification && e.interval == 15 && !e.removed;
    EXPECT_TRUE(registered);
    for (int i = 0; i < 60; ++i)
        pumpUi(15);
    EXPECT_EQ(session->getState(), SessionState::Decide) << "nothing in the first second";
    EXPECT_TRUE(pumpUntil([this] { return session->isFinished(); }));

    editor->close();
    for (const TimerService::Entry& e : TimerService::getEntries())
        EXPECT_NE(e.client, static_cast<Vesto::CTimerObject*>(nullptr)) << "entries stay well-formed";
    for (const TimerService::Entry& e : TimerService::getEntries())
        EXPECT_FALSE(e.client == static_cast<Vesto::CTimerObject*>(notification) && !e.removed);
}

TEST_F(UpdateViewsTest, RebuildRestartsAnUnfinishedSessionOnly)
{
    CUpdateSession* s = makeSession("");
    openViews(s);
    ASSERT_TRUE(pumpUntil([s] { return s->isFinished(); }));
    editor->close();
    editor.reset();
    // A finished session stays finished through a rebuild.
    openViews(s);
    EXPECT_TRUE(s->isFinished());
    editor->close();
    editor.reset();
    // Any other state starts again from the decision.
    s->restart();
    s->idle(nullptr);
    openViews(s);
    EXPECT_EQ(s->getState(), SessionState::Decide);

    // Without a session the views stand and do nothing.
    editor->close();
    editor.reset();
    openViews(nullptr);
    pumpUi(15);
    notification->acceptOffer();
    EXPECT_FALSE(meter()->isVisible());
}

TEST_F(UpdateViewsTest, OfferQuestionDownloadAndResult)
{
    UpdateServer server(installerBytes(300 * 1024), 4096, 150 * 1024);
    openViews(makeSession(server.server.address()));
    pumpToOffer();
    EXPECT_EQ(session->getState(), SessionState::Busy) << "the views hold the offer";
    pumpUi(25);
    ToolkitTest::saveSurface(window()->getSurface(), "update-badge.png");
    {
        // The window shows everything drawn, the shadow the badge casts past its edges too (it is queued with the
        // badge, so what lay under the last pulse's shadow is drawn again and delivered as well).
        const PlatSurface& surface = window()->getSurface();
        int differing = 0;
        for (int y = 0; y < surface.height; ++y)
            differing += std::memcmp(frame()->getOffscreen()->imageRow(y), surface.pixels + y * surface.stride,
                                     4 * static_cast<size_t>(surface.width)) != 0;
        EXPECT_EQ(differing, 0) << "rows of the window that differ from the offscreen";
    }

    // Hover: the badge stands still.
    ToolkitTest::move(window(), 600, 700);
    EXPECT_TRUE(icon()->isHovered());
    ToolkitTest::move(window(), 400, 600);
    EXPECT_FALSE(icon()->isHovered());

    // The badge opens the question; a click outside the panel only flashes; "Cancel" returns to the badge and
    // stores nothing.
    click(600, 700);
    EXPECT_FALSE(icon()->isVisible());
    EXPECT_TRUE(box()->isVisible());
    EXPECT_EQ(box()->getBoxState(), CUpdateMessageBox::kQuestion);
    click(20, 20);
    EXPECT_TRUE(box()->isVisible());
    click(500, 425);
    EXPECT_TRUE(icon()->isVisible());
    EXPECT_FALSE(box()->isVisible());
    EXPECT_FALSE(meter()->isVisible());
    EXPECT_EQ(storedDecision(), "0") << "as read when deciding";
    EXPECT_EQ(session->getState(), SessionState::Busy) << "the offer stays available";

    // Again, and "OK": the meter shows and the download starts; the session has finished its work.
    click(600, 700);
    ToolkitTest::move(window(), 300, 425);
    for (int i = 0; i < 25; ++i)
        pumpUi(15);
    ToolkitTest::saveSurface(window()->getSurface(), "update-question.png");
    click(300, 425);
    EXPECT_FALSE(box()->isVisible());
    EXPECT_TRUE(meter()->isVisible());
    EXPECT_TRUE(session->isFinished());

    // Half of it arrives while the server holds the rest back; the meter eases towards one half.
    ASSERT_TRUE(pumpUntil([this] { return meter()->getTargetFraction() == 0.5f; }));
    for (int i = 0; i < 150; ++i)
        pumpUi(15);
    EXPECT_NEAR(meter()->getShownFraction(), 0.5f, 0.01f);
    ToolkitTest::saveSurface(window()->getSurface(), "update-download.png");
    const std::string file = currentDesktop() + "/Setup.exe";
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(storedDecision(), "0") << "as read when deciding";

    server.server.release();
    ASSERT_TRUE(pumpUntil([this] { return box()->isVisible(); }));
    EXPECT_EQ(box()->getBoxState(), CUpdateMessageBox::kFinished);
    EXPECT_EQ(box()->getDetail(), file) << "the box names the file written";
    EXPECT_FALSE(meter()->isVisible());
    EXPECT_FALSE(icon()->isVisible());
    EXPECT_TRUE(holds(file, server.installer));
    EXPECT_EQ(storedDecision(), std::to_string(kNow));
    for (int i = 0; i < 25; ++i)
        pumpUi(15);
    ToolkitTest::saveSurface(window()->getSurface(), "update-finished.png");

    // In the result the side buttons do nothing; the centre "OK" closes the box.
    click(300, 425);
    click(500, 425);
    EXPECT_TRUE(box()->isVisible());
    click(419, 425);
    EXPECT_FALSE(box()->isVisible());
}

TEST_F(UpdateViewsTest, FailedDownloadShowsTheFailureAndStoresNothing)
{
    ScriptedServer server;
    server.push(okReply(offerReply(server.address() + "/Setup.exe")));
    // The installer's reply ends long before its Content-Length.
    server.push(httpReply("HTTP/1.1 200 OK", {"Content-Length: 100000"}, std::string(1000, 'x')));
    openViews(makeSession(server.address()));
    pumpToOffer();
    click(600, 700);
    click(300, 425);
    ASSERT_TRUE(pumpUntil([this] { return box()->isVisible(); }));
    EXPECT_EQ(box()->getBoxState(), CUpdateMessageBox::kFailed);
    EXPECT_EQ(box()->getDetail(), "The server did not send the installer.");
    EXPECT_FALSE(meter()->isVisible());
    EXPECT_FALSE(icon()->isVisible());
    EXPECT_EQ(desktopEntries(), 0u);
    EXPECT_EQ(storedDecision(), "0") << "as read when deciding";
    for (int i = 0; i < 25; ++i)
        pumpUi(15);
    ToolkitTest::saveSurface(window()->getSurface(), "update-failed.png");
}

TEST(UpdateMessageBoxTest, DetailsWiderThanThePanelLoseTheirMiddle)
{
    // Ten pixels a character.
    const auto measure = [](const char* text) { return 10.0 * static_cast<double>(strlen(text)); };
    struct Case {
        const char* text;
        double width;
        const char* shown;
    } cases[] = {
        {"/home/user/Desktop/Setup.exe", 280, "/home/user/Desktop/Setup.exe"},
        {"/home/user/Desktop/Setup.exe", 279, "/home/us...esktop/Setup.exe"},
        {"/home/user/Desktop/Setup.exe", 100, "/h...p.exe"},
        {"/home/user/Desktop/Setup.exe", 30, "..."},
        {"", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        const std::string shown = Orvel::shortenToWidth(c.text, c.width, measure);
        EXPECT_EQ(shown, c.shown);
        if (c.width >= 30) {
            EXPECT_LE(measure(shown.c_str()), c.width);
        }
    }
}

TEST_F(UpdateViewsTest, ModeTwoOpensTheUpdatePageWithItsScheme)
{
    OpenedDocuments opened;
    ScriptedServer server;
    server.push(okReply(offerReply("www.example.com/update/page.html")));
    openViews(makeSession(server.address(), 2));
    EXPECT_EQ(box()->getMode(), 2);
    pumpToOffer();
    click(600, 700);
    EXPECT_STREQ(CUpdateMessageBox::textOf(box()->getBoxState(), box()->getMode()),
                 "Do you want to open the update page in your browser?");
    click(300, 425);
    EXPECT_FALSE(box()->isVisible());
    EXPECT_FALSE(meter()->isVisible());
    ASSERT_EQ(opened.started.size(), 1u);
    EXPECT_EQ(opened.started[0], "xdg-open http://www.example.com/update/page.html");
    EXPECT_EQ(server.connectionCount(), 1) << "nothing downloaded";
    EXPECT_EQ(desktopEntries(), 0u);
}

TEST_F(UpdateViewsTest, BoxVeilFadesInAndFlashesOnAClickOutside)
{
    openViews(makeSession(""));
    pumpUi(25);
    const CRgba before = pixel(20, 20);
    notification->showQuestion();
    // Fully faded in after 300 ms: white at alpha 90 over what was there.
    for (int i = 0; i < 24; ++i)
        pumpUi(15);
    CRgba rest = pixel(20, 20);
    EXPECT_TRUE(near(rest.red, over(255, before.red, 90))) << int(rest.red) << " from " << int(before.red);
    EXPECT_TRUE(near(rest.green, over(255, before.green, 90)));
    EXPECT_FALSE(box()->isDirty()) << "no clock runs";

    // A click outside the panel raises the veil towards 180, back to 90 within 100 ms; the box stays.
    ToolkitTest::press(window(), 20, 20);
    ToolkitTest::release(window(), 20, 20);
    pumpUi(25);
    CRgba flashed = pixel(20, 20);
    EXPECT_GT(int(flashed.red), int(rest.red) + 10);
    EXPECT_LE(int(flashed.red), over(255, before.red, 180) + 1);
    EXPECT_TRUE(box()->isVisible());
    for (int i = 0; i < 10; ++i)
        pumpUi(15);
    rest = pixel(20, 20);
    EXPECT_TRUE(near(rest.red, over(255, before.red, 90)));

    // Showing it again restarts the fade: 30 ms in, it is drawn at a tenth of its strength.
    box()->setVisible(true);
    pumpUi(30);
    const CRgba fading = pixel(20, 20);
    EXPECT_LT(fading.red, rest.red);
    EXPECT_GT(int(fading.red), int(before.red));
}

TEST_F(UpdateViewsTest, ButtonsCountTheirEdgesAndHighlightUnderTheMouse)
{
    openViews(makeSession(""));
    notification->showQuestion();
    for (int i = 0; i < 24; ++i)
        pumpUi(15);
    const CViewRect left = box()->getLeftButton();
    struct Case {
        CViewPoint p;
        bool inside;
    } cases[] = {
        {{left.left, left.top}, true},          {{left.right, left.bottom}, true},
        {{left.left - 0.01, left.top}, false},  {{left.right, left.bottom + 0.01}, false},
        {{(left.left + left.right) / 2, left.top}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Orvel::containsInclusive(left, c.p), c.inside) << c.p.x << ", " << c.p.y;

    // The highlight: a plain rectangle 3 larger than the button, so the corner outside the rounded button
    // brightens under the mouse. The mouse never moved: (0, 0) is in no button.
    const int cx = static_cast<int>(left.left) - 1, cy = static_cast<int>(left.top) - 1;
    const CRgba plain = pixel(cx, cy);
    ToolkitTest::move(window(), 300, 425);
    pumpUi(25);
    const CRgba lit = pixel(cx, cy);
    EXPECT_GT(int(lit.green), int(plain.green) + 20);
    ToolkitTest::move(window(), 100, 100);
    pumpUi(25);
    EXPECT_TRUE(near(pixel(cx, cy).green, plain.green));

    // A click on the right button's very edge is a click on it.
    const CViewRect right = box()->getRightButton();
    EXPECT_EQ(box()->onMouseDown(CViewPoint(right.left, right.bottom), 2), 1);
    EXPECT_FALSE(box()->isVisible());
    EXPECT_TRUE(icon()->isVisible());
}

TEST_F(UpdateViewsTest, MeterEasesAndStaysWithinItsLimits)
{
    openViews(makeSession(""));
    meter()->setVisible(true);
    char text[32];
    struct Case {
        float target;
        const char* settled;
    } cases[] = {{1.5f, "DOWNLOAD\n100.00%"}, {-0.5f, "DOWNLOAD\n0.00%"}, {0.25f, "DOWNLOAD\n25.00%"}};
    for (const Case& c : cases) {
        notification->onDownloadProgress(c.target);
        for (int i = 0; i < 200; ++i)
            pumpUi(25);
        meter()->formatText(text, sizeof(text));
        EXPECT_STREQ(text, c.settled) << c.target;
    }
    // One draw moves a tenth of the way, and asks for the next.
    notification->onDownloadProgress(1.0f);
    const float shown = meter()->getShownFraction();
    CPaintContext context(nullptr, nullptr, nullptr);
    meter()->draw(&context);
    EXPECT_NEAR(meter()->getShownFraction(), shown + (1.0f - shown) * 0.1f, 1e-6f);
    EXPECT_TRUE(meter()->isDirty()) << "redrawn on every frame while visible";
}

// ---- Two threads: the download's threads raise events while the UI thread ticks, draws and closes ----------

class ConcurrentUpdateViewsTest : public UpdateViewsTest {};

TEST_F(ConcurrentUpdateViewsTest, DownloadEventsReachTheViewsOnTheUiThreadInOrder)
{
    UpdateServer server(installerBytes(512 * 1024), 2048, 256 * 1024);
    openViews(makeSession(server.server.address()));
    pumpToOffer();
    click(600, 700);
    click(300, 425);
    // The meter's target only rises while the UI thread draws it, half of it before the server holds back.
    float seen = 0.0f;
    bool rising = true;
    ASSERT_TRUE(pumpUntil([&] {
        const float target = meter()->getTargetFraction();
        rising &= target >= seen;
        seen = target;
        return target == 0.5f;
    }));
    server.server.release();
    ASSERT_TRUE(pumpUntil([&] {
        if (meter()->isVisible()) {
            const float target = meter()->getTargetFraction();
            rising &= target >= seen;
            seen = target;
        }
        return box()->isVisible();
    }));
    EXPECT_TRUE(rising);
    EXPECT_EQ(box()->getBoxState(), CUpdateMessageBox::kFinished) << "the end comes after every progress report";
    EXPECT_TRUE(holds(currentDesktop() + "/Setup.exe", server.installer));
}

TEST_F(ConcurrentUpdateViewsTest, ClosingTheWindowDuringADownloadLeavesItRunningUnheard)
{
    UpdateServer server(installerBytes(256 * 1024), 1024, 64 * 1024);
    openViews(makeSession(server.server.address()));
    pumpToOffer();
    notification->acceptOffer();
    ASSERT_TRUE(pumpUntil([this] { return meter()->getTargetFraction() > 0.0f; }));
    // The views go while the download's threads keep raising events; the session outlives them.
    server.server.release();
    editor->close();
    editor.reset();
    notification = nullptr;
    session->waitForDownload();
    for (int i = 0; i < 5; ++i)
        pumpUi(15);
    session->idle(nullptr);
    EXPECT_TRUE(holds(currentDesktop() + "/Setup.exe", server.installer));
    EXPECT_EQ(storedDecision(), std::to_string(kNow)) << "a received download is stored without views";
}
