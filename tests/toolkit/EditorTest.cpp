// The editor base: its rectangle, the open/idle/close cycle driven by the idle list, the queued message, the
// forwarding of keys and edits, reopening and destruction while open.
#include "tests/toolkit/ToolkitTestSupport.h"

#include "framework/CProperty.h"
#include "framework/IdleList.h"
#include "platform/plat_msgbox.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

using namespace ToolkitTest;

namespace {

struct ShownBox {
    std::string caption;
    std::string text;
};

int recordBox(const PlatMsgBoxRequest& request, void* context)
{
    static_cast<std::vector<ShownBox>*>(context)->push_back(ShownBox{request.caption, request.text});
    return kPlatMsgBoxAnswerOk;
}

} // namespace

class EditorTest : public EditorFixture {};

TEST_F(EditorTest, RectangleFollowsTheEditorSize)
{
    TestEditor fresh(&effect, 0, 0);
    CViewRect* r = nullptr;
    ASSERT_TRUE(fresh.getRect(&r));
    EXPECT_EQ(*r, rect(0, 0, 0, 0));
    fresh.setEditorSize(838, 727);
    ASSERT_TRUE(fresh.getRect(&r));
    EXPECT_EQ(*r, rect(0, 0, 838, 727));
    EXPECT_EQ(fresh.setEditorSize(10, 10), 0) << "no frame yet";
}

TEST_F(EditorTest, OpenCountsAsOpenOnlyAfterBuildingAndTheFirstPass)
{
    editor = std::make_unique<TestEditor>(&effect, 200, 150);
    editor->build = [](CFrame* f) { f->addView(new RecordingView(rect(0, 0, 10, 10))); };
    EXPECT_FALSE(editor->isOpen());
    ASSERT_TRUE(editor->open(hostWindow()));
    EXPECT_FALSE(editor->openDuringBuild);
    EXPECT_FALSE(editor->openDuringFirstPass);
    EXPECT_EQ(editor->idlePasses, 1) << "one pass inside open";
    EXPECT_TRUE(editor->isOpen());
    EXPECT_EQ(frame()->getPendingRectCount(), 0) << "the first pass drew everything";
    // From now on the idle list drives the passes.
    pumpUi();
    EXPECT_EQ(editor->idlePasses, 2);
    pumpUi(10);
    EXPECT_EQ(editor->idlePasses, 2) << "not due before 25 ms";
    pumpUi(15);
    EXPECT_EQ(editor->idlePasses, 3);
    editor->close();
    EXPECT_FALSE(editor->isOpen());
    EXPECT_EQ(editor->getFrame(), nullptr);
    pumpUi();
    EXPECT_EQ(editor->idlePasses, 3);
}

TEST_F(EditorTest, QueuedMessageIsShownOnceAfterASecondAsPlainText)
{
    std::vector<ShownBox> shown;
    plat_msgbox_set_handler(recordBox, &shown);
    editor = std::make_unique<TestEditor>(&effect, 200, 150);
    editor->queueMessage("Notice", "100% sure: %s %n %d");
    editor->open(hostWindow());
    pumpUi(500);
    pumpUi(500);
    EXPECT_TRUE(shown.empty()) << "1000 ms after open: not yet";
    EXPECT_TRUE(editor->isMessagePending());
    pumpUi(25);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, "Notice");
    EXPECT_EQ(shown[0].text, "100% sure: %s %n %d");
    EXPECT_FALSE(editor->isMessagePending());
    pumpUi(1000);
    EXPECT_EQ(shown.size(), 1u);
    plat_msgbox_set_handler(nullptr, nullptr);
}

TEST_F(EditorTest, KeysEditsAndBackgroundGoThroughTheEditor)
{
    open(200, 150);
    RecordingView* view = addView(rect(0, 0, 10, 10));
    view->keyAnswer = 2;
    CKeyCode k;
    k.character = 'x';
    k.virt = Vesto::kVKeySpace;
    EXPECT_TRUE(editor->onKeyDown(k));
    EXPECT_EQ(view->events.back().key.character, 'x');
    view->keyAnswer = 0;
    EXPECT_FALSE(editor->onKeyDown(k)) << "only answers above 0 count";
    // The same through the interface the host-format adapters see.
    Norix::IPluginEditor* plugin = editor.get();
    view->keyAnswer = 1;
    Norix::EditorKey hostKey;
    hostKey.character = 'q';
    hostKey.virtualKey = Vesto::kVKeyReturn;
    hostKey.modifiers = Vesto::kModifierShift;
    EXPECT_TRUE(plugin->onKeyDown(hostKey));
    EXPECT_EQ(view->events.back().key.character, 'q');
    EXPECT_EQ(view->events.back().key.virt, Vesto::kVKeyReturn);
    EXPECT_EQ(view->events.back().key.modifier, Vesto::kModifierShift);
    Norix::EditorRect hostRect;
    ASSERT_TRUE(plugin->getRect(&hostRect));
    EXPECT_EQ(hostRect.right, 200.0);
    EXPECT_EQ(hostRect.bottom, 150.0);

    Norix::CProperty property;
    property.setId(42);
    editor->beginEdit(&property);
    editor->performEdit(&property);
    editor->endEdit(&property);
    EXPECT_EQ(effect.edits, (std::vector<std::string>{"begin:42", "perform:42", "end:42"}));

    auto* bitmap = new CPngBitmap();
    ASSERT_TRUE(bitmap->create(4, 4));
    editor->setBackground(bitmap);
    EXPECT_EQ(frame()->getBackground(), bitmap);
    bitmap->forget();

    EXPECT_EQ(editor->setEditorSize(220, 160), 1);
    EXPECT_EQ(window()->getWidth(), 220);
}

TEST_F(EditorTest, ClosedEditorAnswersWithoutAFrame)
{
    TestEditor closed(&effect);
    closed.close(); // never opened: stays closed
    EXPECT_FALSE(closed.isOpen());
    CKeyCode k;
    EXPECT_FALSE(closed.onKeyDown(k));
    EXPECT_FALSE(closed.onKeyUp(k));
    EXPECT_FALSE(closed.onWheel(1.0f));
    closed.draw(nullptr);
    closed.idle();
    TestEditor noEffect(nullptr);
    Norix::CProperty property;
    noEffect.beginEdit(&property); // no effect: nothing
    EXPECT_FLOAT_EQ(noEffect.getTempo(), 0.0f);
}

TEST_F(EditorTest, ReopeningBuildsAFreshFrame)
{
    int builds = 0;
    editor = std::make_unique<TestEditor>(&effect, 200, 150);
    editor->build = [&builds](CFrame* f) {
        ++builds;
        f->addView(new RecordingView(rect(10, 10, 30, 30)));
    };
    editor->open(hostWindow());
    pumpUi();
    editor->close();
    editor->open(hostWindow());
    EXPECT_EQ(builds, 2);
    editor->open(hostWindow()); // opened again while open: the first frame goes (ASan sees no leak)
    EXPECT_EQ(builds, 3);
    ASSERT_NE(frame(), nullptr);
    EXPECT_EQ(frame()->getNbViews(), 1);
    pumpUi();
    pumpUi();
    EXPECT_EQ(surfacePixel(window()->getSurface(), 15, 15), CRgba(200, 60, 60, 255));
}

TEST_F(EditorTest, DestroyingAnOpenEditorClosesIt)
{
    open(200, 150);
    addView(rect(0, 0, 10, 10));
    ASSERT_TRUE(editor->isOpen());
    const int before = Norix::getIdleList().getEntryCount();
    editor.reset(); // frame and views released (ASan reports leaks otherwise)
    pumpUi();       // the idle list drops the entry and calls nothing
    EXPECT_LT(Norix::getIdleList().getEntryCount(), before);
}

TEST(ConcurrentEditorTest, IdlePassIsSkippedWhileAnotherThreadHoldsTheLock)
{
    SteppedClock clock;
    RecordingEffect effect;
    TestEditor editor(&effect, 100, 100);
    editor.open(hostWindow());
    RecordingView* view = nullptr;
    view = new RecordingView(rect(0, 0, 10, 10));
    editor.getFrame()->addView(view);
    Core::Threads::ThreadEvent held;
    Core::Threads::ThreadEvent done;
    std::thread holder([&] {
        editor.lock().enter();
        held.set();
        done.wait();
        editor.lock().leave();
    });
    ASSERT_TRUE(held.wait());
    const int passes = editor.idlePasses;
    editor.idle();
    EXPECT_EQ(editor.idlePasses, passes) << "nothing at all while the lock is busy";
    EXPECT_EQ(view->drawCount, 0);
    done.set();
    holder.join();
    editor.idle();
    EXPECT_EQ(editor.idlePasses, passes + 1);
    EXPECT_EQ(view->drawCount, 1);
    editor.close();
    pumpUi();
}

TEST(ConcurrentEditorTest, OpenStateIsReadOnAnotherThreadWhileTheEditorOpensAndCloses)
{
    SteppedClock clock;
    TestEditor editor(nullptr, 60, 40);
    // Round r: the editor has been opened (r odd) or closed again (r even) on this thread, which waits until the
    // other thread has read the open state of that round. The other thread reads it all the while, across the
    // opening and closing too.
    std::atomic<int> round{0};
    std::atomic<int> answered{0};
    std::atomic<int> wrongReads{0};
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        // The effect's audio thread asks whether the window is open after every block.
        while (!stop.load(std::memory_order_acquire)) {
            const int r = round.load(std::memory_order_acquire);
            const bool open = editor.isOpen();
            // A round not yet answered holds still: this thread reads the state the round left.
            if (r != answered.load(std::memory_order_relaxed)) {
                if (open != (r % 2 == 1))
                    wrongReads.fetch_add(1, std::memory_order_relaxed);
                answered.store(r, std::memory_order_release);
            }
            editor.updateMeters(64, 48000.0f);
        }
    });
    // Waits until the other thread has answered round r; false when it has not within 20 s.
    auto answeredRound = [&answered](int r) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (answered.load(std::memory_order_acquire) != r) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::yield();
        }
        return true;
    };
    bool allAnswered = true;
    for (int i = 0; i < 20 && allAnswered; ++i) {
        editor.open(hostWindow());
        pumpUi();
        round.store(2 * i + 1, std::memory_order_release);
        allAnswered = answeredRound(2 * i + 1);
        editor.close();
        round.store(2 * i + 2, std::memory_order_release);
        allAnswered = allAnswered && answeredRound(2 * i + 2);
    }
    stop.store(true, std::memory_order_release);
    audio.join();
    EXPECT_TRUE(allAnswered);
    EXPECT_EQ(wrongReads.load(), 0) << "the other thread sees the window open after open and closed after close";
    EXPECT_FALSE(editor.isOpen());
    pumpUi();
}
