#include "framework/TempoTiming.h"

#include <gtest/gtest.h>

namespace {

TEST(TempoTiming, SamplesToNextBeat)
{
    struct Case {
        double tempo, ppq, rate;
        int expected;
    };
    const Case cases[] = {
        {120.0, 1.0, 44100.0, 22050},   // on a beat: a whole beat
        {120.0, 0.5, 44100.0, 11025},
        {5.0, 0.5, 44100.0, 132300},    // tempo floor of 10 bpm: 264600 - 132300
        {120.0, -0.25, 44100.0, 27562}, // negative remainder keeps the C sign rule
        {120.0, 1.0, 0.0, 0},           // no sample rate: no distance
        {120.0, 1e300, 44100.0, 0},     // position out of reach
    };
    for (const Case& c : cases)
        EXPECT_EQ(Norix::samplesToNextBeat(c.tempo, c.ppq, c.rate), c.expected) << c.tempo << " " << c.ppq;
}

TEST(TempoTiming, SamplesToNextNote)
{
    struct Case {
        double pos, tempo, rate;
        int type, expected;
    };
    const Case cases[] = {
        {0.0, 120.0, 48000.0, 5, 0},        // 3000 samples: on a boundary
        {0.0, 120.0, 44100.0, 5, 2756},     // 2756.25 samples
        {4500.0, 120.0, 48000.0, 5, 1500},
        {1000.0, 120.0, 48000.0, 0, 95000}, // four beats = 96000 samples
        {-500.0, 120.0, 48000.0, 5, 0},     // before the start: the first boundary
        {100.0, 0.0, 48000.0, 5, 0},        // no tempo
        {100.0, 120.0, 48000.0, 9, 23900},  // unknown type: one beat
    };
    for (const Case& c : cases)
        EXPECT_EQ(Norix::samplesToNextNote(c.pos, c.tempo, c.rate, c.type), c.expected) << c.pos << " " << c.type;
    EXPECT_EQ(Norix::noteLengthInBeats(3), 0.5);
}

} // namespace
