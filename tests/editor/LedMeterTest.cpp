// The stereo LED meter and the clip light: how levels map onto the 28 segments, the holds and their fall on the
// stepped clock, the density style, the collecting of sample blocks, the style switch, the slices drawn in
// register with the lit image and never outside the meter, and the clip glow's flare and fade.
#include "editor/common/EditorLayout.h"
#include "editor/meters/CDualLEDVU.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "framework/CStereoBuffer.h"
#include "support/MeterViewsSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/views/VestoEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace MeterTest;
using ToolkitTest::SteppedClock;

namespace {

constexpr int kSegments = EditorLayout::kLedVu.segments;

float fromDb(float db)
{
    return std::pow(10.0f, db / 20.0f);
}

// The editor's input meter, with the two images given (the packed ones by default).
std::unique_ptr<CDualLEDVU> makeMeter(CPngBitmap* left = nullptr, CPngBitmap* right = nullptr)
{
    using namespace EditorLayout;
    return std::make_unique<CDualLEDVU>(at(kInputMeter), at(kInputMeterLeft), at(kInputMeterRight), left, right,
                                        kLedVu.segments, kLedVu.pitch, kLedVu.firstOffset, kLedVu.spare);
}

// The segments of the left channel, top first.
std::vector<float> segments(const CDualLEDVU& meter)
{
    std::vector<float> out;
    for (int i = 0; i < meter.getSegmentCount(); ++i)
        out.push_back(meter.getSegment(0, i));
    return out;
}

class LedMeterTest : public ::testing::Test {
protected:
    // A meter that has had one update of silence, so that its first update's long step is behind it.
    std::unique_ptr<CDualLEDVU> settledMeter()
    {
        auto meter = makeMeter();
        meter->setLevels(0.0f, 0.0f);
        SteppedClock::advance(60);
        return meter;
    }

    SteppedClock clock;
};

} // namespace

TEST_F(LedMeterTest, LevelsMapOntoTheSegments)
{
    auto meter = makeMeter();
    // 28 segments: 3 above 0 dB, 24 from -48 to 0 dB.
    const struct {
        float db;
        bool lit;
        float position;
    } cases[] = {
        {6.0f, true, 27.0f},  {12.0f, true, 27.0f}, {3.0f, true, 25.5f},   {0.0f, true, 24.0f},
        {-12.0f, true, 18.0f}, {-47.0f, true, 0.5f}, {-48.0f, false, 0.0f}, {-49.0f, false, 0.0f},
        {-50.0f, false, 0.0f}, {-200.0f, false, 0.0f},
    };
    for (const auto& c : cases) {
        float p = -1.0f;
        EXPECT_EQ(meter->positionOf(c.db, p), c.lit) << c.db << " dB";
        if (c.lit) {
            EXPECT_FLOAT_EQ(p, c.position) << c.db << " dB";
        }
    }
}

TEST_F(LedMeterTest, SteadyLevelsLightTheBarWithItsPeakHold)
{
    // Levels away from segment boundaries (a level a rounding below a boundary belongs to the segment below).
    const struct {
        float peak;      // linear
        int firstFull;   // segments firstFull .. 27 fully lit (counted from the top)
        int peakSegment; // at 0.8
    } cases[] = {
        {1.0f, 4, 3},              // 0 dBFS: the bottom 24; segment 3 gets fraction 0, then the peak hold's 0.8
        {2.0f, 1, 0},              // +6 dB: all but the top; the top gets the peak hold
        {10.0f, 1, 0},             // above the top is the top
        {fromDb(-11.9f), 10, 9},
        {fromDb(-47.0f), 28, 27},  // the bottom segment at fraction 0.5 and then the peak hold's 0.8
    };
    for (const auto& c : cases) {
        auto meter = settledMeter();
        for (int i = 0; i < 3; ++i) {
            meter->setLevels(c.peak, c.peak);
            SteppedClock::advance(12);
        }
        const std::vector<float> s = segments(*meter);
        for (int i = 0; i < kSegments; ++i) {
            const float expected = i == c.peakSegment ? 0.8f : (i >= c.firstFull ? 1.0f : 0.0f);
            EXPECT_FLOAT_EQ(s[static_cast<size_t>(i)], expected) << "peak " << c.peak << ", segment " << i;
            EXPECT_FLOAT_EQ(meter->getSegment(1, i), expected) << "right channel";
        }
    }
}

TEST_F(LedMeterTest, SilenceLightsNoSegmentInEitherStyle)
{
    for (int style : {CDualLEDVU::kBarStyle, CDualLEDVU::kDensityStyle}) {
        auto meter = makeMeter();
        if (style == CDualLEDVU::kDensityStyle)
            meter->onMouseDown(CViewPoint(40, 70), Vesto::kLButton | Vesto::kDoubleClick);
        ASSERT_EQ(meter->getStyle(), style);
        for (int i = 0; i < 50; ++i) {
            meter->setLevels(0.0f, 0.0f);
            SteppedClock::advance(10);
        }
        // Dark: below what one step of alpha shows (the density style's fade keeps a denormal guard).
        for (float s : segments(*meter))
            EXPECT_LT(s, 1.0f / 255.0f) << "style " << style;
        EXPECT_FLOAT_EQ(meter->getChannel(0).level, -49.0f);
    }
}

TEST_F(LedMeterTest, PeakHoldStaysASecondThenFallsAndStopsAtTheFloor)
{
    auto meter = settledMeter();
    meter->setLevels(fromDb(-12.0f), fromDb(-12.0f)); // the peak at t = 0
    const struct {
        int advanceMs; // since the previous update
        float peakHold;
    } steps[] = {
        {500, -12.0f}, {500, -12.0f}, // 1000 ms: still held
        {60, -17.6f},                 // then 5.6 dB per 60 ms
        {60, -23.2f}, {30, -26.0f},
        {100000, -49.0f},             // a long pause: down to the floor, not thousands of dB below it
    };
    for (const auto& s : steps) {
        SteppedClock::advance(s.advanceMs);
        meter->setLevels(0.0f, 0.0f);
        EXPECT_NEAR(meter->getChannel(0).peakHold, s.peakHold, 1e-3) << "after " << s.advanceMs << " ms";
        EXPECT_GE(meter->getChannel(0).level, -49.0f);
    }
    // Nothing is lit once everything rests at the floor.
    for (float s : segments(*meter))
        EXPECT_EQ(s, 0.0f);
}

TEST_F(LedMeterTest, LowHoldRisesAfterASecondUpToTheTop)
{
    auto meter = settledMeter(); // the low hold at the floor
    meter->setLevels(fromDb(-40.0f), fromDb(-40.0f));
    EXPECT_FLOAT_EQ(meter->getChannel(0).lowHold, -49.0f);
    // After a long pause the low hold rises at most to the top of the meter.
    SteppedClock::advance(100000);
    meter->setLevels(fromDb(-40.0f), fromDb(-40.0f));
    EXPECT_FLOAT_EQ(meter->getChannel(0).lowHold, 6.0f);
    SteppedClock::advance(10);
    meter->setLevels(fromDb(-40.0f), fromDb(-40.0f));
    EXPECT_NEAR(meter->getChannel(0).lowHold, -40.0f, 1e-4);
}

TEST_F(LedMeterTest, DensityStyleShowsDotsThatFade)
{
    auto style = makeProperty(0.0f, 1.0f, 1.0f, Norix::CProperty::kTypeOnOff);
    auto meter = settledMeter();
    meter->setStyleProperty(style.get());
    ASSERT_EQ(meter->getStyle(), CDualLEDVU::kDensityStyle);
    EXPECT_EQ(meter->getSamplesPerUpdate(), CDualLEDVU::kDensitySamplesPerUpdate);

    meter->setLevels(fromDb(-11.9f), fromDb(-11.9f));
    // The level's dot at 1.5 (it wins over the peak hold on the same segment).
    EXPECT_FLOAT_EQ(meter->getSegment(0, 9), 1.5f);
    SteppedClock::advance(10);
    meter->setLevels(1.0f, 1.0f);
    EXPECT_FLOAT_EQ(meter->getSegment(0, 3), 1.5f);          // the new level
    EXPECT_FLOAT_EQ(meter->getSegment(0, 9), 1.5f * 0.97f);  // the old one fades 3 % per update
    // The level falls away from the held peak: the peak's dot jumps to 5 and stays while the peak is held.
    for (int i = 0; i < 2; ++i) {
        SteppedClock::advance(10);
        meter->setLevels(fromDb(-30.0f), fromDb(-30.0f));
        EXPECT_FLOAT_EQ(meter->getSegment(0, 3), 5.0f);
        EXPECT_FLOAT_EQ(meter->getSegment(0, 4), 1.5f); // the level, 0.93 and then 1.87 dB down
    }
    EXPECT_NEAR(meter->getSegment(0, 9), 1.5f * std::pow(0.97f, 3.0f), 1e-5);
    EXPECT_LT(meter->getSegment(0, 0), 1e-18f);

    style->setValue(0.0f);
    EXPECT_EQ(meter->getStyle(), CDualLEDVU::kBarStyle);
    EXPECT_EQ(meter->getSamplesPerUpdate(), CDualLEDVU::kBarSamplesPerUpdate);
}

TEST_F(LedMeterTest, ADoubleClickSwitchesTheStyleOnlyWithoutAStyleProperty)
{
    auto style = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
    auto meter = makeMeter();
    const CViewPoint where(40, 70);
    EXPECT_EQ(meter->onMouseDown(where, Vesto::kLButton), Vesto::kMouseNotHandled);
    EXPECT_EQ(meter->onMouseDown(where, Vesto::kLButton | Vesto::kDoubleClick), Vesto::kMouseHandled);
    EXPECT_EQ(meter->getStyle(), CDualLEDVU::kDensityStyle);
    EXPECT_EQ(meter->getSamplesPerUpdate(), 150);
    EXPECT_EQ(meter->onMouseDown(where, Vesto::kLButton | Vesto::kDoubleClick), Vesto::kMouseHandled);
    EXPECT_EQ(meter->getStyle(), CDualLEDVU::kBarStyle);
    EXPECT_EQ(meter->getSamplesPerUpdate(), 512);

    meter->setStyleProperty(style.get());
    EXPECT_EQ(meter->onMouseDown(where, Vesto::kLButton | Vesto::kDoubleClick), Vesto::kMouseNotHandled);
    EXPECT_EQ(meter->getStyle(), CDualLEDVU::kBarStyle);
}

namespace {

// Records the updates the meter makes of the blocks pushed into it.
class CountingMeter : public CDualLEDVU {
public:
    CountingMeter()
        : CDualLEDVU(CViewRect(0, 0, 20, 147), CViewRect(0, 0, 10, 147), CViewRect(10, 0, 20, 147), nullptr,
                     nullptr, 28, 5, 2, 2)
    {
    }
    void setLevels(float left, float right) noexcept override
    {
        updates.push_back({left, right});
        CDualLEDVU::setLevels(left, right);
    }
    std::vector<std::pair<float, float>> updates;
};

} // namespace

TEST_F(LedMeterTest, PushedSamplesUpdateEvery512OrEvery150)
{
    CountingMeter meter;
    Norix::CStereoBuffer block;
    block.allocate(1000);
    for (int i = 0; i < 1000; ++i) {
        block.left()[i] = (i % 7 == 3) ? -0.7f : 0.1f;
        block.right()[i] = 0.25f;
    }
    meter.pushSamples(block, 511);
    EXPECT_TRUE(meter.updates.empty());
    meter.pushSamples(block, 1);
    ASSERT_EQ(meter.updates.size(), 1u);
    EXPECT_FLOAT_EQ(meter.updates[0].first, 0.7f);
    EXPECT_FLOAT_EQ(meter.updates[0].second, 0.25f);
    // A count beyond the block is cut to it.
    meter.pushSamples(block, 5000);
    EXPECT_EQ(meter.updates.size(), 2u);

    // Density style: every 150 samples; a counter already past 150 updates at the next sample.
    meter.onMouseDown(CViewPoint(5, 5), Vesto::kLButton | Vesto::kDoubleClick);
    meter.updates.clear();
    meter.pushSamples(block, 1);
    EXPECT_EQ(meter.updates.size(), 1u);
    meter.pushSamples(block, 300);
    EXPECT_EQ(meter.updates.size(), 3u);
}

TEST_F(LedMeterTest, SlicesLieInRegisterWithTheLitImageAndInsideTheMeter)
{
    using namespace EditorLayout;
    // Row y of the test images carries y in its red channel, so every drawn row shows where it came from.
    BitmapRef left = paintedBitmap(kLeftVuImage.width, kLeftVuImage.height,
                                   [](int, int y) { return CRgba(static_cast<uint8_t>(y), 10, 0, 255); });
    BitmapRef right = paintedBitmap(kRightVuImage.width, kRightVuImage.height,
                                    [](int, int y) { return CRgba(static_cast<uint8_t>(y), 20, 0, 255); });
    auto meter = makeMeter(left.get(), right.get());
    SteppedClock::advance(60);
    meter->setLevels(fromDb(12.0f), fromDb(12.0f)); // everything but the top lit, the top at 0.8

    Surface surface;
    meter->draw(surface.context());
    const CViewRect view = meter->getViewSize();
    EXPECT_EQ(surface.countOutside(view), 0);
    const int x = static_cast<int>(kInputMeterLeft.left) + 3;
    const int top = static_cast<int>(kInputMeterLeft.top);
    for (int i = 1; i < kSegments; ++i) {
        const int first = top + ledVuSegmentTop(i);
        for (int y = first; y < first + kLedVu.pitch - 1; ++y)
            EXPECT_EQ(surface.pixel(x, y).red, y - top) << "segment " << i << " row " << y;
        // The dark row between two segments is not drawn (the last segment runs to the meter's bottom).
        if (i + 1 < kSegments) {
            EXPECT_EQ(surface.pixel(x, first + kLedVu.pitch - 1).alpha, 0) << "after segment " << i;
        }
    }
    // The last segment runs to the view's bottom, the top segment from the area's top at 0.8.
    EXPECT_EQ(surface.pixel(x, static_cast<int>(view.bottom) - 1).red, kLeftVuImage.height - 1);
    EXPECT_NEAR(surface.pixel(x, top).alpha, static_cast<int>(0.8f * 255.0f), 1);
    // The right channel over its own area (both areas overlap in the middle; the right one is drawn last).
    EXPECT_EQ(surface.pixel(static_cast<int>(kInputMeterRight.right) - 1, top + 20).green, 20);
}

TEST_F(LedMeterTest, CopiesOwnTheirSegmentsAndFollowTheStyle)
{
    auto style = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeOnOff);
    auto meter = settledMeter();
    meter->setStyleProperty(style.get());
    meter->setLevels(1.0f, 1.0f);
    std::unique_ptr<CDualLEDVU> copy(static_cast<CDualLEDVU*>(meter->newCopy()));
    EXPECT_STREQ(copy->getClassName(), "CDualLEDVU");
    EXPECT_TRUE(copy->isTypeOf("CControl"));
    EXPECT_EQ(copy->getSegment(0, 5), 1.0f);
    meter->setLevels(0.0f, 0.0f);
    SteppedClock::advance(100000);
    meter->setLevels(0.0f, 0.0f);
    EXPECT_EQ(meter->getSegment(0, 5), 0.0f);
    EXPECT_EQ(copy->getSegment(0, 5), 1.0f);
    style->setValue(1.0f);
    EXPECT_EQ(copy->getStyle(), CDualLEDVU::kDensityStyle);
    meter.reset();
    style->setValue(0.0f); // the destroyed meter has left the property
    EXPECT_EQ(copy->getStyle(), CDualLEDVU::kBarStyle);
    copy.reset();
    EXPECT_EQ(style->getListenerCount(), 0);
}

// ---- Clip light ----

TEST_F(LedMeterTest, ClipGlowFlaresAndFadesThirtyPercentPerUpdate)
{
    Vesto_ClipLED light(CViewRect(0, 0, 24, 24), nullptr);
    EXPECT_EQ(light.getGlow(), 0.0f);
    light.setLevels(1.0f, 1.0f); // full scale is no clip
    EXPECT_LT(light.getGlow(), 1e-18f);
    light.setLevels(0.2f, 1.01f); // one channel is enough
    EXPECT_FLOAT_EQ(light.getGlow(), 10.0f);
    const float expected[] = {7.0f, 4.9f, 3.43f, 2.401f, 1.6807f, 1.17649f, 0.823543f};
    for (float e : expected) {
        light.setLevels(0.5f, 0.5f);
        EXPECT_NEAR(light.getGlow(), e, 1e-5);
    }
    light.setLevels(1.5f, 0.0f);
    EXPECT_FLOAT_EQ(light.getGlow(), 10.0f);
}

TEST_F(LedMeterTest, ClipLightBlendsItsImageAdditivelyAtTheGlow)
{
    BitmapRef lit = solidBitmap(24, 24, CRgba(200, 100, 40, 255));
    Vesto_ClipLED light(CViewRect(100, 50, 124, 74), lit.get());
    Surface surface;
    surface.context()->setFillColor(CRgba(20, 20, 20, 255));
    surface.context()->drawRect(CViewRect(100, 50, 124, 74), 1);

    light.draw(surface.context()); // glow 0: nothing
    EXPECT_TRUE(near(surface.pixel(110, 60), CRgba(20, 20, 20, 255), 0));

    light.setLevels(2.0f, 0.0f);
    for (int i = 0; i < 7; ++i)
        light.setLevels(0.0f, 0.0f); // 0.82: alpha 210
    light.draw(surface.context());
    const int a = static_cast<int>(0.823543f * 255.0f);
    const CRgba p = surface.pixel(110, 60);
    EXPECT_NEAR(p.red, 20 + 200 * a / 255, 1) << describe(p);
    EXPECT_NEAR(p.green, 20 + 100 * a / 255, 1);
    EXPECT_NEAR(p.blue, 20 + 40 * a / 255, 1);
    EXPECT_EQ(surface.countOutside(light.getViewSize()), 0);
    EXPECT_EQ(surface.context()->getDrawMode(), 3);

    std::unique_ptr<Vesto_ClipLED> copy(static_cast<Vesto_ClipLED*>(light.newCopy()));
    EXPECT_FLOAT_EQ(copy->getGlow(), light.getGlow());
    EXPECT_TRUE(copy->isTypeOf("Vesto_ClipLED"));
    EXPECT_FALSE(copy->isTypeOf("CControl"));
}
