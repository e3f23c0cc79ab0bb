// The built plug-in's editor on an X server of the test's own: the server and a client that plays the host (its
// top-level window) and the user (XTEST), the editor's headless rendering of the same state for comparison, where a
// knob, the preset controls and the system page's folder row of the editor lie, a host that hands the keyboard
// focus to the window it embedded, and the user's part in the menus and message boxes the editor opens.
#pragma once

#include "platform/plat_msgbox.h"
#include "tests/support/x11/XvfbServer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CMBCPlugin;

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
// The centre of the knob bound to the parameter of id parameterId (its tag), as the headless editor lays it out;
// tag -1 when the editor shows none.
KnobSpot knobOf(int parameterId);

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

// Where the multiband display's handles lie (window pixels), as the headless editor lays them out in a fresh effect,
// and the host indices of the parameters they move: the lowest crossover line (the low split), the second band's
// area (the low and the middle split) and the first band's gain line (its output gain).
struct DisplaySpots {
    int crossoverX = -1, crossoverY = -1;
    int areaX = -1, areaY = -1;
    int gainX = -1, gainY = -1;
    int lowSplit = -1, midSplit = -1, firstBandGain = -1;
    // The window x of 100 Hz and of 1 kHz on the display's frequency axis (which is logarithmic).
    double x100Hz = 0.0, x1kHz = 0.0;
    // A spot of the display's top bar between its items: a click there presses nothing.
    int emptyTopBarX = -1, emptyTopBarY = -1;
    // The middle of the display's Mute/Solo strip.
    int stripX = -1, stripY = -1;
    // The window x of a frequency.
    int xOf(double hz) const { return static_cast<int>(std::lround(x100Hz + (x1kHz - x100Hz) * std::log10(hz / 100.0))); }
};
const DisplaySpots& displaySpots();

// The first on/off switch (or power button) of the editor bound to a host-visible parameter: its centre (window
// pixels) and the parameter's host index (-1 when the editor shows none).
struct SwitchSpot {
    int x = 0;
    int y = 0;
    int hostIndex = -1;
};
SwitchSpot firstSwitch();
// The first button bar of the editor bound to a parameter: the centre of a button of it that is not the selected
// one, and the parameter's host index (-1 for a parameter hosts do not see); found false when the editor shows none.
struct ButtonBarSpot {
    bool found = false;
    int x = 0;
    int y = 0;
    int hostIndex = -1;
};
ButtonBarSpot firstButtonBar();

// A rectangle of window pixels, half-open.
struct Area {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// A point of the editor's window (window pixels).
struct Spot {
    int x = 0;
    int y = 0;
};

// Where the preset controls and the system page's rows lie, as the headless editor lays them out: the preset name
// field, the centres of the preset browser's next and menu buttons, of the preset menu button ("PRESETS"), of the
// system page's button, of the folder row's "Change" and of two dials of the page.
struct EditorSpots {
    Area name;
    Spot browserNext;
    Spot browserMenu;
    Spot presetMenu;
    Spot systemButton;
    Spot changeFolder;
    // The knobs of the system page's output gain dial and of its limiter row's release dial, and the host indices of
    // their parameters.
    Spot outputGainDial;
    Spot limiterReleaseDial;
    int outputGainIndex = -1;
    int limiterReleaseIndex = -1;
    // The next buttons of band 1's compressor and DPC preset browsers; the second shows once band 1's DPC view does,
    // which the DPC button of its display-type bar selects.
    Spot compBrowserNext;
    Spot dpcTab;
    Spot dpcBrowserNext;
};
// The value of a band's display type that shows its DPC view.
constexpr int kBandDpcView = 2;
const EditorSpots& editorSpots();
// Where "Rename Preset" lies in the window of a preset menu (the preset menu button's and the preset browser's
// menus begin with the same entries).
Area renamePresetEntry();
// Writes the state of a fresh effect as the whole preset name (a file of the whole presets' folder) under the preset
// folder the plug-in takes (in the test program's home sandbox); prepare, when given, sets the effect up first, and
// the file holds the effect as it leaves it. False when it could not.
bool writeWholePreset(const std::string& name, const std::function<void(CMBCPlugin&)>& prepare = nullptr);
// The kinds of preset file, each in a folder of its own: whole presets, band compressor and band DPC presets.
enum class PresetKind { Whole, BandComp, BandDpc };
// writeWholePreset for a kind; a band's preset is band 1's settings of the effect.
bool writePreset(PresetKind kind, const std::string& name, const std::function<void(CMBCPlugin&)>& prepare);
// Empties the whole presets' folder the plug-in takes (its files and category folders, whatever earlier tests of the
// program left there), so that the preset browser lists only the presets written after it. False when it could not,
// or when the folder does not lie in the home sandbox.
bool clearWholePresets();
// clearWholePresets for a kind's folder.
bool clearPresets(PresetKind kind);

// Pixels that differ between two renderings of the editor's size; the second form counts only those inside the
// rectangle (window pixels, half-open).
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b);
int differingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Area& area);
// The master Dry/Wet dial with its value plate.
Area masterDryWetArea();

// Calls step every few milliseconds for at least ms milliseconds of wall time (the editor's timers run on the real
// clock in a host).
void idleFor(int ms, const std::function<void()>& step);

// A host that hands the keyboard focus on to the window it embedded, as some do: its window takes the focus at
// once (as a window manager gives it to the active window), and whenever the focus comes to its window, in any
// mode (also back from another client's keyboard grab, as when a pop-up menu closes), it hands it to its first
// child. It speaks through the test's client; serve takes the host's events and answers them.
class FocusingHost {
public:
    FocusingHost(TestX11::Client& client, uint32_t window);
    void serve();
    // Times the focus was handed on.
    int handedOn() const { return handedOn_; }

private:
    TestX11::Client& client_;
    uint32_t window_;
    int handedOn_ = 0;
};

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
    // the moves, then until ended answers true (the host heard the drag end).
    void dragKnob(uint32_t hostWindow, const std::function<void()>& step, const std::function<bool()>& ended);
    // Clicks spot of the editor in the host's window and plays the user's part after it on a thread of its own,
    // while this thread calls step until the user is through (what the click opens, a menu, a dialog or a message
    // box, runs its modal loop inside step until the user ends it).
    void clickAsUser(uint32_t hostWindow, Spot spot, const std::function<void()>& user,
                     const std::function<void()>& step);
    // Clicks spot (a pop-up menu opens there) and, as the user, the menu's entry that lies at entry in the menu's
    // window. False when no menu came or it did not close.
    bool chooseFromMenu(uint32_t hostWindow, Spot spot, Area entry, const std::function<void()>& step);
    // As the user: waits for the message box request shows (a dialog window titled with its caption, of the size
    // its layout gives, so of its text) and clicks its first button. False when no such box came or it did not go.
    bool answerBox(const PlatMsgBoxRequest& request);
    // The text field open in editorWindow (the window the editor draws in), inside area when one is given, showing a
    // selection (drawn only while the field holds the keyboard focus, so the keys typed from now on reach it),
    // calling step until it does; 0 when none came.
    uint32_t waitForSelectedField(uint32_t editorWindow, const Area* area, const std::function<void()>& step);
    // The text field open over the preset name in editorWindow, showing its text all selected; 0 when none came.
    uint32_t waitForNameField(uint32_t editorWindow, const std::function<void()>& step);
    // As the user, types text (ASCII, at least one character) into field, which shows its text all selected,
    // calling step until the field has taken every key: the first key types over the selection, and once none
    // shows, the others follow and Shift+Left after them selects the last character. False when a step did not
    // show.
    bool typeIntoField(uint32_t field, const std::string& text, const std::function<void()>& step);
    // With the editor open in the host's window (drawing in editorWindow) and focusing serving the host inside
    // step: the browser's next button makes a preset current, Rename Preset is chosen from the menu at menu, and the
    // name field opens over the name, selected, the host hands the focus on as the menu closes, and the field stays
    // open with the focus.
    void expectRenameFieldOpens(uint32_t editorWindow, Spot menu, const FocusingHost& focusing,
                                const std::function<void()>& step);

    TestX11::XvfbServer server;
    TestX11::Client client;
    uint32_t host = 0;
    int baseClients = 0; // the server counts itself and this test's client
};

} // namespace EditorX11
