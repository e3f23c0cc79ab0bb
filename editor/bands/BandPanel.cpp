// A band panel, view by view: the compressor's and limiter's controls, meters and covers in a container of their
// own, and below it, on the frame, the display-type bar with the scope and DPC areas it switches between, the band's
// cover and its power button. Every view is bound to the band's parameters. Positions come from EditorLayout; the
// small dials come from its table of band dials (kBandDials), which the artwork generator follows too. Views are
// built in drawing order: a later view draws above an earlier one, so the covers lie above the controls they hide
// and the power buttons above the covers.
#include "editor/bands/BandPanel.h"

#include "editor/bands/CAHRDisplay.h"
#include "editor/bands/Vesto_RatioGraph.h"
#include "editor/common/CBlackoutControl.h"
#include "editor/common/EditorIds.h"
#include "editor/common/EditorLayout.h"
#include "editor/common/Vesto_Container.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "editor/presets/CPresetBrowser.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/controls/Vesto_ButtonBar.h"
#include "toolkit/controls/Vesto_HorizontalSlider.h"
#include "toolkit/controls/Vesto_VectorOnOffSwitch.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/text/Vesto_TextEdit.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/CVestopiaEditor.h"

#include <new>

namespace L = EditorLayout;
using namespace EditorBitmaps;
using EditorBuild::bitmapHeight;
using EditorBuild::bitmapWidth;
using EditorBuild::dialRecord;
using EditorBuild::place;
using EditorBuild::textEditRecord;
using EditorBuild::toRect;

namespace {

constexpr CRgba kReadoutBack{0, 0, 0, 90};
constexpr CRgba kDpcSwitchOn{56, 56, 17, 255};
constexpr CRgba kDpcSwitchOff{188, 188, 188, 255};

// The effect's parameter of id; null without an effect.
Norix::CProperty* parameterOf(CMBCPlugin* effect, int id)
{
    return effect != nullptr ? effect->getParameter(id) : nullptr;
}

} // namespace

// ---- Pieces ----

Vesto::Vesto_AnimKnob* BandPanel::addSmallDial(const Parts& parts, Vesto::CViewContainer* container,
                                               const L::BandDial& dial, Norix::CProperty* parameter, bool stepped,
                                               Norix::CProperty* activeParameter)
{
    const EditorBuild::Kit& kit = parts.kit;
    const float detentValue = dial.detent && parameter != nullptr ? parameter->getDefaultNormalized() : 0.0f;
    Vesto::Vesto_AnimKnob::CInfo knob =
        dialRecord(kit.bitmap(kSmallDialBitmap), static_cast<int>(dial.at.x), static_cast<int>(dial.at.y),
                   parameter, activeParameter, dial.detent, detentValue);
    knob.stepped = stepped;
    kit.editor->createView(&knob, container);
    auto* view = static_cast<Vesto::Vesto_AnimKnob*>(knob.result);

    if (dial.readout) {
        Vesto::Vesto_TextEdit::CInfo readout =
            textEditRecord(toRect(L::smallDialReadout(dial.at)), parameter, 8, 200, 7);
        readout.backColor = kReadoutBack;
        readout.transparent = false;
        readout.visibilityParameter = parameterOf(parts.effect, MBCParam::kShowReadouts);
        kit.editor->createView(&readout, container);
    }
    return view;
}

// The record of a band's compressor or DPC preset browser: the small arrows, the band's manager and name.
static CPresetBrowser::CInfo bandBrowserRecord(const BandPanel::Parts& parts, const L::Rect& rect,
                                               const L::Point& buttons, CPresetManager* manager,
                                               Norix::CProperty* name, Vesto::CView* nameField, int32_t kind,
                                               CFrame* frame)
{
    CPresetBrowser::CInfo browser;
    browser.rect = toRect(rect);
    browser.effect = parts.effect;
    browser.menuFrame = frame;
    browser.manager = manager;
    browser.watchedName = name;
    browser.previousBitmap = parts.kit.bitmap(kArrowLeftBitmap);
    browser.nextBitmap = parts.kit.bitmap(kArrowRightBitmap);
    browser.menuBitmap = parts.kit.bitmap(kArrowDownBitmap);
    browser.buttonOffsetX = buttons.x;
    browser.buttonOffsetY = buttons.y;
    browser.nameField = nameField;
    browser.kind = kind;
    browser.frame = frame;
    return browser;
}

// ---- A band panel ----

void BandPanel::build(Parts& parts, CFrame* frame, int x, int parameterOffset, int band)
{
    if (band < 0 || band >= L::kBandCount)
        return;
    const EditorBuild::Kit& kit = parts.kit;
    CMBCPlugin* effect = parts.effect;
    auto effectParameter = [effect](int id) { return parameterOf(effect, id); };
    // The band's parameter of band-1 offset k.
    auto param = [&effectParameter, parameterOffset](int k) {
        return effectParameter(MBCParam::kFirstBand + parameterOffset + k);
    };
    const double X = x;
    const int number = band + 1;
    // The band's own properties (the preset names and the DPC pattern speed).
    Norix::CProperty* compPresetName = nullptr;
    Norix::CProperty* dpcPresetName = nullptr;
    Norix::CProperty* dpcSpeed = nullptr;
    if (effect != nullptr) {
        compPresetName = effect->getBandCompPresetNameProperty(band);
        dpcPresetName = effect->getBandDpcPresetNameProperty(band);
        dpcSpeed = effect->getBandDpcSpeedProperty(band);
    }
    Norix::CProperty* bandOnParam = param(MBCParam::kBandOn);
    Norix::CProperty* countParam = effectParameter(MBCParam::kBandCount);
    Norix::CProperty* presetSwitch = parts.presetSwitch;

    Vesto_Container::CInfo panelRecord;
    panelRecord.rect = toRect(L::kBandPanel, X);
    panelRecord.transparent = true;
    kit.editor->createView(&panelRecord, nullptr);
    auto* panel = static_cast<Vesto_Container*>(panelRecord.result);
    if (panel == nullptr)
        return;

    // The small dials of one group, in the table's order. The Dry/Wet dial takes the band's 'Bn' as its active
    // parameter; the ratio dial steps as "RatioSTEPS" says, is kept (later changes of "RatioSTEPS" reach it), and has
    // its transfer curve and the soft-knee switch right after it (above its readout).
    auto addDials = [&](L::BandDialGroup group) {
        for (const L::BandDial& dial : L::kBandDials) {
            if (dial.group != group)
                continue;
            const bool ratio = dial.parameterRow == MBCParam::kRatio;
            Norix::CProperty* stepping = ratio ? effectParameter(MBCParam::kRatioSteps) : nullptr;
            Vesto::Vesto_AnimKnob* view =
                addSmallDial(parts, panel, dial, param(dial.parameterRow), stepping != nullptr && stepping->getBoolValue(),
                             dial.parameterRow == MBCParam::kDryWet ? parts.mixSwitch : nullptr);
            if (!ratio)
                continue;
            parts.ratioDial = view;
            Vesto_RatioGraph::CInfo curve;
            curve.rect = toRect(L::kTransferCurve);
            curve.ratioProperty = param(MBCParam::kRatio);
            curve.thresholdProperty = param(MBCParam::kThreshold);
            curve.softKneeProperty = param(MBCParam::kSoftKnee);
            curve.frame = frame;
            place(panel, frame, new (std::nothrow) Vesto_RatioGraph(curve));
            place(panel, frame,
                  new (std::nothrow) Vesto_ActionButton(toRect(L::kSoftKneeSwitch), param(MBCParam::kSoftKnee),
                                                        kit.bitmap(kHorizontalDipBitmap), 0, false, 1.0f));
        }
    };

    // Compressor preset name and browser, then the header's dials.
    Vesto::Vesto_TextEdit::CInfo compName =
        textEditRecord(toRect(L::kCompPresetName), compPresetName, 12, 30, 12);
    compName.frame = frame;
    auto* compNameView = place(panel, frame, new (std::nothrow) Vesto::Vesto_TextEdit(compName));
    if (compNameView != nullptr)
        compNameView->setActiveParameter(presetSwitch);

    CPresetBrowser::CInfo compBrowser =
        bandBrowserRecord(parts, L::kCompPresetBrowser, L::kCompPresetBrowserButtons, parts.compPresets,
                          compName.parameter, compNameView, kBrowserComp, frame);
    if (auto* browserView = place(panel, frame, new (std::nothrow) CPresetBrowser(compBrowser)))
        browserView->setActiveParameter(presetSwitch);

    addDials(L::BandDialGroup::kHeader);

    // Level meter with the threshold slider over it, and the clip light.
    const L::SimpleLedGeometry& levelGeometry = L::kLevelMeterLeds;
    auto* levelMeter = place(panel, frame,
                             new (std::nothrow) Vesto_SimpleLED_VU(
                                 toRect(L::kLevelMeter), levelGeometry.channels, levelGeometry.mode,
                                 levelGeometry.pitch, levelGeometry.startMargin, levelGeometry.endMargin,
                                 kit.bitmap(kLevelMeterBitmap)));
    parts.levelMeter = levelMeter;

    CPngBitmap* handle = kit.bitmap(kThresholdHandleBitmap);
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

    parts.clipLight =
        place(panel, frame, new (std::nothrow) Vesto_ClipLED(toRect(L::kClipLight), kit.bitmap(kClipBitmap)));

    const L::SimpleLedGeometry& compGeometry = L::kCompMeterLeds;
    auto* compMeter = place(panel, frame,
                            new (std::nothrow) Vesto_SimpleLED_VU(
                                toRect(L::kCompMeter), compGeometry.channels, compGeometry.mode, compGeometry.pitch,
                                compGeometry.startMargin, compGeometry.endMargin, kit.bitmap(kCompMeterBitmap)));
    if (compMeter != nullptr) {
        compMeter->setRange(static_cast<float>(compGeometry.range));
        compMeter->setSmoothing(static_cast<float>(compGeometry.smoothing));
    }
    parts.compMeter = compMeter;

    // The compressor's dials (the ratio with its transfer curve and the soft-knee switch, then attack, release and
    // boost).
    addDials(L::BandDialGroup::kCompressor);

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
        kit.editor->createView(&cover, container);
    };
    sectionCover(panel, L::kCompCoverUpper, MBCParam::kCompOn);
    sectionCover(panel, L::kCompCoverLower, MBCParam::kCompOn);

    // Limiter: its dials (release and gain), meter and cover.
    addDials(L::BandDialGroup::kLimiter);
    const L::SimpleLedGeometry& limiterGeometry = L::kLimiterMeterLeds;
    auto* limiterMeter = place(panel, frame,
                               new (std::nothrow) Vesto_SimpleLED_VU(
                                   toRect(L::kLimiterMeter), limiterGeometry.channels, limiterGeometry.mode,
                                   limiterGeometry.pitch, limiterGeometry.startMargin, limiterGeometry.endMargin,
                                   kit.bitmap(kLimiterMeterBitmap)));
    if (limiterMeter != nullptr) {
        limiterMeter->setRange(static_cast<float>(limiterGeometry.range));
        limiterMeter->setSmoothing(static_cast<float>(limiterGeometry.smoothing));
    }
    parts.limiterMeter = limiterMeter;
    sectionCover(panel, L::kLimiterCover, MBCParam::kLimiterOn);

    // Power buttons over the covers; band 4's limiter button sits one pixel further left.
    EditorBuild::addPowerButton(kit, frame, panel, static_cast<int>(L::kCompPower.x), static_cast<int>(L::kCompPower.y),
                   param(MBCParam::kCompOn));
    const L::Point& limiterPower = band == L::kBandCount - 1 ? L::kLimiterPowerBand4 : L::kLimiterPower;
    EditorBuild::addPowerButton(kit, frame, panel, static_cast<int>(limiterPower.x), static_cast<int>(limiterPower.y),
                   param(MBCParam::kLimiterOn));

    // Below the panel, on the frame: the display-type bar and the two areas it switches between.
    Norix::CProperty* displayType = param(MBCParam::kDisplayType);
    CPngBitmap* buttons = kit.bitmap(kScopeButtonsBitmap);
    Vesto_ButtonBar::CInfo bar;
    bar.rect = CViewRect(X + L::kDisplayTypeBar.x, L::kDisplayTypeBar.y,
                         X + L::kDisplayTypeBar.x + bitmapWidth(buttons), L::kDisplayTypeBar.y + bitmapHeight(buttons));
    bar.parameter = displayType;
    bar.bitmap = buttons;
    bar.buttonCount = L::kDisplayTypeButtons;
    bar.imageHeight = bitmapHeight(buttons) / L::kDisplayTypeButtons;
    bar.fadeEnabled = true;
    kit.editor->createView(&bar, nullptr);
    if (bar.result != nullptr)
        bar.result->setMouseableArea(toRect(L::kDisplayTypeBarMouse, X));

    Vesto_Container::CInfo scopeAreaRecord;
    scopeAreaRecord.rect = toRect(L::kScopeArea, X);
    scopeAreaRecord.transparent = true;
    scopeAreaRecord.visibilityProperty = displayType;
    scopeAreaRecord.shownValue = 2;
    scopeAreaRecord.invert = true;
    kit.editor->createView(&scopeAreaRecord, nullptr);
    if (auto* scopeArea = static_cast<Vesto::CViewContainer*>(scopeAreaRecord.result)) {
        Vesto_MultiScope::CInfo scope;
        scope.rect = toRect(L::kScope);
        scope.zoomProperty = param(MBCParam::kDisplayTime);
        scope.displayTypeProperty = displayType;
        scope.ecoModeProperty = effectParameter(MBCParam::kScopeEcoMode);
        scope.historyBitmap = kit.bitmap(kScopeBitmap);
        scope.secondBitmap = nullptr;
        scope.background = kit.bitmap(kScopeBitmap);
        kit.editor->createView(&scope, scopeArea);
        parts.scope = static_cast<Vesto_MultiScope*>(scope.result);
        Norix::CProperty* time = param(MBCParam::kDisplayTime);
        EditorBuild::addLargeDial(kit, scopeArea, static_cast<int>(L::kScopeZoomDial.x), static_cast<int>(L::kScopeZoomDial.y), time,
                     nullptr, true, time != nullptr ? time->getDefaultNormalized() : 0.0f, true, nullptr);
    }

    Vesto_Container::CInfo dpcAreaRecord;
    dpcAreaRecord.rect = toRect(L::kScopeArea, X);
    dpcAreaRecord.background = kit.bitmap(kDpcBackBitmap);
    dpcAreaRecord.transparent = true;
    dpcAreaRecord.visibilityProperty = displayType;
    dpcAreaRecord.shownValue = 2;
    dpcAreaRecord.invert = false;
    kit.editor->createView(&dpcAreaRecord, nullptr);
    if (auto* dpcArea = static_cast<Vesto::CViewContainer*>(dpcAreaRecord.result)) {
        Vesto::Vesto_TextEdit::CInfo dpcName =
            textEditRecord(toRect(L::kDpcPresetName), dpcPresetName, 10, 30, 9);
        kit.editor->createView(&dpcName, dpcArea);
        if (dpcName.result != nullptr)
            static_cast<Vesto::CControl*>(dpcName.result)->setActiveParameter(presetSwitch);

        CPresetBrowser::CInfo dpcBrowser =
            bandBrowserRecord(parts, L::kDpcPresetBrowser, L::kDpcPresetBrowserButtons, parts.dpcPresets,
                              dpcName.parameter, dpcName.result, kBrowserDpc, frame);
        kit.editor->createView(&dpcBrowser, dpcArea);

        CAHRDisplay::CInfo pattern;
        pattern.rect = toRect(L::kDpcPatternEditor);
        pattern.flipProperty = param(MBCParam::kDpcFlip);
        pattern.effect = effect;
        pattern.band = band;
        pattern.handleBitmap = kit.bitmap(kEnvelopeHandleBitmap);
        kit.editor->createView(&pattern, dpcArea);
        parts.dpcEditor = static_cast<CAHRDisplay*>(pattern.result);

        // Speed (a step button showing its value), double, before the limiter, flip.
        CPngBitmap* switchBitmap = kit.bitmap(kDpcButtonBitmap);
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
            kit.editor->createView(&sw, dpcArea);
        }

        EditorBuild::addLargeDial(kit, dpcArea, static_cast<int>(L::kDpcStrengthDial.x), static_cast<int>(L::kDpcStrengthDial.y),
                     param(MBCParam::kDpcStrength), nullptr, false, 0.0f, true, parts.dpcStrengthSwitch);
        sectionCover(dpcArea, L::kDpcCover, MBCParam::kDpcOn);
        EditorBuild::addPowerButton(kit, frame, dpcArea, static_cast<int>(L::kDpcPower.x), static_cast<int>(L::kDpcPower.y),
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
    kit.editor->createView(&bandCover, nullptr);
    EditorBuild::addPowerButton(kit, frame, nullptr, static_cast<int>(X + L::kBandPower.x), static_cast<int>(L::kBandPower.y),
                   bandOnParam);
}
