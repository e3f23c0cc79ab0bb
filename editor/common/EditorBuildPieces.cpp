/*
 * Fills the construction records for the editor's text fields and dials, and adds finished dials
 * and power buttons to a container. A large dial goes from dialRecord through createView and is
 * then read from the record's result, while a power button is constructed directly and handed to
 * place, which releases it if it cannot be added. Missing bitmaps count as size zero, so a dial
 * without its strip gets an empty rectangle.
 */
#include "editor/common/EditorBuildPieces.h"

#include "editor/common/GuiColours.h"
#include "toolkit/controls/Vesto_ActionButton.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/CVestopiaEditor.h"
#include "toolkit/views/VestoInfoRecords.h"

#include <new>

namespace L = EditorLayout;

namespace {

// Strips passed to dialRecord need exactly this many frames, as the small, mix and zoom dials
// have; the 93-frame gain and pan strips would be cut at the wrong heights.
constexpr int kDialFrames = 128;
constexpr float kDialDetentWidth = 0.07f;
constexpr float kDialZoomFactor = 10.0f;
constexpr int kDialStepCount = 10;
constexpr CRgba kBlack{0, 0, 0, 255};

} // namespace

// ---- What the builds share ----

CViewRect EditorBuild::toRect(const L::Rect& r, double dx, double dy)
{
    // Both edges move together, so the size is kept: kBandPanel (0, 312, 209, 552) with dx 209
    // becomes (209, 312, 418, 552), the panel of band 2.
    return CViewRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

double EditorBuild::bitmapWidth(CPngBitmap* b)
{
    return b != nullptr ? b->getWidth() : 0.0;
}

double EditorBuild::bitmapHeight(CPngBitmap* b)
{
    return b != nullptr ? b->getHeight() : 0.0;
}

Vesto::Vesto_TextEdit::CInfo EditorBuild::textEditRecord(const CViewRect& rect, Norix::CProperty* parameter,
                                                         int32_t fontSize, int32_t maxLength, int32_t editFontSize)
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

Vesto::Vesto_AnimKnob::CInfo EditorBuild::dialRecord(CPngBitmap* strip, int x, int y, Norix::CProperty* parameter,
                                                     Norix::CProperty* activeParameter, bool detent,
                                                     float detentValue)
{
    // The strip stacks its frames vertically: a mix strip 28 wide and 3584 high gives 3584 / 128 =
    // 28 pixels for one frame.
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

// ---- Pieces ----

Vesto::Vesto_AnimKnob* EditorBuild::addLargeDial(const Kit& kit, Vesto::CViewContainer* container, int x, int y,
                                                 Norix::CProperty* parameter, Norix::CProperty* watchedParameter,
                                                 bool detent, float detentValue, bool zoomStyle,
                                                 Norix::CProperty* activeParameter)
{
    using namespace EditorBitmaps;
    Vesto::Vesto_AnimKnob::CInfo knob = dialRecord(kit.bitmap(zoomStyle ? kZoomDialBitmap : kMixDialBitmap), x, y,
                                                   parameter, activeParameter, detent, detentValue);
    // dialRecord does not take the watched parameter, so it has to be set before createView uses
    // the record.
    knob.watchedParameter = watchedParameter;
    kit.editor->createView(&knob, container);

    // The mix dial's value to its right, on its plate (the zoom dials have none).
    if (!zoomStyle) {
        const CViewRect& r = knob.rect;
        Vesto_TextObjectConstructorInfo value;
        value.kind = 107;
        // A 28-pixel mix dial at (404, 48) ends at (432, 76), which puts the value at (432, 51,
        // 472, 69), the same as kMasterDryWetValue.
        value.rect = CViewRect(r.right, r.top + 3.0, r.right + L::kMasterDryWetValue.width(), r.bottom - 7.0);
        value.parameter = parameter;
        value.fontColor = kBlack;
        value.transparent = true;
        value.fontSize = 9;
        value.horiAlign = 1;
        value.mouseEnabled = false;
        kit.editor->createView(&value, container);
    }
    return static_cast<Vesto::Vesto_AnimKnob*>(knob.result);
}

Vesto::CControl* EditorBuild::addPowerButton(const Kit& kit, CFrame* frame, Vesto::CViewContainer* container, int x,
                                             int y, Norix::CProperty* parameter)
{
    const L::ImageSpec& image = L::kPowerButtonImage;
    // The image spec gives the size of one frame, while the bitmap stacks the off and on frames.
    const CViewRect rect(x, y, x + image.width, y + image.height);
    auto* button = new (std::nothrow)
        Vesto_ActionButton(rect, parameter, kit.bitmap(EditorBitmaps::kPowerButtonBitmap), 0, true, 3.0f);
    // Clicks count only in an inner area of 14 x 11 pixels, from x + 5 to x + 19 and y + 6 to y +
    // 17. It is set before place, which may release the button; place also accepts a null one.
    if (button != nullptr)
        button->setMouseableArea(CViewRect(rect.left + 5.0, rect.top + 6.0, rect.right - 5.0, rect.bottom - 6.0));
    return place(container, frame, button);
}
