// The plug-in container and the blackout cover, built through the view factory in a headless frame: the
// container's visibility by its parameter, the cover's three rules (visible, overlay drawn, clicks passing) for
// both panel modes, and changes made on another thread reaching both at the idle pass.
#include "editor/common/CBlackoutControl.h"
#include "editor/common/Vesto_Container.h"
#include "framework/CProperty.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace ToolkitTest;

namespace {

std::unique_ptr<Norix::CProperty> makeSwitch(float value)
{
    auto p = std::make_unique<Norix::CProperty>();
    p->setType(Norix::CProperty::kTypeOnOff);
    p->setValue(value);
    return p;
}

std::unique_ptr<Norix::CProperty> makeCount(float value)
{
    auto p = std::make_unique<Norix::CProperty>();
    p->setMax(4.0f);
    p->setMin(1.0f);
    p->setValue(value);
    return p;
}

class ContainerAndCoverTest : public EditorFixture {
protected:
    void SetUp() override { open(120, 80); }

    Vesto_Container* makeContainer(Norix::CProperty* property, int shown, bool invert)
    {
        Vesto_Container::CInfo info;
        info.rect = CViewRect(10, 10, 60, 60);
        info.transparent = true;
        info.visibilityProperty = property;
        info.shownValue = shown;
        info.invert = invert;
        editor->createView(&info, nullptr);
        EXPECT_EQ(info.frame, frame());
        return static_cast<Vesto_Container*>(info.result);
    }
    CBlackoutControl* makeCover(Norix::CProperty* enable, Norix::CProperty* section, Norix::CProperty* count,
                                int minimum, bool panelMode)
    {
        CBlackoutControl::CInfo info;
        info.rect = CViewRect(20, 20, 60, 50);
        info.enableProperty = enable;
        info.sectionProperty = section;
        info.countProperty = count;
        info.minimumCount = minimum;
        info.panelMode = panelMode;
        editor->createView(&info, nullptr);
        return static_cast<CBlackoutControl*>(info.result);
    }
};

} // namespace

TEST_F(ContainerAndCoverTest, ContainerFollowsItsParameter)
{
    auto p = std::make_unique<Norix::CProperty>();
    p->setMax(3.0f);
    const struct {
        float value;
        bool visible;        // shown value 2
        bool visibleInverted;
    } cases[] = {
        {1.97f, false, true}, {1.98f, true, false}, {2.0f, true, false}, {2.5f, true, false},
        {2.97f, true, false}, {2.98f, false, true}, {0.0f, false, true}, {3.0f, false, true},
    };
    Vesto_Container* plain = makeContainer(p.get(), 2, false);
    Vesto_Container* inverted = makeContainer(p.get(), 2, true);
    Vesto_Container* free = makeContainer(nullptr, 2, false);
    ASSERT_NE(plain, nullptr);
    RecordingView* child = addView(CViewRect(0, 0, 10, 10), plain);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        p->setValue(c.value);
        EXPECT_EQ(plain->isVisible(), c.visible);
        EXPECT_EQ(child->isVisible(), c.visible); // a container shows and hides its children with it
        EXPECT_EQ(inverted->isVisible(), c.visibleInverted);
        EXPECT_TRUE(free->isVisible());
    }
    EXPECT_TRUE(plain->isTypeOf("Vesto_Container"));
    EXPECT_TRUE(plain->isTypeOf("CViewContainer"));
    EXPECT_TRUE(plain->isTypeOf("CView"));
    EXPECT_FALSE(plain->isTypeOf("CControl"));
    EXPECT_STREQ(plain->getClassName(), "Vesto_Container");
    EXPECT_TRUE(plain->getTransparency());

    // A copy carries the binding without registering; the original leaves the property when it goes.
    const int listeners = p->getListenerCount();
    Vesto::CView* copy = plain->newCopy();
    EXPECT_EQ(p->getListenerCount(), listeners);
    EXPECT_EQ(static_cast<Vesto_Container*>(copy)->getShownValue(), 2);
    copy->forget();
    frame()->removeView(plain);
    frame()->removeView(inverted);
    EXPECT_EQ(p->getListenerCount(), listeners - 2);
    frame()->removeAll();
}

// The four documented cases and the rest of the table, as one table: visibility, overlay and clicks.
TEST_F(ContainerAndCoverTest, CoverRules)
{
    const struct {
        const char* what;
        bool panelMode;
        float enable, section, count;
        int minimum;
        bool visible, overlay, passes;
    } cases[] = {
        {"mode 0: band on, present, section off", false, 1, 0, 4, 3, true, true, false},
        {"mode 0: section on, present, band off", false, 0, 1, 4, 3, false, false, false},
        {"mode 0: section on, present, band on", false, 1, 1, 4, 3, false, false, true},
        {"mode 0: band count 2 below minimum 3", false, 1, 0, 2, 3, true, false, false},
        {"mode 0: band off, section off", false, 0, 0, 4, 1, true, false, false},
        {"mode 1: enable off", true, 0, 1, 4, 1, true, true, false},
        {"mode 1: enable on, count reached", true, 1, 0, 4, 4, false, false, true},
        {"mode 1: enable on, count not reached", true, 1, 1, 3, 4, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto enable = makeSwitch(c.enable);
        auto section = makeSwitch(c.section);
        auto count = makeCount(c.count);
        RecordingView* below = addView(CViewRect(0, 0, 120, 80));
        CBlackoutControl* cover =
            makeCover(enable.get(), c.panelMode ? nullptr : section.get(), count.get(), c.minimum, c.panelMode);
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cover->isVisible(), c.visible);
        EXPECT_EQ(cover->drawsOverlay(), c.overlay);
        EXPECT_EQ(cover->passesClicks(), c.passes);
        EXPECT_EQ(cover->getMouseableArea().left, 20.0);
        EXPECT_EQ(cover->getMouseableArea().bottom, 50.0);

        // A click on the cover reaches the view below when the cover passes it or is hidden (in the editor a
        // hidden section cover lies under a visible band cover then); so does the wheel.
        press(window(), 30, 30);
        release(window(), 30, 30);
        EXPECT_EQ(below->count("down"), c.passes || !c.visible ? 1 : 0);
        const CViewPoint inside(30, 30);
        EXPECT_EQ(cover->onWheel(inside, 0.5f, 0), !c.passes);
        EXPECT_EQ(cover->onWheel(inside, 0, 0.5f, 0), !c.passes);

        // Drawn: translucent black over the view below, inside the cover only.
        cover->setVisible(true);
        frame()->setDirty(true);
        pumpUi();
        const CRgba under(200, 60, 60, 255);
        const CRgba dimmed(static_cast<uint8_t>(200 * 165 / 255), static_cast<uint8_t>(60 * 165 / 255),
                           static_cast<uint8_t>(60 * 165 / 255), 255);
        const CRgba centre = offscreenPixel(frame(), 40, 35);
        const CRgba expected = c.overlay ? dimmed : under;
        EXPECT_NEAR(centre.red, expected.red, 1);
        EXPECT_NEAR(centre.green, expected.green, 1);
        EXPECT_EQ(offscreenPixel(frame(), 10, 35), under);
        EXPECT_EQ(offscreenPixel(frame(), 70, 35), under);
        if (c.overlay) {
            // The overlay covers the half-open rectangle (20, 20)-(60, 50): its first and last rows and columns.
            EXPECT_NEAR(offscreenPixel(frame(), 20, 20).red, dimmed.red, 1);
            EXPECT_NEAR(offscreenPixel(frame(), 59, 49).red, dimmed.red, 1);
            EXPECT_EQ(offscreenPixel(frame(), 60, 35), under);
            EXPECT_EQ(offscreenPixel(frame(), 35, 50), under);
        }
        frame()->removeAll();
        EXPECT_EQ(enable->getListenerCount(), 0);
        EXPECT_EQ(section->getListenerCount(), 0);
        EXPECT_EQ(count->getListenerCount(), 0);
    }
}

TEST_F(ContainerAndCoverTest, CoverFollowsItsParameters)
{
    auto enable = makeSwitch(0);
    auto count = makeCount(4);
    CBlackoutControl* cover = makeCover(enable.get(), nullptr, count.get(), 2, true);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_TRUE(cover->drawsOverlay());
    enable->setValue(1);
    EXPECT_FALSE(cover->isVisible());
    count->setValue(1);
    EXPECT_TRUE(cover->isVisible());
    EXPECT_FALSE(cover->isCountReached());
    // Without properties the flags stay at 1: passing in both modes.
    CBlackoutControl* bare = makeCover(nullptr, nullptr, nullptr, 0, false);
    EXPECT_FALSE(bare->isVisible());
    EXPECT_TRUE(bare->passesClicks());
    EXPECT_TRUE(cover->isTypeOf("CBlackoutControl"));
    EXPECT_TRUE(cover->isTypeOf("CControl"));
    EXPECT_STREQ(cover->getClassName(), "CBlackoutControl");
    Vesto::CView* copy = cover->newCopy();
    EXPECT_TRUE(static_cast<CBlackoutControl*>(copy)->getPanelMode());
    EXPECT_FALSE(static_cast<CBlackoutControl*>(copy)->isCountReached());
    EXPECT_EQ(enable->getListenerCount(), 1);
    copy->forget();
    EXPECT_EQ(enable->getListenerCount(), 1);
    frame()->removeAll();
}

// A host changes the parameters on its own thread: the views keep their state until the UI thread's idle pass.
TEST_F(ContainerAndCoverTest, ChangesFromAnotherThreadApplyAtTheIdlePass)
{
    auto type = std::make_unique<Norix::CProperty>();
    type->setMax(3.0f);
    auto enable = makeSwitch(1);
    auto count = makeCount(4);
    Vesto_Container* area = makeContainer(type.get(), 2, false);
    CBlackoutControl* cover = makeCover(enable.get(), nullptr, count.get(), 1, true);
    EXPECT_FALSE(area->isVisible());
    EXPECT_FALSE(cover->isVisible());
    std::thread host([&] {
        type->setValue(2.0f);
        enable->setValue(0.0f);
    });
    host.join();
    EXPECT_FALSE(area->isVisible());
    EXPECT_FALSE(cover->isVisible());
    pumpUi();
    EXPECT_TRUE(area->isVisible());
    EXPECT_TRUE(cover->isVisible());
    frame()->removeAll();
}

// The same while the UI thread keeps drawing (ThreadSanitizer): whatever the interleaving, the views end in the
// state of the last values once the host is done and one idle pass has run.
class ConcurrentContainerAndCover : public ContainerAndCoverTest {};

TEST_F(ConcurrentContainerAndCover, HostChangesWhileTheUiDraws)
{
    auto type = std::make_unique<Norix::CProperty>();
    type->setMax(3.0f);
    auto enable = makeSwitch(1);
    auto section = makeSwitch(1);
    auto count = makeCount(4);
    Vesto_Container* area = makeContainer(type.get(), 2, false);
    CBlackoutControl* cover = makeCover(enable.get(), section.get(), count.get(), 3, false);
    addView(CViewRect(0, 0, 10, 10), area);
    std::atomic<bool> done{false};
    std::thread host([&] {
        for (int i = 0; i < 20000; ++i) {
            type->setValue(static_cast<float>(i % 4));
            enable->setValue(static_cast<float>(i % 2));
            section->setValue(static_cast<float>((i / 2) % 2));
            count->setValue(static_cast<float>(1 + i % 4));
        }
        type->setValue(2.0f);
        enable->setValue(1.0f);
        section->setValue(0.0f);
        count->setValue(3.0f);
        done = true;
    });
    while (!done.load()) {
        frame()->setDirty(true);
        pumpUi();
    }
    host.join();
    pumpUi();
    EXPECT_TRUE(area->isVisible());
    EXPECT_TRUE(cover->isVisible());
    EXPECT_TRUE(cover->drawsOverlay());
    frame()->removeAll();
}
