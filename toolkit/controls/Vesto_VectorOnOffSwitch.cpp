/*
 * Keeps an on/off state, drawn as line art in styles 0 to 2 and from a bitmap in styles 3 to 5. A
 * click changes state at once and then writes the bound parameter, whose change notification
 * arrives in applyParameterChange. With fading on, draw first calls stepFade, which moves
 * fadeLevel between 0 and 255 by the time since lastTick; image and label are then drawn from that
 * level. For a step button state is the flash, not the value: a press sets it to 1 and stepFade
 * takes it back to 0.
 */
#include "toolkit/controls/Vesto_VectorOnOffSwitch.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/drawing/VestoDrawing.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Vesto;

namespace Vestopia {

namespace {

// Alpha units the fade moves per millisecond.
constexpr float kFadePerMs = 120.0f / 60.0f;
// Characters of a step button's value text, terminator included.
constexpr size_t kValueTextSize = 100;

} // namespace

CView* Vesto_VectorOnOffSwitch::CInfo::create()
{
    result = new Vesto_VectorOnOffSwitch(*this);
    return result;
}

Vesto_VectorOnOffSwitch::Vesto_VectorOnOffSwitch(const CInfo& info)
    : CControl(info.rect, nullptr, 0, nullptr),
      switchRect(info.rect),
      bitmap(info.bitmap),
      lastTick(static_cast<int>(getTickCountMs())),
      fadeEnabled(info.fadeEnabled),
      onColor(info.onColor),
      offColor(info.offColor),
      label(info.label)
{
    if (!info.mouseableArea.isEmpty())
        mouseableArea = info.mouseableArea;
    if (bitmap != nullptr) {
        bitmap->remember();
        // Each image is half the bitmap: a height of 60 gives 30, and the drawn rectangle shrinks
        // to that height. Without a bitmap switchRect stays the full view rectangle.
        halfHeight = static_cast<int32_t>(0.5 * bitmap->getHeight());
        switchRect.bottom = switchRect.top + halfHeight;
    }
    if (info.parameter != nullptr)
        followParameter(info.parameter);
    // Read after the parameter is bound, so the switch starts at the end its state asks for, 255
    // or 0, instead of fading in when first drawn.
    fadeLevel = state > 0 ? 255.0f : 0.0f;
    fadeOnColor = onColor;
    fadeOffColor = offColor;
    userData = info.switchUserData;
    if (info.style >= 0 && info.style <= 5) {
        style = info.style;
        setDirty(true);
    }
    activeParameter = info.activeParameter;
    if (activeParameter != nullptr)
        activeParameter->addListener(this, true);
}

// pressed is left out and starts false: a copy made during a press has opened no edit and so must
// not close one.
Vesto_VectorOnOffSwitch::Vesto_VectorOnOffSwitch(const Vesto_VectorOnOffSwitch& other)
    : CControl(other),
      switchRect(other.switchRect),
      bitmap(other.bitmap),
      halfHeight(other.halfHeight),
      state(other.state),
      restoreClip(other.restoreClip),
      lastTick(other.lastTick),
      fadeLevel(other.fadeLevel),
      fadeEnabled(other.fadeEnabled),
      style(other.style),
      onColor(other.onColor),
      offColor(other.offColor),
      fadeOnColor(other.fadeOnColor),
      fadeOffColor(other.fadeOffColor),
      label(other.label)
{
    if (bitmap != nullptr)
        bitmap->remember();
}

Vesto_VectorOnOffSwitch::~Vesto_VectorOnOffSwitch()
{
    if (parameter != nullptr)
        parameter->removeListener(this);
    if (activeParameter != nullptr)
        activeParameter->removeListener(this);
    if (bitmap != nullptr)
        bitmap->forget();
    bitmap = nullptr;
}

bool Vesto_VectorOnOffSwitch::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_VectorOnOffSwitch") == 0 || CControl::isTypeOf(name));
}

CView* Vesto_VectorOnOffSwitch::newCopy() const
{
    return new Vesto_VectorOnOffSwitch(*this);
}

void Vesto_VectorOnOffSwitch::beginEdit()
{
    if (frame != nullptr && parameter != nullptr)
        frame->beginEdit(parameter);
}

void Vesto_VectorOnOffSwitch::endEdit()
{
    if (frame != nullptr && parameter != nullptr)
        frame->endEdit(parameter);
}

void Vesto_VectorOnOffSwitch::setSwitchStyle(int32_t value)
{
    if (value < 0 || value > 5)
        return;
    style = value;
    setDirty(true);
}

void Vesto_VectorOnOffSwitch::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr || changed != parameter) {
        CControl::applyParameterChange(changed);
        return;
    }
    // The 0.02 absorbs values just short of a whole number: 0.99 becomes floor(1.01) = 1, while
    // 0.5 becomes 0. A step button keeps its state, since there it tracks the flash and not the
    // parameter's integer.
    if (style != 5)
        state = static_cast<int32_t>(std::floor(changed->getValue() + 0.02f));
    fadeOnColor = onColor;
    fadeOffColor = offColor;
    // The fade's time counts from here. With an old tick, five idle seconds would count as 10000
    // units and the fade would be over in one draw.
    lastTick = static_cast<int>(getTickCountMs());
    setDirty(true);
}

// ---- Mouse ----

int Vesto_VectorOnOffSwitch::onMouseDown(const CViewPoint&, const int32_t& buttons)
{
    if ((buttons & kLButton) == 0)
        return kMouseHandled;
    // A press while this switch's press is held (a double click's second press) adds to the edit it opened.
    if (!pressed)
        beginEdit();
    pressed = true;
    // The fade of an unbound switch starts from the click too (a bound one restarts it when notified).
    lastTick = static_cast<int>(getTickCountMs());
    if (style == 5) {
        state = 1;
        if (parameter != nullptr) {
            // With a range of 0 to 3, a value of 2 goes to 3, while 3 gives 4, which is past the
            // maximum and wraps to 0.
            int32_t n = parameter->getIntValue() + 1;
            if (parameter->getMax() < static_cast<float>(n))
                n = static_cast<int32_t>(parameter->getMin());
            parameter->setValue(static_cast<float>(n));
        }
    } else {
        // state is changed here as well so that an unbound switch works; for a bound one the
        // notification computes the same state from the 0 or 1 written.
        state = state > 0 ? 0 : 1;
        if (parameter != nullptr)
            parameter->setValue(static_cast<float>(state));
    }
    fadeOnColor = onColor;
    fadeOffColor = offColor;
    setDirty(true);
    return kMouseHandled;
}

int Vesto_VectorOnOffSwitch::onMouseUp(const CViewPoint&, const int32_t&)
{
    // Only a press that opened the edit closes it (a right click opened nothing).
    if (!pressed)
        return kMouseHandled;
    pressed = false;
    endEdit();
    // While the button is held at full level, fadeRunning is false and draw has cleared the dirty
    // flag. This redraw lets stepFade see the release and start the way down; without a fade it
    // returns the label to the off colour.
    if (style == 5)
        setDirty(true);
    return kMouseHandled;
}

// ---- Drawing ----

void Vesto_VectorOnOffSwitch::stepFade()
{
    const uint32_t now = getTickCountMs();
    // The unsigned subtraction stays right when the millisecond counter wraps: from 4294967290 to
    // 10 gives 16.
    const float elapsed = static_cast<float>(static_cast<int32_t>(now - static_cast<uint32_t>(lastTick)));
    lastTick = static_cast<int>(now);
    if (state > 0) {
        if (fadeLevel < 255.0f)
            fadeLevel += elapsed * kFadePerMs;
    } else if (fadeLevel > 0.0f) {
        fadeLevel -= elapsed * kFadePerMs;
    }
    // A late draw can overshoot: 250 + 60 is cut to 255, which keeps the later conversion to an
    // alpha byte in range.
    fadeLevel = fadeLevel >= 0.0f ? std::min(fadeLevel, 255.0f) : 0.0f;
    // A step button's flash fades out once it is full and the mouse has let go.
    if (style == 5 && fadeLevel >= 255.0f && !pressed)
        state = 0;
}

bool Vesto_VectorOnOffSwitch::fadeRunning() const
{
    if (!fadeEnabled || style < 3)
        return false;
    // A step button whose flash has just become full already has state 0 here, so 255 counts as
    // unfinished and the fall goes on.
    return state > 0 ? fadeLevel < 255.0f : fadeLevel > 0.0f;
}

void Vesto_VectorOnOffSwitch::drawBitmap(CPaintContext* context, unsigned char alpha, bool plainWhenNotFading)
{
    if (bitmap == nullptr)
        return;
    const CViewPoint offImage(0.0, 0.0);
    const CViewPoint onImage(0.0, halfHeight);
    if (fadeEnabled) {
        bitmap->drawAlphaBlend(context, switchRect, offImage, alpha);
        // The on image goes over the off image, which does not fade out; a level of 200 gives
        // alpha 200, or 50 while inactive.
        if (fadeLevel != 0.0f) {
            const int onAlpha = active ? static_cast<int>(fadeLevel) : static_cast<int>(fadeLevel * 0.25f);
            bitmap->drawAlphaBlend(context, switchRect, onImage, static_cast<unsigned char>(onAlpha));
        }
        return;
    }
    const CViewPoint& source = state > 0 ? onImage : offImage;
    if (plainWhenNotFading)
        bitmap->draw(context, switchRect, source);
    else
        bitmap->drawAlphaBlend(context, switchRect, source, alpha);
}

void Vesto_VectorOnOffSwitch::drawLabel(CPaintContext* context, const char* text, unsigned char alpha)
{
    CRgba colour = fadeOffColor;
    if (fadeEnabled) {
        // A level of 51 mixes in a fifth of the on colour; at 0 the off colour set above stands.
        if (fadeLevel != 0.0f)
            interpolateColor(colour, fadeOffColor, fadeOnColor, fadeLevel / 255.0f);
    } else if (style == 5 ? pressed : state > 0) {
        // Without a fade the label shows the state: on while on (a step button while it is held).
        colour = fadeOnColor;
    }
    if (alpha != 255)
        colour.alpha = alpha;
    context->setFontColor(colour);
    context->setFont(defaultFont, 10.0, 0);
    CViewRect r = mouseableArea;
    r.bottom -= 2.0;
    if (text != nullptr && text[0] != '\0')
        context->drawString(text, r, true, 1);
}

void Vesto_VectorOnOffSwitch::draw(CPaintContext* context)
{
    const bool on = state > 0;
    switch (style) {
    case 0:
        context->setLineColor(offColor);
        context->setFillColor(onColor);
        context->drawRect(size, 0);
        if (on)
            context->drawRect(CViewRect(size.left + 1.5, size.top + 1.5, size.right - 1.5, size.bottom - 1.5), 1);
        setDirty(false);
        return;
    case 1: {
        const double width = context->getLineWidth();
        context->setFillColor(CRgba(0, 0, 0, 0));
        context->setLineColor(on ? onColor : offColor);
        context->setDrawMode(3);
        context->setLineWidth(size.getWidth() / 6.0);
        context->drawArc(CViewRect(size.left + 1.0, size.top + 1.0, size.right - 1.0, size.bottom - 1.0), 310.0f,
                         280.0f, 0);
        const CViewPoint centre = size.getCenter();
        context->moveTo(centre);
        context->lineTo(CViewPoint(centre.x, size.top));
        context->setLineWidth(width);
        setDirty(false);
        return;
    }
    case 2:
        context->setLineColor(offColor);
        context->setFillColor(onColor);
        context->drawRect(size, 0);
        context->setFontColor(on ? blackColor : onColor);
        context->setFont(defaultFont, size.getHeight() - 3.0, 0);
        // The fill has to come before the text, which it would otherwise cover.
        if (on)
            context->drawRect(CViewRect(size.left + 1.0, size.top + 1.0, size.right - 1.0, size.bottom - 1.0), 1);
        if (label != nullptr && label[0] != '\0')
            context->drawString(label, size, true, 1);
        setDirty(false);
        return;
    default:
        break;
    }

    // The bitmap styles.
    const unsigned char alpha = active ? 255 : 60;
    CViewRect clip;
    if (restoreClip)
        context->getClipRect(clip);
    // Stepping first gives image and label the same level within one frame.
    if (fadeEnabled)
        stepFade();
    drawBitmap(context, alpha, style == 3);
    if (style == 4) {
        drawLabel(context, label, alpha);
    } else if (style == 5) {
        char text[kValueTextSize] = {};
        writeParameterText(parameter, text, sizeof(text), true, false, true);
        drawLabel(context, text, alpha);
    }
    if (restoreClip)
        context->setClipRect(clip);
    // A running fade asks for the next frame itself.
    setDirty(fadeRunning());
}

} // namespace Vestopia
