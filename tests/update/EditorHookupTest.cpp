// The update notifier in the compressor editor, as the plug-in library puts them together: the editor's session
// asks a loopback server once the window has been open for a second, the badge, question and meter appear over
// the editor (written to PNG files), every opening builds new views and starts an unfinished session again, an
// editor without an effect sends an empty INTERFACE, and destroying the editor during a download waits for it.
#include "editor/window/CMBCEditor.h"
#include "engine/effect/CMBCPlugin.h"
#include "tests/editor/EditorTestSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "tests/update/SessionTestFixture.h"
#include "toolkit/views/IFrame.h"
#include "update/views/CEditorUpdateNotifier.h"
#include "update/views/CProgressMeter.h"
#include "update/views/CUpdateInfoIcon.h"
#include "update/views/CUpdateMessageBox.h"
#include "update/views/CUpdateNotification.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace UpdateTest;
using Orvel::CUpdateNotification;
using Orvel::CUpdateSession;
using Orvel::SessionState;
using ToolkitTest::pumpUi;

namespace {

// Registers the update notifier with the editor while alive, as the plug-in library does.
class UpdateNotifierScope {
public:
    UpdateNotifierScope() : old_(getEditorUpdateNotifierFactory())
    {
        setEditorUpdateNotifierFactory(&Orvel::createEditorUpdateNotifier);
    }
    ~UpdateNotifierScope() { setEditorUpdateNotifierFactory(old_); }

private:
    EditorUpdateNotifierFactory old_;
};

CUpdateSession& sessionOf(CMBCEditor& editor)
{
    auto* notifier = dynamic_cast<Orvel::CEditorUpdateNotifier*>(editor.getUpdateNotifier());
    EXPECT_NE(notifier, nullptr);
    return notifier->getSession();
}

CUpdateNotification* notificationOf(CMBCEditor& editor)
{
    Vesto::CView* view = editor.getUpdateNotification();
    return view != nullptr && view->isTypeOf("CUpdateNotification") ? static_cast<CUpdateNotification*>(view)
                                                                      : nullptr;
}

PlatWindow* windowOf(CMBCEditor& editor)
{
    return static_cast<PlatWindow*>(editor.getFrame()->getPlatformFrame()->getSystemWindow());
}

bool pumpUntil(const std::function<bool()>& done)
{
    return tickUntil([] { pumpUi(15); }, done);
}

void settle()
{
    for (int i = 0; i < 25; ++i)
        pumpUi(15);
}

class EditorHookupTest : public EditorTest::EditorFixture {
protected:
    EditorHookupTest() { std::filesystem::create_directories(currentDesktop()); }
    void TearDown() override
    {
        EditorFixture::TearDown();
        pumpUi();
    }

    ToolkitTest::SteppedClock clock;
    UpdateNotifierScope notifiers;
};

} // namespace

TEST_F(EditorHookupTest, TheEditorOffersDownloadsAndWaitsForItsDownloadWhenDestroyed)
{
    UpdateServer server(installerBytes(256 * 1024), 4096, 128 * 1024);
    CMBCEditor& e = *editor();
    CUpdateSession& session = sessionOf(e);
    EXPECT_EQ(session.getMode(), 1);
    session.setServer(server.server.address().c_str());
    session.setCheckTimeouts(timeoutsOf(kNeverMs));
    session.downloader().setTimeouts(timeoutsOf(kNeverMs));

    ASSERT_TRUE(e.open(ToolkitTest::hostWindow()));
    CUpdateNotification* n = notificationOf(e);
    ASSERT_NE(n, nullptr);
    ASSERT_TRUE(pumpUntil([n] { return n->getInfoIcon()->isVisible(); }));
    // The request names the editor's product, version and the effect's interface text.
    ASSERT_EQ(server.server.seen().size(), 1u);
    EXPECT_EQ(server.server.seen()[0].target,
              "/update_available.php?WEB_ID=COMPRESSOR&VERSION=1.2.6&INTERFACE=" +
                  std::string(static_cast<Norix::NorixOS*>(effect.get())->getHostInterfaceName()) +
                  "&PLATFORM=LINUX_64");
    settle();
    ToolkitTest::saveSurface(windowOf(e)->getSurface(), "editor-update-badge.png");

    ToolkitTest::press(windowOf(e), 600, 700);
    ToolkitTest::release(windowOf(e), 600, 700);
    ToolkitTest::move(windowOf(e), 300, 425);
    settle();
    EXPECT_TRUE(n->getMessageBox()->isVisible());
    ToolkitTest::saveSurface(windowOf(e)->getSurface(), "editor-update-question.png");

    ToolkitTest::press(windowOf(e), 300, 425);
    ToolkitTest::release(windowOf(e), 300, 425);
    ASSERT_TRUE(pumpUntil([n] { return n->getProgressMeter()->getTargetFraction() == 0.5f; }));
    for (int i = 0; i < 100; ++i)
        pumpUi(15);
    ToolkitTest::saveSurface(windowOf(e)->getSurface(), "editor-update-download.png");

    // The server holds the second half back until the test ends, and no time-out ends the download first: the
    // effect (and with it the editor) goes now, which it can only do by stopping the download.
    effect.reset();
    EXPECT_FALSE(std::filesystem::exists(currentDesktop() + "/Setup.exe"));
    EXPECT_EQ(storedDecision(), "0");
}

TEST_F(EditorHookupTest, EveryOpeningBuildsNewViewsAndStartsTheOfferAgain)
{
    UpdateServer server(installerBytes(1024));
    CMBCEditor& e = *editor();
    CUpdateSession& session = sessionOf(e);
    session.setServer(server.server.address().c_str());
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        EXPECT_EQ(e.getUpdateNotification(), nullptr);
        ASSERT_TRUE(e.open(ToolkitTest::hostWindow()));
        CUpdateNotification* n = notificationOf(e);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->getSession(), &session);
        EXPECT_EQ(n->getInfoIcon()->getViewSize(), CViewRect(560, 684, 660, 724));
        ASSERT_TRUE(pumpUntil([n] { return n->getInfoIcon()->isVisible(); }));
        EXPECT_EQ(session.getState(), SessionState::Busy);
        EXPECT_EQ(static_cast<int>(server.server.seen().size()), opening) << "one check per opening";
        e.close();
        EXPECT_EQ(e.getUpdateNotification(), nullptr);
        pumpUi();
    }
}

TEST_F(EditorHookupTest, AnEditorWithoutEffectSendsAnEmptyInterface)
{
    ScriptedServer server;
    server.push(okReply("UPDATE=0\r\n"));
    effect.reset(); // one session at a time: the first that ticks owns the checks
    CMBCEditor e(nullptr);
    CUpdateSession& session = sessionOf(e);
    session.setServer(server.address().c_str());
    ASSERT_TRUE(e.open(ToolkitTest::hostWindow()));
    ASSERT_TRUE(pumpUntil([&session] { return session.isFinished(); }));
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_NE(requestLine(server.requests()[0]).find("&INTERFACE=&PLATFORM=LINUX_64 "), std::string::npos)
        << requestLine(server.requests()[0]);
    e.close();
}
