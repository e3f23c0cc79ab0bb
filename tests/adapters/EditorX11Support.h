// The built plug-in's editor on an X server of the test's own: the server and a client that plays the host (its
// top-level window) and the user (XTEST), the editor's headless rendering of the same state for comparison, and
// where a knob of the editor lies.
#pragma once

#include "tests/support/x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace EditorX11 {

constexpr int kEditorWidth = 838;
constexpr int kEditorHeight = 727;

// The editor as it draws headless right after opening, in a fresh effect: 0xRRGGBB per pixel, row by row.
const std::vector<uint32_t>& headlessRendering();

// The centre of the first knob of the editor (window pixels), as the headless editor lays it out.
struct KnobSpot {
    int x = 0;
    int y = 0;
    int tag = -1;
};
KnobSpot firstKnob();

// The first value readout of the editor (a text edit bound to a host-visible parameter, shown above a dial): its
// centre (window pixels), its parameter's host index, a text to type into it (the value text of the middle of the
// parameter's range, in ASCII) and the normalized value the parameter takes from that text.
struct ReadoutSpot {
    int x = 0;
    int y = 0;
    int hostIndex = -1;
    std::string typed;
    float normalized = 0.0f;
};
ReadoutSpot firstReadout();

// Pixels that differ between two renderings of the editor's size; the second form counts only those inside the
// rectangle (window pixels, half-open).
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
struct Area {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Area& area);
// The master Dry/Wet dial with its value plate.
Area masterDryWetArea();

// Calls step every few milliseconds for at least ms milliseconds of wall time (the editor's timers run on the real
// clock in a host).
void idleFor(int ms, const std::function<void()>& step);

class EditorX11Test : public ::testing::Test {
protected:
    // Starts the server (the test is skipped, saying why, when Xvfb cannot start), connects the client and makes
    // the host's top-level window.
    void SetUp() override;

    // Waits (calling step) until window has a viewable child of the editor's size; 0 when none came.
    uint32_t waitForEditorChild(uint32_t window, const std::function<void()>& step);
    // Reads the child's pixels back (calling step until they are drawn, i.e. equal the headless rendering or the
    // time is up), saves them as PNG under name and expects them to equal the headless rendering.
    void expectDrawnAsHeadless(uint32_t child, const std::function<void()>& step, const std::string& pngName);
    // Waits until window has no child and the server no client but the test's own (the plug-in's requests reach
    // the server on its own connection, in its own time), then expects both.
    void expectNothingLeft(uint32_t window);
    // Drags the knob of the headless layout in the host's window with the pointer (XTEST), calling step between
    // the moves.
    void dragKnob(uint32_t hostWindow, const std::function<void()>& step);

    TestX11::XvfbServer server;
    TestX11::Client client;
    uint32_t host = 0;
    int baseClients = 0; // the server counts itself and this test's client
};

} // namespace EditorX11
