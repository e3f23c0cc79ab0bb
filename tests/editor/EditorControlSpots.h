// Where the controls that hold a press lie in the open editor (window pixels): a band's knob, a band's threshold
// slider, the multiband display's lowest crossover line, a dial of the system page, and spots of the display that
// press nothing; with the id of the parameter each sets.
#pragma once

#include "toolkit/base/VestoGeometry.h"

class CMBCEditor;

namespace EditorTest {

struct ControlSpot {
    bool found = false;
    int x = -1;
    int y = -1;
    int parameterId = -1;
};

// The centre of the knob bound to parameterId (its tag).
ControlSpot knobSpot(CMBCEditor& editor, int parameterId);
// The centre of the mouseable area of the horizontal slider bound to parameterId.
ControlSpot sliderSpot(CMBCEditor& editor, int parameterId);
// A point of the lowest crossover line's handle, a fifth of its height above its bottom (the low split).
ControlSpot crossoverSpot(CMBCEditor& editor);
// The centre of the output gain row's dial of the system page (found only while the page is shown).
ControlSpot outputGainDialSpot(CMBCEditor& editor);
// The centre of the limiter row's release dial of the system page (found only while the page is shown).
ControlSpot limiterReleaseDialSpot(CMBCEditor& editor);
// The centre of the display's Mute/Solo strip.
ControlSpot muteSoloStripSpot(CMBCEditor& editor);
// A spot of the display's top bar between its items (a click there presses nothing).
CViewPoint emptyTopBarSpot(CMBCEditor& editor);

} // namespace EditorTest
