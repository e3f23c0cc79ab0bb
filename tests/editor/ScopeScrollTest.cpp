// The envelope scope's scrolled redraw: after each feed, the picture of a history that moved its images and drew
// only the strips equals, byte for byte, the picture of a history fed the same and redrawn whole, over windows
// that complete from none to many points per draw, widths, rates, glow on and off (and switched between scrolls:
// the whole redraw renews everything the scrolls keep), loud, clipped and silent stretches, and scrolls that slide
// the images' window to their rows' very end and move it back to their start. And the push's answer, whether the
// picture changes: a point completed and the history moved, or the image is still to be drawn whole.
#include "editor/scopes/ScopeEnvelopeHistory.h"
#include "editor/scopes/ScopeGainHistory.h"
#include "support/MeterViewsSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace MeterTest;

namespace {

// A deterministic signal: bursts of a sine whose level wanders (now and then past full scale, now and then
// silent), with a little noise.
class TestSignal {
public:
    explicit TestSignal(uint32_t seed, double frequency) : state_(seed), step_(frequency / 44100.0) {}
    void fill(std::vector<float>& block)
    {
        for (float& v : block) {
            if (--untilChange_ <= 0) {
                untilChange_ = 200 + static_cast<int>(next() % 6000);
                const uint32_t kind = next() % 8;
                target_ = kind == 0 ? 0.0 : (kind == 1 ? 1.6 : static_cast<double>(next() % 1000) / 1000.0);
            }
            level_ += (target_ - level_) * 0.002;
            phase_ += step_;
            const double noise = (static_cast<double>(next() % 2001) - 1000.0) / 40000.0;
            v = static_cast<float>(level_ * std::sin(2.0 * 3.141592653589793 * phase_) + noise * level_);
        }
    }

private:
    uint32_t next()
    {
        state_ = state_ * 1664525u + 1013904223u;
        return state_ >> 8;
    }
    uint32_t state_;
    double step_;
    double phase_ = 0.0;
    double level_ = 0.0;
    double target_ = 0.5;
    int untilChange_ = 0;
};

bool sameImage(const CanvasImage& a, const CanvasImage& b, int* firstColumn)
{
    if (a.width != b.width || a.height != b.height)
        return false;
    for (int y = 0; y < a.height; ++y) {
        for (uint32_t x = 0; x < a.width; ++x) {
            if (std::memcmp(a.row(y) + 4 * x, b.row(y) + 4 * x, 4) != 0) {
                *firstColumn = static_cast<int>(x);
                return false;
            }
        }
    }
    return true;
}

} // namespace

TEST(ScopeScrollTest, ScrolledPictureEqualsTheWholeRedraw)
{
    const struct {
        int width, height;
        float rate, window;
        bool glowOff;
        int steps;
        int switchGlowEvery = 0; // steps between switches of the glow, 0 none
        double frequencyA = 91.0, frequencyB = 57.0;
        // Least moves of the window back to its rows' start, and whether a scroll must end the window exactly at
        // the rows' end (before a move back).
        int movesBack = 0;
        bool landsAtEnd = false;
    } cases[] = {
        {179, 88, 44100.0f, 2300.0f, false, 60}, // the editor's default: about two points per draw
        {179, 88, 44100.0f, 2300.0f, true, 60},
        {179, 88, 96000.0f, 700.0f, false, 40},  // several points per draw
        {179, 88, 48000.0f, 250.0f, true, 40, 0, 91.0, 57.0, 4}, // many
        {179, 88, 44100.0f, 50.0f, false, 30},   // often more than the strips allow: whole redraws between
        {179, 88, 44100.0f, 50000.0f, false, 40}, // a point only every few draws
        {120, 64, 44100.0f, 1500.0f, false, 40},
        {300, 50, 44100.0f, 3000.0f, true, 40},
        {179, 88, 44100.0f, 2300.0f, false, 80, 13},
        {120, 64, 48000.0f, 700.0f, true, 50, 7, 91.0, 57.0, 2}, // moves back with the glow off and on
        // Slow sines: each point's extremes far from its neighbours', steep segments whose inner joins reach
        // furthest beside the strips.
        {179, 88, 44100.0f, 2300.0f, false, 60, 0, 19.0, 7.0},
        {120, 64, 48000.0f, 900.0f, true, 50, 0, 23.0, 11.0},
        // At most one point per draw (2002 samples a point, blocks of 1102 to 2001): the window steps to the rows'
        // very end before each move back.
        {120, 64, 44100.0f, 5450.0f, false, 400, 0, 91.0, 57.0, 2, true},
        {120, 64, 44100.0f, 5450.0f, true, 400, 0, 91.0, 57.0, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.rate << " Hz, " << c.window
                                        << " ms, glow " << (c.glowOff ? "off" : "on"));
        Surface surface;
        ScopeEnvelopeHistory scrolled, whole;
        for (ScopeEnvelopeHistory* h : {&scrolled, &whole}) {
            h->setSampleRate(c.rate);
            h->setWindow(c.window);
            h->setGlowOff(c.glowOff);
            h->draw(surface.context(), CViewRect(0, 0, c.width, c.height)); // sizes
        }
        TestSignal signalA(17u + static_cast<uint32_t>(c.width), c.frequencyA), signalB(5u, c.frequencyB);
        int scrolls = 0, movesBack = 0, landingsAtEnd = 0;
        bool glowOff = c.glowOff;
        for (int step = 0; step < c.steps; ++step) {
            if (c.switchGlowEvery > 0 && step > 0 && step % c.switchGlowEvery == 0) {
                glowOff = !glowOff;
                scrolled.setGlowOff(glowOff);
            }
            // Blocks of a host's tick at the case's rate, of varying length.
            std::vector<float> a(static_cast<size_t>(c.rate / 40.0f) + static_cast<size_t>((step * 397) % 900));
            std::vector<float> b(a.size());
            signalA.fill(a);
            signalB.fill(b);
            for (ScopeEnvelopeHistory* h : {&scrolled, &whole})
                h->push(a.data(), b.data(), static_cast<int>(a.size()));
            whole.setGlowOff(glowOff); // a whole redraw at the next draw
            const int origin = scrolled.getWindowOrigin();
            scrolled.draw(surface.context(), CViewRect(0, 0, c.width, c.height));
            if (scrolled.getWindowOrigin() < origin)
                ++movesBack;
            if (scrolled.getWindowOrigin() == scrolled.getWindowMargin() && origin != scrolled.getWindowMargin())
                ++landingsAtEnd;
            whole.draw(surface.context(), CViewRect(0, 0, c.width, c.height));
            ASSERT_TRUE(whole.wasLastRenderWhole());
            if (!scrolled.wasLastRenderWhole())
                ++scrolls;
            int column = -1;
            ASSERT_TRUE(sameImage(scrolled.getImage(), whole.getImage(), &column))
                << "step " << step << ": the first difference in column " << column;
        }
        EXPECT_GE(movesBack, c.movesBack);
        if (c.landsAtEnd) {
            EXPECT_GT(landingsAtEnd, 0);
        }
        // The cases that allow it scroll (the first draw after sizing is whole).
        if (c.window >= 250.0f && c.window < 50000.0f) {
            EXPECT_GT(scrolls, c.steps / 2);
        }
    }
}

TEST(ScopeScrollTest, PushAnswersWhetherAPointCompleted)
{
    Surface surface;
    ScopeEnvelopeHistory envelopes;
    envelopes.setWindow(2300.0f); // 566 samples per point at 44.1 kHz and 179 columns
    envelopes.draw(surface.context(), CViewRect(0, 0, 179, 88));
    std::vector<float> block(600, 0.25f);
    EXPECT_FALSE(envelopes.push(block.data(), block.data(), 565));
    EXPECT_TRUE(envelopes.push(block.data(), block.data(), 1));
    EXPECT_FALSE(envelopes.push(block.data(), block.data(), 0));
    EXPECT_FALSE(envelopes.push(nullptr, block.data(), 600));
    EXPECT_TRUE(envelopes.push(block.data(), block.data(), 600));
}

// A flat history that takes a point equal to it does not move: the scope need not be drawn.
TEST(ScopeScrollTest, PushAnswersWhetherThePictureChanges)
{
    Surface surface;
    ScopeEnvelopeHistory envelopes;
    envelopes.setWindow(2300.0f); // 566 samples per point at 44.1 kHz and 179 columns
    envelopes.draw(surface.context(), CViewRect(0, 0, 179, 88));
    const std::vector<float> zeros(566, 0.0f), quarter(566, 0.25f);
    EXPECT_TRUE(envelopes.push(zeros.data(), zeros.data(), 566)) << "the image is still to be drawn";
    envelopes.draw(surface.context(), CViewRect(0, 0, 179, 88));
    EXPECT_FALSE(envelopes.push(zeros.data(), zeros.data(), 566));
    EXPECT_TRUE(envelopes.push(quarter.data(), quarter.data(), 566));
    // Zeros move the history until the quarter point has left it: 179 points.
    for (int point = 1; point <= 179; ++point)
        ASSERT_TRUE(envelopes.push(zeros.data(), zeros.data(), 566)) << point;
    EXPECT_FALSE(envelopes.push(zeros.data(), zeros.data(), 566));
    // Emptied, the image is to be drawn whole again.
    envelopes.reset();
    EXPECT_TRUE(envelopes.push(zeros.data(), zeros.data(), 566));

    // The gain history (200 points of 0 at first) fed no reduction: each point moves it until 200 of them fill it.
    ScopeGainHistory gains;
    const float unity = 1.0f;
    int completed = 0, moved = 0;
    while (completed < 260) {
        const bool changes = gains.push(&unity, 1);
        if (gains.getCollected() == 0) {
            ++completed;
            moved += changes ? 1 : 0;
        } else {
            ASSERT_FALSE(changes);
        }
    }
    EXPECT_EQ(moved, 200);
}
