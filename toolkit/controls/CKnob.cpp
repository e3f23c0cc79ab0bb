/*
 * Maps a value to an angle on an arc and back, and lets mouse, wheel and arrow keys change it.
 * computeAngleMap derives the line value = aCoef * angle + bCoef; valueToPoint inverts it to place
 * the handle, and valueFromPoint uses its slope to read a mouse position. A drag lives in fields
 * that onMouseDown fills, so onMouseMoved relies on a press before it. The edit opened by a press
 * is closed by onMouseUp, or at once when checkDefaultValue takes the press.
 */
#include "toolkit/controls/CKnob.h"

#include "framework/CProperty.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace Vesto {

namespace {

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Adds or takes away one turn when the angle lies outside 0 .. 2 pi.
float wrapOnce(float angle)
{
    if (angle < 0.0f)
        return angle + kTwoPi;
    if (angle > kTwoPi)
        return angle - kTwoPi;
    return angle;
}

} // namespace

CKnob::CKnob(const CViewRect& rect, CControlListener* l, int32_t t, CPngBitmap* bitmap, CPngBitmap* handle,
             const CViewPoint& sourceOffset)
    : CControl(rect, l, t, bitmap), offset(sourceOffset)
{
    radius = static_cast<float>(size.getWidth() * 0.5);
    startAngle = 5.0f * std::numbers::pi_v<float> / 4.0f;
    rangeAngle = -3.0f * std::numbers::pi_v<float> / 2.0f;
    computeAngleMap();
    setWantsFocus(true);
    if (handle != nullptr)
        CKnob::setHandleBitmap(handle);
}

CKnob::CKnob(const CKnob& other)
    : CControl(other),
      offset(other.offset),
      colorHandle(other.colorHandle),
      colorShadowHandle(other.colorShadowHandle),
      handleBitmap(other.handleBitmap),
      inset(other.inset),
      startAngle(other.startAngle),
      rangeAngle(other.rangeAngle),
      halfAngle(other.halfAngle),
      aCoef(other.aCoef),
      bCoef(other.bCoef),
      radius(other.radius),
      zoomFactor(other.zoomFactor)
{
    // The copied pointer needs a reference of its own, since both destructors call forget.
    if (handleBitmap != nullptr)
        handleBitmap->remember();
}

CKnob::~CKnob()
{
    if (handleBitmap != nullptr)
        handleBitmap->forget();
    handleBitmap = nullptr;
}

bool CKnob::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CKnob") == 0 || CControl::isTypeOf(name));
}

CView* CKnob::newCopy() const
{
    return new CKnob(*this);
}

// ---- The angle map ----

void CKnob::computeAngleMap()
{
    // A range of no angle maps every value onto the start angle.
    aCoef = rangeAngle != 0.0f ? (maxValue - minValue) / rangeAngle : 0.0f;
    // Chosen so that the start angle yields minValue. With values 0 to 1 and the default arc,
    // aCoef is about -0.212 and bCoef about 0.833.
    bCoef = minValue - aCoef * startAngle;
    // Half of the dead gap: the default arc leaves pi / 2 free, so this is pi / 4. valueFromPoint
    // splits the gap there between the two ends.
    halfAngle = (kTwoPi - std::fabs(rangeAngle)) * 0.5f;
}

void CKnob::setStartAngle(float angle)
{
    startAngle = angle;
    computeAngleMap();
    setDirty(true);
}

void CKnob::setRangeAngle(float angle)
{
    rangeAngle = angle;
    computeAngleMap();
    setDirty(true);
}

void CKnob::valueToPoint(CViewPoint& point) const
{
    // A slope of 0 (no angle range or no value range) cannot be inverted, so the handle rests at
    // the start angle.
    const float alpha = aCoef != 0.0f ? static_cast<float>((value - bCoef) / aCoef) : startAngle;
    const double reach = static_cast<double>(radius) - inset;
    // With radius 50, inset 3, values 0 to 1 and the default arc, value 0.5 gives angle pi / 2 and
    // reach 47: the point (50.5, 3.5), at the top.
    point.x = 0.5 + radius + std::cos(alpha) * reach;
    point.y = 0.5 + radius - std::sin(alpha) * reach;
}

float CKnob::valueFromPoint(CViewPoint& point) const
{
    float alpha = static_cast<float>(std::atan2(radius - point.y, point.x - radius));
    if (alpha < 0.0f)
        alpha += kTwoPi;
    float d = alpha - startAngle;
    if (rangeAngle < 0.0f) {
        // From here d counts from the arc's far end: 0 stands for maxValue and -rangeAngle for
        // minValue.
        d -= rangeAngle;
        const float w = wrapOnce(d);
        // On the default arc the gap is w above 270 degrees: up to 315 it belongs to minValue,
        // beyond that to maxValue.
        if (w > halfAngle - rangeAngle)
            return maxValue;
        if (w > -rangeAngle)
            return minValue;
        // Outside the gap d may still be a turn off. At 350 degrees on the default arc d is 395,
        // which becomes 35, and values 0 to 1 give 1 - 35 / 270, about 0.87.
        if (d > halfAngle - rangeAngle)
            d -= kTwoPi;
        else if (d < -halfAngle)
            d += kTwoPi;
        return aCoef * d + maxValue;
    }
    // Here d is measured from the start angle, so the ends swap: the gap half just past the range
    // gives maxValue, the half before the start minValue.
    const float w = wrapOnce(d);
    if (w > rangeAngle + halfAngle)
        return minValue;
    if (w > rangeAngle)
        return maxValue;
    if (d > rangeAngle + halfAngle)
        d -= kTwoPi;
    else if (d < -halfAngle)
        d += kTwoPi;
    return aCoef * d + minValue;
}

// ---- Looks ----

void CKnob::setColorShadowHandle(const CRgba& color)
{
    colorShadowHandle = color;
    setDirty(true);
}

void CKnob::setColorHandle(const CRgba& color)
{
    colorHandle = color;
    setDirty(true);
}

void CKnob::setHandleBitmap(CPngBitmap* bitmap)
{
    // Remember comes before forget, so that setting the same bitmap again cannot drop its last
    // reference in between.
    if (bitmap != nullptr)
        bitmap->remember();
    if (handleBitmap != nullptr)
        handleBitmap->forget();
    handleBitmap = bitmap;
    inset = bitmap != nullptr ? static_cast<int32_t>(bitmap->getWidth() * 0.5 + 2.5) : 3;
}

void CKnob::draw(CPaintContext* context)
{
    if (background != nullptr) {
        if (transparencyEnabled)
            background->drawTransparent(context, size, offset);
        else
            background->draw(context, size, offset);
    }
    drawHandle(context);
    setDirty(false);
}

void CKnob::drawHandle(CPaintContext* context)
{
    CViewPoint p;
    valueToPoint(p);
    if (handleBitmap != nullptr) {
        const double w = handleBitmap->getWidth();
        const double h = handleBitmap->getHeight();
        const CViewRect r(size.left - 0.5 * w + p.x, size.top - 0.5 * h + p.y, 0.0, 0.0);
        CViewRect dest = r;
        dest.setSize(CViewPoint(w, h));
        handleBitmap->drawTransparent(context, dest, CViewPoint());
        return;
    }
    const CViewPoint centre(size.left - 1.0 + size.getWidth() * 0.5, size.top + size.getHeight() * 0.5);
    // The shadow goes first, because the handle line, one pixel to the right and up, has to lie on
    // top.
    context->setLineColor(colorShadowHandle);
    context->moveTo(CViewPoint(size.left - 1.0 + p.x, size.top + p.y));
    context->lineTo(centre);
    context->setLineColor(colorHandle);
    context->moveTo(CViewPoint(size.left + p.x, size.top + p.y - 1.0));
    context->lineTo(CViewPoint(centre.x + 1.0, centre.y - 1.0));
}

// ---- Mouse, wheel, keys ----

int CKnob::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    beginEdit();
    if (checkDefaultValue(buttons)) {
        endEdit();
        return kMouseHandledNoFollow;
    }
    firstPoint = where;
    // Differs from the press, so that the onMouseMoved call below takes it as a move. A linear
    // drag sets the press point instead, and that call returns without touching the value.
    lastPoint = CViewPoint(-1.0, -1.0);
    startValue = oldValue;
    entryValue = static_cast<float>(value);
    range = kDragPixels;
    coef = (maxValue - minValue) / range;
    oldButtons = buttons;
    linearMode = false;
    if ((buttons & kAlt) != 0 && (buttons & kLButton) != 0) {
        if ((buttons & kShift) != 0) {
            range = kDragPixels * zoomFactor;
            coef = (maxValue - minValue) / range;
        }
        lastPoint = where;
        linearMode = true;
    } else {
        CViewPoint local(where.x - size.left, where.y - size.top);
        startValue = valueFromPoint(local);
    }
    return onMouseMoved(where, buttons);
}

int CKnob::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    if ((buttons & kLButton) == 0 || where == lastPoint)
        return kMouseHandled;
    lastPoint = where;
    if (linearMode) {
        const float diff = static_cast<float>((firstPoint.y - where.y) + (where.x - firstPoint.x));
        if (buttons != oldButtons) {
            range = kDragPixels * ((buttons & kShift) != 0 ? zoomFactor : 1.0f);
            const float coef2 = (maxValue - minValue) / range;
            // Shifts the base so that the value does not jump when the scale changes in mid-drag.
            // With values 0 to 1, base 0.2 and diff 50, the value is 0.45; pressing Shift (zoom
            // 10) moves the base to 0.425, and 0.425 + 50 * 0.0005 is 0.45 again.
            entryValue += diff * (coef - coef2);
            coef = coef2;
            oldButtons = buttons;
        }
        value = entryValue + diff * coef;
        bounceValue();
    } else {
        CViewPoint local(where.x - size.left, where.y - size.top);
        value = valueFromPoint(local);
        // startValue is the last accepted value and stands still while the value is held. With
        // values 0 to 1 and startValue 0.95, a reading of 0.02 is held at 1 until the mouse reads
        // 0.45 or more.
        const float middle = (maxValue - minValue) * 0.5f;
        // No jump across the dead gap: the value stays at the end it came from.
        if (startValue - value > middle)
            value = maxValue;
        else if (value - startValue > middle)
            value = minValue;
        else
            startValue = static_cast<float>(value);
    }
    if (value != static_cast<double>(oldValue) && listener != nullptr)
        listener->valueChanged(this);
    if (isDirty())
        setDirty(true);
    return kMouseHandled;
}

int CKnob::onMouseUp(const CViewPoint&, const int32_t&)
{
    endEdit();
    return kMouseHandled;
}

bool CKnob::onWheel(const CViewPoint&, const float& distance, const int32_t& buttons)
{
    if (!mouseEnabled)
        return false;
    value += distance * wheelIncrement * ((buttons & kShift) != 0 ? 0.1f : 1.0f);
    bounceValue();
    if (isDirty() && listener != nullptr) {
        beginEdit();
        listener->valueChanged(this);
        endEdit();
    }
    setDirty(true);
    return true;
}

int32_t CKnob::onKeyDown(CKeyCode& key)
{
    if (frame == nullptr || frame->getFocusView() != this)
        return -1;
    float step = 0.0f;
    switch (key.virt) {
    case kVKeyLeft:
    case kVKeyDown:
        step = -1.0f;
        break;
    case kVKeyUp:
    case kVKeyRight:
        step = 1.0f;
        break;
    default:
        return -1;
    }
    // Compared after bounceValue, so a step against the end of the range reports no edit, yet the
    // key still counts as used.
    const double before = value;
    value += step * wheelIncrement * ((key.modifier & kModifierShift) != 0 ? 0.1f : 1.0f);
    bounceValue();
    if (value != before) {
        commitSteppedValue();
        setDirty(true);
    }
    return 1;
}

void CKnob::commitSteppedValue()
{
    beginEdit();
    if (parameter != nullptr) {
        parameter->setNormalizedValue(static_cast<float>(value));
        performEdit();
    }
    if (listener != nullptr)
        listener->valueChanged(this);
    endEdit();
}

} // namespace Vesto
