/*
 * Builds the stereo demo in one pass per layer: makeDemoSignal sizes the buffer, then drums, bass
 * with chords, and a noise bed are each added onto the samples already there. Only after the last
 * layer is the whole scaled, since the peak of the sum is not known before. Times and phases are
 * computed from the sample rate, so the tune keeps its tempo and pitch at any rate. The noise
 * starts from a fixed seed in each layer that uses it, which makes the result repeatable.
 */
#include "host/audio/DemoSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Host {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A small deterministic noise source.
class Noise {
public:
    // A xorshift step turned into a float from -1 to 1. The state must not be zero: the three
    // shifts would then give zero for ever.
    float next()
    {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return static_cast<float>(state_) / 2147483648.0f - 1.0f;
    }

private:
    uint32_t state_ = 0x2545F491u;
};

// Equal temperament around note 69 at 440 Hz: 57 is twelve semitones lower and gives 220 Hz, 33
// gives 55 Hz.
double noteHz(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// A band-limited-enough sawtooth for a demo: the naive ramp, softened afterwards by a one-pole low-pass.
double saw(double phase)
{
    // Phase counts cycles, not radians, and only its fraction matters, so callers let it grow
    // without wrapping: 1.25 gives 2 * 0.25 - 1 = -0.5.
    return 2.0 * (phase - std::floor(phase)) - 1.0;
}

struct Chord {
    int bass;
    int notes[3];
};

// Am, F, C, G: one chord per bar.
constexpr int kChords = 4;
// MIDI note numbers; in each chord the bass lies two octaves (24) below the first of the notes.
constexpr Chord kProgression[kChords] = {{33, {57, 60, 64}}, {29, {53, 57, 60}}, {36, {60, 64, 67}},
                                           {31, {55, 59, 62}}};

// One noise source serves snare and hi-hat, so changing how many samples either draws changes
// every later noise hit too.
void addDrums(AudioBuffer& audio, double rate, double beatSeconds, int bars)
{
    Noise noise;
    const size_t frames = audio.frames();
    const int beats = bars * 4;
    float* left = audio.channels[0].data();
    float* right = audio.channels[1].data();
    for (int beat = 0; beat < beats; ++beat) {
        // Taken from the beat's index rather than summed, so rounding does not pile up: at 48000
        // Hz and 0.5 s a beat, beat 3 starts at frame 72000.
        const size_t start = static_cast<size_t>(beat * beatSeconds * rate);
        // Kick: a falling sine on every beat.
        double phase = 0.0;
        for (size_t i = start; i < frames && i < start + static_cast<size_t>(0.4 * rate); ++i) {
            const double t = (i - start) / rate;
            // The pitch falls from 160 Hz towards 50 Hz, so the phase has to be summed step by
            // step; multiplying the current frequency by t would give another pitch curve.
            phase += (50.0 + 110.0 * std::exp(-t / 0.035)) / rate;
            const float x = static_cast<float>(0.9 * std::exp(-t / 0.22) * std::sin(kTwoPi * phase));
            left[i] += x;
            right[i] += x;
        }
        // Snare on beats 2 and 4: a noise burst over a short tone, a little right of centre.
        if (beat % 2 == 1) {
            for (size_t i = start; i < frames && i < start + static_cast<size_t>(0.3 * rate); ++i) {
                const double t = (i - start) / rate;
                const double x = 0.45 * std::exp(-t / 0.09) * noise.next() +
                                 0.3 * std::exp(-t / 0.06) * std::sin(kTwoPi * 190.0 * t);
                left[i] += static_cast<float>(0.8 * x);
                right[i] += static_cast<float>(x);
            }
        }
        // Hi-hat on every eighth note: differentiated noise, panned left and right in turn.
        for (int half = 0; half < 2; ++half) {
            const size_t hat = start + static_cast<size_t>(half * 0.5 * beatSeconds * rate);
            float previous = 0.0f;
            // beat * 2 is even, so half alone decides: hats on the beat lean left, those between
            // beats right.
            const bool toLeft = (beat * 2 + half) % 2 == 0;
            for (size_t i = hat; i < frames && i < hat + static_cast<size_t>(0.08 * rate); ++i) {
                const double t = (i - hat) / rate;
                const float n = noise.next();
                // The difference of two samples can reach 2 in magnitude; the factor 0.5 brings it
                // back to 1 at most.
                const float x = static_cast<float>(0.25 * std::exp(-t / 0.02)) * (n - previous) * 0.5f;
                previous = n;
                left[i] += toLeft ? x : 0.6f * x;
                right[i] += toLeft ? 0.6f * x : x;
            }
        }
    }
}

// Phases and filter states run on across notes and bars, so a change of pitch does not make the
// oscillators jump; the envelopes alone start over.
void addBassAndChords(AudioBuffer& audio, double rate, double beatSeconds, int bars)
{
    const size_t frames = audio.frames();
    float* left = audio.channels[0].data();
    float* right = audio.channels[1].data();
    const double barSeconds = 4.0 * beatSeconds;
    const double eighth = 0.5 * beatSeconds;
    double bassPhase = 0.0;
    double bassState = 0.0;
    double chordPhase[3][2] = {};
    double chordState[2] = {};
    // Derived from the rate to keep the cutoff at 300 Hz: at 48000 Hz it is 1 - exp(-0.0393),
    // about 0.0385.
    const double bassCoefficient = 1.0 - std::exp(-kTwoPi * 300.0 / rate);
    const double chordCoefficient = 1.0 - std::exp(-kTwoPi * 1800.0 / rate);
    for (size_t i = 0; i < frames; ++i) {
        const double t = i / rate;
        // Keeps a quotient rounded up at the very end from starting one bar too many.
        const int bar = std::min(static_cast<int>(t / barSeconds), bars - 1);
        const Chord& chord = kProgression[bar % kChords];

        // Bass: eighth notes on the chord's root, each with a short decay.
        const double inNote = std::fmod(t, eighth);
        bassPhase += noteHz(chord.bass) / rate;
        bassState += bassCoefficient * (saw(bassPhase) - bassState);
        const double bass = 0.35 * std::exp(-inNote / 0.18) * bassState;

        // Chords: two slightly detuned saws per note, one per side, swelling in at each bar.
        const double inBar = t - bar * barSeconds;
        const double swell = (1.0 - std::exp(-inBar / 0.15)) * (0.6 + 0.4 * std::exp(-inBar / 1.0));
        double side[2] = {};
        for (int n = 0; n < 3; ++n) {
            for (int s = 0; s < 2; ++s) {
                // A 220 Hz note runs at 219.34 Hz on the left and 220.66 Hz on the right.
                chordPhase[n][s] += noteHz(chord.notes[n]) * (s == 0 ? 0.997 : 1.003) / rate;
                side[s] += saw(chordPhase[n][s]);
            }
        }
        for (int s = 0; s < 2; ++s)
            chordState[s] += chordCoefficient * (side[s] - chordState[s]);

        left[i] += static_cast<float>(bass + 0.06 * swell * chordState[0]);
        right[i] += static_cast<float>(bass + 0.06 * swell * chordState[1]);
    }
}

void addNoiseBed(AudioBuffer& audio, double rate)
{
    Noise noise;
    const double coefficient = 1.0 - std::exp(-kTwoPi * 2000.0 / rate);
    double state[2] = {};
    for (size_t i = 0; i < audio.frames(); ++i) {
        for (int c = 0; c < 2; ++c) {
            // Each channel draws its own samples in turn, so the two sides differ.
            state[c] += coefficient * (noise.next() - state[c]);
            audio.channels[c][i] += static_cast<float>(0.01 * state[c]);
        }
    }
}

} // namespace

AudioBuffer makeDemoSignal(double sampleRate, int bars)
{
    // At least one bar, which also keeps bars - 1 in addBassAndChords from going negative.
    bars = std::max(bars, 1);
    const double beatSeconds = 60.0 / kDemoTempo;
    const size_t frames = static_cast<size_t>(bars * 4 * beatSeconds * sampleRate);
    AudioBuffer audio;
    audio.resize(2, frames, sampleRate);
    addDrums(audio, sampleRate, beatSeconds, bars);
    addBassAndChords(audio, sampleRate, beatSeconds, bars);
    addNoiseBed(audio, sampleRate);

    float peak = 0.0f;
    for (const auto& channel : audio.channels)
        for (float x : channel)
            peak = std::max(peak, std::fabs(x));
    // A buffer without frames, or all zero, has no peak to divide by. Otherwise one factor serves
    // both channels, keeping their balance: the target is about 0.708, so a peak of 1.416 is
    // halved.
    if (peak > 0.0f) {
        const float scale = static_cast<float>(std::pow(10.0, -3.0 / 20.0)) / peak;
        for (auto& channel : audio.channels)
            for (float& x : channel)
                x *= scale;
    }
    return audio;
}

} // namespace Host
