/*
 * Turns presses and vertical drags into normalised values for one parameter and brackets these
 * writes with a begin and an end for the host. A press opens the edit and stores an anchor (point,
 * start value, scale); each move computes the value afresh from that anchor, so rounding errors do
 * not add up. Toggle and reset finish their edit within the press, while a drag's edit stays open
 * until the release; editOpen records which case holds, so that no edit is ended twice. Changes of
 * the parameter come back as dirty marks on the dial and its owner, and the draw clears the dial's
 * own.
 */
#include "editor/system/Vesto_MiniDial.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/VestoDrawing.h"
#include "toolkit/text/Vesto_TextEdit.h"
#include "toolkit/views/CFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

bool inside(const CViewRect& r, const CViewPoint& p)
{
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

} // namespace

Vesto::CView* Vesto_MiniDial::CInfo::create()
{
    result = new (std::nothrow) Vesto_MiniDial(*this);
    return result;
}

Vesto_MiniDial::Vesto_MiniDial(const CInfo& info)
    : CControl(info.rect, nullptr, 0, nullptr),
      displayFlags(info.displayFlags),
      fontSize(info.fontSize),
      knobOffset(info.knobOffset),
      knobBox(info.knobBox),
      snap(info.snap),
      snapCentre(info.snapCentre),
      snapHalfWidth(info.snapHalfWidth),
      stepped(info.stepped),
      stepCount(info.stepCount),
      valueTextClickable(info.valueTextClickable),
      labelOffset(info.labelOffset),
      label(info.label),
      colour(info.colour)
{
    // Snapping comes first because the knob and the value text are both placed from size. A view
    // from 150 to 400 becomes 150.5 to 399.5.
    size = CViewRect(std::floor(size.left) + 0.5, std::floor(size.top) + 0.5, std::floor(size.right) - 0.5,
                     std::floor(size.bottom) - 0.5);
    mouseableArea = size;
    userData = info.userData;
    setKnobPosition(size.left + knobOffset.x, size.top + knobOffset.y);
    buildValueText(&info, nullptr);
    followParameter(info.dialParameter);
}

// The state of a press is left out: dragging and editOpen start false, so a copy made during a
// drag cannot end an edit it did not begin, and currentRange restarts at the normal range even if
// the source is in fine mode. The owner pointer is shared until setOwner changes it.
Vesto_MiniDial::Vesto_MiniDial(const Vesto_MiniDial& other)
    : CControl(other),
      displayFlags(other.displayFlags),
      fontSize(other.fontSize),
      knobOffset(other.knobOffset),
      knobBox(other.knobBox),
      lastSentValue(other.lastSentValue),
      dragRange(other.dragRange),
      currentRange(other.dragRange),
      snap(other.snap),
      snapCentre(other.snapCentre),
      snapHalfWidth(other.snapHalfWidth),
      fineFactor(other.fineFactor),
      stepped(other.stepped),
      stepCount(other.stepCount),
      valueTextClickable(other.valueTextClickable),
      labelOffset(other.labelOffset),
      label(other.label),
      colour(other.colour),
      highlighted(other.highlighted),
      ownerView(other.ownerView)
{
    userData = other.userData;
    buildValueText(nullptr, other.valueText);
    followParameter(other.parameter);
}

Vesto_MiniDial::~Vesto_MiniDial()
{
    // The parameter holds a pointer to this dial as listener; left registered, it would notify a
    // destroyed object.
    if (parameter != nullptr)
        parameter->removeListener(this);
    if (valueText != nullptr)
        valueText->forget();
}

// The value text: right of the knob, inside the view, bound to the dial's parameter. A copy gets a text of its
// own, never a shared one.
void Vesto_MiniDial::buildValueText(const CInfo* info, const Vesto::Vesto_TextEdit* copyFrom)
{
    if (copyFrom != nullptr) {
        valueText = new (std::nothrow) Vesto::Vesto_TextEdit(*copyFrom);
        if (valueText != nullptr) {
            valueText->setParentView(this);
            valueText->setParameter(copyFrom->getParameter());
        }
        return;
    }
    if (info == nullptr)
        return;
    const double knobWidth = knobBox.getWidth();
    Vesto::Vesto_TextEdit::CInfo text;
    text.kind = Vesto_ObjectConstructorInfoBase::kKindCreate109;
    // The view's rectangle is shifted past the knob, then cut back to the view. With a view of
    // (0.5, 0.5, 99.5, 19.5), a knob 12 wide and an offset of (0, 4), the shift gives (14.5, 4.5,
    // 113.5, 23.5) and the cut (14.5, 4.5, 99.5, 19.5).
    text.rect = CViewRect(size.left + knobOffset.x + knobWidth + 2.0, size.top + knobOffset.y,
                          size.right + knobOffset.x + knobWidth + 2.0, size.bottom + knobOffset.y);
    text.rect.intersect(size);
    text.parameter = info->dialParameter;
    text.frame = info->frame;
    text.background = nullptr;
    text.mouseEnabled = true;
    text.style = 0;
    text.fontColor = colour;
    text.backColor = CRgba(0, 0, 0, 255);
    text.transparent = true;
    text.font = Vesto::defaultFont;
    text.horiAlign = info->valueTextAlign;
    text.fontSize = static_cast<int32_t>(fontSize);
    text.showUnit = true;
    text.twoLines = false;
    text.withDecimals = true;
    text.maxTextLength = 200;
    text.textEditValue = static_cast<int32_t>(fontSize + 1.0);
    text.textEditFlags = 0;
    valueText = new (std::nothrow) Vesto::Vesto_TextEdit(text);
    if (valueText == nullptr)
        return;
    valueText->setFrame(info->frame);
    valueText->setParentView(this);
}

bool Vesto_MiniDial::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_MiniDial") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* Vesto_MiniDial::newCopy() const
{
    return new (std::nothrow) Vesto_MiniDial(*this);
}

void Vesto_MiniDial::setParameter(Norix::CProperty* p)
{
    followParameter(p);
}

void Vesto_MiniDial::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr || changed != parameter)
        return;
    setDirty(true);
    // The owner draws the dial, so a mark on the dial alone would not bring a redraw of the page.
    if (ownerView != nullptr)
        ownerView->setDirty(true);
}

bool Vesto_MiniDial::takeMarks()
{
    bool marked = CControl::takeMarks();
    if (valueText != nullptr)
        marked = valueText->takeMarks() || marked;
    return marked;
}

bool Vesto_MiniDial::isDirty()
{
    return CView::isDirty();
}

void Vesto_MiniDial::setDirty(bool value)
{
    CView::setDirty(value);
}

void Vesto_MiniDial::setKnobPosition(double left, double top)
{
    const double w = knobBox.getWidth();
    const double h = knobBox.bottom - knobBox.top;
    knobBox = CViewRect(left, top, left + w, top + h);
}

void Vesto_MiniDial::setValueTextRect(const CViewRect& r)
{
    if (valueText == nullptr)
        return;
    valueText->setViewSize(r, false);
    if (valueText->getMouseEnabled())
        valueText->setMouseableArea(r);
}

// ---- Drawing ----

void Vesto_MiniDial::draw(CPaintContext* context)
{
    if (context != nullptr && parameter != nullptr) {
        CRgba fontColour = colour;
        // Dimming takes 255 to 204. It applies to the label only: the knob gets the highlight flag
        // instead, and the value text keeps the colour it was built with.
        if (!highlighted)
            fontColour.alpha = static_cast<uint8_t>(static_cast<float>(colour.alpha) * 0.8f);
        context->setFont(Vesto::defaultFont, fontSize, 0);
        context->setFontColor(fontColour);
        if ((displayFlags & kShowLabel) != 0) {
            CViewRect labelRect = size;
            labelRect.offset(labelOffset);
            context->drawString(label != nullptr ? label : parameter->getName(), labelRect, true,
                                (displayFlags & kLabelLeft) != 0 ? 0 : 2);
        }
        if ((displayFlags & kPowerSymbol) != 0)
            drawParameterOnOffIcon(knobBox, context, parameter);
        else
            drawParameterControl(knobBox, context, parameter, "", highlighted);
        if ((displayFlags & kShowValue) != 0 && valueText != nullptr)
            valueText->draw(context);
    }
    // Cleared even when nothing was drawn, so a dial without a parameter does not stay dirty.
    setDirty(false);
}

// ---- Mouse ----

bool Vesto_MiniDial::fineMode(int32_t buttons)
{
    return (buttons & (Vesto::kRButton | Vesto::kShift)) != 0;
}

CFrame* Vesto_MiniDial::gestureFrame() const
{
    // The dial's own frame wins over the owner's. With neither, begin, perform and end do nothing,
    // but the parameter is still written.
    if (frame != nullptr)
        return frame;
    return ownerView != nullptr ? ownerView->getFrame() : nullptr;
}

void Vesto_MiniDial::beginEdit()
{
    if (CFrame* f = gestureFrame(); f != nullptr && parameter != nullptr)
        f->beginEdit(parameter);
}

void Vesto_MiniDial::endEdit()
{
    if (CFrame* f = gestureFrame(); f != nullptr && parameter != nullptr)
        f->endEdit(parameter);
}

void Vesto_MiniDial::performEdit(Norix::CProperty* p)
{
    if (CFrame* f = gestureFrame(); f != nullptr && p != nullptr)
        f->performEdit(p);
}

bool Vesto_MiniDial::hitTest(const CViewPoint& where, const int32_t& buttons)
{
    if (inside(knobBox, where))
        return true;
    return valueTextClickable && valueText != nullptr && valueText->hitTest(where, buttons);
}

int Vesto_MiniDial::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    if (parameter == nullptr) {
        // Nothing to toggle, drag or reset but the control's own value.
        if (buttons == Vesto::kMButton || buttons == (Vesto::kLButton | Vesto::kControl))
            value = getDefaultValue();
        return Vesto::kMouseNotHandled;
    }
    // A press while this dial's press is held (another button) ends the edit the first one opened.
    if (editOpen) {
        editOpen = false;
        endEdit();
    }
    dragging = true;
    // The value text edits the dial's parameter: an edit it opens with a press is the dial's, ended at the release.
    if (valueTextClickable && valueText != nullptr && valueText->hitTest(where, buttons) &&
        valueText->onMouseDown(where, buttons) == Vesto::kMouseHandled) {
        editOpen = true;
        return Vesto::kMouseHandled;
    }
    // Opened before the branches below, so that each of their writes falls inside the edit.
    beginEdit();
    editOpen = true;

    // Reset.
    if (buttons == Vesto::kMButton || buttons == (Vesto::kLButton | Vesto::kControl)) {
        value = getDefaultValue();
        // Further moves of this press then only refresh the hint and cannot drag the value away
        // from the default.
        dragging = false;
        value = lastSentValue = parameter->getDefaultNormalized();
        parameter->setNormalizedFrom(this, lastSentValue);
        performEdit(parameter);
        editOpen = false;
        endEdit();
        updateHintText();
        setDirty(true);
        return Vesto::kMouseHandled;
    }
    // Toggle.
    if ((buttons & Vesto::kLButton) != 0 && parameter->getType() == Norix::CProperty::kTypeOnOff) {
        parameter->setValue(parameter->getBoolValue() ? 0.0f : 1.0f);
        performEdit(parameter);
        editOpen = false;
        endEdit();
        dragging = false;
        return Vesto::kMouseHandledNoFollow;
    }
    // Drag start, anchored so that snapping does not make the knob jump.
    pressPoint = where;
    lastPoint = CViewPoint(-1.0, -1.0);
    currentRange = dragRange;
    const float v = parameter->getNormalizedValue();
    value = v;
    startValue = v;
    // The move takes the half width off again, so it is added here. With centre 0.5 and half width
    // 0.1, a value of 0.7 starts at 0.8 and maps back to 0.7. A value at the centre gets no shift
    // and must first leave the snap band.
    if (snap && std::fabs(v - snapCentre) > 1e-5f)
        startValue = v < snapCentre ? v - snapHalfWidth : v + snapHalfWidth;
    valuePerPixel = (maxValue - minValue) / currentRange;
    pressButtons = buttons;
    if ((buttons & (Vesto::kLButton | Vesto::kRButton)) != 0) {
        if (fineMode(buttons)) {
            currentRange = dragRange * fineFactor;
            valuePerPixel = (maxValue - minValue) / currentRange;
        }
        // Makes the closing call to onMouseMoved see an unmoved pointer, so it takes the hint
        // branch and writes nothing.
        lastPoint = where;
    }
    return onMouseMoved(where, buttons);
}

int Vesto_MiniDial::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    const bool buttonHeld = (buttons & (Vesto::kLButton | Vesto::kRButton)) != 0;
    if (!buttonHeld || !dragging || parameter == nullptr || (where.x == lastPoint.x && where.y == lastPoint.y)) {
        if (hitTest(where, buttons)) {
            updateHintText();
            return Vesto::kMouseHandled;
        }
        return Vesto::kMouseNotHandled;
    }
    lastPoint = where;
    // y grows downwards, so moving up gives a positive distance; horizontal movement has no effect
    // on the value.
    const float dy = static_cast<float>(pressPoint.y - where.y);
    if (buttons != pressButtons) {
        // A button or modifier changed mid-drag: a new scale, anchored so that the value does not jump.
        currentRange = fineMode(buttons) ? dragRange * fineFactor : dragRange;
        const float perPixel = (maxValue - minValue) / currentRange;
        // Example with a value span of 1: start 0.5 and 40 pixels up at 0.005 give 0.7. Switching
        // to 0.0005 raises the start by 0.0045 * 40 to 0.68, and 0.68 + 0.02 is again 0.7.
        startValue += (valuePerPixel - perPixel) * dy;
        valuePerPixel = perPixel;
        pressButtons = buttons;
    }
    float v = startValue + dy * valuePerPixel;
    // The band collapses to the centre and the values outside close up to it: with 0.5 and 0.1,
    // 0.4 to 0.6 gives 0.5, 0.65 gives 0.55 and 0.35 gives 0.45. The full range therefore needs a
    // travel of 1.2, or 240 pixels at the normal scale with a span of 1.
    if (snap) {
        if (v >= snapCentre - snapHalfWidth && v <= snapCentre + snapHalfWidth)
            v = snapCentre;
        else if (v < snapCentre - snapHalfWidth)
            v += snapHalfWidth;
        else
            v -= snapHalfWidth;
    }
    // Only the result is limited, not the anchor: a pointer dragged beyond the end must come back
    // the same distance before the value changes again.
    value = std::clamp(v, 0.0f, 1.0f);
    bounceValue();
    writeDragValue();
    updateHintText();
    setDirty(true);
    return Vesto::kMouseHandled;
}

void Vesto_MiniDial::writeDragValue()
{
    if (stepped && stepCount >= 1) {
        const float steps = static_cast<float>(stepCount);
        // Rounds to the nearest step: with 5 steps, 0.47 becomes floor(2.85) / 5 = 0.4, and six
        // positions from 0 to 1 exist. The drag's anchor stays unrounded, so slow moves still add
        // up to the next step.
        value = std::floor(static_cast<float>(value) * steps + 0.5f) / steps;
        lastSentValue = static_cast<float>(value);
        parameter->setNormalizedValue(lastSentValue);
        performEdit(parameter);
        return;
    }
    lastSentValue = static_cast<float>(value);
    parameter->setNormalizedFrom(this, lastSentValue);
    performEdit(parameter);
}

int Vesto_MiniDial::onMouseUp(const CViewPoint&, const int32_t&)
{
    // The return to 0 is an edit too: the press's own, or one of its own after a reset closed the press's.
    if ((displayFlags & kZeroOnRelease) != 0 && parameter != nullptr) {
        if (!editOpen)
            beginEdit();
        editOpen = true;
        parameter->setValue(0.0f);
        performEdit(parameter);
    }
    // After a toggle or a reset the edit is already closed and nothing is ended here, unless the
    // return to 0 above has opened a new one.
    if (editOpen)
        endEdit();
    editOpen = false;
    dragging = false;
    return Vesto::kMouseHandled;
}
