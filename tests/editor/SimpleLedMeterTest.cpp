// The band LED meters (level, compressor and limiter gain reduction) and the threshold meter: LED counts and
// channel places by the editor's constructor values, the smoothing and the peak hold on the stepped clock, the
// spans drawn for a value (cut to the meter: no pixel outside it at full scale), the threshold meter's drag, hint
// and level.
#include "editor/common/EditorLayout.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "editor/meters/Vesto_VUThreshold.h"
#include "support/MeterViewsSupport.h"
#include "tests/toolkit/ToolkitTestSupport.h"
#include "toolkit/views/VestoEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

using namespace MeterTest;
using ToolkitTest::SteppedClock;

namespace {

// A band meter as the editor builds it, over bitmap (the geometry's image size when null).
std::unique_ptr<Vesto_SimpleLED_VU> makeBandMeter(const EditorLayout::Rect& rect,
                                                  const EditorLayout::SimpleLedGeometry& g, CPngBitmap* bitmap)
{
    auto meter = std::make_unique<Vesto_SimpleLED_VU>(at(rect), g.channels, g.mode, g.pitch, g.startMargin,
                                                      g.endMargin, bitmap);
    meter->setRange(static_cast<float>(g.range));
    meter->setSmoothing(static_cast<float>(g.smoothing));
    return meter;
}

bool lit(const Surface& s, int x, int y)
{
    return s.pixel(x, y).alpha != 0;
}

class SimpleLedMeterTest : public ::testing::Test {
protected:
    SteppedClock clock;
};

} // namespace

TEST_F(SimpleLedMeterTest, LedCountsAndChannelPlacesFollowTheConstructorValues)
{
    using namespace EditorLayout;
    BitmapRef level = solidBitmap(kLevelMeterImage.width, kLevelMeterImage.height, CRgba(0, 200, 0, 255));
    BitmapRef comp = solidBitmap(kCompMeterImage.width, kCompMeterImage.height, CRgba(0, 200, 0, 255));
    BitmapRef limiter = solidBitmap(kLimiterMeterImage.width, kLimiterMeterImage.height, CRgba(0, 200, 0, 255));
    const struct {
        Rect view;
        SimpleLedGeometry geometry;
        CPngBitmap* bitmap;
        int leds;
        CViewRect first, second;
    } cases[] = {
        {kLevelMeter, kLevelMeterLeds, level.get(), 42, {9, 50, 192, 60}, {9, 62, 192, 72}},
        {kCompMeter, kCompMeterLeds, comp.get(), 30, {58, 90, 193, 104}, {58, 90, 193, 104}},
        {kLimiterMeter, kLimiterMeterLeds, limiter.get(), 16, {133, 136, 147, 234}, {133, 136, 147, 234}},
    };
    for (const auto& c : cases) {
        auto meter = makeBandMeter(c.view, c.geometry, c.bitmap);
        EXPECT_EQ(meter->getLedCount(), c.leds);
        EXPECT_EQ(meter->getLedCount(), simpleLedCount(c.geometry, c.view));
        EXPECT_EQ(meter->getChannelCount(), c.geometry.channels);
        EXPECT_EQ(meter->getChannel(0).rect, c.first);
        EXPECT_EQ(meter->getChannel(1).rect, c.second);
    }
}

TEST_F(SimpleLedMeterTest, AChannelCountOtherThanOneOrTwoIsRefused)
{
    BitmapRef bitmap = solidBitmap(40, 10, CRgba(0, 200, 0, 255));
    for (int count : {0, 3, -1, 100}) {
        Vesto_SimpleLED_VU meter(CViewRect(0, 0, 40, 10), count, 1, 4, 2, 2, bitmap.get());
        EXPECT_EQ(meter.getChannelCount(), 0) << count;
        const float values[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        meter.setValues(values, 4);
        EXPECT_EQ(meter.getLevel(0), 0.0f);
        Surface surface;
        meter.draw(surface.context());
        EXPECT_EQ(surface.countInside(CViewRect(0, 0, 40, 10)), 0);
    }
    // A pitch below one pixel has no LEDs, and nothing divides by it.
    Vesto_SimpleLED_VU flat(CViewRect(0, 0, 40, 10), 1, 1, 0, 2, 2, bitmap.get());
    EXPECT_EQ(flat.getLedCount(), 0);
}

TEST_F(SimpleLedMeterTest, ValuesAttackAndReleaseByMode)
{
    // Each meter starts from a value it has settled on: no level (mode 1) or no reduction (modes 2 and 3).
    const struct {
        int mode;
        float smoothing;
        float range;
        float settled;
        float inputs[3];
        float values[3];
        float lastLevel;
    } cases[] = {
        // Level: at once up, smoothed down (0.5 + (0.25 - 0.5) * 0.3).
        {1, 0.3f, 90.0f, 0.0f, {0.5f, 0.25f, 0.25f}, {0.5f, 0.425f, 0.3725f}, 20.0f * std::log10(0.3725f) + 90.0f},
        // Gain reduction: at once down, smoothed back up; a gain of 0.5 shows 6.02 dB of reduction.
        {3, 0.2f, 48.0f, 1.0f, {0.5f, 1.0f, 0.5f}, {0.5f, 0.6f, 0.5f}, 6.0206f},
        {2, 0.2f, 12.0f, 1.0f, {1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, 0.0f},
        // A value within 0.0001 of the input snaps to it.
        {1, 0.3f, 90.0f, 0.0f, {1.0f, 0.99995f, 0.0f}, {1.0f, 0.99995f, 0.699965f},
         20.0f * std::log10(0.699965f) + 90.0f},
    };
    for (const auto& c : cases) {
        Vesto_SimpleLED_VU meter(CViewRect(0, 0, 100, 10), 1, c.mode, 4, 2, 2, nullptr);
        meter.setSmoothing(c.smoothing);
        meter.setRange(c.range);
        for (int i = 0; i < 100; ++i)
            meter.setValues(&c.settled, 1);
        for (int i = 0; i < 3; ++i) {
            meter.setValues(&c.inputs[i], 1);
            EXPECT_NEAR(meter.getValue(0), c.values[i], 1e-6) << "mode " << c.mode << " step " << i;
            SteppedClock::advance(25);
        }
        EXPECT_NEAR(meter.getLevel(0), c.lastLevel, 1e-3) << "mode " << c.mode;
    }
    // Silence, NaN and negative values read as no level.
    Vesto_SimpleLED_VU meter(CViewRect(0, 0, 100, 10), 2, 1, 4, 2, 2, nullptr);
    meter.setSmoothing(1.0f);
    const float odd[2] = {std::nanf(""), -3.0f};
    meter.setValues(odd, 2);
    EXPECT_EQ(meter.getLevel(0), 0.0f);
    EXPECT_EQ(meter.getLevel(1), 0.0f);
}

TEST_F(SimpleLedMeterTest, PeakIsHeldASecondThenFallsHalfTheRangePerSecond)
{
    Vesto_SimpleLED_VU meter(CViewRect(0, 0, 183, 10), 1, 1, 4, 6, 6, nullptr);
    const float full = 1.0f, quiet = 0.0f;
    meter.setValues(&full, 1);
    EXPECT_FLOAT_EQ(meter.getPeak(0), 90.0f);
    // Updates every 25 ms: held while 1000 ms have not passed, then 45 dB per second.
    for (int t = 25; t <= 1000; t += 25) {
        SteppedClock::advance(25);
        meter.setValues(&quiet, 1);
        EXPECT_FLOAT_EQ(meter.getPeak(0), 90.0f) << t << " ms";
    }
    const float expected[] = {88.875f, 87.75f, 86.625f};
    for (float e : expected) {
        SteppedClock::advance(25);
        meter.setValues(&quiet, 1);
        EXPECT_NEAR(meter.getPeak(0), e, 1e-3);
    }
    // A long pause takes the peak to 0, not below.
    SteppedClock::advance(600000);
    meter.setValues(&quiet, 1);
    EXPECT_EQ(meter.getPeak(0), 0.0f);
}

TEST_F(SimpleLedMeterTest, SpansFollowTheLedArithmetic)
{
    using namespace EditorLayout;
    BitmapRef bitmap = solidBitmap(kLevelMeterImage.width, kLevelMeterImage.height, CRgba(0, 200, 0, 255));
    const struct {
        float value;
        int litLength, partialAlpha, partialStart, partialEnd;
        bool peak;
        int peakStart, peakEnd;
    } cases[] = {
        {0.0f, 0, 0, 0, 0, false, 0, 0},
        // -45 dB on a 90 dB meter: x = 0.5, 21 whole LEDs, the 22nd drawn full.
        {std::pow(10.0f, -45.0f / 20.0f), 94, 0, 0, 0, true, 90, 93},
        // 46 units: 21.47 LEDs: the partial LED and the peak on the 23rd.
        {std::pow(10.0f, -44.0f / 20.0f), 94, 119, 94, 97, true, 94, 97},
        // Full scale: every LED and both margins; the spans reach past the image and are cut when drawn.
        {1.0f, 6 + 43 * 4 + 6, 0, 0, 0, true, 174, 183},
    };
    for (const auto& c : cases) {
        auto meter = makeBandMeter(kLevelMeter, kLevelMeterLeds, bitmap.get());
        const float values[2] = {c.value, c.value};
        meter->setValues(values, 2);
        Vesto_SimpleLED_VU::Channel channel;
        channel.level.store(meter->getLevel(0));
        channel.peak.store(meter->getPeak(0));
        meter->layoutChannel(channel);
        EXPECT_EQ(channel.litLength, c.litLength) << c.value;
        EXPECT_EQ(channel.partialAlpha, c.partialAlpha) << c.value;
        if (c.partialAlpha > 0) {
            EXPECT_EQ(channel.partialStart, c.partialStart);
            EXPECT_EQ(channel.partialEnd, c.partialEnd);
        }
        EXPECT_EQ(channel.peakVisible, c.peak);
        if (c.peak) {
            EXPECT_EQ(channel.peakStart, c.peakStart);
            EXPECT_EQ(channel.peakEnd, c.peakEnd);
        }
    }
}

TEST_F(SimpleLedMeterTest, LevelMeterDrawsFromTheLeftCompressorMeterFromTheRight)
{
    using namespace EditorLayout;
    BitmapRef levelImage = solidBitmap(kLevelMeterImage.width, kLevelMeterImage.height, CRgba(0, 200, 0, 255));
    BitmapRef compImage = solidBitmap(kCompMeterImage.width, kCompMeterImage.height, CRgba(200, 100, 0, 255));
    auto level = makeBandMeter(kLevelMeter, kLevelMeterLeds, levelImage.get());
    auto comp = makeBandMeter(kCompMeter, kCompMeterLeds, compImage.get());
    const float values[2] = {std::pow(10.0f, -44.0f / 20.0f), 0.0f};
    level->setValues(values, 2);
    const float settled = 1.0f, gain = 0.5f;
    for (int i = 0; i < 100; ++i)
        comp->setValues(&settled, 1);
    comp->setValues(&gain, 1);

    Surface surface;
    level->draw(surface.context());
    comp->draw(surface.context());
    // Level, left channel: lit to 94, the partial LED 94..96 (with the peak over it), dark from 97.
    const int y = 52;
    EXPECT_TRUE(lit(surface, 9 + 93, y));
    EXPECT_TRUE(lit(surface, 9 + 96, y));
    EXPECT_FALSE(lit(surface, 9 + 97, y));
    EXPECT_FALSE(lit(surface, 9 + 50, 66)); // the silent right channel
    // Compressor, 6.02 dB: 3.76 LEDs from the right: lit from 112, the partial LED at 108..110.
    const int cy = 95;
    EXPECT_TRUE(lit(surface, 58 + 134, cy));
    EXPECT_TRUE(lit(surface, 58 + 112, cy));
    EXPECT_FALSE(lit(surface, 58 + 111, cy));
    EXPECT_TRUE(lit(surface, 58 + 110, cy));
    EXPECT_TRUE(lit(surface, 58 + 108, cy));
    EXPECT_FALSE(lit(surface, 58 + 107, cy));
    EXPECT_EQ(surface.context()->getDrawMode(), 3);
}

TEST_F(SimpleLedMeterTest, FullScaleDrawsNoPixelOutsideTheMeter)
{
    using namespace EditorLayout;
    // The editor's images, and images larger than the views (the spans are cut to the view too).
    const struct {
        Rect view;
        SimpleLedGeometry geometry;
        int imageWidth, imageHeight;
        float value;
    } cases[] = {
        {kLevelMeter, kLevelMeterLeds, kLevelMeterImage.width, kLevelMeterImage.height, 4.0f},
        {kCompMeter, kCompMeterLeds, kCompMeterImage.width, kCompMeterImage.height, 1e-6f},
        {kLimiterMeter, kLimiterMeterLeds, kLimiterMeterImage.width, kLimiterMeterImage.height, 1e-6f},
        {kLevelMeter, kLevelMeterLeds, kLevelMeterImage.width + 20, kLevelMeterImage.height, 4.0f},
        {kCompMeter, kCompMeterLeds, kCompMeterImage.width + 20, kCompMeterImage.height, 1e-6f},
        {kLimiterMeter, kLimiterMeterLeds, kLimiterMeterImage.width, kLimiterMeterImage.height + 20, 1e-6f},
    };
    for (const auto& c : cases) {
        BitmapRef image = solidBitmap(c.imageWidth, c.imageHeight, CRgba(60, 200, 60, 255));
        auto meter = makeBandMeter(c.view, c.geometry, image.get());
        const float values[2] = {c.value, c.value};
        meter->setValues(values, 2);
        Surface surface;
        meter->draw(surface.context());
        const CViewRect view = at(c.view);
        EXPECT_EQ(surface.countOutside(view), 0) << "mode " << c.geometry.mode;
        // Every pixel of each channel's rectangle is lit where the image fits the view.
        const bool fromOutside = c.geometry.mode == 3 && c.imageWidth > view.getWidth(); // its right edge lies outside
        for (int i = 0; i < c.geometry.channels && !fromOutside; ++i) {
            CViewRect r = meter->getChannel(i).rect;
            r.intersect(view);
            EXPECT_EQ(surface.countInside(r), static_cast<int>(r.getWidth() * r.getHeight()))
                << "mode " << c.geometry.mode << " channel " << i;
        }
    }
}

TEST_F(SimpleLedMeterTest, UpdatesMarkTheLinkedViewAndCopiesHoldTheirOwnReference)
{
    BitmapRef image = solidBitmap(40, 10, CRgba(60, 200, 60, 255));
    Vesto::CView linked(CViewRect(0, 0, 10, 10));
    auto meter = std::make_unique<Vesto_SimpleLED_VU>(CViewRect(0, 0, 40, 10), 1, 1, 4, 2, 2, image.get());
    meter->setLinkedView(&linked);
    linked.setDirty(false);
    const float v = 0.5f;
    meter->setValues(&v, 1);
    EXPECT_TRUE(linked.isDirty());

    const int references = image->getNbReference();
    std::unique_ptr<Vesto_SimpleLED_VU> copy(static_cast<Vesto_SimpleLED_VU*>(meter->newCopy()));
    EXPECT_EQ(image->getNbReference(), references + 1);
    EXPECT_FLOAT_EQ(copy->getLevel(0), meter->getLevel(0));
    EXPECT_EQ(copy->getLinkedView(), &linked);
    EXPECT_STREQ(copy->getClassName(), "Vesto_SimpleLED_VU");
    meter.reset();
    EXPECT_EQ(image->getNbReference(), references);
    copy.reset();
    EXPECT_EQ(image->getNbReference(), references - 1);
}

// ---- Threshold meter ----

namespace {

class ThresholdMeterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        levelParameter = makeProperty(0.0f, 1.0f, 0.25f);
        threshold = makeProperty(-60.0f, 0.0f, -18.0f);
        threshold->setName("Threshold");
        threshold->getUnitString()->set("dB");
        hint = makeProperty(0.0f, 1.0f, 0.0f, Norix::CProperty::kTypeText);
        bar = solidBitmap(100, 8, CRgba(250, 200, 60, 255));
    }

    std::unique_ptr<Vesto_VUThreshold> make(const CViewRect& rect, bool withLevel = true)
    {
        Vesto_VUThreshold::CInfo info;
        info.rect = rect;
        info.parameter = threshold.get();
        info.bitmap = bar.get();
        info.levelParameter = withLevel ? levelParameter.get() : nullptr;
        info.hintProperty = hint.get();
        info.create();
        return std::unique_ptr<Vesto_VUThreshold>(static_cast<Vesto_VUThreshold*>(info.result));
    }

    SteppedClock clock;
    std::unique_ptr<Norix::CProperty> levelParameter, threshold, hint;
    BitmapRef bar;
};

} // namespace

TEST_F(ThresholdMeterTest, ShowsPointEightUntilTheThresholdChanges)
{
    auto meter = make(CViewRect(10, 10, 110, 30));
    EXPECT_FLOAT_EQ(meter->getThresholdPosition(), 0.8f);
    EXPECT_EQ(meter->getBarRect(), CViewRect(10, 10, 110, 18));
    // The level parameter's value 0.25 is fed as 0.5: 20 log10(0.5) + 90.
    EXPECT_NEAR(meter->getLevel(), 83.979f, 1e-3);
    threshold->setNormalizedValue(0.6f);
    EXPECT_FLOAT_EQ(meter->getThresholdPosition(), 0.6f);
}

TEST_F(ThresholdMeterTest, OnlyAPlainLeftDragMovesTheThreshold)
{
    auto meter = make(CViewRect(10, 10, 110, 30));
    const struct {
        int buttons;
        double x;
        bool drags;
        float normalized;
    } cases[] = {
        {Vesto::kRButton, 60.0, false, 0.7f},
        {Vesto::kLButton | Vesto::kShift, 60.0, false, 0.7f},
        {Vesto::kLButton | Vesto::kControl, 60.0, false, 0.7f},
        {Vesto::kLButton, 10.0, true, 0.0f},
        {Vesto::kLButton, 59.5, true, 0.5f}, // (x - left) / (width - 1)
        {Vesto::kLButton, 109.0, true, 1.0f},
        {Vesto::kLButton, 300.0, true, 1.0f},
        {Vesto::kLButton, -50.0, true, 0.0f},
    };
    for (const auto& c : cases) {
        threshold->setNormalizedValue(0.7f);
        EXPECT_EQ(meter->onMouseDown(CViewPoint(c.x, 20), c.buttons), Vesto::kMouseHandled);
        EXPECT_EQ(meter->isDragging(), c.drags) << c.buttons;
        EXPECT_NEAR(threshold->getNormalizedValue(), c.normalized, 1e-6) << c.buttons << " at " << c.x;
        EXPECT_EQ(meter->onMouseUp(CViewPoint(c.x, 20), c.buttons), Vesto::kMouseHandled);
        EXPECT_FALSE(meter->isDragging());
    }
    // Moves without a press change nothing.
    threshold->setNormalizedValue(0.7f);
    meter->onMouseMoved(CViewPoint(20, 20), Vesto::kLButton);
    EXPECT_NEAR(threshold->getNormalizedValue(), 0.7f, 1e-6);
}

TEST_F(ThresholdMeterTest, AViewOnePixelWideDividesByNothing)
{
    auto meter = make(CViewRect(10, 10, 11, 30));
    EXPECT_EQ(meter->onMouseDown(CViewPoint(10.5, 20), Vesto::kLButton), Vesto::kMouseHandled);
    EXPECT_EQ(threshold->getNormalizedValue(), 0.0f);
    Surface surface;
    meter->draw(surface.context());
    EXPECT_EQ(surface.countOutside(meter->getViewSize()), 0);
}

namespace {

struct CountingListener : Norix::ParameterChangeListener {
    void parameterChanged(Norix::CProperty* p) noexcept override
    {
        ++calls;
        last = p;
    }
    int calls = 0;
    Norix::CProperty* last = nullptr;
};

} // namespace

TEST_F(ThresholdMeterTest, DragStepsSendTheThresholdTextBoundedByTheBuffer)
{
    CountingListener listener;
    hint->addListener(&listener, false);
    {
        auto meter = make(CViewRect(10, 10, 110, 30));
        meter->onMouseDown(CViewPoint(59.5, 20), Vesto::kLButton);
        meter->onMouseMoved(CViewPoint(40, 20), Vesto::kLButton);
        char expected[100];
        Norix::formatPropertyDisplay(threshold.get(), expected, sizeof(expected), false, true, true);
        EXPECT_STREQ(meter->getHintBuffer(), expected);
        EXPECT_EQ(hint->getUserData(), meter->getHintBuffer());
        EXPECT_EQ(listener.calls, 2);
        EXPECT_EQ(listener.last, hint.get());

        // A name longer than the buffer: the text is cut, terminated.
        threshold->setName(std::string(127, 'n').c_str());
        meter->onMouseMoved(CViewPoint(50, 20), Vesto::kLButton);
        EXPECT_EQ(strlen(meter->getHintBuffer()), static_cast<size_t>(Vesto_VUThreshold::kHintBufferSize - 1));

        // With notifications off the text is set but nobody is called.
        hint->setNotify(false);
        meter->onMouseMoved(CViewPoint(55, 20), Vesto::kLButton);
        EXPECT_EQ(listener.calls, 3);
        hint->setNotify(true);
    }
    // The meter gone, the hint property no longer points at its buffer.
    EXPECT_EQ(hint->getUserData(), nullptr);
    hint->removeListener(&listener);
}

TEST_F(ThresholdMeterTest, LevelRisesAtOnceAndFallsSeventyUnitsASecond)
{
    auto meter = make(CViewRect(10, 10, 110, 30), false);
    EXPECT_FLOAT_EQ(meter->getPeak(), -999.0f);
    meter->setLevel(1.0);
    EXPECT_FLOAT_EQ(meter->getLevel(), 90.0f);
    EXPECT_FLOAT_EQ(meter->getPeak(), 90.0f);
    SteppedClock::advance(40);
    meter->setLevel(0.0);
    EXPECT_NEAR(meter->getLevel(), 90.0f - 2.8f, 1e-4);
    SteppedClock::advance(100);
    meter->setLevel(0.0);
    EXPECT_NEAR(meter->getLevel(), 87.2f - 7.0f, 1e-4);
    EXPECT_FLOAT_EQ(meter->getPeak(), 90.0f);
    SteppedClock::advance(1000);
    meter->setLevel(0.0);
    EXPECT_NEAR(meter->getPeak(), 90.0f - 70.0f * 0.8f, 1e-3);
    EXPECT_NEAR(meter->getLevel(), 80.2f - 70.0f, 1e-3);
    SteppedClock::advance(1000);
    meter->setLevel(0.0);
    EXPECT_EQ(meter->getLevel(), 0.0f);
    meter->setLevel(100.0); // far above the range
    EXPECT_FLOAT_EQ(meter->getLevel(), 96.0f);
}

TEST_F(ThresholdMeterTest, DrawsInsideItsRectangleWithoutAPeakBeforeTheFirstLevel)
{
    auto meter = make(CViewRect(10, 10, 110, 30), false);
    Surface surface;
    meter->draw(surface.context());
    EXPECT_EQ(surface.countOutside(meter->getViewSize()), 0);
    // Black, no bar and no peak piece (the peak starts at -999); white ticks under the bar and the threshold line
    // at 0.8 of the width.
    for (int x = 10; x < 110; ++x)
        EXPECT_TRUE(x == 89 || near(surface.pixel(x, 13), CRgba(0, 0, 0, 255), 0)) << x;
    EXPECT_TRUE(near(surface.pixel(89, 13), CRgba(255, 255, 255, 255), 1)) << describe(surface.pixel(89, 13));
    EXPECT_TRUE(near(surface.pixel(10, 19), CRgba(255, 255, 255, 255), 1)) << describe(surface.pixel(10, 19));

    meter->setLevel(1.0); // (90 / 96)^2 of the bar, and the peak piece there
    meter->draw(surface.context());
    EXPECT_EQ(surface.countOutside(meter->getViewSize()), 0);
    EXPECT_TRUE(near(surface.pixel(50, 12), CRgba(250, 200, 60, 255), 1)) << describe(surface.pixel(50, 12));
    EXPECT_TRUE(near(surface.pixel(97, 13), CRgba(250, 200, 60, 255), 1));
    EXPECT_TRUE(near(surface.pixel(99, 12), CRgba(0, 0, 0, 255), 0)) << describe(surface.pixel(99, 12));

    std::unique_ptr<Vesto_VUThreshold> copy(static_cast<Vesto_VUThreshold*>(meter->newCopy()));
    EXPECT_NE(copy->getHintBuffer(), meter->getHintBuffer());
    EXPECT_TRUE(copy->isTypeOf("CControl"));
    meter.reset();
    threshold->setNormalizedValue(0.25f);
    EXPECT_FLOAT_EQ(copy->getThresholdPosition(), 0.25f);
}
