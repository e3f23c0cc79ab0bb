// The spectrum analyser on its own: how pushed samples become frames, the levels a frame reads, the curve's fall per
// paint, the axis and where a tone lands on it at every sample rate, the hand-off of finished frames to the paint,
// the deep copy, the drawn curve by pixels, when a paint would change nothing, and the per-pixel bins kept between
// draws.
#include "canvas/VectorCanvas.h"
#include "editor/multiband/SpectrumView.h"
#include "toolkit/drawing/CPaintContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int N = SpectrumView::kFftSize;

std::vector<float> sine(int count, double cyclesPerSample, double amplitude = 1.0, double phase = 0.0)
{
    std::vector<float> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * cyclesPerSample * i + phase));
    return s;
}

// A sine at the centre of bin k of the analyser.
std::vector<float> binSine(int k, double amplitude = 1.0, int count = N)
{
    return sine(count, static_cast<double>(k) / N, amplitude);
}

std::vector<float> ramp(int count, float start = 0.0f)
{
    std::vector<float> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        s[static_cast<size_t>(i)] = start + static_cast<float>(i);
    return s;
}

// The bin with the highest level of the latest spectrum, below N / 2.
int loudestBin(const SpectrumView& v)
{
    const float* s = v.getLatestSpectrum();
    return static_cast<int>(std::max_element(s, s + N / 2) - s);
}

// The pixel of an axis width pixels wide where the curve of values is highest.
int loudestPixel(const SpectrumView& v, const float* values, int width)
{
    int best = 0;
    for (int i = 1; i < width; ++i)
        if (v.valueAtPixel(values, N / 2, N, i, width) > v.valueAtPixel(values, N / 2, N, best, width))
            best = i;
    return best;
}

// The first pixel at or above hz.
int pixelOf(const SpectrumView& v, float hz, int width)
{
    for (int i = 0; i < width; ++i)
        if (v.frequencyAtPixel(i, width) >= hz)
            return i;
    return width;
}

} // namespace

// 3000 samples into an empty frame: the first 2048 are handed over, the other 952 start the next frame. One
// channel is taken as it is, two as their mean.
TEST(SpectrumViewTest, PushedSamplesMakeFrames)
{
    SpectrumView v(22, 22050);
    const std::vector<float> left = ramp(3000);
    v.pushSamples(left.data(), nullptr, 3000, 0, nullptr);
    ASSERT_TRUE(v.hasPendingFrame());
    EXPECT_TRUE(v.hasNewFrame());
    EXPECT_EQ(v.getWritePosition(), 952);
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(v.getPendingSamples()[i], static_cast<float>(i)) << i;
    for (int i = 0; i < 952; ++i)
        ASSERT_EQ(v.getFrameSamples()[i], static_cast<float>(N + i)) << i;

    // Equal channels give the same values; different ones their mean.
    SpectrumView both(22, 22050);
    const std::vector<float> right = ramp(N, 1000.0f);
    both.pushSamples(left.data(), left.data(), 100, 0, nullptr);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(both.getFrameSamples()[i], left[static_cast<size_t>(i)]);
    both.pushSamples(left.data() + 100, right.data() + 100, N - 100, 0, nullptr);
    ASSERT_TRUE(both.hasPendingFrame());
    for (int i = 100; i < N; ++i)
        ASSERT_EQ(both.getPendingSamples()[i], (left[static_cast<size_t>(i)] + right[static_cast<size_t>(i)]) * 0.5f);
    EXPECT_EQ(both.getWritePosition(), 0);

    // Nothing to push changes nothing.
    both.pushSamples(nullptr, right.data(), 10, 0, nullptr);
    both.pushSamples(left.data(), nullptr, 0, 0, nullptr);
    EXPECT_EQ(both.getWritePosition(), 0);
}

// Levels of one frame: a full-scale sine at a bin centre reads about 12.9 dB there (|X| = 0.5 x 0.42), 20 dB less
// reads 40 less, silence reads -90.
TEST(SpectrumViewTest, LevelsOfAFrame)
{
    const struct {
        double amplitude;
        float expected;
    } cases[] = {{1.0, 12.9f}, {0.1, -27.1f}, {0.0, -90.0f}};
    for (const auto& c : cases) {
        SpectrumView v(22, 22050);
        const std::vector<float> s = binSine(64, c.amplitude);
        v.pushSamples(s.data(), nullptr, N, 0, nullptr);
        ASSERT_TRUE(v.processPending());
        EXPECT_FALSE(v.processPending()); // taken
        EXPECT_NEAR(v.getLatestSpectrum()[64], c.expected, 0.1f) << c.amplitude;
        if (c.amplitude > 0.0) {
            EXPECT_EQ(loudestBin(v), 64);
            EXPECT_LT(v.getLatestSpectrum()[200], c.expected - 60.0f); // the window keeps the tone to its bins
        }
        for (int k = 0; k < N; ++k) {
            ASSERT_GE(v.getLatestSpectrum()[k], -90.0f);
            ASSERT_LE(v.getLatestSpectrum()[k], 100.0f);
        }
    }
    // Samples that are not numbers read as silence and do not stick.
    SpectrumView v(22, 22050);
    std::vector<float> broken = binSine(64);
    broken[100] = NAN;
    v.pushSamples(broken.data(), nullptr, N, 0, nullptr);
    v.paint(nullptr, CViewRect());
    EXPECT_EQ(v.getLatestSpectrum()[64], -90.0f);
    const std::vector<float> s = binSine(64);
    v.pushSamples(s.data(), nullptr, N, 0, nullptr);
    v.paint(nullptr, CViewRect());
    EXPECT_NEAR(v.getDisplayCurve()[64], 12.9f, 0.1f);
}

// The drawn curve rises at once and falls by a tenth of its distance to the latest spectrum on each paint, never
// below -90; a new frame's flag lasts until the next paint.
TEST(SpectrumViewTest, CurveFallsATenthPerPaint)
{
    SpectrumView v(22, 22050);
    EXPECT_EQ(v.getDisplayCurve()[64], -200.0f);
    const std::vector<float> loud = binSine(64);
    v.pushSamples(loud.data(), nullptr, N, 0, nullptr);
    v.paint(nullptr, CViewRect());
    EXPECT_FALSE(v.hasNewFrame());
    const float top = v.getDisplayCurve()[64];
    EXPECT_NEAR(top, 12.9f, 0.1f);
    EXPECT_EQ(v.getDisplayCurve()[300], -90.0f); // -200 rose to the floor at once

    const std::vector<float> silence(N, 0.0f);
    v.pushSamples(silence.data(), nullptr, N, 0, nullptr);
    float expected = top;
    for (int paint = 0; paint < 5; ++paint) {
        v.paint(nullptr, CViewRect());
        expected = expected + 1e-24f + (-90.0f - expected) * 0.1f;
        EXPECT_FLOAT_EQ(v.getDisplayCurve()[64], expected) << paint;
    }
    for (int paint = 0; paint < 2000; ++paint)
        v.paint(nullptr, CViewRect());
    for (int k = 0; k < N; ++k)
        ASSERT_GE(v.getDisplayCurve()[k], -90.0f) << k;
    EXPECT_NEAR(v.getDisplayCurve()[64], -90.0f, 1e-3f);
}

// Two frames finished between two paints: only the second is analysed.
TEST(SpectrumViewTest, OnlyTheNewestFrameIsAnalysed)
{
    SpectrumView v(22, 22050);
    const std::vector<float> first = binSine(50);
    const std::vector<float> second = binSine(100);
    v.pushSamples(first.data(), nullptr, N, 0, nullptr);
    v.pushSamples(second.data(), nullptr, N, 0, nullptr);
    v.paint(nullptr, CViewRect());
    EXPECT_EQ(loudestBin(v), 100);
    EXPECT_LT(v.getLatestSpectrum()[50], -50.0f);
}

// The axis: pixel i of a W-pixel rect lies at minimum x 1.02^(i D); the first pixel at 22 Hz (bin 1.02 at
// 44.1 kHz), the last of 1000 pixels at about 21,900 Hz, the end of the axis one pixel further.
TEST(SpectrumViewTest, AxisEnds)
{
    SpectrumView v(22, 22050);
    EXPECT_FLOAT_EQ(v.frequencyAtPixel(0, 1000), 22.0f);
    EXPECT_NEAR(v.frequencyAtPixel(0, 1000) / (44100.0f / N), 1.02f, 0.005f);
    EXPECT_NEAR(v.frequencyAtPixel(999, 1000), 21900.0f, 30.0f);
    EXPECT_NEAR(v.frequencyAtPixel(1000, 1000), 22050.0f, 2.0f);
    // Equal steps in log frequency.
    const float step = v.frequencyAtPixel(501, 1000) / v.frequencyAtPixel(500, 1000);
    EXPECT_NEAR(v.frequencyAtPixel(11, 1000) / v.frequencyAtPixel(10, 1000), step, 1e-4f);
    // The interpolation between bins follows half a cosine.
    EXPECT_EQ(SpectrumView::interpolationTable(0), 0.0f);
    EXPECT_NEAR(SpectrumView::interpolationTable(32767), 0.5f, 1e-4f);
    EXPECT_NEAR(SpectrumView::interpolationTable(65534), 1.0f, 1e-6f);
    // Bins past the values read -90.
    const std::vector<float> flat(N, 0.0f);
    EXPECT_EQ(v.valueAtPixel(flat.data(), 10, N, 999, 1000), -90.0f);
    EXPECT_EQ(v.valueAtPixel(flat.data(), N / 2, N, 500, 1000), 0.0f);
}

// Bins are placed with the rate of the analysed samples: a 1 kHz tone peaks at the axis's 1 kHz at 44.1, 48 and
// 96 kHz (within the spacing of the bins, 2 pixels on the editor's 570-pixel plot).
TEST(SpectrumViewTest, AToneLandsOnItsFrequencyAtEveryRate)
{
    constexpr int kWidth = 570;
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        SpectrumView v(22, 22050);
        v.setSampleRate(rate);
        const std::vector<float> tone = sine(N, 1000.0 / rate);
        v.pushSamples(tone.data(), tone.data(), N, 0, nullptr);
        v.paint(nullptr, CViewRect());
        const int expected = pixelOf(v, 1000.0f, kWidth);
        EXPECT_NEAR(loudestPixel(v, v.getDisplayCurve(), kWidth), expected, 2) << rate;
        EXPECT_NEAR(v.frequencyAtPixel(loudestPixel(v, v.getDisplayCurve(), kWidth), kWidth), 1000.0f, 30.0f);
    }
    // A rate that is not a positive number is refused.
    SpectrumView v(22, 22050);
    v.setSampleRate(0.0f);
    v.setSampleRate(NAN);
    EXPECT_EQ(v.getSampleRate(), 44100.0f);
}

// A finished frame waits for the paint aside: the next one fills meanwhile without touching it, and the paint
// analyses the frame that finished, not the samples that came after it.
TEST(SpectrumViewTest, AFrameWaitsForThePaintWhileTheNextFills)
{
    SpectrumView v(22, 22050);
    const std::vector<float> tone = binSine(64);
    const std::vector<float> silence(N - 1, 0.0f);
    v.pushSamples(tone.data(), nullptr, N, 0, nullptr);
    v.pushSamples(silence.data(), nullptr, N - 1, 0, nullptr);
    ASSERT_TRUE(v.hasPendingFrame());
    EXPECT_EQ(v.getWritePosition(), N - 1);
    for (int i = 0; i < N; ++i)
        ASSERT_EQ(v.getPendingSamples()[i], tone[static_cast<size_t>(i)]) << i;
    v.paint(nullptr, CViewRect());
    EXPECT_FALSE(v.hasPendingFrame());
    EXPECT_NEAR(v.getLatestSpectrum()[64], 12.9f, 0.1f);
    EXPECT_EQ(v.getWritePosition(), N - 1);
}

// A paint with no finished frame keeps the latest spectrum (the curve goes on falling toward it); the frame that
// finishes later is analysed at the next paint.
TEST(SpectrumViewTest, APaintWithoutAFrameKeepsTheLatestSpectrum)
{
    SpectrumView v(22, 22050);
    const std::vector<float> tone = binSine(64);
    v.pushSamples(tone.data(), nullptr, N - 1, 0, nullptr);
    EXPECT_FALSE(v.processPending());
    v.paint(nullptr, CViewRect());
    EXPECT_EQ(v.getLatestSpectrum()[64], -90.0f);
    v.pushSamples(tone.data() + N - 1, nullptr, 1, 0, nullptr);
    ASSERT_TRUE(v.hasPendingFrame());
    v.paint(nullptr, CViewRect());
    EXPECT_FALSE(v.hasPendingFrame());
    EXPECT_NEAR(v.getDisplayCurve()[64], 12.9f, 0.1f);
    v.paint(nullptr, CViewRect());
    EXPECT_NEAR(v.getLatestSpectrum()[64], 12.9f, 0.1f);
}

// A copy owns its buffers and FFT set-up: it keeps working after the original is gone (nothing is freed twice),
// with the original's curves and colours, and nothing pending.
TEST(SpectrumViewTest, ACopyIsDeep)
{
    auto original = std::make_unique<SpectrumView>(22, 22050);
    original->setLineColor(CRgba(1, 2, 3, 4));
    original->setSampleRate(48000.0f);
    const std::vector<float> tone = binSine(64);
    original->pushSamples(tone.data(), nullptr, N, 0, nullptr);
    original->paint(nullptr, CViewRect());
    original->pushSamples(tone.data(), nullptr, 500, 0, nullptr);
    SpectrumView copy(*original);
    EXPECT_NE(copy.getDisplayCurve(), original->getDisplayCurve());
    EXPECT_NE(copy.getFrameSamples(), original->getFrameSamples());
    original.reset();
    EXPECT_EQ(copy.getLineColor(), CRgba(1, 2, 3, 4));
    EXPECT_EQ(copy.getSampleRate(), 48000.0f);
    EXPECT_NEAR(copy.getDisplayCurve()[64], 12.9f, 0.1f);
    EXPECT_EQ(copy.getWritePosition(), 0);
    const std::vector<float> other = binSine(100);
    copy.pushSamples(other.data(), nullptr, N, 0, nullptr);
    copy.paint(nullptr, CViewRect());
    EXPECT_EQ(loudestBin(copy), 100);
}

// reset and resetPeaks; the optional peak curve holds for ten paints, then falls 5 % of the way per paint.
TEST(SpectrumViewTest, ResetsAndPeakHold)
{
    SpectrumView v(22, 22050);
    const std::vector<float> tone = binSine(64);
    v.pushSamples(tone.data(), nullptr, N, 0, nullptr);
    v.paint(nullptr, CViewRect());
    v.resetPeaks();
    EXPECT_EQ(v.getPeakValues()[64], v.getDisplayCurve()[64]);
    EXPECT_EQ(v.getHoldCounters()[64], 100);

    v.reset();
    EXPECT_EQ(v.getDisplayCurve()[64], -200.0f);
    EXPECT_EQ(v.getPeakValues()[64], -200.0f);
    EXPECT_EQ(v.getHoldCounters()[64], 0);
    EXPECT_EQ(v.getLatestSpectrum()[64], -90.0f);

    v.setPeakCurveEnabled(true);
    v.setPeakBinCount(N / 2);
    v.pushSamples(tone.data(), nullptr, N, 0, nullptr);
    v.paint(nullptr, CViewRect());
    const float held = v.getPeakValues()[64];
    EXPECT_NEAR(held, 12.9f, 0.1f);
    const std::vector<float> silence(N, 0.0f);
    v.pushSamples(silence.data(), nullptr, N, 0, nullptr);
    for (int paint = 0; paint < 9; ++paint)
        v.paint(nullptr, CViewRect());
    EXPECT_EQ(v.getPeakValues()[64], held);
    v.paint(nullptr, CViewRect());
    EXPECT_NEAR(v.getPeakValues()[64], held + (v.getDisplayCurve()[64] - held) * 0.05f, 1e-4f);
}

// The direct analysis writes linear magnitudes: 2 |X[k]| of the windowed frame, 0.42 for a full-scale sine.
TEST(SpectrumViewTest, DirectAnalysisGivesMagnitudes)
{
    SpectrumView v(22, 22050);
    const std::vector<float> tone = binSine(64);
    v.analyse(nullptr, tone.data(), N);
    EXPECT_NEAR(v.getLatestSpectrum()[64], 0.42f, 0.005f);
    EXPECT_GE(v.getLatestSpectrum()[300], 1e-19f);
    // Too few samples: nothing is read.
    v.analyse(nullptr, tone.data(), 10);
    EXPECT_NEAR(v.getLatestSpectrum()[64], 0.42f, 0.005f);
}

// Drawn by pixels: -90 on the bottom edge, 0 dB on the top edge; the area under the curve filled from the fill
// colour at the top to a fifth of its alpha at the bottom, nothing above the curve; an empty rect draws nothing.
TEST(SpectrumViewTest, TheCurveByPixels)
{
    CPaintContext context(nullptr, nullptr, nullptr);
    context.clear();
    SpectrumView v(22, 22050);
    std::vector<float> values(N, -45.0f);
    const CViewRect r(100, 100, 300, 190);
    v.draw(&context, values.data(), N / 2, N, r, true, CRgba(255, 0, 0, 255), CRgba(0, 0, 255, 255));
    // -45 dB: y = floor(190 - 0.5 x 90) + 0.5 = 145.5.
    EXPECT_EQ(context.getPixel(200, 130).alpha, 0);
    EXPECT_GT(context.getPixel(200, 145).red, 200);
    const CRgba high = context.getPixel(200, 150);
    const CRgba low = context.getPixel(200, 188);
    EXPECT_GT(high.blue, 0);
    EXPECT_GT(high.alpha, low.alpha);
    EXPECT_GT(low.alpha, 0);
    EXPECT_EQ(context.getPixel(200, 195).alpha, 0);

    context.clear();
    std::fill(values.begin(), values.end(), 0.0f);
    v.draw(&context, values.data(), N / 2, N, r, false, CRgba(255, 0, 0, 255), CRgba(0, 0, 255, 255));
    EXPECT_GT(context.getPixel(200, 100).red, 200); // 0 dB on the top edge, stroked only
    EXPECT_EQ(context.getPixel(200, 150).alpha, 0);

    context.clear();
    v.draw(&context, values.data(), N / 2, N, CViewRect(100, 100, 100, 190), true, CRgba(255, 0, 0, 255),
           CRgba(0, 0, 255, 255));
    int drawn = 0;
    for (int y = 95; y < 200; ++y)
        for (int x = 95; x < 110; ++x)
            drawn += context.getPixel(x, y).alpha > 0 ? 1 : 0;
    EXPECT_LE(drawn, 2 * 95); // at most the closing segments' hairline
}

// Settled means a paint changes nothing: while not settled every paint moves a curve or a hold; once settled, paints
// leave every curve bit for bit. Silence after a tone settles, with and without the peak curve.
TEST(SpectrumViewTest, SettledWhenAPaintWouldChangeNothing)
{
    for (const bool peaks : {false, true}) {
        SCOPED_TRACE(peaks ? "peak curve" : "no peak curve");
        SpectrumView v(22, 22050);
        v.setPeakCurveEnabled(peaks);
        v.setPeakBinCount(peaks ? N / 2 : 0);
        const std::vector<float> tone = binSine(64);
        v.pushSamples(tone.data(), nullptr, N, 0, nullptr);
        EXPECT_FALSE(v.isSettled()) << "a frame waits";
        v.paint(nullptr, CViewRect());
        const std::vector<float> silence(N, 0.0f);
        v.pushSamples(silence.data(), nullptr, N, 0, nullptr);

        struct State {
            std::vector<float> curve, peaks;
            std::vector<uint8_t> holds;
            bool operator==(const State& o) const
            {
                return std::memcmp(curve.data(), o.curve.data(), sizeof(float) * N) == 0 &&
                       std::memcmp(peaks.data(), o.peaks.data(), sizeof(float) * N) == 0 && holds == o.holds;
            }
        };
        auto state = [&v] {
            return State{std::vector<float>(v.getDisplayCurve(), v.getDisplayCurve() + N),
                         std::vector<float>(v.getPeakValues(), v.getPeakValues() + N),
                         std::vector<uint8_t>(v.getHoldCounters(), v.getHoldCounters() + N)};
        };
        int paints = 0;
        for (; !v.isSettled() && paints < 5000; ++paints) {
            const State before = state();
            v.paint(nullptr, CViewRect());
            ASSERT_FALSE(state() == before) << "paint " << paints << " changed nothing";
        }
        EXPECT_GT(paints, 10);
        ASSERT_LT(paints, 5000);
        const State settled = state();
        for (int paint = 0; paint < 3; ++paint) {
            v.paint(nullptr, CViewRect());
            EXPECT_TRUE(v.isSettled());
        }
        EXPECT_TRUE(state() == settled);
        // A new frame, even of silence, is not settled until painted.
        v.pushSamples(silence.data(), nullptr, N, 0, nullptr);
        EXPECT_FALSE(v.isSettled());
        v.paint(nullptr, CViewRect());
        EXPECT_TRUE(v.isSettled());
    }
}

// The per-pixel bins and interpolation indices are kept between draws: a view drawn at one width and rate after
// another draws, byte for byte, what a view drawing for the first time draws, through changes of the width, the
// rate and both, and back.
TEST(SpectrumViewTest, KeptPixelBinsFollowWidthAndRate)
{
    std::vector<float> values(N);
    for (int k = 0; k < N; ++k)
        values[static_cast<size_t>(k)] = -85.0f + 80.0f * std::fabs(std::sin(0.013f * k)) * std::exp(-0.0015f * k);
    struct Step {
        double width;
        float rate;
    };
    const Step steps[] = {{570, 44100.0f}, {570, 48000.0f}, {300, 48000.0f}, {300, 48000.0f}, {571, 96000.0f},
                          {570, 44100.0f}};
    SpectrumView kept(22, 22050);
    for (const Step& step : steps) {
        SpectrumView fresh(22, 22050);
        kept.setSampleRate(step.rate);
        fresh.setSampleRate(step.rate);
        const CViewRect r(20, 10, 20 + step.width, 200);
        CPaintContext a(nullptr, nullptr, nullptr), b(nullptr, nullptr, nullptr);
        a.clear();
        b.clear();
        kept.draw(&a, values.data(), N / 2, N, r, true, CRgba(255, 0, 0, 255), CRgba(0, 0, 255, 120));
        fresh.draw(&b, values.data(), N / 2, N, r, true, CRgba(255, 0, 0, 255), CRgba(0, 0, 255, 120));
        CanvasImage pixelsA, pixelsB;
        a.getCanvas()->getTargetImage(&pixelsA);
        b.getCanvas()->getTargetImage(&pixelsB);
        for (int y = 0; y < pixelsA.height; ++y)
            ASSERT_EQ(std::memcmp(pixelsA.row(y), pixelsB.row(y), 4 * pixelsA.width), 0)
                << step.width << " px at " << step.rate << " Hz, row " << y;
    }
}
