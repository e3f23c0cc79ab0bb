// A band panel's build: the compressor's and limiter's controls, meters and covers in a container of their own,
// and below it, on the frame, the display-type bar with the scope and DPC areas it switches between, the band's
// cover and its power button. The editor object builds the four panels through it (CMBCEditor::buildBandPanel) and
// keeps the views its feeds reach.
#pragma once

#include "editor/common/EditorBuildPieces.h"
#include "editor/common/EditorLayout.h"

class CAHRDisplay;
class CFrame;
class CMBCPlugin;
class CPresetManager;
class Vesto_ClipLED;
class Vesto_MultiScope;
class Vesto_SimpleLED_VU;

namespace Norix {
class CProperty;
} // namespace Norix

namespace Vesto {
class CViewContainer;
class Vesto_AnimKnob;
} // namespace Vesto

namespace BandPanel {

// What a band panel's build takes from the editor, and the views it gives back.
struct Parts {
    EditorBuild::Kit kit;
    CMBCPlugin* effect = nullptr;
    // The editor's own properties of the band: the band presets' switch, the Dry/Wet dial's active switch ('Bn')
    // and the DPC strength dial's ('Dn').
    Norix::CProperty* presetSwitch = nullptr;
    Norix::CProperty* mixSwitch = nullptr;
    Norix::CProperty* dpcStrengthSwitch = nullptr;
    // The band's compressor and DPC preset managers.
    CPresetManager* compPresets = nullptr;
    CPresetManager* dpcPresets = nullptr;

    // Set by build: the views the editor's meter update, display feed and ratio stepping reach (owned by the
    // frame; null where a view could not be made).
    Vesto::Vesto_AnimKnob* ratioDial = nullptr;
    Vesto_SimpleLED_VU* levelMeter = nullptr;
    Vesto_SimpleLED_VU* compMeter = nullptr;
    Vesto_SimpleLED_VU* limiterMeter = nullptr;
    Vesto_ClipLED* clipLight = nullptr;
    Vesto_MultiScope* scope = nullptr;
    CAHRDisplay* dpcEditor = nullptr;
};

// [UI thread] Band 0..3's panel at column x (209 x band) with the band's parameters at the band-1 id plus
// parameterOffset (19 x band), made by parts' kit. Nothing for another band.
void build(Parts& parts, CFrame* frame, int x, int parameterOffset, int band);

// [UI thread] A 128-frame small dial in container where the layout's band dial row puts it, bound to parameter:
// with a detent at the parameter's default when the row asks for one and, when it asks for a readout, a value
// field above it that shows while "SHOWREADOUTS" is on and takes typed values.
Vesto::Vesto_AnimKnob* addSmallDial(const Parts& parts, Vesto::CViewContainer* container,
                                    const EditorLayout::BandDial& dial, Norix::CProperty* parameter, bool stepped,
                                    Norix::CProperty* activeParameter);

} // namespace BandPanel
