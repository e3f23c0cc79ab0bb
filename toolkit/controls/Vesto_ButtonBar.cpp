/*
 * Splits its area into equal buttons and shows the image for the current value from a bitmap of
 * stacked images. A press turns the x position into a button index, stores it as value and
 * parameter inside one edit, and restarts a cross-fade from previousValue to value. draw then
 * advances fadeLevel from 0 to 255 and keeps the control dirty while the fade runs. Index and
 * value are linked by two scales: a press stores k / buttonCount, while reading multiplies by
 * buttonCount + 1 and truncates.
 */
#include "toolkit/controls/Vesto_ButtonBar.h"

#include "framework/CProperty.h"
#include "toolkit/views/CEditBracket.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Vesto;

CView* Vesto_ButtonBar::CInfo::create()
{
    result = new Vesto_ButtonBar(*this);
    return result;
}

// At least one button is kept because onMouseDown divides by the count. The image height is capped
// before the cast so that it fits an integer; zero, negative or not a number becomes 0, and then
// nothing is drawn.
Vesto_ButtonBar::Vesto_ButtonBar(const CInfo& info)
    : CControl(info),
      buttonCount(std::max(info.buttonCount, 1)),
      imageHeight(info.imageHeight > 0.0 ? static_cast<int32_t>(std::min(info.imageHeight, 1e9)) : 0),
      fadeEnabled(info.fadeEnabled)
{
    if (info.parameter != nullptr)
        followParameter(info.parameter);
    setBackground(info.bitmap);
}

// The fade state is copied too, so a copy made in mid-fade carries on from the same level.
Vesto_ButtonBar::Vesto_ButtonBar(const Vesto_ButtonBar& other)
    : CControl(other),
      buttonCount(other.buttonCount),
      imageHeight(other.imageHeight),
      selectedIndex(other.selectedIndex),
      fadeEnabled(other.fadeEnabled),
      lastTick(other.lastTick),
      previousValue(other.previousValue),
      fadeLevel(other.fadeLevel)
{
}

Vesto_ButtonBar::~Vesto_ButtonBar()
{
    if (parameter != nullptr)
        parameter->removeListener(this);
}

bool Vesto_ButtonBar::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_ButtonBar") == 0 || CControl::isTypeOf(name));
}

CView* Vesto_ButtonBar::newCopy() const
{
    return new Vesto_ButtonBar(*this);
}

void Vesto_ButtonBar::setValue(float x)
{
    // Truncation recovers the pressed button: with 4 buttons, button 2 is stored as 0.5, and 5 *
    // 0.5 = 2.5 gives 2. The surplus of k / buttonCount keeps rounding errors from dropping to the
    // button before.
    selectedIndex = static_cast<int32_t>(static_cast<float>(buttonCount + 1) * x);
    value = x;
    setDirty(true);
}

void Vesto_ButtonBar::applyParameterChange(Norix::CProperty* changed)
{
    // Leaves previousValue and fadeLevel alone, so a change from outside starts no new fade.
    if (changed != nullptr && changed == parameter)
        setValue(changed->getNormalizedValue());
}

int32_t Vesto_ButtonBar::imageIndexFor(float v) const
{
    if (background == nullptr || imageHeight <= 0)
        return 0;
    const int32_t images = static_cast<int32_t>(background->getHeight() / imageHeight);
    const float position = static_cast<float>(buttonCount + 1) * v;
    // Written as a negated test so that a value that is not a number also gets image 0.
    if (!(position >= 0.0f) || images < 1)
        return 0;
    // Limited before the cast, so a large value cannot overflow. With 4 buttons and 5 images, a
    // value of 1.0 gives 5 and is held to image 4.
    return static_cast<int32_t>(std::min(position, static_cast<float>(images - 1)));
}

// ---- Mouse ----

int Vesto_ButtonBar::onMouseDown(const CViewPoint& where, const int32_t&)
{
    // Taken before setValue below replaces it, since it names the image to fade out.
    previousValue = static_cast<float>(value);
    fadeLevel = 0.0f;
    const CViewRect& area = mouseableArea;
    // The right edge counts as part of the area: 0 to 99 with 4 buttons gives 25 pixels each, so x
    // = 30 picks button 1. Positions beyond either end go to the nearest button.
    const double width = (1.0 + area.right - area.left) / buttonCount;
    int32_t k = width > 0.0 ? static_cast<int32_t>(std::floor(static_cast<int>(where.x - area.left) / width)) : 0;
    k = std::clamp(k, 0, buttonCount - 1);
    // Pressing the selected button again makes no edit and calls no listener, though the fade
    // still restarts.
    if (k != selectedIndex) {
        // The pick is one edit the host sees.
        const CEditBracket edit(frame, parameter);
        setValue(static_cast<float>(k) / static_cast<float>(buttonCount));
        if (parameter != nullptr)
            parameter->setValue(static_cast<float>(k) + 0.01f);
        performEdit(parameter);
        if (listener != nullptr)
            listener->valueChanged(this);
    }
    // Restarts the fade clock at the press, so idle time before it does not count toward the fade.
    lastTick = frame != nullptr ? static_cast<int>(frame->getTicks()) : static_cast<int>(getTickCountMs());
    setDirty(true);
    return kMouseHandled;
}

// ---- Drawing ----

void Vesto_ButtonBar::draw(CPaintContext* context)
{
    const CViewRect dest(size.left, size.top, size.right, size.top + imageHeight);
    if (background == nullptr || imageHeight <= 0) {
        setDirty(false);
        return;
    }
    if (!fadeEnabled) {
        const CViewPoint source(0.0, static_cast<double>(imageIndexFor(static_cast<float>(value))) * imageHeight);
        background->draw(context, dest, source);
        setDirty(false);
        return;
    }
    const float before = fadeLevel;
    const float steps = elapsedAnimationSteps(lastTick);
    // Adds 100 for each elapsed step but at least 1, so the fade moves on even when no time has
    // passed. Steps of exactly one give 100, 200, 255.
    if (fadeLevel < 255.0f)
        fadeLevel = std::min(fadeLevel + std::max(1.0f, 100.0f * steps), 255.0f);
    context->setDrawMode(4);
    const CViewPoint previous(0.0, static_cast<double>(imageIndexFor(previousValue)) * imageHeight);
    // The two alphas complement each other: at level 100 the old image has 155 and the new one
    // 100.
    const int previousAlpha = static_cast<int>(255.0f - fadeLevel);
    background->drawAlphaBlend(context, dest, previous, static_cast<unsigned char>(previousAlpha));
    if (fadeLevel != 0.0f) {
        const CViewPoint current(0.0, static_cast<double>(imageIndexFor(static_cast<float>(value))) * imageHeight);
        background->drawAlphaBlend(context, dest, current, static_cast<unsigned char>(static_cast<int>(fadeLevel)));
    }
    context->setDrawMode(3);
    const auto running = [](float level) { return level > 0.0f && level < 255.0f; };
    // Testing the level from before as well requests one more redraw after a running fade reaches
    // 255.
    setDirty(running(before) || running(fadeLevel));
}
