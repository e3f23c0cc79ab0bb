/*
 * Shows a bound parameter as one of two stacked images and toggles it on a left click. The
 * parameter's changes arrive in applyParameterChange, which sets state and restarts the clock;
 * draw then moves fadeAlpha towards that state by the time passed since lastTick. No timer is
 * involved: draw leaves the control dirty while the fade is unfinished, so the fade depends on
 * further redraws.
 */
#include "toolkit/controls/CLinkButton.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Vesto;

namespace {

// Alpha units the fade moves per 60 ms.
constexpr float kFadePerStep = 80.0f;

} // namespace

CView* CLinkButton::CInfo::create()
{
    result = new CLinkButton(*this);
    return result;
}

CLinkButton::CLinkButton(const CInfo& info)
    : CControl(info.rect, nullptr, 0, nullptr),
      imageRect(info.rect),
      bitmap(info.bitmap),
      lastTick(static_cast<int>(getTickCountMs())),
      fadeEnabled(info.fadeEnabled)
{
    if (bitmap != nullptr) {
        bitmap->remember();
        imageHeight = static_cast<int32_t>(0.5 * bitmap->getHeight());
    }
    if (!info.mouseableArea.isEmpty())
        mouseableArea = info.mouseableArea;
    if (info.parameter != nullptr)
        followParameter(info.parameter);
    // Set after the parameter is followed, so that the fade starts out complete for the state held
    // by then.
    fadeAlpha = state == 1 ? 255.0f : 0.0f;
    userData = info.buttonUserData;
}

CLinkButton::CLinkButton(const CLinkButton& other)
    : CControl(other),
      imageRect(other.imageRect),
      bitmap(other.bitmap),
      imageHeight(other.imageHeight),
      state(other.state),
      freeDrawing(other.freeDrawing),
      lastTick(other.lastTick),
      fadeAlpha(other.fadeAlpha),
      fadeEnabled(other.fadeEnabled)
{
    if (bitmap != nullptr)
        bitmap->remember();
}

CLinkButton::~CLinkButton()
{
    if (bitmap != nullptr)
        bitmap->forget();
    bitmap = nullptr;
    // The parameter must not keep a pointer to a destroyed listener.
    if (parameter != nullptr)
        parameter->removeListener(this);
}

bool CLinkButton::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CLinkButton") == 0 || CControl::isTypeOf(name));
}

CView* CLinkButton::newCopy() const
{
    return new CLinkButton(*this);
}

void CLinkButton::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr || changed != parameter) {
        CControl::applyParameterChange(changed);
        return;
    }
    // The small addition lets a value just short of 1 count as on: 0.99 becomes 1.01 and gives 1,
    // while 0.5 becomes 0.52 and gives 0.
    state = static_cast<int32_t>(std::floor(changed->getValue() + 0.02f));
    // Without this the idle time since the last draw would count as fade time, and the image would
    // jump.
    lastTick = static_cast<int>(getTickCountMs());
    setDirty(true);
}

int CLinkButton::onMouseDown(const CViewPoint&, const int32_t& buttons)
{
    if ((buttons & kLButton) == 0 || parameter == nullptr)
        return kMouseHandled;
    state = 1 - state;
    parameter->setValue(static_cast<float>(state));
    setDirty(true);
    return kMouseHandled;
}

void CLinkButton::draw(CPaintContext* context)
{
    CViewRect clip;
    if (freeDrawing) {
        context->getClipRect(clip);
        context->resetClipRect();
    }
    bool fading = false;
    if (bitmap != nullptr) {
        const CViewPoint stateZero(0.0, 0.0);
        const CViewPoint stateOne(0.0, imageHeight);
        if (!fadeEnabled) {
            bitmap->draw(context, imageRect, state == 1 ? stateOne : stateZero);
        } else {
            const uint32_t now = getTickCountMs();
            // The unsigned subtraction stays right when the tick counter wraps round to 0. A gap
            // of 30 ms gives 30 / 60 * 80, a step of 40 alpha units.
            const float step =
                static_cast<float>(static_cast<int32_t>(now - static_cast<uint32_t>(lastTick))) / 60.0f * kFadePerStep;
            lastTick = static_cast<int>(now);
            if (state == 1) {
                if (fadeAlpha < 255.0f)
                    fadeAlpha += step;
            } else if (fadeAlpha > 0.0f) {
                fadeAlpha -= step;
            }
            fadeAlpha = fadeAlpha >= 0.0f ? std::min(fadeAlpha, 255.0f) : 0.0f;
            // The state 0 image goes down opaque first, as the ground over which the state 1 image
            // is blended.
            bitmap->draw(context, imageRect, stateZero);
            if (fadeAlpha != 0.0f)
                bitmap->drawAlphaBlend(context, imageRect, stateOne, static_cast<unsigned char>(fadeAlpha));
            // Not yet where the state wants it: the next redraw carries the fade on.
            fading = state == 1 ? fadeAlpha < 255.0f : fadeAlpha > 0.0f;
        }
    }
    // The clip taken at the start is put back, so that later drawing in this context is confined
    // as before.
    if (freeDrawing)
        context->setClipRect(clip);
    setDirty(fading);
}
