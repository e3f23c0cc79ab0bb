// The editor window, view by view: the main window's views, each bound to its parameters, with the four band panels
// (editor/bands/BandPanel.cpp) in their place among them. Positions come from EditorLayout (shared with
// the artwork generator); images are the editor's shared bitmaps. Views are built in drawing order: a later view
// draws above an earlier one.
#include "editor/window/CMBCEditor.h"

#include "editor/bands/BandPanel.h"
#include "editor/common/EditorBuildPieces.h"
#include "editor/common/EditorIds.h"
#include "editor/common/EditorLayout.h"
#include "editor/common/GuiColours.h"
#include "editor/meters/CDualLEDVU.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/presets/CMemorySwitch.h"
#include "editor/presets/CPresetBrowser.h"
#include "editor/system/CSysPageDisplay.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/text/Vesto_ParamDisplay.h"
#include "toolkit/text/Vesto_TextEdit.h"
#include "toolkit/views/CFrame.h"

#include <new>

namespace L = EditorLayout;
using EditorBuild::bitmapHeight;
using EditorBuild::bitmapWidth;
using EditorBuild::dialRecord;
using EditorBuild::place;
using EditorBuild::textEditRecord;
using EditorBuild::toRect;

namespace {

// Strips for the input and output knobs stack this many frames vertically. The build divides the
// strip height by it, so the count has to match the artwork or the knobs show slices of two
// frames.
constexpr int kInputOutputDialFrames = 93;
constexpr float kPanGainDetentWidth = 0.08f;
constexpr CRgba kBlack{0, 0, 0, 255};

} // namespace

// ---- Pieces ----

EditorBuild::Kit CMBCEditor::buildKit()
{
    // The kit carries this editor and the way to its shared bitmaps, so the building functions
    // outside the class can make views on its behalf.
    return EditorBuild::Kit{this, &CMBCEditor::getSharedBitmap};
}

Vesto::Vesto_AnimKnob* CMBCEditor::addLargeDial(Vesto::CViewContainer* container, int x, int y,
                                                Norix::CProperty* parameter, Norix::CProperty* watchedParameter,
                                                bool detent, float detentValue, bool zoomStyle,
                                                Norix::CProperty* activeParameter)
{
    return EditorBuild::addLargeDial(buildKit(), container, x, y, parameter, watchedParameter, detent, detentValue,
                                     zoomStyle, activeParameter);
}

Vesto::CControl* CMBCEditor::addPowerButton(CFrame* frame, Vesto::CViewContainer* container, int x, int y,
                                            Norix::CProperty* parameter)
{
    return EditorBuild::addPowerButton(buildKit(), frame, container, x, y, parameter);
}

// Hands the band's own switches and preset managers to BandPanel::build by address, then keeps the
// views that come back in the same record. It runs inside buildMainWindow while buildGUI holds the
// meter lock, because the pointers stored here are the ones the display code uses.
void CMBCEditor::buildBandPanel(CFrame* frame, int x, int parameterOffset, int band)
{
    // The band indexes every per-band array below, so a bad one has to leave before the first
    // address is taken.
    if (!validBand(band))
        return;
    BandPanel::Parts parts;
    parts.kit = buildKit();
    parts.effect = mbcEffect;
    parts.presetSwitch = &bandPresetSwitches[band];
    parts.mixSwitch = &bandMixSwitches[band];
    // This is the slot updateDpcStrengthSwitches sets to 1 when the band is shown, on and has its
    // DPC on, and to 0 otherwise. The panel gets the editor's own object and not a copy.
    parts.dpcStrengthSwitch = &dpcStrengthSwitches[band];
    parts.compPresets = &bandCompPresetManagers[band];
    parts.dpcPresets = &bandDpcPresetManagers[band];
    BandPanel::build(parts, frame, x, parameterOffset, band);
    // The ratio dials are kept for applyRatioStepping, the other views for showBlock and
    // showMeters. Those readers test each pointer for null, so a view that could not be made is
    // skipped.
    ratioDials[band] = parts.ratioDial;
    bandLevelMeters[band] = parts.levelMeter;
    bandCompMeters[band] = parts.compMeter;
    bandLimiterMeters[band] = parts.limiterMeter;
    bandClipLights[band] = parts.clipLight;
    bandScopes[band] = parts.scope;
    dpcEditors[band] = parts.dpcEditor;
}

// ---- The window ----

void CMBCEditor::buildGUI(CFrame* frame)
{
    // The text is emptied and tied to its property before the frame is tested, so both hold even
    // when there is no frame to build in.
    readoutText[0] = '\0';
    readoutParameter.setUserData(readoutText);
    if (frame == nullptr)
        return;
    // Has to come before the ratio dials are made: parameterChanged passes each stepping change
    // through this object, which applies it at once on the UI thread and otherwise keeps it for
    // idle().
    ratioHandOver.belongToCurrentUi();
    // The feeds stay away while the kept pointers are set.
    meterLock.enter();
    // What the feeds left for an earlier window is not shown in this one.
    displayFrame.discard();
    // Runs with the meter lock held. The feeds only try the lock, so the audio thread drops its
    // readings during the build and never waits. Nothing between enter and leave may return early,
    // or the feeds would stay shut out.
    buildMainWindow(frame);
    // The first block after the build updates the meters at once.
    meterCounter = kMeterCounterStart;
    // Released only after the counter is set, since updateMeters adds to it and clears it under
    // the same lock.
    meterLock.leave();
    // With no effect the rate keeps the value it had before.
    if (mbcEffect != nullptr)
        sampleRate = static_cast<Norix::NorixOS*>(mbcEffect)->getSampleRate();
    frame->setDirty(true);
    // The frame is drawn whole: a mark its making left (before it counted as the UI thread's) would draw it whole
    // again at the first pass that looks for marks.
    frame->takeDirtyMark();
}

// Makes the views from back to front, so moving a block changes what covers what. Some steps also
// depend on earlier ones: the preset browser and the preset menu button both need the name field's
// finished view. Views that later code must reach are stored in members, and the rest are simply
// placed in the frame.
void CMBCEditor::buildMainWindow(CFrame* frame)
{
    frame->setBackground(getSharedBitmap(kBackgroundBitmap));

    // Allocation does not throw here, so the kept pointer may be null, and the code that feeds or
    // hides the panel tests it first.
    multibandDisplay =
        place(nullptr, frame, new (std::nothrow) CMultibandDisplay(toRect(L::kMultibandDisplay), frame, mbcEffect));

    // The system page, hidden until the system button is pressed.
    CSysPageDisplay::CInfo page;
    page.rect = toRect(L::kSystemPage);
    page.propertySource = mbcEffect != nullptr ? mbcEffect->getPropertyManager() : nullptr;
    // The readout display further down is bound to this same property.
    page.readoutParameter = &readoutParameter;
    page.listenedParameter = nullptr;
    page.dialogOwner = nullptr;
    page.effect = mbcEffect;
    page.frame = frame;
    systemPage = place(nullptr, frame, new (std::nothrow) CSysPageDisplay(page));
    if (systemPage != nullptr)
        systemPage->setVisible(false);
    // Must agree with the visibility just set. valueChanged flips this flag and shows either the
    // page or the multiband display, so starting from 0 makes the first press open the page. A
    // rebuilt window starts here too, whatever the earlier one showed.
    systemPageShown = 0;

    // This button is bound to no parameter. It reports to the editor with its tag, and
    // valueChanged ignores every control whose tag differs.
    auto* systemButton = new (std::nothrow)
        Vesto_ActionButton(toRect(L::kSystemButton), this, kSystemPageTag, getSharedBitmap(kSystemButtonBitmap),
                           L::kSystemButtonImage.height, true, 2.0f);
    if (systemButton != nullptr)
        systemButton->setMouseableArea(toRect(L::kSystemButtonMouse));
    place(nullptr, frame, systemButton);

    Vesto_TextObjectConstructorInfo readout;
    readout.kind = 107;
    readout.rect = toRect(L::kReadoutDisplay);
    readout.parameter = &readoutParameter;
    readout.fontColor = kGuiAmber;
    readout.backColor = kBlack;
    readout.transparent = true;
    readout.fontSize = 13;
    readout.horiAlign = 1;
    readout.mouseEnabled = false;
    readout.frame = frame;
    place(nullptr, frame, new (std::nothrow) Vesto::Vesto_ParamDisplay(readout));

    // Input and output sections.
    place(nullptr, frame,
          new (std::nothrow) Vesto_ActionButton(toRect(L::kInputDensitySwitch), effectParameter(MBCParam::kDensityIn),
                                                getSharedBitmap(kVerticalDipBitmap), L::kVerticalDipImage.height,
                                                false, 1.0f));
    place(nullptr, frame,
          new (std::nothrow) Vesto_ActionButton(toRect(L::kOutputDensitySwitch),
                                                effectParameter(MBCParam::kDensityOut),
                                                getSharedBitmap(kVerticalDipBitmap), L::kVerticalDipImage.height,
                                                false, 1.0f));
    CDualLEDVU* meters[2] = {};
    // The rows hold references to the layout's rectangles, not copies. Each meter takes its style
    // from the density parameter that the switch on its side also controls.
    const struct {
        const L::Rect& whole;
        const L::Rect& left;
        const L::Rect& right;
        int styleId;
    } meterRows[2] = {
        {L::kInputMeter, L::kInputMeterLeft, L::kInputMeterRight, MBCParam::kDensityIn},
        {L::kOutputMeter, L::kOutputMeterLeft, L::kOutputMeterRight, MBCParam::kDensityOut},
    };
    for (int i = 0; i < 2; ++i) {
        auto* meter = new (std::nothrow)
            CDualLEDVU(toRect(meterRows[i].whole), toRect(meterRows[i].left), toRect(meterRows[i].right),
                       getSharedBitmap(kLeftVuBitmap), getSharedBitmap(kRightVuBitmap), L::kLedVu.segments,
                       L::kLedVu.pitch, L::kLedVu.firstOffset, L::kLedVu.spare);
        if (meter != nullptr)
            meter->setStyleProperty(effectParameter(meterRows[i].styleId));
        meters[i] = place(nullptr, frame, meter);
    }
    // Row order decides this: row 0 is the input and row 1 the output. showBlock pushes the
    // matching samples into each, so swapping the rows would cross the meters.
    inputMeter = meters[0];
    outputMeter = meters[1];

    // The detent sits at 0.5, the middle of the dial's range. The casts drop any fraction of the
    // layout position, so 12.7 would become 12.
    addLargeDial(nullptr, static_cast<int>(L::kMasterDryWet.x), static_cast<int>(L::kMasterDryWet.y),
                 effectParameter(MBCParam::kMasterDryMix), nullptr, true, 0.5f, false, nullptr);

    // Pan and gain knobs with the gain's value below, input at the left edge, output at the right.
    const struct {
        const L::Point& pan;
        const L::Point& gain;
        const L::Rect& value;
        int panId;
        int gainId;
    } sides[2] = {
        {L::kInputPan, L::kInputGain, L::kInputGainValue, MBCParam::kInputPan, MBCParam::kInputGain},
        {L::kOutputPan, L::kOutputGain, L::kOutputGainValue, MBCParam::kOutputPan, MBCParam::kOutputGain},
    };
    // Each pass makes a pan knob, a gain knob and the gain's value, giving four knobs and two
    // value displays in all.
    for (const auto& side : sides) {
        const struct {
            const L::Point& at;
            int bitmap;
            int id;
            bool gain;
        } knobs[2] = {{side.pan, kPanDialBitmap, side.panId, false}, {side.gain, kGainDialBitmap, side.gainId, true}};
        for (const auto& k : knobs) {
            CPngBitmap* strip = getSharedBitmap(k.bitmap);
            // One frame is as wide as the strip and a 93rd of its height. A strip 3720 high gives
            // 3720 / 93 = 40, which is both the height of the knob's rectangle and the step from
            // frame to frame.
            const double frameHeight = bitmapHeight(strip) / kInputOutputDialFrames;
            const CViewRect rect(k.at.x, k.at.y, k.at.x + bitmapWidth(strip), k.at.y + frameHeight);
            auto* knob = new (std::nothrow)
                Vesto::Vesto_AnimKnob(rect, nullptr, 0, kInputOutputDialFrames, frameHeight, strip,
                                      CViewPoint(0.0, 0.0), effectParameter(k.id));
            if (knob != nullptr) {
                knob->setDetentEnabled(true);
                knob->setDetentValue(0.5f);
                knob->setDetentWidth(kPanGainDetentWidth);
                knob->setCircularHitArea(true);
                // Both knobs get a round hit area, but only the gain knob has its radius set from
                // the layout.
                if (k.gain)
                    knob->setHitRadius(static_cast<int32_t>(L::kGainKnobHitRadius));
            }
            place(nullptr, frame, knob);
        }
        // Bound to the same gain parameter as the knob above it, so the two agree through the
        // parameter and need no link to each other.
        auto* value = new (std::nothrow) Vesto::Vesto_ParamDisplay(toRect(side.value));
        if (value != nullptr) {
            value->setTransparency(true);
            value->setFont(Vesto::defaultFont, 7);
            value->setFontColor(kGuiAmber);
            value->setTwoLines(true);
            value->setParameter(effectParameter(side.gainId));
        }
        place(nullptr, frame, value);
    }

    // The preset name with its browser, then the band panels, then the preset menu button.
    Norix::CProperty* presetName = mbcEffect != nullptr ? &mbcEffect->getPresetNameProperty() : nullptr;
    Vesto::Vesto_TextEdit::CInfo name = textEditRecord(toRect(L::kPresetName), presetName, 14, 30, 14);
    // createView leaves the finished field in name.result. The browser and the preset menu button
    // read it below, so this call has to stay ahead of both.
    createView(&name, nullptr);

    CPresetBrowser::CInfo browser;
    browser.rect = toRect(L::kPresetBrowser);
    browser.effect = mbcEffect;
    browser.menuFrame = frame;
    // The preset menu button gets this same manager, so both controls work on one preset list.
    browser.manager = &presetManager;
    browser.watchedName = presetName;
    browser.previousBitmap = getSharedBitmap(kArrowLeftBigBitmap);
    browser.nextBitmap = getSharedBitmap(kArrowRightBigBitmap);
    browser.menuBitmap = getSharedBitmap(kArrowDownBigBitmap);
    browser.buttonOffsetX = L::kPresetBrowserButtons.x;
    browser.buttonOffsetY = L::kPresetBrowserButtons.y;
    browser.nameField = name.result;
    browser.kind = kBrowserFull;
    createView(&browser, nullptr);

    // Band 2 gets twice the column width and twice the parameter stride; parameterChanged divides
    // by that stride to find the band again. The width is cut to a whole number before
    // multiplying, so a width of 100.5 would put band 2 at 200, not 201.
    for (int band = 0; band < kBandCount; ++band)
        buildBandPanel(frame, static_cast<int>(L::kBandColumnWidth) * band, MBCParam::kBandStride * band, band);

    CPngBitmap* memoryBitmap = getSharedBitmap(kMemoryButtonBitmap);
    CMemorySwitch::CInfo memory;
    // The bitmap stacks two images, so the button takes half its height: 41 gives 20.5, as
    // dividing by 2.0 keeps the fraction.
    memory.rect = CViewRect(L::kPresetMenuButton.x, L::kPresetMenuButton.y,
                            L::kPresetMenuButton.x + bitmapWidth(memoryBitmap),
                            L::kPresetMenuButton.y + bitmapHeight(memoryBitmap) / 2.0);
    memory.effect = mbcEffect;
    memory.bitmap = memoryBitmap;
    memory.mouseArea = toRect(L::kPresetMenuMouse);
    memory.menuFrame = frame;
    memory.manager = &presetManager;
    memory.nameField = name.result;
    memory.nameProperty = presetName;
    createView(&memory, nullptr);

    // Comes last so that the notification is drawn above all the other views of the window.
    buildUpdateNotification(frame);
}

// Does nothing without a frame or a notifier, so a build with no notifier simply has no update
// icon.
void CMBCEditor::buildUpdateNotification(CFrame* frame)
{
    if (frame != nullptr && updateNotifier != nullptr)
        updateNotification = updateNotifier->createViews(frame, CViewPoint(L::kUpdateIcon.x, L::kUpdateIcon.y));
}
