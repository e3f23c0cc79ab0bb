/*
 * Turns mouse, wheel and parameter input into value, a position from 0 to 1, and draws it from a
 * film strip. shownValue is the position on screen: a drag or wheel step sets it together with
 * value, while a change arriving through setValue leaves it behind for draw to catch up. A drag is
 * computed from the state onMouseDown stores (firstPoint, entryValue, coef, oldButtons), so
 * onMouseMoved depends on that having run. The canvas, image and pixels describe one buffer and
 * are replaced together by makeImage after the view size is set.
 */
#include "toolkit/controls/Vesto_AnimKnob.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vesto {

CView* Vesto_AnimKnob::CInfo::create()
{
    result = new Vesto_AnimKnob(*this);
    return result;
}

Vesto_AnimKnob::Vesto_AnimKnob(const CInfo& info)
    : CAnimKnob(info.rect, nullptr, info.tag, info.subPixmaps, info.heightOfOneImage, info.stripBitmap,
                info.offset)
{
    // Must come before the options below: it sets the hit radius to half the view width, which a
    // radius in the record then replaces.
    initialise();
    detentEnabled = info.detentEnabled;
    detentWidth = info.detentWidth;
    detentValue = info.detentValue;
    zoomFactor = info.zoomFactor;
    // 0 (or no number) keeps half the view width.
    if (info.hitRadius != 0.0f && !std::isnan(info.hitRadius))
        hitRadius = static_cast<int32_t>(std::clamp(info.hitRadius, -1e6f, 1e6f));
    circularHitArea = info.circularHitArea;
    springToDefault = info.springToDefault;
    stepped = info.stepped;
    stepCount = info.stepCount;
    smoothing = info.smoothing;
    // Followed after stepped and stepCount are in place, because applyParameterChange chooses its
    // conversion by them.
    if (info.parameter != nullptr) {
        followParameter(info.parameter);
        tag = info.parameter->getId();
        setDirty(true);
    }
    watchedParameter = info.watchedParameter;
    if (watchedParameter != nullptr)
        watchedParameter->addListener(this, true);
    activeParameter = info.activeParameter;
    if (activeParameter != nullptr)
        activeParameter->addListener(this, true);
}

Vesto_AnimKnob::Vesto_AnimKnob(const CViewRect& rect, CControlListener* l, int32_t t, int32_t frames,
                               double frameHeight, CPngBitmap* bitmap, const CViewPoint& sourceOffset,
                               Norix::CProperty* p)
    : CAnimKnob(rect, l, t, frames, frameHeight, bitmap, sourceOffset)
{
    initialise();
    if (p != nullptr) {
        followParameter(p);
        tag = p->getId();
        // The plain normalized value is right here because a knob built this way starts without
        // steps.
        value = p->getNormalizedValue();
        setDirty(true);
    }
}

Vesto_AnimKnob::Vesto_AnimKnob(const Vesto_AnimKnob& other)
    : CAnimKnob(other),
      detentValue(other.detentValue),
      detentWidth(other.detentWidth),
      detentEnabled(other.detentEnabled),
      dragRange(other.dragRange),
      hitRadius(other.hitRadius),
      circularHitArea(other.circularHitArea),
      springToDefault(other.springToDefault),
      overlayBitmap(other.overlayBitmap),
      shownValue(other.shownValue),
      stepped(other.stepped),
      stepCount(other.stepCount),
      smoothing(other.smoothing)
{
    // The copy takes a reference of its own, since both destructors call forget on the bitmap.
    if (overlayBitmap != nullptr)
        overlayBitmap->remember();
    // Canvas and pixels are owned by one knob and released in its destructor, so the copy builds
    // its own. The canvas has to exist before makeImage attaches the buffer to it.
    canvas = new VectorCanvas();
    makeImage();
}

Vesto_AnimKnob::~Vesto_AnimKnob()
{
    delete canvas;
    canvas = nullptr;
    free(pixels);
    pixels = nullptr;
    if (overlayBitmap != nullptr)
        overlayBitmap->forget();
    overlayBitmap = nullptr;
    // The knob leaves the parameters it listens to, so that a later change does not call into a
    // destroyed object.
    if (parameter != nullptr)
        parameter->removeListener(this);
    if (watchedParameter != nullptr)
        watchedParameter->removeListener(this);
    if (activeParameter != nullptr)
        activeParameter->removeListener(this);
}

// Shared by the two constructors that do not copy. It relies on the base having set size, and
// creates the canvas before makeImage needs it. The radius is truncated: a view 65 wide gives 32.
void Vesto_AnimKnob::initialise()
{
    inset = 0;
    hitRadius = static_cast<int32_t>(size.getWidth() * 0.5);
    canvas = new VectorCanvas();
    CView::setViewSize(size, true);
    makeImage();
    setDirty(true);
}

// Whole pixels are cut from the view size: 64.7 by 64.7 gives a 64 by 64 buffer of 16384 bytes. A
// size below 1, above the limit or not a number leaves pixels null, as does a failed allocation.
// The canvas is not attached anew in that case, so code must test pixels before drawing into it,
// as draw does.
void Vesto_AnimKnob::makeImage()
{
    const double w = std::fabs(size.getWidth());
    const double h = std::fabs(size.getHeight());
    // A view larger than any bitmap gets no pixels (and draws nothing) rather than a huge buffer.
    const bool usable = w >= 1.0 && h >= 1.0 && w <= CPngBitmap::kMaxSide && h <= CPngBitmap::kMaxSide;
    const unsigned width = usable ? static_cast<unsigned>(w) : 0;
    const int height = usable ? static_cast<int>(h) : 0;
    unsigned char* fresh =
        usable ? static_cast<unsigned char*>(calloc(static_cast<size_t>(width) * height, 4)) : nullptr;
    free(pixels);
    pixels = fresh;
    if (pixels == nullptr) {
        image = CanvasImage();
        return;
    }
    // Rows are packed without padding, so the stride is width times 4, matching the allocation
    // above.
    image = CanvasImage::make(pixels, width, height, static_cast<int>(width * 4));
    canvas->attachImage(image);
}

void Vesto_AnimKnob::resizeView(const CViewRect& rect)
{
    // The size comes first because makeImage reads it. The hit radius keeps its value through a
    // resize.
    CView::setViewSize(rect, true);
    makeImage();
    setDirty(true);
}

bool Vesto_AnimKnob::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_AnimKnob") == 0 || CAnimKnob::isTypeOf(name));
}

CView* Vesto_AnimKnob::newCopy() const
{
    return new Vesto_AnimKnob(*this);
}

// ---- Value and parameters ----

void Vesto_AnimKnob::setValue(float x)
{
    // Writes neither the parameter nor the host, so applyParameterChange can pass a change through
    // here without echoing it back. The value is stored unclamped; draw limits the position it
    // shows.
    value = x;
    setDirty(true);
}

void Vesto_AnimKnob::setVisible(bool on)
{
    // Drops any easing still under way, so the knob appears at its real value instead of gliding
    // there.
    shownValue = static_cast<float>(value);
    CAnimKnob::setVisible(on);
}

void Vesto_AnimKnob::setParameter(Norix::CProperty* p)
{
    followParameter(p);
}

void Vesto_AnimKnob::setStepped(bool on)
{
    stepped = on;
    setDirty(true);
}

void Vesto_AnimKnob::setOverlayBitmap(CPngBitmap* bitmap)
{
    if (bitmap == nullptr)
        return;
    // Remembering the new bitmap before forgetting the old one keeps it alive when both are the
    // same object.
    bitmap->remember();
    if (overlayBitmap != nullptr)
        overlayBitmap->forget();
    overlayBitmap = bitmap;
}

void Vesto_AnimKnob::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr)
        return;
    if (changed == parameter) {
        if (isStepped()) {
            // Inverse of the step mapping in onMouseMoved. With a minimum of 1 and 5 steps, a
            // parameter value of 3 gives floor(2.5) = 2, then 2 / 4 = 0.5. isStepped guarantees at
            // least 2 steps, so the divisor is not zero.
            const float steps = std::floor(changed->getValue() - changed->getMin() + 0.5f);
            setValue(steps / static_cast<float>(stepCount - 1));
        } else {
            setValue(changed->getNormalizedValue());
        }
    } else if (changed != watchedParameter) {
        CAnimKnob::applyParameterChange(changed);
    }
    setDirty(true);
}

// ---- Mouse and wheel ----

float Vesto_AnimKnob::dragPixels(bool fine) const
{
    // With the default range and a zoom factor of 10, a full sweep takes 200 pixels, or 2000 when
    // fine. A zoom factor of 0 or less leaves the fine drag at normal speed.
    const float pixels = dragRange > 0.0f ? dragRange : kDefaultDragRange;
    return fine && zoomFactor > 0.0f ? pixels * zoomFactor : pixels;
}

double Vesto_AnimKnob::getDragDistance(const CViewPoint& from, const CViewPoint& to) const
{
    return from.y - to.y;
}

bool Vesto_AnimKnob::hitTest(const CViewPoint& where, const int32_t& buttons)
{
    if (!CView::hitTest(where, buttons))
        return false;
    if (!circularHitArea)
        return true;
    // The centre is cut to a whole pixel: left 10 and width 65 give 42, not 42.5. A point exactly
    // at the radius still counts as inside.
    const float cx = static_cast<float>(static_cast<int>(size.left + size.getWidth() * 0.5));
    const float cy = static_cast<float>(static_cast<int>(size.top + size.getHeight() * 0.5));
    const float dx = static_cast<float>(where.x) - cx;
    const float dy = static_cast<float>(where.y) - cy;
    return std::sqrt(dx * dx + dy * dy) <= static_cast<float>(hitRadius);
}

int Vesto_AnimKnob::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    // A press while this knob's drag is held ends that drag's edit before the new press begins its own.
    if (tracking)
        endEdit();
    // Set before onMouseMoved is called below, which would otherwise treat the press as hovering.
    tracking = true;
    // A reset ends the press here: this method opens no edit for it, the drawn value jumps without
    // easing, and tracking is cleared because no drag follows.
    if (checkDefaultValue(buttons)) {
        shownValue = static_cast<float>(value);
        tracking = false;
        updateHintText();
        setDirty(true);
        return kMouseHandledNoFollow;
    }
    beginEdit();
    firstPoint = where;
    lastPoint = CViewPoint(-1.0, -1.0);
    linearMode = false;
    entryValue = static_cast<float>(value);
    // Adds the width that the mapping in onMouseMoved takes off again. With the detent at 0.5 and
    // width 0.03, a knob at 0.7 enters at 0.73 and maps back to 0.7, so the drag starts without a
    // jump. A knob resting on the detent gets no offset and must be dragged about 6 of 200 pixels
    // to leave it.
    if (detentEnabled && std::fabs(value - detentValue) >= 1e-5) {
        // Where the detent mapping below leaves the knob standing.
        entryValue = value < detentValue ? static_cast<float>(value) - detentWidth
                                         : static_cast<float>(value) + detentWidth;
    }
    range = dragPixels(false);
    // Value change per pixel: 1 / 200 = 0.005 for a range of 0 to 1, or 0.0005 for a fine drag.
    coef = (maxValue - minValue) / range;
    oldButtons = buttons;
    if ((buttons & (kLButton | kRButton)) != 0) {
        if ((buttons & (kShift | kRButton)) != 0) {
            range = dragPixels(true);
            coef = (maxValue - minValue) / range;
        }
        // Makes the onMouseMoved call below return at its same-point test, so the press alone
        // changes no value.
        lastPoint = where;
        linearMode = true;
    }
    const int answer = onMouseMoved(where, buttons);
    // A press that starts no drag gets no release: its edit closes at once.
    if (answer != kMouseHandled) {
        tracking = false;
        endEdit();
    }
    return answer;
}

int Vesto_AnimKnob::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    if ((buttons & (kLButton | kRButton)) == 0 || !tracking) {
        // Hovering.
        const int32_t any = -1;
        if (!hitTest(where, any))
            return kMouseNotHandled;
        updateHintText();
        return kMouseHandled;
    }
    if (where == lastPoint)
        return kMouseHandled;
    lastPoint = where;
    // Measured from the press, not from the last move, so rounding does not build up. A drag past
    // an end has to come back by the same distance before the value moves again.
    const double diff = getDragDistance(firstPoint, where);
    if (buttons != oldButtons) {
        // A finer or coarser drag from here on: the entry value moves so that the value stays where it is.
        range = dragPixels((buttons & (kShift | kRButton)) != 0);
        const float coef2 = (maxValue - minValue) / range;
        // Example: entry 0.5, 40 pixels at 0.005 stand at 0.7. Switching to 0.0005 moves the entry
        // to 0.5 + 0.0045 * 40 = 0.68, and 0.68 + 40 * 0.0005 is 0.7 again.
        entryValue = static_cast<float>(entryValue + (coef - coef2) * diff);
        coef = coef2;
        oldButtons = buttons;
    }
    double v = entryValue + diff * coef;
    // Values inside the zone stick to the detent, and those outside shift toward it by the width,
    // which keeps the motion continuous at the edges. With 0.5 and 0.03, 0.52 becomes 0.5, 0.6
    // becomes 0.57 and 0.4 becomes 0.43.
    if (detentEnabled) {
        if (v >= detentValue - detentWidth && v <= detentValue + detentWidth)
            v = detentValue;
        else if (v < detentValue - detentWidth)
            v += detentWidth;
        else
            v -= detentWidth;
    }
    value = std::clamp(v, 0.0, 1.0);
    bounceValue();
    if (value != static_cast<double>(oldValue)) {
        if (isStepped()) {
            const int32_t n = stepCount - 1;
            // Rounds to the nearest step: with 5 steps, 0.6 gives floor(2.9) = 2, so value becomes
            // 0.5 and the parameter receives 2 plus its minimum.
            const float k = std::floor(static_cast<float>(value) * static_cast<float>(n) + 0.5f);
            value = k / static_cast<float>(n);
            shownValue = static_cast<float>(value);
            if (parameter != nullptr)
                parameter->setValue(k + parameter->getMin());
        } else {
            shownValue = static_cast<float>(value);
            if (parameter != nullptr)
                parameter->setNormalizedValue(static_cast<float>(value));
        }
        performEdit();
        if (listener != nullptr)
            listener->valueChanged(this);
    }
    updateHintText();
    setDirty(true);
    return kMouseHandled;
}

int Vesto_AnimKnob::onMouseUp(const CViewPoint& where, const int32_t& buttons)
{
    // The reset is performed before endEdit so that it belongs to the drag's own edit. shownValue
    // is left alone, so a smoothed knob glides back.
    if (springToDefault && parameter != nullptr) {
        parameter->resetToDefault();
        performEdit(parameter);
    }
    endEdit();
    // Tests the whole view rectangle, edges included, not the circle. Moves during a drag skip the
    // hover test, so leaving the view is reported here.
    const bool inside =
        size.left <= where.x && where.x <= size.right && size.top <= where.y && where.y <= size.bottom;
    if (!inside)
        onMouseExited(where, buttons);
    tracking = false;
    return kMouseHandled;
}

bool Vesto_AnimKnob::onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons)
{
    if (!mouseEnabled || !hitTest(where, buttons) || !active)
        return false;
    value += distance * wheelIncrement * ((buttons & kShift) != 0 ? 0.1f : 1.0f);
    // Brought into range before the drawn value and the commit take it over.
    bounceValue();
    shownValue = static_cast<float>(value);
    commitSteppedValue();
    updateHintText();
    setDirty(true);
    return true;
}

// ---- Drawing ----

void Vesto_AnimKnob::draw(CPaintContext* context)
{
    // Each easing draw covers 40 percent of the remaining gap: from 0 to 1 it shows 0.4, 0.64,
    // 0.784 and so on. Once the gap is 0.001 or less, the next draw lands exactly on value.
    const float d = static_cast<float>(value) - shownValue;
    const bool easing = smoothing && std::fabs(d) > 0.001f;
    if (easing)
        shownValue = shownValue + 0.4f * d + 1e-19f;
    else
        shownValue = static_cast<float>(value);

    // The position in the strip, kept to its frames.
    const float shown = shownValue >= 0.0f ? std::min(shownValue, 1.0f) : 0.0f;
    // In a strip of 64 frames, 0.5 gives position 31.5: frame 31 with a fraction of 127.5, so both
    // frames are drawn at alpha 127. At 1.0 the last frame stands alone at full alpha.
    const float pos = static_cast<float>(subPixmaps - 1) * shown;
    const int32_t k = static_cast<int32_t>(std::floor(pos));
    const float frac = (pos - static_cast<float>(k)) * 255.0f;

    if (pixels != nullptr) {
        canvas->setBlendMode(kBlendAlpha);
        // The buffer keeps the previous drawing, so it is emptied to transparent before the frames
        // are blended in.
        canvas->clearAll(0, 0, 0, 0);
        // The strip is the view's background (the one reference the knob holds to it).
        if (background != nullptr && subPixmaps >= 1 && heightOfOneImage > 0.0) {
            const CanvasImage& strip = background->getImage();
            const int right = static_cast<int>(image.width) - 1;
            double top = k * heightOfOneImage;
            // The source edges are inclusive: a frame 64 high starting at 0 ends at row int(63.5)
            // = 63.
            canvas->blendImageRect(strip, 0, static_cast<int>(top), right,
                                   static_cast<int>(top - 0.5 + heightOfOneImage), 0.0, 0.0,
                                   static_cast<unsigned>(static_cast<int>(255.0f - frac)));
            // The next frame fades in by the fraction of the way to it, only while there is a next frame.
            if (k + 1 < subPixmaps && frac != 0.0f) {
                // Adding makes the two weights sum to nearly full opacity, 127 + 127 = 254.
                // Ordinary alpha blending would leave the knob partly see-through, at about 191.
                canvas->setBlendMode(kCompPlus);
                top += heightOfOneImage;
                canvas->blendImageRect(strip, 0, static_cast<int>(top), right,
                                       static_cast<int>(heightOfOneImage - 0.5 + top), 0.0, 0.0,
                                       static_cast<unsigned>(static_cast<int>(frac)));
            }
        }
    }
    valueToPoint(lastDrawnPoint);
    if (pixels != nullptr && context != nullptr && context->getCanvas() != nullptr) {
        const CViewPoint& origin = context->getOffset();
        context->getCanvas()->blendImage(image, origin.x + size.left, origin.y + size.top, active ? 255u : 60u);
    }
    // Staying dirty is what brings the next easing step; the draw that reaches value clears it.
    setDirty(easing);
}

} // namespace Vesto
