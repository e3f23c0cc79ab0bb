// Views marked dirty from another thread (meters fed by the audio thread, controls told of automation) while the
// UI thread pumps: the marking thread only stores values and sets atomic marks, the idle passes turn the marks
// into redraws, and after the last mark one pass shows every last value. Run under ThreadSanitizer.
#include "tests/toolkit/ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ToolkitTest;

TEST(ConcurrentDirtyMarksTest, MarksFromAnotherThreadBecomeRedrawsOnTheUiThread)
{
    constexpr int kMeters = 16;
    constexpr int kMarks = 4000;
    SteppedClock clock;
    TestEditor editor(nullptr, 420, 120);
    std::vector<MeterView*> meters;
    MeterView* hidden = nullptr;
    editor.build = [&](CFrame* f) {
        for (int i = 0; i < kMeters; ++i) {
            auto* meter = new MeterView(rect(4 + i * 24, 10, 24 + i * 24, 110));
            meters.push_back(meter);
            f->addView(meter);
        }
        auto* drawer = new Vesto::CViewContainer(rect(400, 0, 420, 120), nullptr);
        f->addView(drawer);
        hidden = new MeterView(rect(0, 0, 20, 120));
        drawer->addView(hidden);
        drawer->setVisible(false);
    };
    editor.open(hostWindow());
    pumpUi();
    const int hiddenDraws = hidden->drawnLevel;

    std::atomic<bool> done{false};
    std::atomic<int> passes{0};
    std::thread feeder([&] {
        for (int i = 0; i < kMarks; ++i) {
            // Every 100 marks the feeder waits for another UI pass, so marking and drawing interleave.
            while (passes.load(std::memory_order_acquire) < i / 100)
                std::this_thread::yield();
            MeterView* meter = meters[static_cast<size_t>(i % kMeters)];
            meter->level.store(i / kMeters % 101, std::memory_order_relaxed);
            meter->setDirty(true);
            if (i % 97 == 0)
                hidden->setDirty(true);
        }
        done.store(true, std::memory_order_release);
    });
    while (!done.load(std::memory_order_acquire)) {
        pumpUi();
        passes.fetch_add(1, std::memory_order_acq_rel);
    }
    feeder.join();
    pumpUi(); // the pass after the last mark

    CFrame* frame = editor.getFrame();
    const PlatSurface& surface = editor.window()->getSurface();
    for (int i = 0; i < kMeters; ++i) {
        MeterView* meter = meters[static_cast<size_t>(i)];
        const int last = (kMarks - kMeters + i) / kMeters % 101;
        EXPECT_EQ(meter->drawnLevel, last) << i;
        EXPECT_FALSE(meter->isDirty()) << i;
        EXPECT_FALSE(meter->takeDirtyMark()) << i;
        // The bar's top on the window: filled just below it, empty just above.
        const int x = 4 + i * 24 + 10;
        const int top = static_cast<int>(110 - 100.0 * last / 100.0);
        if (last > 2 && last < 98) {
            EXPECT_NE(surfacePixel(surface, x, top + 1), CRgba(16, 18, 22, 255)) << i;
            EXPECT_EQ(surfacePixel(surface, x, top - 2), CRgba(16, 18, 22, 255)) << i;
        }
    }
    EXPECT_EQ(hidden->drawnLevel, hiddenDraws) << "a hidden view's marks are taken without drawing it";
    EXPECT_FALSE(hidden->takeDirtyMark());
    EXPECT_EQ(frame->getPendingRectCount(), 0);
    EXPECT_GE(passes.load(), kMarks / 100 - 1);
    editor.close();
    pumpUi();
}
