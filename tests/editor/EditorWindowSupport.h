// The whole editor window in the tests: the real effect, loaded by a VST 3 host (a recording callback), with its
// editor open on the headless window (temporary content root, scripted message boxes), a stepped clock driving the idle list, input handed to the window as a back
// end hands it, and the readout line's text.
#pragma once

#include "tests/editor/EditorTestSupport.h"
#include "tests/testhost/RecordingCallback.h"
#include "tests/toolkit/ToolkitTestSupport.h"

#include <string>

namespace EditorTest {

class EditorWindowFixture : public EditorFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Opens the editor (closing it first when open) and lets it paint once.
    void openEditor();
    CFrame* frame() const;
    PlatWindow* window() const;
    // The text the readout line shows (the "READOUT" property's).
    std::string readout() const;
    // A press and release at (x, y).
    void click(int x, int y, unsigned button = kPlatButtonLeft, unsigned modifiers = 0);
    // A press at (x, y), moves to (x + dx, y + dy) in steps of at most 10 pixels, and the release there.
    void dragBy(int x, int y, int dx, int dy, unsigned button = kPlatButtonLeft, unsigned modifiers = 0);
    // A pointer event as a back end hands it to the window; held is what the device reports held before it (-1: not
    // told); a wheel event turns by wheelDelta (120 a notch).
    bool send(PlatInputKind kind, int x, int y, int held, unsigned button = 0, int wheelDelta = 0);
    // The system button pressed once (the page switch).
    void pressSystemButton();
    // The system page shown or hidden (the system button pressed when the page is not as asked).
    void showSystemPage(bool shown);
    // UI steps of 25 ms.
    void pump(int steps = 1);

    ToolkitTest::SteppedClock clock;
    TestHost::RecordingCallback host;
};

} // namespace EditorTest
