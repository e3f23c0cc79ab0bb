// Pieces of the bound-control tests: film strips and stacked images made in the test (each frame or image one
// opaque colour of its own, so that the frame a control chose and the alphas it blended are read from pixels),
// colour arithmetic with a tolerance, and a fixture with an open editor, a frame of a known background and the
// edit log the host receives.
#pragma once

#include "tests/toolkit/ControlTestSupport.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace ToolkitTest {

// Frame k's colour: opaque, different for every k below 128, never black.
CRgba frameColour(int k);
// A strip of frames frames, each width x frameHeight and filled with frameColour(k), then extraRows rows of
// trapColour below the last frame (rows no control may show). The caller holds the one reference.
CPngBitmap* makeStrip(int width, int frameHeight, int frames, int extraRows = 0,
                      CRgba trapColour = CRgba(255, 0, 255, 255));
// Images of width x imageHeight stacked in the order given, each filled with its colour.
CPngBitmap* makeStack(int width, int imageHeight, std::initializer_list<CRgba> colours);
// A strip that looks like knobs (a disc with a pointer at the frame's position), for the sample sheet.
CPngBitmap* makeKnobLookStrip(int side, int frames, CRgba background);

// Channel-wise a x (1 - t) + b x t for t = alpha / 255, rounded; alpha 255.
CRgba blendOver(CRgba below, CRgba above, int alpha);
// Channel-wise a x wa / 255 + b x wb / 255, capped at 255 (the additive cross-fade), alpha 255.
CRgba addScaled(CRgba a, int wa, CRgba b, int wb);
// Every colour channel within tolerance (alpha is not compared).
::testing::AssertionResult colourNear(CRgba actual, CRgba expected, int tolerance);

// An editor open on a black frame, with the log the effect (host) writes edits into.
class BoundControlFixture : public ControlFixture {
protected:
    static constexpr CRgba kBack{0, 0, 0, 255};

    void openBlack(int width = 320, int height = 320);
    PlatWindow* window() const { return editor ? editor->window() : nullptr; }
    // The log's edit entries (begin, perform, end) in order.
    std::vector<std::string> edits() const;
    // The log's entries of any kind.
    const Log& all() const { return log; }
    // Forgets what was logged so far.
    void clearLog() { log.clear(); }
    // Draws whatever is dirty now (the idle pass without a timer tick).
    void idleNow();
    // A press, moves by the offsets in turn and a release, as a user's drag.
    void dragBy(int x, int y, std::initializer_list<CViewPoint> moves, unsigned button = kPlatButtonLeft,
                unsigned modifiers = 0);
};

} // namespace ToolkitTest
