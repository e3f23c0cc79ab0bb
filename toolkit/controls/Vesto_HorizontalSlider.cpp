/*
 * Maps one normalized value to the left edge of a handle bitmap, and mouse or wheel input back to
 * that value. Two numbers are kept: value, set by parameter changes and the wheel, and shownValue,
 * the position drawn, which draw moves toward value. A press opens the edit and hands on to
 * onMouseMoved, which writes the parameter while dragging; the release closes the edit.
 * handleRect, stored by draw, decides whether a press grabs the handle, so hit testing follows the
 * last drawn position.
 */
#include "toolkit/controls/Vesto_HorizontalSlider.h"

#include "framework/CProperty.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Vesto;

CView* Vesto_HorizontalSlider::CInfo::create()
{
    result = new Vesto_HorizontalSlider(*this);
    return result;
}

Vesto_HorizontalSlider::Vesto_HorizontalSlider(const CInfo& info)
    : CControl(info.rect, nullptr, 0, info.background),
      handleBitmap(info.handleBitmap),
      handleMinX(info.handleMinX),
      handleOffset(info.handleOffset)
{
    if (info.boundParameter != nullptr) {
        followParameter(info.boundParameter);
        tag = info.boundParameter->getId();
    }
    if (handleBitmap != nullptr)
        handleBitmap->remember();
    if (info.mouseableArea.right > 0.0 && info.mouseableArea.bottom > 0.0)
        mouseableArea = info.mouseableArea;
    handleTravel = info.handleMaxX - info.handleMinX;
    activeParameter = info.activeParameter;
    if (activeParameter != nullptr)
        activeParameter->addListener(this, true);
}

Vesto_HorizontalSlider::Vesto_HorizontalSlider(const Vesto_HorizontalSlider& other)
    : CControl(other),
      handleBitmap(other.handleBitmap),
      handleMinX(other.handleMinX),
      handleTravel(other.handleTravel),
      handleOffset(other.handleOffset),
      handleRect(other.handleRect),
      shownValue(other.shownValue)
{
    // The copy holds its own reference, which its destructor gives back with forget; without this
    // the shared bitmap would be forgotten once too often.
    if (handleBitmap != nullptr)
        handleBitmap->remember();
}

Vesto_HorizontalSlider::~Vesto_HorizontalSlider()
{
    if (parameter != nullptr)
        parameter->removeListener(this);
    if (handleBitmap != nullptr)
        handleBitmap->forget();
    handleBitmap = nullptr;
}

bool Vesto_HorizontalSlider::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_HorizontalSlider") == 0 || CControl::isTypeOf(name));
}

CView* Vesto_HorizontalSlider::newCopy() const
{
    return new Vesto_HorizontalSlider(*this);
}

void Vesto_HorizontalSlider::beginEdit()
{
    if (frame != nullptr && parameter != nullptr)
        frame->beginEdit(parameter);
}

void Vesto_HorizontalSlider::endEdit()
{
    if (frame != nullptr && parameter != nullptr)
        frame->endEdit(parameter);
}

void Vesto_HorizontalSlider::applyParameterChange(Norix::CProperty* changed)
{
    if (changed != nullptr && changed == parameter) {
        // shownValue is left alone here, so the next draws ease the handle toward the new value.
        setValue(changed->getNormalizedValue());
        setDirty(true);
        return;
    }
    CControl::applyParameterChange(changed);
}

bool Vesto_HorizontalSlider::valueAt(double x, float& out) const
{
    if (handleTravel <= 0)
        return false;
    // With size.left 20, handleMinX 10 and handleTravel 100, x 80 gives 0.5 and x 150 gives 1.2:
    // the result is not clamped here.
    out = static_cast<float>((x - size.left - handleMinX) / handleTravel);
    return true;
}

// ---- Drawing ----

void Vesto_HorizontalSlider::draw(CPaintContext* context)
{
    if (background != nullptr)
        background->drawTransparent(context, size, CViewPoint());
    if (handleBitmap == nullptr) {
        setDirty(false);
        return;
    }
    // From 0 to a value of 1 the draws show 0.4, 0.64, 0.784 and so on, until the gap is at most
    // 0.001 and the value is taken exactly.
    const float d = static_cast<float>(value) - shownValue;
    const bool easing = std::fabs(d) > 0.001f;
    if (easing)
        shownValue = shownValue + 0.4f * d + 1e-19f;
    else
        shownValue = static_cast<float>(value);
    const double x = size.left + static_cast<float>(handleMinX + handleTravel * shownValue);
    handleRect = CViewRect(x, size.top, x + handleBitmap->getWidth(), size.top + handleBitmap->getHeight());
    handleBitmap->drawAlphaBlend(context, handleRect, handleOffset, active ? 255 : 60);
    // Staying dirty while easing is what asks for the next redraw; the draw that takes the exact
    // value clears the flag.
    setDirty(easing);
}

// ---- Mouse and wheel ----

int Vesto_HorizontalSlider::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    const bool inside =
        size.left <= where.x && where.x <= size.right && size.top <= where.y && where.y <= size.bottom;
    if (buttons != kLButton || !inside)
        return kMouseNotHandled;
    beginEdit();
    if (handleRect.pointInside(where)) {
        // A press 6 pixels right of the handle's left edge stores 6, so onMouseMoved computes the
        // same left edge again and the handle does not jump.
        grabOffset = static_cast<float>(where.x - handleRect.left);
    } else {
        // The handle's centre jumps to the click.
        float f = 0.0f;
        if (parameter != nullptr && valueAt(where.x, f))
            parameter->setNormalizedValue(f);
        grabOffset = static_cast<float>(handleRect.getWidth() * 0.5);
    }
    // Must be set before the call below, which would otherwise take the hover branch and leave the
    // value alone.
    tracking = true;
    return onMouseMoved(where, buttons);
}

int Vesto_HorizontalSlider::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    if ((buttons & kLButton) != 0 && tracking) {
        float f = 0.0f;
        if (valueAt(where.x - grabOffset, f)) {
            // Positions past an end are pinned, 1.2 becoming 1. Setting shownValue directly spares
            // the drag the easing in draw.
            shownValue = std::clamp(f, 0.0f, 1.0f);
            if (parameter != nullptr)
                parameter->setNormalizedValue(shownValue);
            performEdit(parameter);
        }
        updateHintText();
        return kMouseHandled;
    }
    if (!handleRect.pointInside(where))
        return kMouseNotHandled;
    updateHintText();
    return kMouseHandled;
}

int Vesto_HorizontalSlider::onMouseUp(const CViewPoint&, const int32_t&)
{
    endEdit();
    tracking = false;
    return kMouseNotHandled;
}

bool Vesto_HorizontalSlider::onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons)
{
    if (!mouseEnabled || !hitTest(where, buttons))
        return false;
    // With wheelIncrement 0.1, a distance of 1 takes 0.5 to 0.4, or to 0.49 with shift held.
    value += -distance * wheelIncrement * ((buttons & kShift) != 0 ? 0.1f : 1.0f);
    bounceValue();
    shownValue = static_cast<float>(value);
    beginEdit();
    // The slider already holds the value: it is not told again.
    if (parameter != nullptr)
        parameter->setNormalizedFrom(this, static_cast<float>(value));
    performEdit(parameter);
    endEdit();
    updateHintText();
    // No notification comes back to mark the slider, so it asks for the redraw itself.
    setDirty(true);
    return true;
}
