// A host that sets the split frequencies from two threads at once (its GUI thread and its audio thread's automation),
// straight on the effect's properties, and the editor moving a split while a host value comes (run under
// ThreadSanitizer too).
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "tests/support/Concurrently.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kRounds = 3000;

// A frequency between lo and hi for round r, a different one each round.
float roundFrequency(int r, float lo, float hi, double step)
{
    const double share = std::fmod(0.5 + step * r, 1.0);
    return static_cast<float>(lo * std::pow(hi / lo, share));
}
float lowOf(int r)
{
    return roundFrequency(r, 60.0f, 500.0f, 0.618034);
}
float highOf(int r)
{
    return roundFrequency(r, 1100.0f, 12000.0f, 0.414214);
}

// The effect's three split properties, low to high.
struct Splits {
    std::unique_ptr<CMBCPlugin> effect = std::make_unique<CMBCPlugin>(nullptr);
    Norix::CProperty* split[3] = {effect->getParameterById(MBCParam::kLowSplit),
                                  effect->getParameterById(MBCParam::kMidSplit),
                                  effect->getParameterById(MBCParam::kHighSplit)};

    // A host's value of split i, as it sends it.
    void host(int i, float hz) { split[i]->setNormalizedValue(static_cast<float>(split[i]->toNormalized(hz))); }
    // Whether split i holds hz; a failure (the first few described) when not.
    bool holds(int i, float hz, int r, int& failures)
    {
        const float got = split[i]->getValue();
        if (std::fabs(got - hz) <= 1e-5f * hz)
            return true;
        if (++failures <= 5)
            ADD_FAILURE() << "round " << r << ": split " << i << " holds " << got << " Hz, not " << hz << " Hz";
        return false;
    }
};

} // namespace

// Round after round, one thread sets the low split and another the high split at the same moment, to values that
// keep the spacing with the mid split: every round ends with both where the host sent them, whichever thread
// placed them, and the mid split where it was.
TEST(ConcurrentHostSplits, TwoThreadsSettingTwoSplitsAtOnceLoseNoValue)
{
    Splits s;
    ASSERT_EQ(s.split[1]->getValue(), 744.0f);
    int failures = 0;
    TestSupport::runRoundsAtOnce(
        kRounds, [&](int r) { s.host(0, lowOf(r)); }, [&](int r) { s.host(2, highOf(r)); },
        [&](int r) {
            s.holds(0, lowOf(r), r, failures);
            s.holds(1, 744.0f, r, failures);
            s.holds(2, highOf(r), r, failures);
        });
    EXPECT_EQ(failures, 0) << "values lost in " << kRounds << " rounds";
    for (Norix::CProperty* p : s.split)
        EXPECT_TRUE(p->getValue() >= p->getMin() && p->getValue() <= p->getMax()) << "outside its range";
}

// A VST 3 host's values all come on the audio thread, while the editor on the UI thread moves another split (a
// value given otherwise, which makes the values as they stand the host's): round after round, the host's low split
// ends where the host sent it, whichever thread places it, and the splits keep the spacing.
TEST(ConcurrentHostSplits, AHostValueIsNotLostToTheEditorMovingAnotherSplitAtOnce)
{
    Splits s;
    int failures = 0;
    TestSupport::runRoundsAtOnce(
        kRounds, [&](int r) { s.host(0, lowOf(r)); }, [&](int r) { s.split[2]->setValue(highOf(r)); },
        [&](int r) {
            s.holds(0, lowOf(r), r, failures);
            const float f[3] = {s.split[0]->getValue(), s.split[1]->getValue(), s.split[2]->getValue()};
            if (!(f[1] >= 1.3333f * f[0] && f[2] >= 1.3333f * f[1]) && ++failures <= 5)
                ADD_FAILURE() << "round " << r << ": " << f[0] << " / " << f[1] << " / " << f[2]
                              << " Hz break the spacing";
        });
    EXPECT_EQ(failures, 0);
}
