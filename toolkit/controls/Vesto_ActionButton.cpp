/*
 * A two-state button that flips on a left or right press and reports through a bound parameter, a
 * listener or both. The press opens an edit, writes and reports the new state, and sets the
 * editing flag that tells onMouseUp to close the edit. Drawing and hit testing share buttonRect,
 * which follows the background image's size and is computed again whenever the view is resized.
 * With fading on, draw moves fadeLevel towards the state and keeps the button dirty until it
 * arrives.
 */
#include "toolkit/controls/Vesto_ActionButton.h"

#include "framework/CProperty.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Vesto;

Vesto_ActionButton::Vesto_ActionButton(const CViewRect& rect, Norix::CProperty* p, CPngBitmap* bitmap,
                                       int32_t height, bool fade, float speed)
    : CControl(rect, nullptr, 0, nullptr), buttonRect(rect), imageHeight(height), fadeEnabled(fade), fadeSpeed(speed)
{
    lastTick = static_cast<int>(getTickCountMs());
    if (p != nullptr)
        followParameter(p);
    // Matches the level to the state held after following the parameter, so a button that starts
    // switched on does not fade in.
    fadeLevel = state ? 255.0f : 0.0f;
    placeButton(bitmap);
}

Vesto_ActionButton::Vesto_ActionButton(const CViewRect& rect, CControlListener* l, int32_t t, CPngBitmap* bitmap,
                                       int32_t height, bool fade, float speed)
    : CControl(rect, l, t, nullptr), buttonRect(rect), imageHeight(height), fadeEnabled(fade), fadeSpeed(speed)
{
    lastTick = 0;
    placeButton(bitmap);
}

Vesto_ActionButton::Vesto_ActionButton(const Vesto_ActionButton& other)
    : CControl(other),
      buttonRect(other.buttonRect),
      state(other.state),
      imageHeight(other.imageHeight),
      fadeLevel(other.fadeLevel),
      lastTick(other.lastTick),
      fadeEnabled(other.fadeEnabled),
      fadeSpeed(other.fadeSpeed),
      imageOffset(other.imageOffset)
{
}

Vesto_ActionButton::~Vesto_ActionButton()
{
    if (parameter != nullptr)
        parameter->removeListener(this);
}

bool Vesto_ActionButton::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_ActionButton") == 0 || CControl::isTypeOf(name));
}

CView* Vesto_ActionButton::newCopy() const
{
    return new Vesto_ActionButton(*this);
}

void Vesto_ActionButton::placeButton(CPngBitmap* bitmap)
{
    setBackground(bitmap);
    // A height of 0 means two images of equal height: a bitmap 60 high gives 30. This has to come
    // before computeButtonRect, which uses the height for the bottom edge.
    if (bitmap != nullptr && imageHeight == 0)
        imageHeight = static_cast<int32_t>(0.5 * bitmap->getHeight());
    computeButtonRect();
}

void Vesto_ActionButton::computeButtonRect()
{
    buttonRect = size;
    if (background != nullptr) {
        // The image sets the active area, not the view: at left 10 with a bitmap 40 wide, right
        // becomes 50, and presses beyond it are ignored.
        buttonRect.right = buttonRect.left + background->getWidth();
        buttonRect.bottom = buttonRect.top + imageHeight;
    }
}

void Vesto_ActionButton::setViewSize(const CViewRect& rect, bool invalidate)
{
    CControl::setViewSize(rect, invalidate);
    computeButtonRect();
}

void Vesto_ActionButton::beginEdit()
{
    // Without a frame or a parameter there is no edit to open; endEdit tests the same two, so the
    // calls stay paired.
    if (frame != nullptr && parameter != nullptr)
        frame->beginEdit(parameter);
}

void Vesto_ActionButton::endEdit()
{
    if (frame != nullptr && parameter != nullptr)
        frame->endEdit(parameter);
}

void Vesto_ActionButton::setParameter(Norix::CProperty* p)
{
    followParameter(p);
}

void Vesto_ActionButton::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr || changed != parameter) {
        CControl::applyParameterChange(changed);
        return;
    }
    state = changed->getBoolValue();
    setDirty(true);
}

void Vesto_ActionButton::setValue(float x)
{
    value = x;
    // Exactly 0.5 counts as off.
    state = x > 0.5f;
    lastTick = static_cast<int>(getTickCountMs());
    setDirty(true);
}

// ---- Mouse ----

int Vesto_ActionButton::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    if (!buttonRect.pointInside(where) || (buttons & (kLButton | kRButton)) == 0)
        return kMouseHandled;
    beginEdit();
    editing = true;
    state = !state;
    lastTick = static_cast<int>(getTickCountMs());
    if (parameter != nullptr) {
        // The host is told once, after the parameter holds the new value.
        parameter->setValue(state ? 1.0f : 0.0f);
        performEdit(parameter);
    }
    // Brings value in line with state before the listener is called; 1 and 0 lie on either side of
    // the 0.5 threshold, so state keeps its new setting.
    setValue(state ? 1.0f : 0.0f);
    if (listener != nullptr)
        listener->valueChanged(this);
    updateHintText();
    setDirty(true);
    return kMouseHandled;
}

int Vesto_ActionButton::onMouseUp(const CViewPoint&, const int32_t&)
{
    // Only a press that opened the edit closes it (one outside the button opened nothing).
    if (!editing)
        return kMouseHandled;
    // Cleared so that a second release without a press does not close the edit again.
    editing = false;
    endEdit();
    setDirty(true);
    return kMouseHandled;
}

int Vesto_ActionButton::onMouseMoved(const CViewPoint&, const int32_t&)
{
    updateHintText();
    return kMouseHandled;
}

// ---- Drawing ----

void Vesto_ActionButton::draw(CPaintContext* context)
{
    if (background == nullptr)
        return;
    const CViewPoint onImage(imageOffset.x, imageOffset.y + imageHeight);
    if (!fadeEnabled) {
        background->draw(context, buttonRect, state ? onImage : imageOffset);
        setDirty(false);
        return;
    }
    // An elapsed fraction of 0.1 at fadeSpeed 1 gives a step of 25.5, a tenth of the whole fade.
    const float step = elapsedAnimationFraction(lastTick, 6.0f) * 255.0f * fadeSpeed;
    fadeLevel += state ? step : -step;
    // NaN compares false with both limits and would pass through clamp, and the test at the end
    // would then keep the button dirty for good.
    if (std::isnan(fadeLevel))
        fadeLevel = state ? 255.0f : 0.0f;
    fadeLevel = std::clamp(fadeLevel, 0.0f, 255.0f);
    background->draw(context, buttonRect, imageOffset);
    if (state || fadeLevel > 0.0f) {
        // The small addition keeps a level just below a whole number from being cut to the one
        // beneath: 254.995 gives 255, not 254.
        const int alpha = std::clamp(static_cast<int>(fadeLevel + 0.01f), 0, 255);
        background->drawAlphaBlend(context, buttonRect, onImage, static_cast<unsigned char>(alpha));
    }
    // The exact comparison works because clamp returns the limits themselves once the level
    // reaches or passes them.
    setDirty(state ? fadeLevel != 255.0f : fadeLevel != 0.0f);
}
