// What an idle tick draws: only what changed. After a tone, with the transport stopped and silence fed long enough,
// nothing moves: the views queue nothing, no mark is left for the frame to look for, nothing is drawn and nothing is
// copied to the window. A meter that changes queues only the stretch of its segments that changed (and the slider
// laid over the level meter when the stretch meets it), and every pixel that then changes lies inside it.
#include "editor/meters/CDualLEDVU.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "platform/plat_timer.h"
#include "platform/plat_window.h"
#include "tests/editor/EditorWindowSupport.h"
#include "tests/testhost/TestHost.h"
#include "toolkit/views/CFrame.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace EditorTest;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 300;

class EditorMarksTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        driver = std::make_unique<TestHost::Driver>(*effect, kRate, kBlock);
    }
    void TearDown() override
    {
        driver.reset();
        EditorWindowFixture::TearDown();
    }

    // 25 ms through the effect in four blocks: a tone whose level wanders while playing, silence once stopped.
    void feed(bool sound)
    {
        for (int block = 0; block < 4; ++block) {
            for (int i = 0; i < kBlock; ++i, ++sample) {
                const double t = static_cast<double>(sample) / kRate;
                const double level = 0.2 + 0.7 * (0.5 + 0.5 * std::sin(2.0 * M_PI * 1.3 * t));
                const float x = sound ? static_cast<float>(level * std::sin(2.0 * M_PI * 330.0 * t)) : 0.0f;
                driver->input(0)[i] = x;
                driver->input(1)[i] = 0.7f * x;
            }
            driver->processBlock(kBlock);
        }
    }

    // A second of the tone playing, then the transport stops and 8 s of silence settle every view.
    void settle()
    {
        driver->setPlaying(true);
        for (int t = 0; t < 40; ++t) {
            feed(true);
            pump();
        }
        driver->setPlaying(false);
        for (int t = 0; t < 320; ++t) {
            feed(false);
            pump();
        }
    }

    std::vector<CViewRect> pendingRects() const
    {
        std::vector<CViewRect> rects;
        for (int32_t i = 0; i < frame()->getPendingRectCount(); ++i)
            rects.push_back(frame()->getPendingRect(i));
        return rects;
    }

    std::vector<uint32_t> surfacePixels() const
    {
        const PlatSurface& s = window()->getSurface();
        std::vector<uint32_t> pixels;
        for (int y = 0; y < s.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(s.pixels + static_cast<size_t>(y) * s.stride);
            pixels.insert(pixels.end(), row, row + s.width);
        }
        return pixels;
    }

    // Surface pixels that differ from before: all of them, and those outside every rect of inside.
    void countChanges(const std::vector<uint32_t>& before, const std::vector<CViewRect>& inside, int& changed,
                      int& outside) const
    {
        const std::vector<uint32_t> now = surfacePixels();
        const int width = window()->getSurface().width;
        changed = outside = 0;
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == before[i])
                continue;
            ++changed;
            const double x = static_cast<double>(static_cast<int>(i) % width);
            const double y = static_cast<double>(static_cast<int>(i) / width);
            bool in = false;
            for (const CViewRect& r : inside)
                in = in || (x >= r.left && x < r.right && y >= r.top && y < r.bottom);
            if (!in)
                ++outside;
        }
    }

    CViewRect inFrame(Vesto::CView* view, CViewRect r) const
    {
        Vesto::offsetRectToAncestor(frame(), view, r);
        return r;
    }

    std::unique_ptr<TestHost::Driver> driver;
    long sample = 0;
};

// The stretch an LED meter queues after it changes from dark: the span of everything now drawn, in frame
// coordinates.
CViewRect litStretch(const Vesto_SimpleLED_VU& meter, bool& any)
{
    CViewRect stretch;
    any = false;
    for (int c = 0; c < meter.getChannelCount(); ++c) {
        const Vesto_SimpleLED_VU::Channel& channel = meter.getChannel(c);
        const Vesto_SimpleLED_VU::DrawnSpans spans = meter.drawnSpans(channel);
        for (const Vesto_SimpleLED_VU::DrawnSpan& span : spans.span) {
            if (span.alpha == 0)
                continue;
            const CViewRect& r = channel.rect;
            CViewRect part = meter.getMode() == Vesto_SimpleLED_VU::kReductionFromTop
                                 ? CViewRect(r.left, r.top + span.from, r.right, r.top + span.to)
                                 : CViewRect(r.left + span.from, r.top, r.left + span.to, r.bottom);
            part.intersect(meter.getViewSize());
            if (!any) {
                stretch = part;
                any = true;
            } else {
                stretch = CViewRect(std::min(stretch.left, part.left), std::min(stretch.top, part.top),
                                    std::max(stretch.right, part.right), std::max(stretch.bottom, part.bottom));
            }
        }
    }
    return stretch;
}

} // namespace

TEST_F(EditorMarksTest, SilenceWithTheTransportStoppedDrawsNothing)
{
    settle();
    feed(false);
    const uint32_t marks = Vesto::CView::getDirtyMarkCount();
    editor()->showDisplayFrame();
    EXPECT_EQ(frame()->getPendingRectCount(), 0);
    EXPECT_FALSE(frame()->isDirty());
    EXPECT_EQ(Vesto::CView::getDirtyMarkCount(), marks) << "a mark would make the frame walk its views";

    const std::vector<uint32_t> before = surfacePixels();
    ToolkitTest::SteppedClock::advance(25);
    plat_timer_pump();
    EXPECT_TRUE(window()->getInvalidArea().isEmpty()) << "drawn, and to be copied to the window";
    plat_window_pump();
    int changed = 0, outside = 0;
    countChanges(before, {}, changed, outside);
    EXPECT_EQ(changed, 0);
}

TEST_F(EditorMarksTest, AMeterThatChangesQueuesOnlyWhatChanged)
{
    settle();
    pump();
    ASSERT_EQ(frame()->getPendingRectCount(), 0);

    CMBCEditor* e = editor();
    const struct {
        const char* what;
        std::function<Vesto::CView*()> change;
    } cases[] = {
        {"band 1 compressor meter (from the right)",
         [e] {
             const float gain = 0.5f;
             e->getBandCompMeter(0)->setValues(&gain, 1);
             return e->getBandCompMeter(0);
         }},
        {"band 2 limiter meter (from the top)",
         [e] {
             const float gain = 0.3f;
             e->getBandLimiterMeter(1)->setValues(&gain, 1);
             return e->getBandLimiterMeter(1);
         }},
        {"band 3 level meter (two channels, the slider over it)",
         [e] {
             const float levels[2] = {0.5f, 0.02f};
             e->getBandLevelMeter(2)->setValues(levels, 2);
             return e->getBandLevelMeter(2);
         }},
        {"band 4 level meter, a quiet level",
         [e] {
             const float levels[2] = {0.0005f, 0.0f};
             e->getBandLevelMeter(3)->setValues(levels, 2);
             return e->getBandLevelMeter(3);
         }},
        {"band 4 clip light",
         [e] {
             e->getBandClipLight(3)->setLevels(1.5f, 0.0f);
             return e->getBandClipLight(3);
         }},
        {"input meter",
         [e] {
             e->getInputMeter()->setLevels(0.5f, 0.05f);
             return e->getInputMeter();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint32_t> before = surfacePixels();
        const uint32_t marks = Vesto::CView::getDirtyMarkCount();
        Vesto::CView* view = c.change();
        const std::vector<CViewRect> rects = pendingRects();
        EXPECT_EQ(Vesto::CView::getDirtyMarkCount(), marks);
        EXPECT_FALSE(frame()->isDirty());
        ASSERT_FALSE(rects.empty());

        const CViewRect whole = inFrame(view, view->getViewSize());
        if (auto* meter = dynamic_cast<Vesto_SimpleLED_VU*>(view)) {
            // The meter's lit stretch exactly, and the slider laid over it when the stretch meets it.
            bool any = false;
            const CViewRect stretch = litStretch(*meter, any);
            ASSERT_TRUE(any);
            std::vector<CViewRect> expected{inFrame(meter, stretch)};
            if (Vesto::CView* linked = meter->getLinkedView()) {
                CViewRect over = linked->getViewSize();
                over.intersect(stretch);
                if (over.getWidth() > 0.0 && over.getHeight() > 0.0)
                    expected.push_back(inFrame(linked, linked->getViewSize()));
            }
            EXPECT_EQ(rects, expected);
        } else {
            ASSERT_EQ(rects.size(), 1u);
            CViewRect in = rects[0];
            in.intersect(whole);
            EXPECT_EQ(in, rects[0]) << "beyond the view";
        }

        pump();
        int changed = 0, outside = 0;
        countChanges(before, rects, changed, outside);
        EXPECT_GT(changed, 0);
        EXPECT_EQ(outside, 0);
    }
}
