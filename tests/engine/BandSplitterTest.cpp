#include "engine/crossover/CBandSplitter.h"
#include "framework/CProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace {

using DSP::CBandSplitter;

// Four band buffers and a noise input.
struct Buffers {
    explicit Buffers(int n) : in(n), band(4, std::vector<float>(n, 0.0f))
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(-1.0f, 1.0f);
        for (float& s : in)
            s = u(rng);
        for (int b = 0; b < 4; ++b)
            ptr[b] = band[b].data();
    }
    std::vector<float> in;
    std::vector<std::vector<float>> band;
    float* ptr[4];
};

class BandSplitterCountTest : public ::testing::TestWithParam<int> {};

TEST_P(BandSplitterCountTest, BandsAddUpToTheInput)
{
    const int bands = GetParam();
    CBandSplitter s;
    s.setSampleRate(48000.0f);
    s.setFrequency(0, 120.0f);
    s.setFrequency(1, 900.0f);
    s.setFrequency(2, 6000.0f);
    s.setBandCount(bands);
    Buffers b(4096);
    for (auto& band : b.band)
        band.assign(4096, 9.0f);
    s.process(b.in.data(), b.ptr, 4096);
    for (int j = 0; j < 4096; ++j) {
        const float sum = b.band[0][j] + b.band[1][j] + b.band[2][j] + b.band[3][j];
        if (bands == 1) {
            ASSERT_EQ(b.band[0][j], b.in[j]);
        }
        ASSERT_NEAR(sum, b.in[j], 1e-5f) << j;
        for (int k = bands; k < 4; ++k)
            ASSERT_EQ(b.band[k][j], 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Counts, BandSplitterCountTest, ::testing::Values(1, 2, 3, 4));

TEST(BandSplitterTest, BandCountOutsideTheRangeWritesNothing)
{
    CBandSplitter s;
    s.setBandCount(5);
    Buffers b(16);
    b.band[0].assign(16, 3.0f);
    s.process(b.in.data(), b.ptr, 16);
    EXPECT_EQ(b.band[0][5], 3.0f);
}

TEST(BandSplitterTest, DesignFrequencyLimitsAndRefusals)
{
    CBandSplitter s, ref;
    Buffers b(8);
    s.setFrequency(0, 5.0f);
    s.setFrequency(1, 30000.0f);
    ref.setFrequency(0, 10.0f);
    ref.setFrequency(1, 22000.0f);
    s.process(b.in.data(), b.ptr, 0);
    ref.process(b.in.data(), b.ptr, 0);
    EXPECT_EQ(s.getFrequency(0), 5.0f);
    EXPECT_EQ(s.getFrequency(1), 30000.0f);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s.getLowpassCoefficients(i).b0, ref.getLowpassCoefficients(i).b0);
        EXPECT_EQ(s.getLowpassCoefficients(i).a1, ref.getLowpassCoefficients(i).a1);
    }
    // The fourth lowpass starts at the top of the design range (22000 Hz at 44.1 kHz).
    EXPECT_EQ(s.getLowpassCoefficients(3).a2, ref.getLowpassCoefficients(1).a2);

    const auto before = s.getLowpassCoefficients(2);
    s.setFrequency(4, 1000.0f);
    s.setFrequency(-1, 1000.0f);
    s.setFrequency(2, 0.0f);
    s.setFrequency(2, -50.0f);
    s.setFrequency(2, std::nanf(""));
    s.setSampleRate(0.0f);
    s.setSampleRate(std::nanf(""));
    s.process(b.in.data(), b.ptr, 0);
    EXPECT_EQ(s.getFrequency(2), 350.0f);
    EXPECT_EQ(s.getSampleRate(), 44100.0f);
    EXPECT_EQ(s.getLowpassCoefficients(2).b0, before.b0);
    EXPECT_EQ(s.getLowpassCoefficients(2).a1, before.a1);
}

TEST(BandSplitterTest, NewCoefficientsReachTheAudioThreadAtABlockStart)
{
    CBandSplitter s;
    const auto before = s.getLowpassCoefficients(0);
    s.setFrequency(0, 2000.0f); // a parameter thread: nothing the audio thread reads is written
    EXPECT_EQ(s.getLowpassCoefficients(0).a1, before.a1);
    Buffers b(8);
    s.process(b.in.data(), b.ptr, 8);
    EXPECT_NE(s.getLowpassCoefficients(0).a1, before.a1);
}

TEST(BandSplitterTest, StoredOnlyOperations)
{
    CBandSplitter s;
    s.setBandGain(2, 0.5f);
    s.setBandGain(7, 0.5f);
    EXPECT_EQ(s.getBandGain(2), 0.5f);
    s.soloBand(1);
    EXPECT_EQ(s.getBandEnable(0), 0.0f);
    EXPECT_EQ(s.getBandEnable(1), 1.0f);
    EXPECT_EQ(s.getBandEnable(3), 0.0f);
    s.enableBand(3);
    s.setBandEnabled(1, false);
    EXPECT_EQ(s.getBandEnable(3), 1.0f);
    EXPECT_EQ(s.getBandEnable(1), 0.0f);
    s.setPresetIndex(10);
    EXPECT_EQ(s.getPresetIndex(), 0);
    s.setPresetIndex(9);
    EXPECT_EQ(s.getPresetIndex(), 9);
    EXPECT_EQ(DSP::getCrossoverPreset(10), nullptr);
    EXPECT_STREQ(DSP::getCrossoverPreset(8)->name, "4 Band Hifi");

    float a[2] = {1, 2}, b2[2] = {3, 4}, c[2] = {5, 6}, d[2] = {7, 8}, out[2];
    float* bands[4] = {a, b2, c, d};
    DSP::sumBands(out, bands, 2);
    EXPECT_EQ(out[1], 20.0f);
}

// The effect's eight crossover parameters, linked to a splitter; a reaction forwards split changes as the effect
// does (frequency to the splitter, then a limits update), and counts the updates that got through.
class SplitterProperties : public ::testing::Test, public Norix::ParameterChangeListener {
protected:
    void SetUp() override
    {
        for (int i = 0; i < 8; ++i) {
            props[i] = std::make_unique<Norix::CProperty>();
            splitter.setLinkedProperty(i, props[i].get());
        }
        props[0]->setMax(4.0f);
        props[0]->setMin(1.0f);
        props[0]->setValue(4.0f);
        for (int i = 1; i <= 3; ++i) {
            props[i]->setMax(22050.0f);
            props[i]->setMin(10.0f);
            props[i]->setValue(350.0f);
            props[i]->addListener(this, false);
        }
        props[0]->addListener(this, false);
    }

    void parameterChanged(Norix::CProperty* p) noexcept override
    {
        if (p == props[0].get()) {
            if (loading)
                splitter.setBandCountKeepingSplits(p->getIntValue());
            else
                splitter.setBandCount(p->getIntValue());
            return;
        }
        for (int i = 1; i <= 3; ++i)
            if (p == props[i].get())
                splitter.setFrequency(i - 1, p->getValue());
        splitter.updateFrequencyLimits();
    }

    void expectRange(int i, float lo, float hi)
    {
        EXPECT_FLOAT_EQ(props[i]->getMin(), lo) << i;
        EXPECT_FLOAT_EQ(props[i]->getMax(), hi) << i;
    }

    CBandSplitter splitter;
    std::unique_ptr<Norix::CProperty> props[8];
    bool loading = false; // a state load: the band count keeps the split values, as the effect's does
};

TEST_F(SplitterProperties, PresetsSetTheLimits)
{
    splitter.applyPreset(6); // 4 bands at 124, 744, 4027
    EXPECT_EQ(splitter.getPresetIndex(), 6);
    EXPECT_EQ(splitter.getBandCount(), 4);
    EXPECT_EQ(splitter.getFrequency(1), 744.0f);
    expectRange(1, 50.0f, 558.0f);
    expectRange(2, 165.3333f, 3020.25f);
    expectRange(3, 991.99976f, 14000.0f);

    splitter.applyPreset(3); // 3 bands at 125, 3935
    EXPECT_EQ(splitter.getBandCount(), 3);
    EXPECT_EQ(props[3]->getValue(), 22050.0f);
    expectRange(1, 50.0f, 2951.25f);
    expectRange(2, 166.66666f, 14000.0f);

    splitter.applyPreset(1); // 2 bands: the low split may range over 50..14000
    EXPECT_EQ(splitter.getBandCount(), 2);
    expectRange(1, 50.0f, 14000.0f);
    EXPECT_FALSE(splitter.areFrequencyLimitsOpen());

    splitter.applyPreset(0); // "- Select -": one band, no frequency
    EXPECT_EQ(splitter.getPresetIndex(), 0);
    EXPECT_EQ(splitter.getBandCount(), 1);
}

TEST_F(SplitterProperties, BandCountParksUnusedSplits)
{
    splitter.applyPreset(6);
    splitter.setBandCount(2);
    EXPECT_EQ(props[3]->getValue(), 22050.0f);
    EXPECT_EQ(props[2]->getMax(), 18000.0f);
    EXPECT_EQ(props[2]->getMin(), 10.0f);
    splitter.setBandCount(1);
    EXPECT_EQ(props[1]->getValue(), 22050.0f);
    expectRange(1, 10.0f, 22050.0f);
    expectRange(2, 10.0f, 22050.0f);
}

// A state being loaded keeps its split values: the band count only sets the ranges. A crossover preset applied
// while the count's reaction waits (notifications held back by a load) parks the splits it does not use itself.
TEST_F(SplitterProperties, LoadedSplitsStayAndPresetsParkWithoutTheCountsReaction)
{
    splitter.applyPreset(3); // three bands
    props[3]->setValue(9000.0f);
    splitter.setBandCountKeepingSplits(3);
    EXPECT_EQ(props[3]->getValue(), 9000.0f);
    splitter.setBandCountKeepingSplits(2);
    EXPECT_EQ(props[3]->getValue(), 9000.0f);
    EXPECT_EQ(props[2]->getMax(), 18000.0f);

    for (auto& p : props)
        p->setNotify(false);
    splitter.openFrequencyLimits();
    splitter.applyPreset(4); // three bands at 248, 2595
    EXPECT_EQ(props[3]->getValue(), 22050.0f);
    splitter.applyPreset(0); // one band
    EXPECT_EQ(props[1]->getValue(), 22050.0f);
}

TEST_F(SplitterProperties, OpenLimitsHoldUntilClosed)
{
    splitter.applyPreset(6);
    splitter.openFrequencyLimits();
    expectRange(2, 10.0f, 22050.0f);
    // Values arrive one by one from a state load, the band count among them: none is clamped against the old
    // neighbours, and the band count's own limits update waits for the close.
    props[1]->setValue(2000.0f);
    props[0]->setValue(3.0f);
    props[0]->setValue(4.0f);
    props[2]->setValue(8000.0f);
    props[3]->setValue(12000.0f);
    splitter.updateFrequencyLimits();
    expectRange(2, 10.0f, 22050.0f);
    EXPECT_EQ(props[1]->getValue(), 2000.0f);
    EXPECT_EQ(props[2]->getValue(), 8000.0f);
    EXPECT_TRUE(splitter.areFrequencyLimitsOpen());
    splitter.closeFrequencyLimits();
    expectRange(1, 50.0f, 6000.0f);
    expectRange(2, 2666.666f, 9000.0f);
    expectRange(3, 10666.664f, 14000.0f);
    EXPECT_EQ(splitter.getFrequency(2), 12000.0f);
}

// A limit that moves a value notifies, and the reaction asks for another update: it is turned away while the
// first one runs, which derives the ranges again from the moved values until a pass moves nothing.
TEST_F(SplitterProperties, MovedValuesAreLimitedAgainByTheSameUpdate)
{
    splitter.applyPreset(6);
    splitter.openFrequencyLimits();
    props[2]->setValue(10000.0f); // mid far above what the high split allows
    splitter.closeFrequencyLimits();
    // From L 124, M 10000, H 4027 the mid split comes down to 3020.25 and the high split goes up to 13333.33;
    // the ranges are then those of L 124, M 3020.25, H 13333.33.
    EXPECT_EQ(props[1]->getValue(), 124.0f);
    EXPECT_EQ(props[2]->getValue(), 3020.25f);
    EXPECT_EQ(props[3]->getValue(), 13333.33f);
    expectRange(1, 50.0f, 2265.1875f);
    expectRange(2, 165.3333f, 9999.9971f);
    expectRange(3, 4026.999f, 14000.0f);
}

// Whatever way the split values came to where they are, their ranges are the ones their values derive, and every
// value lies in its range: another update changes nothing, and the values loaded afresh (the limits held open,
// the values set in another order, the limits closed) give the same values and ranges.
TEST_F(SplitterProperties, RangesAreThoseOfTheValuesHoweverTheyCameThere)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    struct State {
        float value[3], min[3], max[3];
        bool operator==(const State& o) const
        {
            return std::memcmp(this, &o, sizeof *this) == 0; // bit for bit, as a saved state holds them
        }
    };
    auto state = [&] {
        State s;
        for (int i = 0; i < 3; ++i) {
            s.value[i] = props[i + 1]->getValue();
            s.min[i] = props[i + 1]->getMin();
            s.max[i] = props[i + 1]->getMax();
        }
        return s;
    };
    for (int step = 0; step < 2000; ++step) {
        const float pick = unit(random);
        if (pick < 0.05f) {
            props[0]->setValue(static_cast<float>(2 + step % 3)); // a band count of 2 to 4
        } else if (pick < 0.1f) {
            splitter.applyPreset(1 + step % 9);
        } else {
            // Ends of the ranges often: values there are derived from each other's.
            const float x = unit(random);
            props[1 + step % 3]->setNormalizedValue(x < 0.3f ? 0.0f : (x > 0.7f ? 1.0f : unit(random)));
        }
        SCOPED_TRACE(step);
        const State reached = state();
        for (int i = 0; i < 3; ++i) {
            const float lo = std::min(reached.min[i], reached.max[i]), hi = std::max(reached.min[i], reached.max[i]);
            EXPECT_TRUE(reached.value[i] >= lo && reached.value[i] <= hi) << "split " << i;
        }
        splitter.updateFrequencyLimits();
        EXPECT_TRUE(state() == reached) << "another update changed the ranges or values";

        // As the effect loads a state: the values first, then the band count's reaction, then the close.
        loading = true;
        splitter.openFrequencyLimits();
        for (int i : {3, 1, 2})
            props[i]->setValue(reached.value[i - 1]);
        props[0]->setValue(props[0]->getValue());
        splitter.closeFrequencyLimits();
        loading = false;
        EXPECT_TRUE(state() == reached) << "loaded afresh, the ranges or values differ";
    }
}

// The splitter that takes the hosts' split values: a host's value names a frequency on the fixed span, and the
// values a host sends one by one end where its last values say.
class HostSplits : public SplitterProperties {
protected:
    void SetUp() override
    {
        SplitterProperties::SetUp();
        splitter.takeHostSplitValues();
        splitter.applyPreset(6); // 4 bands at 124, 744, 4027
        for (int i = 1; i <= 3; ++i)
            props[i]->addListener(&told, false);
    }
    void TearDown() override
    {
        for (int i = 1; i <= 3; ++i)
            props[i]->removeListener(&told);
    }
    // A host sends the normalized value of hz for split 1..3, as it keeps it.
    void host(int split, float hz) { props[split]->setNormalizedValue(static_cast<float>(props[split]->toNormalized(hz))); }
    std::vector<float> values() const { return {props[1]->getValue(), props[2]->getValue(), props[3]->getValue()}; }
    void expectValues(float low, float mid, float high, double tolerance = 1e-5)
    {
        const float want[3] = {low, mid, high};
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(props[i + 1]->getValue(), want[i], tolerance * want[i]) << "split " << i;
        for (int i = 1; i <= 3; ++i)
            EXPECT_TRUE(props[i]->getValue() >= props[i]->getMin() && props[i]->getValue() <= props[i]->getMax())
                << "split " << i << " outside its range";
    }

    struct Told : Norix::ParameterChangeListener {
        void parameterChanged(Norix::CProperty*) noexcept override { ++count; }
        int count = 0;
    } told;
};

TEST_F(HostSplits, AHostValueNamesOneFrequencyWhateverTheRangesAre)
{
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(props[i]->getNormalizedMin(), 10.0f);
        EXPECT_EQ(props[i]->getNormalizedMax(), 22050.0f);
    }
    // The same normalized value names the same frequency before and after the neighbours move the ranges.
    const float x = static_cast<float>(props[2]->toNormalized(1000.0));
    const double before = props[2]->toPlain(x);
    splitter.applyPreset(9); // 50, 242, 5566: other ranges
    EXPECT_EQ(props[2]->toPlain(x), before);
    EXPECT_NEAR(before, 1000.0, 0.01);
}

// Values that keep the spacing end where the host's last values say, whatever order they come in; the ranges are
// then those of the values.
TEST_F(HostSplits, ValuesThatKeepTheSpacingEndAsSentInAnyOrder)
{
    const float wanted[3] = {2000.0f, 4000.0f, 8000.0f};
    int order[3] = {0, 1, 2};
    do {
        splitter.applyPreset(6);
        for (int i : order)
            host(i + 1, wanted[i]);
        SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2]);
        expectValues(2000.0f, 4000.0f, 8000.0f);
        expectRange(2, 2666.666f, 6000.0f);
    } while (std::next_permutation(order, order + 3));

    // Three bands, the unused high split among them.
    splitter.applyPreset(3); // 125, 3935
    host(3, 5000.0f);
    host(2, 300.0f);
    host(1, 200.0f);
    expectValues(200.0f, 300.0f, 5000.0f);
}

// A set that breaks the spacing keeps the split the host set (within what the band count allows) and moves the
// others aside as little as the spacing needs; a split moved aside goes back to the host's value for it once there
// is room again, and the same values sent again move nothing and tell nobody.
TEST_F(HostSplits, ASplitMovedAsideGoesBackAndTheSameValuesMoveNothing)
{
    // The lanes of the low and mid splits play their values back while the high split is swept down into the mid
    // split and up again.
    const float lanes[2] = {124.0f, 744.0f};
    const float sweep[] = {4027.0f, 2000.0f, 1000.0f, 800.0f, 600.0f, 800.0f, 1000.0f, 2000.0f, 4027.0f};
    for (float high : sweep) {
        host(1, lanes[0]);
        host(2, lanes[1]);
        host(3, high);
        SCOPED_TRACE(testing::Message() << "high " << high);
        // The mid split keeps 3/4 of the high split at most (a rounding step below, at most).
        const float mid = std::min(744.0f, 0.75f * high);
        expectValues(124.0f, mid, high, 1e-5);
        EXPECT_EQ(props[2]->getValue() < 744.0f, high < 992.0f);
    }
    expectValues(124.0f, 744.0f, 4027.0f);

    // Pushed aside, then the same values again and again: nothing moves and nobody is told.
    host(3, 600.0f);
    const std::vector<float> pushed = values();
    told.count = 0;
    for (int again = 0; again < 100; ++again) {
        host(1, 124.0f);
        host(2, 744.0f);
        host(3, 600.0f);
    }
    EXPECT_EQ(values(), pushed);
    EXPECT_EQ(told.count, 0);
    // A host that sends back what it was told (the values the effect has): no value of the host's, so nothing
    // moves however often it comes, and the mid split goes back to the host's 744 Hz once there is room.
    for (int again = 0; again < 100; ++again)
        for (int i = 1; i <= 3; ++i)
            props[i]->setNormalizedValue(props[i]->getNormalizedValue());
    EXPECT_EQ(values(), pushed);
    EXPECT_EQ(told.count, 0);
    host(3, 4027.0f);
    expectValues(124.0f, 744.0f, 4027.0f);
    // Also when what it sends back comes late, after the split has moved on: the high split swept down step by
    // step, the mid split's earlier places sent back after each step.
    std::vector<float> toldMid;
    for (float high : {900.0f, 800.0f, 700.0f, 600.0f, 500.0f}) {
        host(3, high);
        toldMid.push_back(props[2]->getValue());
        for (float mid : toldMid)
            host(2, mid);
        expectValues(124.0f, 0.75f * high, high);
    }
    host(3, 4027.0f);
    expectValues(124.0f, 744.0f, 4027.0f);
    // A value that differs from what the effect gave the split is the host's own, and stands.
    host(3, 600.0f);
    host(2, 440.0f);
    host(3, 4027.0f);
    expectValues(124.0f, 440.0f, 4027.0f);
    host(2, 744.0f);
    expectValues(124.0f, 744.0f, 4027.0f);

    // A split set beyond what the others leave room for: it ends at the end of its reach, the others aside.
    host(3, 10.0f);
    expectValues(50.0f, 66.66665f, 88.88885f);
    host(1, 12000.0f);
    expectValues(7875.0f, 10500.0f, 14000.0f);
    // The high split's host value is 10 Hz now: as the low split comes down, it follows down to its reach again.
    host(1, 100.0f);
    expectValues(100.0f, 133.3333f, 177.7777f);
}

// A value set on one split (the editor's) is that split's wish and leaves the others theirs: a split a host had
// moved aside goes back to the host's value once there is room, whoever makes it, and the editor's value stands
// first. Values given all at once (a state, a band count) are the ones that stand: a split a host had moved aside
// does not go back after them, and an unused split takes the host's value within its range.
TEST_F(HostSplits, AnEditorValueLeavesTheOtherWishesAndValuesGivenAllAtOnceStand)
{
    host(3, 600.0f); // the mid split moved aside to 450
    expectValues(124.0f, 450.0f, 600.0f);
    props[1]->setValue(100.0f); // the editor moves the low split: the mid split stays aside
    expectValues(100.0f, 450.0f, 600.0f);
    props[3]->setValue(3968.0f); // the editor moves the high split up: room for the mid split's 744 Hz
    expectValues(100.0f, 744.0f, 3968.0f);
    props[2]->setValue(5000.0f); // the editor's value is clamped into the range as it stands
    expectValues(100.0f, 2976.0f, 3968.0f);
    host(3, 4027.0f);
    expectValues(100.0f, 2976.0f, 4027.0f);
    host(3, 600.0f);
    expectValues(100.0f, 450.0f, 600.0f);

    splitter.setBandCount(4); // given all at once: the values as they stand
    host(3, 4027.0f);
    expectValues(100.0f, 450.0f, 4027.0f);

    splitter.setBandCount(3);
    EXPECT_EQ(props[3]->getValue(), 22050.0f);
    host(3, 5000.0f); // not used with three bands: no spacing, only its range
    expectValues(100.0f, 450.0f, 5000.0f);
    host(2, 20000.0f); // beyond the top split's reach of 14000 Hz
    expectValues(100.0f, 14000.0f, 5000.0f);
}

// Random host values, presets and band counts: the values always lie in the ranges their values derive, another
// update changes nothing, and every value is one the spacing allows.
TEST_F(HostSplits, RandomHostValuesKeepTheSpacing)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int step = 0; step < 3000; ++step) {
        const float pick = unit(random);
        if (pick < 0.03f)
            props[0]->setValue(static_cast<float>(2 + step % 3));
        else if (pick < 0.06f)
            splitter.applyPreset(1 + step % 9);
        else
            props[1 + step % 3]->setNormalizedValue(unit(random));
        SCOPED_TRACE(step);
        const std::vector<float> reached = values();
        float ranges[6];
        for (int i = 0; i < 3; ++i) {
            ranges[2 * i] = props[i + 1]->getMin();
            ranges[2 * i + 1] = props[i + 1]->getMax();
            EXPECT_TRUE(reached[i] >= ranges[2 * i] && reached[i] <= ranges[2 * i + 1]) << "split " << i;
        }
        const int used = splitter.getBandCount() - 1;
        for (int i = 0; i + 1 < used; ++i)
            EXPECT_GE(reached[i + 1], 1.3333f * reached[i]) << "splits " << i << " and " << i + 1;
        if (used > 0) {
            EXPECT_TRUE(reached[0] >= 50.0f && reached[used - 1] <= 14000.0f);
        }
        splitter.updateFrequencyLimits();
        EXPECT_EQ(values(), reached) << "another update moved a value";
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(props[i + 1]->getMin() == ranges[2 * i] && props[i + 1]->getMax() == ranges[2 * i + 1]);
        }
    }
}

} // namespace
