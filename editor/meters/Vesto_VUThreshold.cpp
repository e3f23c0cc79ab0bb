/*
 * Turns incoming level values into a falling bar with a held peak, and mouse drags into edits of
 * the threshold parameter. Parameter notifications reach applyParameterChange, which feeds
 * setLevel or moves the threshold line and then marks the view dirty; draw only reads the
 * resulting level, peak and position. A drag does not move the line itself: it writes the
 * parameter, and the notification brings the new position back. The fall is worked out from the
 * time between setLevel calls, so nothing decays while no level arrives.
 */
#include "editor/meters/Vesto_VUThreshold.h"

#include "editor/common/ViewClip.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/VestoClock.h"
#include "toolkit/views/VestoEvents.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Cancels out in setLevel: the next tick is stored this far ahead and the same amount is added
// back, leaving the time since the previous call. No call is skipped for coming sooner.
constexpr int kUpdateSpacingMs = 40;
constexpr int kPeakHoldMs = 1000;
constexpr float kFallPerSecond = 70.0f;
// The peak falls at 0.8 of the level's speed, which is 56 units per second.
constexpr float kPeakFallShare = 0.8f;
constexpr double kTickLength = 3.0;
const CRgba kBlack(0, 0, 0, 255);
const CRgba kWhite(255, 255, 255, 255);

// A pixel-centred x no further right than the last column of [left, right).
double columnCentre(double x, double left, double right)
{
    // In [0, 20), 10.7 gives 10.5 and 20 gives 19.5, so a line at the far right still lands on the
    // last column. The range must hold at least one column, since std::clamp needs ordered bounds.
    return std::clamp(std::floor(x), std::floor(left), std::floor(right) - 1.0) + 0.5;
}

} // namespace

Vesto::CView* Vesto_VUThreshold::CInfo::create()
{
    result = new (std::nothrow) Vesto_VUThreshold(*this);
    return result;
}

Vesto_VUThreshold::Vesto_VUThreshold(const CInfo& info)
    : CControl(info),
      bitmap(info.bitmap),
      levelParameter(info.levelParameter),
      thresholdParameter(info.parameter),
      hintProperty(info.hintProperty)
{
    parameter = info.parameter;
    const double w = info.bitmap != nullptr ? info.bitmap->getWidth() : 0.0;
    const double h = info.bitmap != nullptr ? info.bitmap->getHeight() : 0.0;
    // The bar takes the bitmap's size, not the view's; without a bitmap it is empty and the tick
    // marks start at the view's top edge.
    barRect = CViewRect(size.left, size.top, size.left + w, size.top + h);
    if (hintProperty != nullptr) {
        thresholdHint = std::make_unique<char[]>(kHintBufferSize);
        thresholdHint[0] = '\0';
    }
    registerWithParameters(true);
    // Stays after the registration, so a notification sent during it cannot replace the starting
    // position.
    thresholdPosition = kInitialThresholdPosition;
}

Vesto_VUThreshold::Vesto_VUThreshold(const Vesto_VUThreshold& other)
    : CControl(other),
      bitmap(other.bitmap),
      barRect(other.barRect),
      level(other.level),
      nextUpdateTick(other.nextUpdateTick),
      peakTick(other.peakTick),
      peak(other.peak),
      levelParameter(other.levelParameter),
      thresholdParameter(other.thresholdParameter),
      hintProperty(other.hintProperty),
      thresholdPosition(other.thresholdPosition)
{
    parameter = other.thresholdParameter;
    if (other.thresholdHint) {
        thresholdHint = std::make_unique<char[]>(kHintBufferSize);
        memcpy(thresholdHint.get(), other.thresholdHint.get(), kHintBufferSize);
    }
    // Registers without an immediate notification, so the copied level, peak and threshold
    // position stand until a parameter changes.
    registerWithParameters(false);
}

// Copies share one hint property, so its user data is cleared only while it is still this meter's
// buffer; another meter's text stays in place.
Vesto_VUThreshold::~Vesto_VUThreshold()
{
    for (Norix::CProperty* p : {levelParameter, thresholdParameter})
        if (p != nullptr)
            p->removeListener(this);
    // The hint property must not keep pointing at the buffer that goes with this meter.
    if (hintProperty != nullptr && thresholdHint && hintProperty->getUserData() == thresholdHint.get())
        hintProperty->setUserData(nullptr);
}

void Vesto_VUThreshold::registerWithParameters(bool notifyNow)
{
    for (Norix::CProperty* p : {levelParameter, thresholdParameter})
        if (p != nullptr)
            p->addListener(this, notifyNow);
}

void Vesto_VUThreshold::applyParameterChange(Norix::CProperty* changed)
{
    bool bound = false;
    if (changed == levelParameter) {
        setLevel(2.0 * changed->getNormalizedValue());
        bound = true;
    }
    // Not an else branch: one property may serve as both level and threshold, and then both are
    // updated.
    if (changed == thresholdParameter) {
        thresholdPosition = std::min(1.0f, changed->getNormalizedValue());
        bound = true;
    }
    if (!bound) {
        CControl::applyParameterChange(changed);
        return;
    }
    setDirty(true);
}

void Vesto_VUThreshold::setLevel(double linear)
{
    const int32_t now = static_cast<int32_t>(getTickCountMs());
    // A call 40 ms after the previous one gives 2.8 units. A zero tick marks the first call, which
    // has no elapsed time and uses 1.
    const float fall = nextUpdateTick != 0 ? static_cast<float>(static_cast<int32_t>(now - nextUpdateTick) +
                                                                kUpdateSpacingMs) *
                                                 0.001f * kFallPerSecond
                                           : 1.0f;
    // Decibels raised by 90 and limited to 0..96: a normalised 0.5 arrives as 1.0 and gives 90, a
    // full 1.0 arrives as 2.0 and reaches 96. Zero and negative values never reach the logarithm.
    const float f = linear > 0.0 ? std::clamp(static_cast<float>(20.0 * std::log10(linear) + 90.0), 0.0f, kRange)
                                 : 0.0f;
    float g = std::max(f, level);
    if (g != f)
        g = std::max(0.0f, g - fall);
    level = g;
    // The peak starts far below 0, so the first call sets it. A level equal to the peak restarts
    // the hold.
    if (level >= peak) {
        peak = level;
        peakTick = now;
    } else if (static_cast<int32_t>(now - peakTick) > kPeakHoldMs) {
        peak = std::max(0.0f, peak - fall * kPeakFallShare);
    }
    nextUpdateTick = now + kUpdateSpacingMs;
}

void Vesto_VUThreshold::draw(CPaintContext* context)
{
    ScopedViewClip clip(context, size);
    context->setFillColor(kBlack);
    context->drawRect(size, 1);

    const double width = barRect.getWidth();
    const double barTop = barRect.top + 2.0;
    const double barBottom = barRect.top + 4.0;
    // Squared for the bar's length: a level of 48 is half the range and fills a quarter of the
    // width.
    const double share = level / kRange;
    blendSliceInside(context, bitmap.get(), CViewRect(barRect.left, barTop, barRect.left + width * share * share, barBottom),
                     CViewPoint(), 255, size);
    // The peak piece (none before the first level; never past the bar's end).
    if (peak > 0.0f && width >= 2.0) {
        const double p = peak / kRange;
        const double x = std::min(std::trunc(barRect.left + width * p * p), barRect.right - 2.0);
        // The source offset equals the distance from the bar's left edge, so the piece shows the
        // image columns that belong at that place.
        blendSliceInside(context, bitmap.get(), CViewRect(x, barTop, x + 2.0, barBottom),
                         CViewPoint(x - barRect.left, 0.0), 255, size);
    }

    context->setLineWidth(1.0);
    context->setLineColor(kWhite);
    const float step = static_cast<float>(size.getWidth() - 1.0) / kTickCount;
    float tick = static_cast<float>(size.left);
    for (int i = 0; i < kTickCount; ++i, tick += step) {
        const double x = columnCentre(tick, size.left, size.right);
        context->drawLine(x, barRect.bottom, x, barRect.bottom + kTickLength);
    }
    const double x = columnCentre(thresholdPosition * (size.getWidth() - 1.0) + size.left, size.left, size.right);
    context->drawLine(x, size.top, x, size.bottom);
    setDirty(false);
}

int Vesto_VUThreshold::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    // An exact comparison: a left press combined with another button or modifier flag starts no
    // drag.
    if (buttons != Vesto::kLButton)
        return Vesto::kMouseHandled;
    // The drag is one edit of the threshold the host sees, from the press to the release.
    if (!dragging && frame != nullptr)
        frame->beginEdit(thresholdParameter);
    // Set before the move handler runs, which changes the threshold only during a drag; the press
    // itself thus moves the line to the pointer.
    dragging = true;
    return onMouseMoved(where, buttons);
}

int Vesto_VUThreshold::onMouseUp(const CViewPoint&, const int32_t&)
{
    if (dragging && frame != nullptr)
        frame->endEdit(thresholdParameter);
    dragging = false;
    return Vesto::kMouseHandled;
}

int Vesto_VUThreshold::onMouseMoved(const CViewPoint& where, const int32_t&)
{
    if (dragging && thresholdParameter != nullptr) {
        // A view one pixel wide (or less) has nowhere to drag: the threshold goes to 0.
        const double span = size.right - 1.0 - size.left;
        // Divides by the width less one, the same span draw multiplies by: in a view from 0 to
        // 101, x = 25 gives 0.25 and the line is drawn at 25.5.
        const float v = span > 0.0 ? static_cast<float>((where.x - size.left) / span) : 0.0f;
        thresholdParameter->setNormalizedValue(std::clamp(v, 0.0f, 1.0f));
        performEdit(thresholdParameter);
    }
    // Runs on moves without a drag too, so hovering also refreshes the text.
    updateHintText();
    return Vesto::kMouseHandled;
}

void Vesto_VUThreshold::updateHintText()
{
    if (!thresholdHint || hintProperty == nullptr || thresholdParameter == nullptr)
        return;
    Norix::formatPropertyDisplay(thresholdParameter, thresholdHint.get(), kHintBufferSize, false, true, true);
    hintProperty->setUserData(thresholdHint.get());
    if (hintProperty->getNotify())
        hintProperty->notifyListeners(nullptr);
}

bool Vesto_VUThreshold::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_VUThreshold") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* Vesto_VUThreshold::newCopy() const
{
    return new Vesto_VUThreshold(*this);
}
