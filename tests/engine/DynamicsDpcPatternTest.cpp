// The DPC pattern judged by its gain curve: step lengths, gain law, flip, shapes, cross-fade, resynchronisation
// from the host's musical position (pre-roll included), tempo guards, and its chunk record.
#include "engine/dynamics/CDpcPattern.h"
#include "framework/CPresetChunk.h"
#include "tests/support/AllocationCounter.h"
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
