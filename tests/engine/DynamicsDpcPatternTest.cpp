// The DPC pattern judged by its gain curve: step lengths, gain law, flip, shapes, cross-fade, resynchronisation
// from the host's musical position (pre-roll included), tempo guards, and its chunk record.
#include "engine/dynamics/CDpcPattern.h"
#include "framework/CPresetChunk.h"
#include "support/alloc/AllocationCounter.h"
#include "tests/support/DpcTiming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace {

using DSP::CDpcPattern;

// A pattern with four flat steps (level = end, straight curve).
void setFlatSteps(CDpcPattern& p, float a, float b, float c, float d)
{
    const float levels[4] = {a, b, c, d};
    for (int s = 0; s < 4; ++s)
        ASSERT_TRUE(p.setStep(s, levels[s], 0.0f, levels[s]));
}

// Runs the pattern from a musical position on, in blocks that continue each other; returns the curve.
std::vector<float> run(CDpcPattern& p, int length, double ppq = 0.0, double samplePos = 0.0, int block = 512)
{
    std::vector<float> out(length);
    for (int done = 0; done < length; done += block) {
        const int n = std::min(block, length - done);
        p.process(out.data() + done, n, samplePos + done, ppq);
    }
    return out;
}

struct StepCase {
    float bpm;
    float fs;
    int noteLength;
    double samples;
};

// A step lasts 60 / tempo x rate x beats samples, fraction included: the pattern keeps to the beat grid.
TEST(DynamicsDpcPatternTest, StepsLastTheirExactNoteLength)
{
    const StepCase cases[] = {
        {120.0f, 44100.0f, 0, 5512.5},
        {30.0f, 44100.0f, 0, 22050.0}, // the construction tempo
        {140.0f, 48000.0f, 1, 60.0 / 140.0 * 48000.0 * 0.5},
        {90.0f, 96000.0f, 2, 64000.0},
        {133.0f, 44100.0f, 0, 60.0 / 133.0 * 44100.0 * 0.25},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bpm << " bpm, " << c.fs << " Hz, note length " << c.noteLength);
        CDpcPattern p;
        ASSERT_TRUE(p.setSampleRate(c.fs));
        ASSERT_TRUE(p.setNoteLength(c.noteLength));
        ASSERT_TRUE(p.setTempo(c.bpm));
        EXPECT_DOUBLE_EQ(p.getStepLength(), c.samples);
        TestSupport::setRisingDpcPattern(p);
        const std::vector<float> curve = run(p, static_cast<int>(9.5 * c.samples), 0.0, 0.0, 1000);
        EXPECT_LT(TestSupport::dpcGridError(curve, 0, c.samples, 0.0, 1.0), 0.25);
    }
}

// Five minutes of continuous playback in host blocks: the pattern, and so every step boundary, stays within one
// sample of the beat grid.
TEST(DynamicsDpcPatternTest, StaysOnTheBeatForFiveMinutes)
{
    for (float bpm : {120.0f, 128.0f}) {
        SCOPED_TRACE(testing::Message() << bpm << " bpm");
        CDpcPattern p;
        p.setTempo(bpm);
        TestSupport::setRisingDpcPattern(p);
        const long total = 5L * 60 * 44100;
        const int block = 4096;
        std::vector<float> curve(static_cast<size_t>(total));
        for (long done = 0; done < total; done += block) {
            const int n = static_cast<int>(std::min<long>(block, total - done));
            p.process(curve.data() + done, n, static_cast<double>(done), done * bpm / 60.0 / 44100.0);
        }
        EXPECT_LT(TestSupport::dpcGridError(curve, 0, 60.0 / bpm * 44100.0 * 0.25, 0.0, 1.0), 1.0);
    }
}

TEST(DynamicsDpcPatternTest, GainLawStrengthMultiplierAndFlip)
{
    struct Case {
        float level;
        float strength;
        float multiplier;
        bool flip;
        float gain;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 2.0f, false, 3.0f},  {-1.0f, 1.0f, 2.0f, false, 0.0f}, {1.0f, 1.0f, 2.0f, true, 0.0f},
        {-1.0f, 1.0f, 2.0f, true, 3.0f},  {0.5f, 0.5f, 1.0f, false, 1.25f}, {-0.5f, 1.0f, 1.0f, false, 0.75f},
        {0.0f, 1.0f, 2.0f, true, 1.0f},   {5.0f, 1.0f, 1.0f, false, 3.0f},  {-5.0f, 1.0f, 1.0f, false, 0.0f},
        {1.0f, 0.0f, 2.0f, false, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << ", strength " << c.strength << ", x"
                                        << c.multiplier << (c.flip ? ", flipped" : ""));
        CDpcPattern p;
        p.setTempo(120.0f);
        setFlatSteps(p, c.level, c.level, c.level, c.level);
        p.setStrength(c.strength);
        p.setMultiplier(c.multiplier);
        p.setFlip(c.flip);
        for (float g : run(p, 20000))
            ASSERT_FLOAT_EQ(g, c.gain);
    }
}

TEST(DynamicsDpcPatternTest, FreshPatternIsUnity)
{
    CDpcPattern p;
    p.setTempo(128.0f);
    p.setMultiplier(2.0f);
    for (float g : run(p, 50000, 3.3))
        ASSERT_EQ(g, 1.0f);
}

TEST(DynamicsDpcPatternTest, CurvesBendBetweenLevelAndEnd)
{
    // One step from 0 to 1: straight for curve 0, above the line for a negative curve, below for a positive one,
    // always from level to end. Strength 1, multiplier 1: gain = 1 + value.
    auto midpoint = [](float curve) {
        CDpcPattern p;
        p.setTempo(120.0f); // 5512.5 samples per step
        for (int s = 0; s < 4; ++s)
            p.setStep(s, 0.0f, curve, 1.0f);
        const std::vector<float> out = run(p, 5512);
        EXPECT_EQ(out[0], 1.0f);
        return out[2756] - 1.0f;
    };
    EXPECT_NEAR(midpoint(0.0f), 0.5f, 1e-4f);
    EXPECT_NEAR(midpoint(-1.0f), 2.0f / 3.0f, 1e-4f); // (1 - c) r / (1 - c r)
    EXPECT_NEAR(midpoint(1.0f), 1.0f / 3.0f, 1e-4f);  // 1 - (1 - r)(c + 1) / ((1 - r) c + 1)
}

TEST(DynamicsDpcPatternTest, LastSamplesOfAStepCrossFadeIntoTheNext)
{
    CDpcPattern p;
    p.setSampleRate(48000.0f);
    p.setTempo(120.0f); // 6000 samples per step
    setFlatSteps(p, 0.0f, 1.0f, 0.0f, 1.0f);
    const std::vector<float> out = run(p, 6100);
    const int fadeStart = 6000 - 150;
    EXPECT_EQ(out[fadeStart - 1], 1.0f);
    EXPECT_EQ(out[fadeStart], 1.0f); // t = 0
    EXPECT_NEAR(out[fadeStart + 75], 1.5f, 1e-5f); // raised cosine at half way
    EXPECT_NEAR(out[5999], 2.0f, 1e-3f);
    EXPECT_EQ(out[6000], 2.0f);
    for (int i = fadeStart + 1; i < 6000; ++i)
        ASSERT_GT(out[i], out[i - 1]) << i;
}

TEST(DynamicsDpcPatternTest, BlockSizeDoesNotChangeOneGain)
{
    // Long blocks compute the curve four samples at a time, single samples one by one: every gain must be the same
    // bit for bit, for curves of both signs, gains clamped at 0 and 3, steps longer and shorter than the cross-fade
    // and shorter than a sample.
    struct Case {
        float bpm;
        float strength;
        float multiplier;
        bool flip;
    };
    for (const Case c : {Case{120.0f, 1.0f, 1.0f, false}, Case{97.3f, 0.7f, 2.0f, true},
                         Case{2900.0f, 1.0f, 2.0f, false}, Case{31000.0f, 0.5f, 1.0f, false},
                         Case{4.0e6f, 1.0f, 1.0f, true}}) {
        std::vector<float> byOne, byBlocks;
        for (const int block : {1, 512, 37}) {
            CDpcPattern p;
            p.setTempo(c.bpm);
            p.setStrength(c.strength);
            p.setMultiplier(c.multiplier);
            p.setFlip(c.flip);
            ASSERT_TRUE(p.setStep(0, 0.9f, -0.8f, -0.6f));
            ASSERT_TRUE(p.setStep(1, -1.0f, 0.0f, 1.0f));
            ASSERT_TRUE(p.setStep(2, 1.7f, 0.6f, -1.7f));
            ASSERT_TRUE(p.setStep(3, 0.25f, 1.0f, 0.3f));
            const std::vector<float> out = run(p, 30000, 0.3, 0.0, block);
            if (block == 1)
                byOne = out;
            else
                ASSERT_EQ(0, std::memcmp(byOne.data(), out.data(), sizeof(float) * out.size()))
                    << c.bpm << " bpm, blocks of " << block;
        }
    }
}

// The pattern's rule, one sample at a time and as plainly as it can be written: the reference for the block loop,
// which takes the phase sums many at a time and the curve and the cross-fade several lanes at a time.
class ReferencePattern {
public:
    ReferencePattern(const CDpcPattern& p, double ppq, float k) : k_(k)
    {
        for (int s = 0; s < 4; ++s)
            steps_[s] = p.getStep(s);
        static const double kBeats[3] = {0.25, 0.5, 1.0};
        length_ = p.getStepLength();
        increment_ = 1.0 / length_;
        fadeStart_ = length_ - 150.0;
        const double position = ppq / kBeats[p.getNoteLength()]; // in steps; ppq >= 0
        index_ = static_cast<int>(std::fmod(std::floor(position), 4.0));
        phase_ = position - std::floor(position);
    }

    float next()
    {
        const CDpcPattern::Step& s = steps_[index_];
        const float r = static_cast<float>(phase_);
        const float c = s.curve;
        const float shape = c < 0.0f ? (1.0f - c) * r / (1.0f - c * r)
                                     : 1.0f - (1.0f - r) * (c + 1.0f) / ((1.0f - r) * c + 1.0f);
        float value = s.level - (s.level - s.end) * shape;
        const double into = phase_ * length_;
        if (into >= fadeStart_) { // the last 150 samples blend into the next step's level on a raised cosine
            const float t = std::min(static_cast<float>((into - fadeStart_) / 150.0), 1.0f) * 3.14159265358979f;
            const float t2 = t * t;
            const float cosine =
                ((((-2.605e-7f * t2 + 2.47609e-5f) * t2 - 0.0013888397f) * t2 + 0.04166664f) * t2 - 0.5f) * t2 + 1.0f;
            const float fade = std::min(0.5f - 0.5f * cosine, 1.0f);
            value -= (value - steps_[(index_ + 1) % 4].level) * fade;
        }
        float u = value * k_;
        if (!(std::fabs(u) <= 2.0f))
            u = u > 0.0f ? 2.0f : (u < 0.0f ? -2.0f : 0.0f);
        const float gain = u >= 0.0f ? u + 1.0f : u * 0.5f + 1.0f;

        phase_ += increment_;
        if (phase_ >= 1.0 - 1e-9) {
            phase_ = phase_ >= 2.0 ? 0.0 : std::max(phase_ - 1.0, 0.0);
            index_ = (index_ + 1) % 4;
        }
        return gain;
    }

private:
    CDpcPattern::Step steps_[4];
    double length_ = 1.0, increment_ = 1.0, fadeStart_ = 0.0, phase_ = 0.0;
    int index_ = 0;
    float k_ = 1.0f;
};

// A tempo near `from` whose step increment (1 / step length) falls exactly half way between two doubles of the
// binade [2^-b, 2^(1-b)) of the phase: its lowest set bit is 2^(-b-53), where a sum's rounding (to even) depends
// on the phase itself.
float tempoWithTieInBinade(float from, int b)
{
    CDpcPattern p;
    float bpm = from;
    for (int tries = 0; tries < 1000000; ++tries, bpm = std::nextafter(bpm, 1000.0f)) {
        p.setTempo(bpm);
        const double scaled = std::ldexp(1.0 / p.getStepLength(), b + 53);
        if (std::floor(scaled) == scaled && std::fmod(scaled, 2.0) == 1.0)
            return bpm;
    }
    return 0.0f;
}

// Every gain, bit for bit, against the per-sample rule: steps of every length the loop meets (long, shorter than the
// cross-fade, one or two samples, a billion), a step increment below the end-of-step tolerance, increments that
// round by ties, starts just before a step's end, and hosts' blocks from one sample to thousands.
TEST(DynamicsDpcPatternTest, EveryGainFollowsThePerSampleRule)
{
    struct Case {
        float bpm;
        float fs;
        int noteLength;
        double ppq;
        int frames;
        float k; // polarity x strength x multiplier
    };
    std::vector<Case> cases = {
        {120.0f, 44100.0f, 0, 0.0, 30000, 1.0f},
        {97.3f, 48000.0f, 1, 3.3, 40000, -1.4f},
        {133.0f, 44100.0f, 2, 1.99999, 30000, 2.0f},   // starts in a cross-fade
        {2900.0f, 44100.0f, 0, 0.3, 5000, 1.0f},       // 228 samples a step
        {31000.0f, 44100.0f, 0, 0.3, 2000, 0.5f},      // 21: all cross-fade
        {400000.0f, 44100.0f, 0, 0.3, 300, 1.0f},      // 1.65
        {600000.0f, 44100.0f, 0, 0.3, 300, -2.0f},     // 1.1
        {4.0e6f, 44100.0f, 0, 0.7, 300, 1.0f},         // 1 (shorter steps are stretched to a sample)
        {0.01f, 44100.0f, 2, 5.9999995, 3000, 1.0f},   // 2.6e8 samples: only the end and the next start
        {0.001f, 44100.0f, 2, 2.9999998, 3000, 1.0f},  // 2^30 samples: the increment is below the tolerance
        {0.004f, 44100.0f, 1, 1.4999999, 3000, -1.0f}, // 3.3e8: the increment is 1.5 times the tolerance
    };
    // Increments that round by ties in the phase's upper binades, where the phase spends the most samples.
    for (int b = 1; b <= 4; ++b) {
        const float bpm = tempoWithTieInBinade(120.0f, b);
        ASSERT_GT(bpm, 0.0f) << "binade " << b;
        cases.push_back({bpm, 44100.0f, 0, 0.1, 60000, 1.0f});
    }
    std::mt19937 random(17);
    std::uniform_real_distribution<float> tempo(40.0f, 300.0f), strength(-2.0f, 2.0f);
    std::uniform_real_distribution<double> ppq(0.0, 64.0);
    const float rates[4] = {22050.0f, 44100.0f, 48000.0f, 96000.0f};
    for (int c = 0; c < 24; ++c)
        cases.push_back({tempo(random), rates[c % 4], c % 3, ppq(random), 20000, strength(random)});

    for (size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        CDpcPattern p;
        ASSERT_TRUE(p.setSampleRate(c.fs));
        ASSERT_TRUE(p.setNoteLength(c.noteLength));
        ASSERT_TRUE(p.setTempo(c.bpm));
        p.setStrength(c.k);
        if (n % 2 == 1) { // flat steps (level and end the same), a straight one with a curve of -0, an infinite span
            ASSERT_TRUE(p.setStep(0, -0.0f, 0.7f, 0.0f));
            ASSERT_TRUE(p.setStep(1, 2.5f, -0.3f, 2.5f));
            ASSERT_TRUE(p.setStep(2, -0.4f, -0.0f, 0.8f));
            ASSERT_TRUE(p.setStep(3, 3e38f, 0.5f, -3e38f)); // level - end is infinite
        } else {
            ASSERT_TRUE(p.setStep(0, 0.9f, -0.8f, -0.6f));
            ASSERT_TRUE(p.setStep(1, -1.0f, 0.0f, 1.0f));
            ASSERT_TRUE(p.setStep(2, 1.7f, 0.6f, -1.7f));
            ASSERT_TRUE(p.setStep(3, 0.25f, 1.0f, 0.3f));
        }
        ReferencePattern reference(p, c.ppq, c.k);
        std::vector<float> expected(c.frames);
        for (float& g : expected)
            g = reference.next();
        for (const int block : {1, 7, 32, 512, 4096}) {
            SCOPED_TRACE(testing::Message() << c.bpm << " bpm, " << c.fs << " Hz, note length " << c.noteLength
                                            << ", from " << c.ppq << ", blocks of " << block);
            p.resetPosition();
            const std::vector<float> out = run(p, c.frames, c.ppq, 0.0, block);
            int first = 0;
            while (first < c.frames && std::memcmp(&out[first], &expected[first], sizeof(float)) == 0)
                ++first;
            ASSERT_EQ(first, c.frames) << "first difference at sample " << first << ": " << out[first] << " against "
                                       << expected[first];
        }
    }
}

TEST(DynamicsDpcPatternTest, ResynchronisesFromTheMusicalPosition)
{
    struct Case {
        double ppq;
        int noteLength;
        int step;
        double phase;
    };
    const Case cases[] = {
        {5.75, 1, 3, 0.5},  {5.75, 2, 1, 0.75}, {5.75, 0, 3, 0.0},  {0.0, 0, 0, 0.0},   {2.6, 0, 2, 0.4},
        {-0.25, 0, 3, 0.0}, {-1.5, 2, 2, 0.5},  {-0.75, 1, 2, 0.5}, {-4.0, 2, 0, 0.0}, {-1e-18, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ppq " << c.ppq << ", note length " << c.noteLength);
        CDpcPattern p;
        p.setTempo(120.0f);
        p.setNoteLength(c.noteLength);
        float one;
        p.process(&one, 1, 1000.0, c.ppq);
        const double increment = 1.0 / p.getStepLength();
        EXPECT_NEAR(p.getPosition(), (c.step + c.phase + increment) * 0.25, 1e-6);
    }
}

TEST(DynamicsDpcPatternTest, PreRollPositionsAlwaysGiveStepsZeroToThree)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> position(-1000.0, 0.0);
    for (int i = 0; i < 2000; ++i) {
        CDpcPattern p;
        p.setTempo(97.0f);
        p.setNoteLength(i % 3);
        setFlatSteps(p, -1.0f, -0.5f, 0.5f, 1.0f);
        float out[64];
        p.process(out, 64, -5000.0, position(random));
        ASSERT_GE(p.getPosition(), 0.0f);
        ASSERT_LT(p.getPosition(), 1.0f);
        for (float g : out)
            ASSERT_TRUE(g >= 0.0f && g <= 3.0f);
    }
}

TEST(DynamicsDpcPatternTest, OnlyADiscontinuousSamplePositionResynchronises)
{
    CDpcPattern p;
    p.setTempo(120.0f);
    p.setNoteLength(2); // 22050 samples per step
    float block[100];
    p.process(block, 100, 0.0, 0.0);
    // The next block continues the sample position: the musical position is ignored even though it jumped.
    p.process(block, 100, 100.0, 2.5);
    EXPECT_NEAR(p.getPosition(), 200.0 / 22050 * 0.25, 1e-6);
    // A jump of the sample position takes the musical position.
    p.process(block, 100, 90000.0, 2.5);
    EXPECT_NEAR(p.getPosition(), (2.5 + 100.0 / 22050) * 0.25, 1e-6);
    // After resetPosition and after a note-length change the next block resynchronises too.
    p.resetPosition();
    p.process(block, 100, 90100.0, 1.0);
    EXPECT_NEAR(p.getPosition(), (1.0 + 100.0 / 22050) * 0.25, 1e-6);
    ASSERT_TRUE(p.setNoteLength(0)); // 5512.5 samples per step
    p.process(block, 100, 90200.0, 1.25);
    EXPECT_NEAR(p.getPosition(), (1.0 + 100.0 / 5512.5) * 0.25, 1e-6);
    EXPECT_FALSE(p.setNoteLength(3));
    EXPECT_FALSE(p.setNoteLength(-1));
    EXPECT_EQ(p.getNoteLength(), 0);
}

// A new pattern, and one whose position was forgotten (a host's resume), take their place from the musical position
// at their next block, whatever sample position it starts at: none continues a block that was not played (the
// positions the forgotten block used to stand for, -1000 and -111, included).
TEST(DynamicsDpcPatternTest, AForgottenPositionIsNeverContinued)
{
    const double ppq = 0.3; // step 1 of sixteenths, 20 % into it
    auto block = [ppq](CDpcPattern& p, double samplePos) {
        std::vector<float> out(200);
        p.process(out.data(), 200, samplePos, ppq);
        return std::make_pair(out, p.getPosition());
    };
    auto setUp = [](CDpcPattern& p) {
        p.setTempo(120.0f);
        setFlatSteps(p, 0.1f, -0.4f, 0.7f, -0.2f);
    };
    CDpcPattern reference;
    setUp(reference);
    const auto expected = block(reference, 5.0e6); // far from anything: resynchronised
    EXPECT_NEAR(expected.second, (1.2 + 200.0 / 5512.5) / 4.0, 1e-6); // step 1, 20 % in, then 200 samples
    for (double at : {-1000.0, -111.0, 0.0}) {
        SCOPED_TRACE(at);
        CDpcPattern fresh;
        setUp(fresh);
        EXPECT_EQ(block(fresh, at), expected) << "a new pattern";
        CDpcPattern resumed;
        setUp(resumed);
        run(resumed, 7000, 2.0, at - 7000.0); // played up to `at`, from another musical position
        resumed.resetPosition();
        EXPECT_EQ(block(resumed, at), expected) << "a pattern whose position was forgotten";
    }
}

TEST(DynamicsDpcPatternTest, TempoGuards)
{
    CDpcPattern p;
    EXPECT_FALSE(p.setTempo(0.0f));
    EXPECT_FALSE(p.setTempo(-120.0f));
    EXPECT_FALSE(p.setTempo(std::nanf("")));
    EXPECT_EQ(p.getTempo(), 30.0f);
    EXPECT_EQ(p.getStepLength(), 22050.0);
    EXPECT_FALSE(p.setSampleRate(0.0f));

    // An absurd tempo still gives steps of at least one sample, and the pattern keeps cycling (each one-sample
    // step lies wholly in the cross-fade toward the next).
    ASSERT_TRUE(p.setTempo(1e9f));
    EXPECT_EQ(p.getStepLength(), 1.0);
    setFlatSteps(p, 0.1f, 0.2f, 0.3f, 0.4f);
    const std::vector<float> out = run(p, 12);
    for (int i = 0; i < 12; ++i) {
        EXPECT_NEAR(out[i], 1.0f + 0.1f * ((i + 1) % 4 + 1), 1e-3f) << i;
        if (i >= 4) {
            EXPECT_EQ(out[i], out[i - 4]);
        }
    }
    // A tempo change inside a step never throws the cross-fade out of its range.
    CDpcPattern q;
    q.setTempo(60.0f);
    setFlatSteps(q, 0.5f, -0.5f, 0.5f, -0.5f);
    std::vector<float> curve = run(q, 5000);
    q.setTempo(400.0f);
    float more[2000];
    q.process(more, 2000, 5000.0, 0.0);
    for (float g : more)
        ASSERT_TRUE(g >= 0.75f && g <= 1.5f) << g;
}

TEST(DynamicsDpcPatternTest, ProcessAllocatesNothing)
{
    CDpcPattern p;
    p.setTempo(120.0f);
    setFlatSteps(p, 0.2f, -0.3f, 0.9f, -1.0f);
    std::vector<float> out(512);
    AllocationCounter allocations;
    for (int block = 0; block < 100; ++block) {
        if (block % 10 == 0)
            p.resetPosition();
        p.process(out.data(), 512, block * 512.0, block * 0.01);
    }
    EXPECT_EQ(allocations.count(), 0u);
}

// ---- Chunk ----

struct Record {
    int32_t noteLength;
    float values[12];
};

std::vector<uint8_t> makeRecord(int32_t noteLength, const float (&values)[12], int size = 52)
{
    std::vector<uint8_t> bytes(52);
    std::memcpy(bytes.data(), &noteLength, 4);
    std::memcpy(bytes.data() + 4, values, 48);
    bytes.resize(size);
    return bytes;
}

// A pattern chunk packed by hand with the given ident and "data" payload.
std::vector<uint8_t> packChunk(const char* ident, const std::vector<uint8_t>& record)
{
    Norix::CPresetChunk chunk;
    chunk.setIdent(ident);
    chunk.setCompression(true);
    chunk.addChunk("data", record.data(), static_cast<int>(record.size()));
    void* out = nullptr;
    const int size = chunk.build(&out);
    const uint8_t* bytes = static_cast<const uint8_t*>(out);
    return std::vector<uint8_t>(bytes, bytes + size);
}

void expectSteps(const CDpcPattern& p, const float (&values)[12])
{
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(p.getStep(s).level, values[3 * s]);
        EXPECT_EQ(p.getStep(s).curve, values[3 * s + 1]);
        EXPECT_EQ(p.getStep(s).end, values[3 * s + 2]);
    }
}

const float kValues[12] = {0.5f, -0.25f, 0.75f, -1.0f, 0.0f, -0.5f, 1.0f, 2.0f, 0.0f, 0.125f, -3.0f, 0.25f};

TEST(DynamicsDpcPatternTest, ChunkHoldsTheFiftyTwoByteRecord)
{
    CDpcPattern p;
    p.setTag(0x50415432); // 'PAT2'
    p.setNoteLength(1);
    for (int s = 0; s < 4; ++s)
        p.setStep(s, kValues[3 * s], kValues[3 * s + 1], kValues[3 * s + 2]);
    void* data = nullptr;
    const int size = p.saveChunk(&data);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);

    Norix::CPresetChunk container;
    container.setIdent("enckeyPAT2");
    ASSERT_EQ(container.load(saved.data(), size), Norix::CPresetChunk::kLoadOk);
    EXPECT_EQ(container.getEntryCount(), 1);
    void* record = nullptr;
    ASSERT_EQ(container.findChunk("data", &record), 52);
    EXPECT_EQ(std::memcmp(record, makeRecord(1, kValues).data(), 52), 0);

    // Same tag, band -1: loaded as saved, position forgotten.
    CDpcPattern same;
    same.setTag(0x50415432);
    ASSERT_TRUE(same.loadChunk(saved.data(), size, -1));
    expectSteps(same, kValues);
    EXPECT_EQ(same.getNoteLength(), 1);

    // Another band's pattern: refused under its own ident, accepted with a band number.
    CDpcPattern other;
    other.setTag(0x50415434); // 'PAT4'
    EXPECT_FALSE(other.loadChunk(saved.data(), size, 0));
    EXPECT_EQ(other.getStep(0).level, 0.0f);
    ASSERT_TRUE(other.loadChunk(saved.data(), size, 4));
    expectSteps(other, kValues);
    EXPECT_EQ(other.getTag(), 0x50415434u);

    // Saving again gives the same bytes.
    void* again = nullptr;
    ASSERT_EQ(same.saveChunk(&again), size);
    EXPECT_EQ(std::memcmp(again, saved.data(), size), 0);
}

TEST(DynamicsDpcPatternTest, DefaultTagChunk)
{
    CDpcPattern p;
    p.setNoteLength(2);
    void* data = nullptr;
    const int size = p.saveChunk(&data);
    ASSERT_GT(size, 0);
    EXPECT_EQ(std::strncmp(static_cast<const char*>(data), "enckeyPATT", 20), 0);
    const std::vector<uint8_t> saved(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    CDpcPattern q;
    EXPECT_TRUE(q.loadChunk(saved.data(), size, 2));
    EXPECT_EQ(q.getNoteLength(), 2);
}

TEST(DynamicsDpcPatternTest, BadChunksAreRefusedAndChangeNothing)
{
    CDpcPattern p;
    p.setNoteLength(1);
    p.setStep(0, 0.3f, 0.0f, 0.3f);
    auto unchanged = [&p] {
        EXPECT_EQ(p.getStep(0).level, 0.3f);
        EXPECT_EQ(p.getStep(1).level, 0.0f);
        EXPECT_EQ(p.getNoteLength(), 1);
    };

    const std::vector<uint8_t> shortRecord = packChunk("enckeyPATT", makeRecord(2, kValues, 51));
    EXPECT_FALSE(p.loadChunk(shortRecord.data(), static_cast<int>(shortRecord.size()), -1));
    unchanged();

    float infinite[12] = {};
    infinite[4] = INFINITY;
    const std::vector<uint8_t> notFinite = packChunk("enckeyPATT", makeRecord(2, infinite));
    EXPECT_FALSE(p.loadChunk(notFinite.data(), static_cast<int>(notFinite.size()), -1));
    unchanged();

    const std::vector<uint8_t> foreign = packChunk("enckeyXYZW", makeRecord(2, kValues));
    EXPECT_FALSE(p.loadChunk(foreign.data(), static_cast<int>(foreign.size()), 1));
    unchanged();

    std::vector<uint8_t> good = packChunk("enckeyPATT", makeRecord(2, kValues));
    for (int cut : {0, 10, 43, static_cast<int>(good.size()) - 1}) {
        EXPECT_FALSE(p.loadChunk(good.data(), cut, -1)) << cut;
        unchanged();
    }
    std::vector<uint8_t> damaged = good;
    for (size_t i = 44; i < damaged.size(); ++i)
        damaged[i] ^= 0x5a;
    EXPECT_FALSE(p.loadChunk(damaged.data(), static_cast<int>(damaged.size()), -1));
    unchanged();
    EXPECT_FALSE(p.loadChunk(nullptr, 100, -1));
    unchanged();

    // A longer record is read for its first 52 bytes; a stored note length of 7 keeps the present one.
    std::vector<uint8_t> longRecord = makeRecord(7, kValues);
    longRecord.resize(60, 0xee);
    const std::vector<uint8_t> seven = packChunk("enckeyPATT", longRecord);
    ASSERT_TRUE(p.loadChunk(seven.data(), static_cast<int>(seven.size()), -1));
    expectSteps(p, kValues);
    EXPECT_EQ(p.getNoteLength(), 1);
}

} // namespace
