#include "framework/CProperty.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using Norix::CProperty;
using Norix::CPropertyDescriptor;
using Norix::ParameterChangeListener;

// Records the order in which listeners are called into a shared log.
struct OrderListener : ParameterChangeListener {
    OrderListener(std::vector<char>* log, char name) : log(log), name(name) {}
    void parameterChanged(CProperty*) noexcept override { log->push_back(name); }
    std::vector<char>* log;
    char name;
};

CProperty* makeRanged(CProperty& p, float min, float max, float curve = 0.0f)
{
    p.setMax(max);
    p.setMin(min);
    p.setCurve(curve);
    return &p;
}

TEST(Property, FreshPropertyDefaults)
{
    CProperty p;
    EXPECT_EQ(p.getType(), 1);
    EXPECT_STREQ(p.getUnit(), "%");
    EXPECT_STREQ(p.getKey(), "");
    EXPECT_EQ(p.getMin(), 0.0f);
    EXPECT_EQ(p.getMax(), 1.0f);
    EXPECT_EQ(p.getValue(), 0.0f);
    EXPECT_EQ(p.getHostIndex(), -1);
    EXPECT_TRUE(p.isAutomatable());
    EXPECT_TRUE(p.getNotify());
}

TEST(Property, NormalizedValueIsClampedAndLinear)
{
    CProperty p;
    makeRanged(p, 0.0f, 100.0f);
    struct Case {
        float in, expected;
    };
    for (Case c : {Case{0.25f, 25.0f}, Case{1.7f, 100.0f}, Case{-3.0f, 0.0f}}) {
        p.setNormalizedValue(c.in);
        EXPECT_FLOAT_EQ(p.getValue(), c.expected) << c.in;
    }
    p.setValue(40.0f);
    EXPECT_FLOAT_EQ(p.getNormalizedValue(), 0.4f);
}

TEST(Property, CurvesAreEachOthersInverse)
{
    CProperty p;
    makeRanged(p, 0.0f, 1.0f, -1.0f);
    EXPECT_NEAR(p.toPlain(0.5), 2.0 / 3.0, 1e-6);
    EXPECT_NEAR(p.toNormalized(2.0 / 3.0), 0.5, 1e-6);
    p.setCurve(1.0f);
    EXPECT_NEAR(p.toPlain(0.5), 1.0 / 3.0, 1e-6);
    EXPECT_NEAR(p.toNormalized(1.0 / 3.0), 0.5, 1e-6);
    for (float c : {-5.0f, -0.5f, 0.0f, 0.7f, 9.0f}) {
        p.setCurve(c);
        EXPECT_NEAR(p.toPlain(0.0), 0.0, 1e-6) << c;
        EXPECT_NEAR(p.toPlain(1.0), 1.0, 1e-6) << c;
        for (double x : {0.1, 0.33, 0.8})
            EXPECT_NEAR(p.toNormalized(p.toPlain(x)), x, 1e-5) << c << " " << x;
    }
}

TEST(Property, EmptyRangeDoesNotDivideByZero)
{
    CProperty p;
    makeRanged(p, 0.5f, 0.5f);
    EXPECT_EQ(p.getNormalizedValue(), 0.0f);
}

TEST(Property, ReversedRangeClamps)
{
    CProperty p;
    p.setMin(10.0f);
    p.setMax(-10.0f);
    struct Case {
        float in, expected;
    };
    for (Case c : {Case{20.0f, 10.0f}, Case{-20.0f, -10.0f}, Case{3.0f, 3.0f}}) {
        p.setValue(c.in);
        EXPECT_EQ(p.getValue(), c.expected) << c.in;
    }
}

TEST(Property, NotificationOrderAndOrigin)
{
    std::vector<char> log;
    OrderListener a(&log, 'A'), b(&log, 'B');
    CProperty p;
    p.addListener(&a, false);
    p.addListener(&b, false);
    p.setValue(0.5f);
    EXPECT_EQ(log, (std::vector<char>{'B', 'A'}));
    log.clear();
    p.setValue(0.5f); // same value notifies again
    EXPECT_EQ(log, (std::vector<char>{'B', 'A'}));
    log.clear();
    p.setValueFrom(&a, 0.2f);
    EXPECT_EQ(log, (std::vector<char>{'B'}));
    log.clear();
    p.setNormalizedFrom(&b, 0.3f);
    EXPECT_EQ(log, (std::vector<char>{'A'}));
    log.clear();
    p.setNotify(false);
    p.setValue(0.1f);
    p.setNormalizedValue(0.9f);
    EXPECT_TRUE(log.empty());
    EXPECT_FLOAT_EQ(p.getValue(), 0.9f);
}

TEST(Property, AddListenerTwiceAddsOnceAndNotifiesNow)
{
    std::vector<char> log;
    OrderListener a(&log, 'A');
    CProperty p;
    p.addListener(&a, false);
    p.setNotify(false);
    p.addListener(&a, true); // regardless of the notify flag
    EXPECT_EQ(log, (std::vector<char>{'A'}));
    EXPECT_EQ(p.getListenerCount(), 1);
    p.removeListener(&a);
    p.removeListener(&a);
    EXPECT_EQ(p.getListenerCount(), 0);
}

TEST(Property, SetMinNotifiesOnlyWhenValueMoves)
{
    std::vector<char> log;
    OrderListener a(&log, 'A');
    CProperty p;
    makeRanged(p, 0.0f, 100.0f);
    p.setValue(20.0f);
    p.addListener(&a, false);
    p.setMin(50.0f);
    EXPECT_EQ(p.getValue(), 50.0f);
    EXPECT_EQ(log.size(), 1u);
    p.setMin(10.0f);
    EXPECT_EQ(p.getValue(), 50.0f);
    EXPECT_EQ(p.getMin(), 10.0f);
    EXPECT_EQ(log.size(), 1u);
    p.setMax(40.0f);
    EXPECT_EQ(p.getValue(), 40.0f);
    EXPECT_EQ(log.size(), 2u);
}

// Both ends at once: the value is clamped into the new range alone, whatever the old one was (setMin and then
// setMax would clamp it into the old maximum first), and listeners hear of it only when it moves.
TEST(Property, SetRangeClampsOnceIntoTheNewRange)
{
    std::vector<char> log;
    OrderListener a(&log, 'A');
    CProperty p;
    makeRanged(p, 0.0f, 100.0f);
    p.setValue(20.0f);
    p.addListener(&a, false);
    p.setRange(50.0f, 80.0f);
    EXPECT_EQ(p.getValue(), 50.0f);
    EXPECT_EQ(log.size(), 1u);
    p.setRange(10.0f, 90.0f);
    EXPECT_EQ(p.getValue(), 50.0f);
    EXPECT_EQ(p.getMin(), 10.0f);
    EXPECT_EQ(p.getMax(), 90.0f);
    EXPECT_EQ(log.size(), 1u);

    // From a range that runs backwards, opened wide: the value stays.
    p.setMin(5.0f);
    p.setMax(3.0f);
    p.setValue(4.0f);
    log.clear();
    p.setRange(0.0f, 10.0f);
    EXPECT_EQ(p.getValue(), 4.0f);
    EXPECT_TRUE(log.empty());
}

// Records what a value taker is handed, and sets the value it chooses (twice the value, within the range).
struct DoublingTaker : Norix::IValueTaker {
    bool takeValue(CProperty* p, ParameterChangeListener* origin, float value) noexcept override
    {
        taken.push_back(value);
        p->setValueFrom(origin, 2.0f * value);
        return true;
    }
    bool takeGivenValue(CProperty* p, float value) noexcept override
    {
        given.push_back(value);
        p->setValueFrom(nullptr, value);
        return true;
    }
    std::vector<float> taken, given;
};

// A fixed span for the normalized scale: a normalized value names one plain value whatever the range is now, a
// range that moves under the value leaves its normalized value and tells nobody, and a normalized set without a
// value taker is clamped into the range. With a taker, the normalized setters and offerValue hand it the value
// named, before any range clamps it; setValue hands it the value clamped into the range, as a value given, and a
// range that moves the value sets it without the taker.
TEST(Property, AFixedSpanNamesOneValueAndATakerDecidesWhatTheHostsValuesSet)
{
    CProperty p;
    makeRanged(p, 100.0f, 200.0f);
    p.setNormalizedSpan(0.0f, 400.0f);
    p.setNormalizedSpan(5.0f, 5.0f); // an empty span is refused; the first stays
    ASSERT_TRUE(p.hasNormalizedSpan());
    EXPECT_EQ(p.getNormalizedMin(), 0.0f);
    EXPECT_EQ(p.getNormalizedMax(), 400.0f);
    p.setValue(150.0f);
    EXPECT_FLOAT_EQ(p.getNormalizedValue(), 0.375f);
    EXPECT_FLOAT_EQ(p.valueNamedBy(0.75f), 300.0f);
    EXPECT_FLOAT_EQ(p.valueForNormalized(0.75f), 200.0f);

    std::vector<char> log;
    OrderListener a(&log, 'A');
    p.addListener(&a, false);
    p.setRange(120.0f, 180.0f);
    EXPECT_FLOAT_EQ(p.getNormalizedValue(), 0.375f);
    EXPECT_TRUE(log.empty());
    p.setNormalizedValue(0.75f); // 300 lies above the range: clamped
    EXPECT_EQ(p.getValue(), 180.0f);
    EXPECT_EQ(log, std::vector<char>{'A'});

    DoublingTaker taker;
    p.setValueTaker(&taker);
    p.setRange(0.0f, 400.0f);
    log.clear();
    p.setNormalizedValue(0.25f);
    p.setNormalizedFrom(&a, 0.125f);
    p.setNormalized(2.0); // clamped to 1: 400
    p.offerValue(nullptr, 30.0f);
    EXPECT_EQ(taker.taken, (std::vector<float>{100.0f, 50.0f, 400.0f, 30.0f}));
    EXPECT_EQ(p.getValue(), 60.0f);
    EXPECT_EQ(log, (std::vector<char>{'A', 'A', 'A'})); // not told of the set it made itself
    p.setValue(70.0f);
    p.setValue(500.0f);
    EXPECT_EQ(p.getValue(), 400.0f);
    EXPECT_EQ(taker.given, (std::vector<float>{70.0f, 400.0f}));
    EXPECT_EQ(taker.taken.size(), 4u);
    p.setRange(0.0f, 100.0f);
    EXPECT_EQ(p.getValue(), 100.0f);
    EXPECT_EQ(taker.given.size(), 2u);

    // A copy keeps the span; the taker stays with the original.
    CProperty copy;
    copy.assign(p);
    EXPECT_TRUE(copy.hasNormalizedSpan());
    EXPECT_EQ(copy.getNormalizedMax(), 400.0f);
    EXPECT_EQ(copy.getValueTaker(), nullptr);
    p.removeListener(&a);
}

// A switch from 0 to 1 and a whole number between whole ends, on a linear curve, offer their steps evenly over the
// normalized range; every other property offers none. Step k lies at k / count both ways, and a value between
// steps is the step the property takes for it.
TEST(Property, StepCountsAndTheValuesOfTheSteps)
{
    struct Case {
        int type;
        float min, max, curve;
        int32_t steps;
    };
    const Case cases[] = {
        {CProperty::kTypeOnOff, 0.0f, 1.0f, 0.0f, 1},    {CProperty::kTypeInteger, 0.0f, 6.0f, 0.0f, 6},
        {CProperty::kTypeInteger, 1.0f, 4.0f, 0.0f, 3},  {CProperty::kTypeOnOff, 0.0f, 1.0f, 2.0f, 0},
        {CProperty::kTypeOnOff, 0.0f, 2.0f, 0.0f, 0},    {CProperty::kTypeInteger, 0.0f, 3.0f, 1.0f, 0},
        {CProperty::kTypeInteger, 0.5f, 4.0f, 0.0f, 0},  {CProperty::kTypeInteger, 4.0f, 1.0f, 0.0f, 0},
        {CProperty::kTypeInteger, 2.0f, 2.0f, 0.0f, 0},  {CProperty::kTypePlain, 0.0f, 10.0f, 0.0f, 0},
        {CProperty::kTypePercent, 0.0f, 1.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        CProperty p;
        p.setType(c.type);
        p.setMax(c.max);
        p.setMin(c.min);
        p.setCurve(c.curve);
        SCOPED_TRACE(testing::Message() << "type " << c.type << ", " << c.min << " to " << c.max << ", curve "
                                        << c.curve);
        ASSERT_EQ(p.getStepCount(), c.steps);
        for (int32_t k = 0; k <= c.steps && c.steps > 0; ++k) {
            const float at = static_cast<float>(k) / static_cast<float>(c.steps);
            const float step = c.min + static_cast<float>(k);
            EXPECT_EQ(p.valueForNormalized(at), step) << k;
            EXPECT_NEAR(p.toNormalized(p.valueFor(step)), at, 1e-6) << k;
            EXPECT_NEAR(p.toNormalized(p.valueFor(step + 0.4f)), at, 1e-6) << k;
            if (k < c.steps) {
                // Just short of the next step's place: still this step (a switch turns on from 0.5).
                const float below = (static_cast<float>(k) + (c.type == CProperty::kTypeOnOff ? 0.49f : 0.97f)) /
                                    static_cast<float>(c.steps);
                EXPECT_EQ(p.valueForNormalized(below), step) << k;
            }
            p.setNormalizedValue(at);
            EXPECT_EQ(p.getValue(), step) << k;
        }
    }
}

TEST(Property, IntBoolAndRange)
{
    CProperty p;
    makeRanged(p, -10.0f, 10.0f);
    struct Case {
        float value;
        int intValue;
        bool boolValue;
    };
    for (Case c : {Case{-2.99999f, -3, false}, Case{0.97f, 0, true}, Case{2.9999998f, 3, true},
                   Case{0.5f, 0, true}, Case{0.4999f, 0, false}}) {
        p.setValue(c.value);
        EXPECT_EQ(p.getIntValue(), c.intValue) << c.value;
        EXPECT_EQ(p.getBoolValue(), c.boolValue) << c.value;
    }
    EXPECT_FALSE(p.isInRange(-10.0f));
    EXPECT_FALSE(p.isInRange(10.0f));
    EXPECT_TRUE(p.isInRange(0.0f));
}

TEST(Property, NaNFallsToLowerBound)
{
    CProperty p;
    makeRanged(p, -1.0f, 1.0f);
    p.setValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(p.getValue(), -1.0f);
    p.setNormalizedValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(p.getValue(), -1.0f);
}

TEST(Property, TextsAreCutAndCopiesAlwaysTerminated)
{
    CProperty p;
    const std::string longText(200, 'k');
    p.setKey(longText.c_str());
    EXPECT_EQ(std::string(p.getKey()), std::string(63, 'k'));
    p.setName(longText.c_str());
    EXPECT_EQ(std::string(p.getName()).size(), 127u);
    p.setShortName(longText.c_str());
    EXPECT_EQ(std::string(p.getShortName()).size(), 63u);
    p.setName(nullptr); // ignored
    EXPECT_EQ(std::string(p.getName()).size(), 127u);

    // A text of exactly the holder's length, into buffers of the holder's size and smaller.
    char name[CProperty::kNameCapacity];
    std::memset(name, 'x', sizeof name);
    p.copyName(name, sizeof name);
    EXPECT_EQ(std::strlen(name), 127u);
    char shortName[CProperty::kShortNameCapacity];
    std::memset(shortName, 'x', sizeof shortName);
    p.copyShortName(shortName, sizeof shortName);
    EXPECT_EQ(std::strlen(shortName), 63u);
    char small[8];
    std::memset(small, 'x', sizeof small);
    p.copyName(small, sizeof small);
    EXPECT_STREQ(small, "kkkkkkk");
    p.setType(CProperty::kTypeHertz);
    char unit[2] = {'x', 'x'};
    p.copyUnit(unit, sizeof unit);
    EXPECT_STREQ(unit, "H");
    p.copyUnit(unit, 0); // nothing written
    EXPECT_STREQ(unit, "H");
}

TEST(Property, UnitFollowsType)
{
    CProperty p;
    struct Case {
        int type;
        const char* unit;
    };
    for (Case c : {Case{0, "ms"}, Case{1, "%"}, Case{2, "%"}, Case{3, "dB"}, Case{4, "dB"}, Case{5, "Hz"},
                   Case{6, ""}, Case{14, ""}, Case{-1, ""}}) {
        p.setType(c.type);
        EXPECT_STREQ(p.getUnit(), c.unit) << c.type;
    }
}

TEST(Property, InitFromDescriptorAndAssign)
{
    std::vector<char> log;
    OrderListener a(&log, 'A');
    CProperty p;
    p.addListener(&a, false);
    const CPropertyDescriptor row{"thr", "Threshold", "Thr", -60.0f, 0.0f, 5.0f, -99.0f, false, 0.5f, 4, 42};
    p.initFromDescriptor(row);
    EXPECT_EQ(p.getId(), 42);
    EXPECT_STREQ(p.getKey(), "thr");
    EXPECT_STREQ(p.getShortName(), "Thr");
    EXPECT_STREQ(p.getUnit(), "dB");
    EXPECT_EQ(p.getValue(), 0.0f);     // initial value clamped
    EXPECT_EQ(p.getDefault(), -99.0f); // default stored as given
    EXPECT_FALSE(p.isAutomatable());
    EXPECT_EQ(p.getCurve(), 0.5f);
    EXPECT_EQ(log.size(), 1u);

    p.setDefault(-99.0f);
    EXPECT_EQ(p.getDefault(), -60.0f); // setDefault clamps
    p.resetToDefault();
    EXPECT_EQ(p.getValue(), -60.0f);

    CProperty q;
    q.setHostIndex(7);
    q.assign(p);
    EXPECT_EQ(q.getId(), 42);
    EXPECT_STREQ(q.getName(), "Threshold");
    EXPECT_STREQ(q.getUnit(), "dB");
    EXPECT_EQ(q.getValue(), -60.0f);
    EXPECT_EQ(q.getHostIndex(), 7);
    EXPECT_EQ(q.getListenerCount(), 0);
}

} // namespace
