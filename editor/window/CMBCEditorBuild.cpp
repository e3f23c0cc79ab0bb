// The editor window, view by view: the main window's views and the four band panels, each bound to its parameters.
// Positions come from EditorLayout (shared with the artwork generator); images are the editor's shared bitmaps.
// Views are built in drawing order: a later view draws above an earlier one, so the covers lie above the controls
// they hide and the power buttons above the covers.
#include "editor/window/CMBCEditor.h"

#include "editor/bands/CAHRDisplay.h"
#include "editor/window/CBlackoutControl.h"
#include "editor/meters/CDualLEDVU.h"
#include "editor/presets/CMemorySwitch.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/presets/CPresetBrowser.h"
#include "editor/system/CSysPageDisplay.h"
#include "editor/window/EditorIds.h"
#include "editor/window/EditorLayout.h"
#include "editor/window/GuiColours.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "editor/window/Vesto_Container.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "editor/bands/Vesto_RatioGraph.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/controls/Vesto_ButtonBar.h"
#include "toolkit/controls/Vesto_HorizontalSlider.h"
#include "toolkit/text/Vesto_ParamDisplay.h"
#include "toolkit/text/Vesto_TextEdit.h"
#include "toolkit/controls/Vesto_VectorOnOffSwitch.h"

#include <new>

namespace L = EditorLayout;

namespace {

constexpr int kDialFrames = 128;
constexpr int kInputOutputDialFrames = 93;
constexpr float kDialDetentWidth = 0.07f;
constexpr float kPanGainDetentWidth = 0.08f;
constexpr float kDialZoomFactor = 10.0f;
constexpr int kDialStepCount = 10;
constexpr CRgba kReadoutBack{0, 0, 0, 90};
constexpr CRgba kBlack{0, 0, 0, 255};
constexpr CRgba kDpcSwitchOn{56, 56, 17, 255};
constexpr CRgba kDpcSwitchOff{188, 188, 188, 255};

CViewRect toRect(const L::Rect& r, double dx = 0.0, double dy = 0.0)
{
    return CViewRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

double bitmapWidth(CPngBitmap* b)
{
    return b != nullptr ? b->getWidth() : 0.0;
}

double bitmapHeight(CPngBitmap* b)
{
    return b != nullptr ? b->getHeight() : 0.0;
}

// A view made here joins container (the frame when null); false (and the view released) when it cannot.
template <typename View>
View* place(Vesto::CViewContainer* container, CFrame* frame, View* view)
{
    Vesto::CViewContainer* target = container != nullptr ? container : frame;
    if (view == nullptr)
        return nullptr;
    if (target == nullptr || !target->addView(view)) {
        view->forget();
        return nullptr;
    }
    return view;
}

// The text-edit record of the editor's name and value fields: amber, centred, editable, value with its unit.
Vesto::Vesto_TextEdit::CInfo textEditRecord(const CViewRect& rect, Norix::CProperty* parameter, int32_t fontSize,
                                            int32_t maxLength, int32_t editFontSize)
{
    Vesto::Vesto_TextEdit::CInfo info;
    info.kind = Vesto_ObjectConstructorInfoBase::kKindCreate109;
    info.rect = rect;
    info.parameter = parameter;
    info.fontColor = kGuiAmber;
    info.backColor = kBlack;
    info.transparent = true;
    info.font = Vesto::defaultFont;
    info.fontSize = fontSize;
    info.horiAlign = 1;
    info.mouseEnabled = true;
    info.showUnit = true;
    info.twoLines = false;
    info.withDecimals = true;
    info.maxTextLength = maxLength;
    info.textEditValue = editFontSize;
    return info;
}

// The record of a 128-frame dial strip at (x, y): detent width 0.07, zoom 10, half the width as hit radius on a
// square area, no spring, not stepped (10 steps when it is), smoothed.
Vesto::Vesto_AnimKnob::CInfo dialRecord(CPngBitmap* strip, int x, int y, Norix::CProperty* parameter,
                                        Norix::CProperty* activeParameter, bool detent, float detentValue)
{
    const double frameHeight = bitmapHeight(strip) / kDialFrames;
    Vesto::Vesto_AnimKnob::CInfo knob;
    knob.rect = CViewRect(x, y, x + bitmapWidth(strip), y + frameHeight);
    knob.parameter = parameter;
    knob.activeParameter = activeParameter;
    knob.subPixmaps = kDialFrames;
    knob.heightOfOneImage = frameHeight;
    knob.stripBitmap = strip;
    knob.detentEnabled = detent;
    knob.detentWidth = kDialDetentWidth;
    knob.detentValue = detentValue;
    knob.zoomFactor = kDialZoomFactor;
    knob.hitRadius = 0.0f;
    knob.circularHitArea = false;
    knob.springToDefault = false;
    knob.stepped = false;
    knob.stepCount = kDialStepCount;
    knob.smoothing = true;
    return knob;
}

} // namespace

// ---- Pieces ----

Vesto::Vesto_AnimKnob* CMBCEditor::addSmallDial(Vesto::CViewContainer* container, int x, int y,
                                                Norix::CProperty* parameter, bool stepped, bool detent,
                                                float detentValue, bool withReadout, Norix::CProperty* activeParameter)
{
    Vesto::Vesto_AnimKnob::CInfo knob =
        dialRecord(getSharedBitmap(kSmallDialBitmap), x, y, parameter, activeParameter, detent, detentValue);
    knob.stepped = stepped;
    createView(&knob, container);
    auto* dial = static_cast<Vesto::Vesto_AnimKnob*>(knob.result);

    if (withReadout) {
        const CViewRect& r = knob.rect;
        Vesto::Vesto_TextEdit::CInfo readout =
            textEditRecord(CViewRect(r.left - 6.5, r.top - 11.5, r.right + 6.5, r.top - 3.5), parameter, 8, 200, 7);
        readout.backColor = kReadoutBack;
        readout.transparent = false;
        readout.visibilityParameter = effectParameter(MBCParam::kShowReadouts);
        createView(&readout, container);
    }
    return dial;
}

Vesto::Vesto_AnimKnob* CMBCEditor::addLargeDial(Vesto::CViewContainer* container, int x, int y,
                                                Norix::CProperty* parameter, Norix::CProperty* watchedParameter,
                                                bool detent, float detentValue, bool zoomStyle,
                                                Norix::CProperty* activeParameter)
{
    Vesto::Vesto_AnimKnob::CInfo knob = dialRecord(getSharedBitmap(zoomStyle ? kZoomDialBitmap : kMixDialBitmap), x,
                                                   y, parameter, activeParameter, detent, detentValue);
    knob.watchedParameter = watchedParameter;
    createView(&knob, container);

    // The mix dial's value to its right, on its plate (the zoom dials have none).
    if (!zoomStyle) {
        const CViewRect& r = knob.rect;
        Vesto_TextObjectConstructorInfo value;
        value.kind = 107;
        value.rect = CViewRect(r.right, r.top + 3.0, r.right + L::kMasterDryWetValue.width(), r.bottom - 7.0);
        value.parameter = parameter;
        value.fontColor = kBlack;
        value.transparent = true;
        value.fontSize = 9;
        value.horiAlign = 1;
        value.mouseEnabled = false;
        createView(&value, container);
    }
    return static_cast<Vesto::Vesto_AnimKnob*>(knob.result);
}

Vesto::CControl* CMBCEditor::addPowerButton(CFrame* frame, Vesto::CViewContainer* container, int x, int y,
                                            Norix::CProperty* parameter)
{
    const L::ImageSpec& image = L::kPowerButtonImage;
    const CViewRect rect(x, y, x + image.width, y + image.height);
    auto* button = new (std::nothrow)
        Vesto_ActionButton(rect, parameter, getSharedBitmap(kPowerButtonBitmap), 0, true, 3.0f);
    if (button != nullptr)
        button->setMouseableArea(CViewRect(rect.left + 5.0, rect.top + 6.0, rect.right - 5.0, rect.bottom - 6.0));
    return place(container, frame, button);
}

CPresetBrowser::CInfo CMBCEditor::bandBrowserRecord(const L::Rect& rect, const L::Point& buttons,
                                                    CPresetManager* manager, Norix::CProperty* name,
                                                    Vesto::CView* nameField, int32_t kind, CFrame* frame)
{
    CPresetBrowser::CInfo browser;
    browser.rect = toRect(rect);
    browser.effect = mbcEffect;
    browser.menuFrame = frame;
    browser.manager = manager;
    browser.watchedName = name;
    browser.previousBitmap = getSharedBitmap(kArrowLeftBitmap);
    browser.nextBitmap = getSharedBitmap(kArrowRightBitmap);
    browser.menuBitmap = getSharedBitmap(kArrowDownBitmap);
    browser.buttonOffsetX = buttons.x;
    browser.buttonOffsetY = buttons.y;
    browser.nameField = nameField;
    browser.kind = kind;
    browser.frame = frame;
    return browser;
}

// ---- The window ----

void CMBCEditor::buildGUI(CFrame* frame)
{
    readoutText[0] = '\0';
    readoutParameter.setUserData(readoutText);
    if (frame == nullptr)
        return;
    ratioHandOver.belongToCurrentUi();
    // The feeds stay away while the kept pointers are set.
    meterLock.enter();
    // What the feeds left for an earlier window is not shown in this one.
    displayFrame.discard();
    buildMainWindow(frame);
    // The first block after the build updates the meters at once.
    meterCounter = kMeterCounterStart;
    meterLock.leave();
    if (mbcEffect != nullptr)
        sampleRate = static_cast<Norix::NorixOS*>(mbcEffect)->getSampleRate();
    frame->setDirty(true);
    // The frame is drawn whole: a mark its making left (before it counted as the UI thread's) would draw it whole
    // again at the first pass that looks for marks.
    frame->takeDirtyMark();
}

void CMBCEditor::buildMainWindow(CFrame* frame)
{
    frame->setBackground(getSharedBitmap(kBackgroundBitmap));

    multibandDisplay =
        place(nullptr, frame, new (std::nothrow) CMultibandDisplay(toRect(L::kMultibandDisplay), frame, mbcEffect));

    // The system page, hidden until the system button is pressed.
    CSysPageDisplay::CInfo page;
    page.rect = toRect(L::kSystemPage);
    page.propertySource = mbcEffect != nullptr ? mbcEffect->getPropertyManager() : nullptr;
    page.readoutParameter = &readoutParameter;
    page.listenedParameter = nullptr;
    page.dialogOwner = nullptr;
    page.effect = mbcEffect;
    page.frame = frame;
    systemPage = place(nullptr, frame, new (std::nothrow) CSysPageDisplay(page));
    if (systemPage != nullptr)
        systemPage->setVisible(false);
    systemPageShown = 0;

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
    inputMeter = meters[0];
    outputMeter = meters[1];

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
    for (const auto& side : sides) {
        const struct {
            const L::Point& at;
            int bitmap;
            int id;
            bool gain;
        } knobs[2] = {{side.pan, kPanDialBitmap, side.panId, false}, {side.gain, kGainDialBitmap, side.gainId, true}};
        for (const auto& k : knobs) {
            CPngBitmap* strip = getSharedBitmap(k.bitmap);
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
                if (k.gain)
                    knob->setHitRadius(static_cast<int32_t>(L::kGainKnobHitRadius));
            }
            place(nullptr, frame, knob);
        }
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
    createView(&name, nullptr);

    CPresetBrowser::CInfo browser;
    browser.rect = toRect(L::kPresetBrowser);
    browser.effect = mbcEffect;
    browser.menuFrame = frame;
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

    for (int band = 0; band < kBandCount; ++band)
        buildBandPanel(frame, static_cast<int>(L::kBandColumnWidth) * band, MBCParam::kBandStride * band, band);

    CPngBitmap* memoryBitmap = getSharedBitmap(kMemoryButtonBitmap);
    CMemorySwitch::CInfo memory;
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

    buildUpdateNotification(frame);
}

void CMBCEditor::buildUpdateNotification(CFrame* frame)
{
    if (frame != nullptr && updateNotifier != nullptr)
        updateNotification = updateNotifier->createViews(frame, CViewPoint(L::kUpdateIcon.x, L::kUpdateIcon.y));
}

// ---- A band panel ----

void CMBCEditor::buildBandPanel(CFrame* frame, int x, int parameterOffset, int band)
{
    if (!validBand(band))
        return;
    // The band's parameter of band-1 offset k.
    auto param = [this, parameterOffset](int k) {
        return effectParameter(MBCParam::kFirstBand + parameterOffset + k);
    };
    const double X = x;
    const int number = band + 1;
    // The band's own properties (the preset names and the DPC pattern speed).
    Norix::CProperty* compPresetName = nullptr;
    Norix::CProperty* dpcPresetName = nullptr;
    Norix::CProperty* dpcSpeed = nullptr;
    if (mbcEffect != nullptr) {
        compPresetName = mbcEffect->getBandCompPresetNameProperty(band);
        dpcPresetName = mbcEffect->getBandDpcPresetNameProperty(band);
        dpcSpeed = mbcEffect->getBandDpcSpeedProperty(band);
    }
    Norix::CProperty* bandOnParam = param(MBCParam::kBandOn);
    Norix::CProperty* countParam = effectParameter(MBCParam::kBandCount);
    Norix::CProperty* presetSwitch = &bandPresetSwitches[band];

    Vesto_Container::CInfo panelRecord;
    panelRecord.rect = toRect(L::kBandPanel, X);
    panelRecord.transparent = true;
    createView(&panelRecord, nullptr);
    auto* panel = static_cast<Vesto_Container*>(panelRecord.result);
    if (panel == nullptr)
        return;

    // Compressor preset name and browser.
    Vesto::Vesto_TextEdit::CInfo compName =
        textEditRecord(toRect(L::kCompPresetName), compPresetName, 12, 30, 12);
    compName.frame = frame;
    auto* compNameView = place(panel, frame, new (std::nothrow) Vesto::Vesto_TextEdit(compName));
    if (compNameView != nullptr)
        compNameView->setActiveParameter(presetSwitch);

    CPresetBrowser::CInfo compBrowser =
        bandBrowserRecord(L::kCompPresetBrowser, L::kCompPresetBrowserButtons, &bandCompPresetManagers[band],
                          compName.parameter, compNameView, kBrowserComp, frame);
    if (auto* browserView = place(panel, frame, new (std::nothrow) CPresetBrowser(compBrowser)))
        browserView->setActiveParameter(presetSwitch);

    addSmallDial(panel, static_cast<int>(L::kBandDryWet.x), static_cast<int>(L::kBandDryWet.y),
                 param(MBCParam::kDryWet), false, false, 0.0f, false, &bandMixSwitches[band]);

    // Level meter with the threshold slider over it, and the clip light.
    const L::SimpleLedGeometry& levelGeometry = L::kLevelMeterLeds;
    auto* levelMeter = place(panel, frame,
                             new (std::nothrow) Vesto_SimpleLED_VU(
                                 toRect(L::kLevelMeter), levelGeometry.channels, levelGeometry.mode,
                                 levelGeometry.pitch, levelGeometry.startMargin, levelGeometry.endMargin,
                                 getSharedBitmap(kLevelMeterBitmap)));
    bandLevelMeters[band] = levelMeter;

    CPngBitmap* handle = getSharedBitmap(kThresholdHandleBitmap);
    Vesto_HorizontalSlider::CInfo slider;
    slider.rect = CViewRect(L::kThresholdSlider.left, L::kThresholdSlider.top, L::kThresholdSlider.right,
                            L::kThresholdSlider.top + bitmapHeight(handle));
    slider.handleBitmap = handle;
    slider.boundParameter = param(MBCParam::kThreshold);
    slider.handleMinX = L::kThresholdHandleLeft;
    slider.handleMaxX = L::kThresholdHandleRight;
    slider.background = nullptr;
    slider.mouseableArea = CViewRect(L::kThresholdSliderMouse.left, L::kThresholdSliderMouse.top,
                                     L::kThresholdSliderMouse.right, L::kThresholdSlider.top + bitmapHeight(handle));
    slider.frame = frame;
    Vesto::CView* sliderView = place(panel, frame, new (std::nothrow) Vesto_HorizontalSlider(slider));
    if (levelMeter != nullptr)
        levelMeter->setLinkedView(sliderView);

    bandClipLights[band] =
        place(panel, frame, new (std::nothrow) Vesto_ClipLED(toRect(L::kClipLight), getSharedBitmap(kClipBitmap)));

    const L::SimpleLedGeometry& compGeometry = L::kCompMeterLeds;
    auto* compMeter = place(panel, frame,
                            new (std::nothrow) Vesto_SimpleLED_VU(
                                toRect(L::kCompMeter), compGeometry.channels, compGeometry.mode, compGeometry.pitch,
                                compGeometry.startMargin, compGeometry.endMargin, getSharedBitmap(kCompMeterBitmap)));
    if (compMeter != nullptr) {
        compMeter->setRange(static_cast<float>(compGeometry.range));
        compMeter->setSmoothing(static_cast<float>(compGeometry.smoothing));
    }
    bandCompMeters[band] = compMeter;

    // Ratio with its transfer curve and the soft-knee switch, then attack, release and boost.
    Norix::CProperty* stepping = effectParameter(MBCParam::kRatioSteps);
    ratioDials[band] = addSmallDial(panel, static_cast<int>(L::kRatioDial.x), static_cast<int>(L::kRatioDial.y),
                                    param(MBCParam::kRatio), stepping != nullptr && stepping->getBoolValue(), false,
                                    0.0f, true, nullptr);
    Vesto_RatioGraph::CInfo curve;
    curve.rect = toRect(L::kTransferCurve);
    curve.ratioProperty = param(MBCParam::kRatio);
    curve.thresholdProperty = param(MBCParam::kThreshold);
    curve.softKneeProperty = param(MBCParam::kSoftKnee);
    curve.frame = frame;
    place(panel, frame, new (std::nothrow) Vesto_RatioGraph(curve));
    place(panel, frame,
          new (std::nothrow) Vesto_ActionButton(toRect(L::kSoftKneeSwitch), param(MBCParam::kSoftKnee),
                                                getSharedBitmap(kHorizontalDipBitmap), 0, false, 1.0f));
    const struct {
        const L::Point& at;
        int k;
        bool detent;
    } compDials[3] = {
        {L::kAttackDial, MBCParam::kAttack, false},
        {L::kReleaseDial, MBCParam::kRelease, false},
        {L::kBoostDial, MBCParam::kBoost, true},
    };
    for (const auto& d : compDials) {
        Norix::CProperty* p = param(d.k);
        addSmallDial(panel, static_cast<int>(d.at.x), static_cast<int>(d.at.y), p, false, d.detent,
                     p != nullptr ? p->getDefaultNormalized() : 0.0f, true, nullptr);
    }

    // The covers of one section (panel mode 0): shown while the band is on and within the count but the section
    // is off.
    auto sectionCover = [&](Vesto::CViewContainer* container, const L::Rect& rect, int sectionK) {
        CBlackoutControl::CInfo cover;
        cover.rect = toRect(rect);
        cover.enableProperty = bandOnParam;
        cover.sectionProperty = param(sectionK);
        cover.countProperty = countParam;
        cover.minimumCount = number;
        cover.panelMode = false;
        createView(&cover, container);
    };
    sectionCover(panel, L::kCompCoverUpper, MBCParam::kCompOn);
    sectionCover(panel, L::kCompCoverLower, MBCParam::kCompOn);

    // Limiter: release and gain dials, meter and cover.
    Norix::CProperty* gain = param(MBCParam::kGain);
    addSmallDial(panel, static_cast<int>(L::kLimiterReleaseDial.x), static_cast<int>(L::kLimiterReleaseDial.y),
                 param(MBCParam::kLimiterRelease), false, false, 0.0f, true, nullptr);
    addSmallDial(panel, static_cast<int>(L::kGainDial.x), static_cast<int>(L::kGainDial.y), gain, false, true,
                 gain != nullptr ? gain->getDefaultNormalized() : 0.0f, true, nullptr);
    const L::SimpleLedGeometry& limiterGeometry = L::kLimiterMeterLeds;
    auto* limiterMeter = place(panel, frame,
                               new (std::nothrow) Vesto_SimpleLED_VU(
                                   toRect(L::kLimiterMeter), limiterGeometry.channels, limiterGeometry.mode,
                                   limiterGeometry.pitch, limiterGeometry.startMargin, limiterGeometry.endMargin,
                                   getSharedBitmap(kLimiterMeterBitmap)));
    if (limiterMeter != nullptr) {
        limiterMeter->setRange(static_cast<float>(limiterGeometry.range));
        limiterMeter->setSmoothing(static_cast<float>(limiterGeometry.smoothing));
    }
    bandLimiterMeters[band] = limiterMeter;
    sectionCover(panel, L::kLimiterCover, MBCParam::kLimiterOn);

    // Power buttons over the covers; band 4's limiter button sits one pixel further left.
    addPowerButton(frame, panel, static_cast<int>(L::kCompPower.x), static_cast<int>(L::kCompPower.y),
                   param(MBCParam::kCompOn));
    const L::Point& limiterPower = band == kBandCount - 1 ? L::kLimiterPowerBand4 : L::kLimiterPower;
    addPowerButton(frame, panel, static_cast<int>(limiterPower.x), static_cast<int>(limiterPower.y),
                   param(MBCParam::kLimiterOn));

    // Below the panel, on the frame: the display-type bar and the two areas it switches between.
    Norix::CProperty* displayType = param(MBCParam::kDisplayType);
    CPngBitmap* buttons = getSharedBitmap(kScopeButtonsBitmap);
    Vesto_ButtonBar::CInfo bar;
    bar.rect = CViewRect(X + L::kDisplayTypeBar.x, L::kDisplayTypeBar.y,
                         X + L::kDisplayTypeBar.x + bitmapWidth(buttons), L::kDisplayTypeBar.y + bitmapHeight(buttons));
    bar.parameter = displayType;
    bar.bitmap = buttons;
    bar.buttonCount = L::kDisplayTypeButtons;
    bar.imageHeight = bitmapHeight(buttons) / L::kDisplayTypeButtons;
    bar.fadeEnabled = true;
    createView(&bar, nullptr);
    if (bar.result != nullptr)
        bar.result->setMouseableArea(toRect(L::kDisplayTypeBarMouse, X));

    Vesto_Container::CInfo scopeAreaRecord;
    scopeAreaRecord.rect = toRect(L::kScopeArea, X);
    scopeAreaRecord.transparent = true;
    scopeAreaRecord.visibilityProperty = displayType;
    scopeAreaRecord.shownValue = 2;
    scopeAreaRecord.invert = true;
    createView(&scopeAreaRecord, nullptr);
    if (auto* scopeArea = static_cast<Vesto::CViewContainer*>(scopeAreaRecord.result)) {
        Vesto_MultiScope::CInfo scope;
        scope.rect = toRect(L::kScope);
        scope.zoomProperty = param(MBCParam::kDisplayTime);
        scope.displayTypeProperty = displayType;
        scope.ecoModeProperty = effectParameter(MBCParam::kScopeEcoMode);
        scope.historyBitmap = getSharedBitmap(kScopeBitmap);
        scope.secondBitmap = nullptr;
        scope.background = getSharedBitmap(kScopeBitmap);
        createView(&scope, scopeArea);
        bandScopes[band] = static_cast<Vesto_MultiScope*>(scope.result);
        Norix::CProperty* time = param(MBCParam::kDisplayTime);
        addLargeDial(scopeArea, static_cast<int>(L::kScopeZoomDial.x), static_cast<int>(L::kScopeZoomDial.y), time,
                     nullptr, true, time != nullptr ? time->getDefaultNormalized() : 0.0f, true, nullptr);
    }

    Vesto_Container::CInfo dpcAreaRecord;
    dpcAreaRecord.rect = toRect(L::kScopeArea, X);
    dpcAreaRecord.background = getSharedBitmap(kDpcBackBitmap);
    dpcAreaRecord.transparent = true;
    dpcAreaRecord.visibilityProperty = displayType;
    dpcAreaRecord.shownValue = 2;
    dpcAreaRecord.invert = false;
    createView(&dpcAreaRecord, nullptr);
    if (auto* dpcArea = static_cast<Vesto::CViewContainer*>(dpcAreaRecord.result)) {
        Vesto::Vesto_TextEdit::CInfo dpcName =
            textEditRecord(toRect(L::kDpcPresetName), dpcPresetName, 10, 30, 9);
        createView(&dpcName, dpcArea);
        if (dpcName.result != nullptr)
            static_cast<Vesto::CControl*>(dpcName.result)->setActiveParameter(presetSwitch);

        CPresetBrowser::CInfo dpcBrowser =
            bandBrowserRecord(L::kDpcPresetBrowser, L::kDpcPresetBrowserButtons, &bandDpcPresetManagers[band],
                              dpcName.parameter, dpcName.result, kBrowserDpc, frame);
        createView(&dpcBrowser, dpcArea);

        CAHRDisplay::CInfo pattern;
        pattern.rect = toRect(L::kDpcPatternEditor);
        pattern.flipProperty = param(MBCParam::kDpcFlip);
        pattern.effect = mbcEffect;
        pattern.band = band;
        pattern.handleBitmap = getSharedBitmap(kEnvelopeHandleBitmap);
        createView(&pattern, dpcArea);
        dpcEditors[band] = static_cast<CAHRDisplay*>(pattern.result);

        // Speed (a step button showing its value), double, before the limiter, flip.
        CPngBitmap* switchBitmap = getSharedBitmap(kDpcButtonBitmap);
        const struct {
            Norix::CProperty* parameter;
            int32_t style;
            const char* label;
        } switches[L::kDpcSwitchCount] = {
            {dpcSpeed, 5, "1/16"},
            {param(MBCParam::kDpcDouble), 4, "x 2"},
            {param(MBCParam::kDpcPreLimiter), 4, "pre Lim"},
            {param(MBCParam::kDpcFlip), 4, "Flip"},
        };
        for (int i = 0; i < L::kDpcSwitchCount; ++i) {
            const double dy = L::kDpcSwitchPitch * i;
            Vestopia::Vesto_VectorOnOffSwitch::CInfo sw;
            sw.rect = CViewRect(L::kDpcFirstSwitch.x, L::kDpcFirstSwitch.y + dy,
                                L::kDpcFirstSwitch.x + bitmapWidth(switchBitmap),
                                L::kDpcFirstSwitch.y + dy + bitmapHeight(switchBitmap));
            sw.parameter = switches[i].parameter;
            sw.bitmap = switchBitmap;
            sw.mouseableArea = toRect(L::kDpcFirstSwitchMouse, 0.0, dy);
            sw.fadeEnabled = true;
            sw.style = switches[i].style;
            sw.label = switches[i].label;
            sw.onColor = kDpcSwitchOn;
            sw.offColor = kDpcSwitchOff;
            createView(&sw, dpcArea);
        }

        addLargeDial(dpcArea, static_cast<int>(L::kDpcStrengthDial.x), static_cast<int>(L::kDpcStrengthDial.y),
                     param(MBCParam::kDpcStrength), nullptr, false, 0.0f, true, &dpcStrengthSwitches[band]);
        sectionCover(dpcArea, L::kDpcCover, MBCParam::kDpcOn);
        addPowerButton(frame, dpcArea, static_cast<int>(L::kDpcPower.x), static_cast<int>(L::kDpcPower.y),
                       param(MBCParam::kDpcOn));
    }

    // The band's cover over everything of the band (panel mode 1), and the band's power button above it.
    CBlackoutControl::CInfo bandCover;
    bandCover.rect = toRect(L::kBandCover, X);
    bandCover.enableProperty = bandOnParam;
    bandCover.sectionProperty = nullptr;
    bandCover.countProperty = countParam;
    bandCover.minimumCount = number;
    bandCover.panelMode = true;
    createView(&bandCover, nullptr);
    addPowerButton(frame, nullptr, static_cast<int>(X + L::kBandPower.x), static_cast<int>(L::kBandPower.y),
                   bandOnParam);
}
