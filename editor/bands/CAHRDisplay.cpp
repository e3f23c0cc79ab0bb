/*
 * Shows a four-step pattern as twelve draggable handles and writes each drag straight into the
 * pattern. The pattern holds the true levels and curves; the handles hold a drawn copy that
 * updateHandles moves toward it, so a dragged value and one changed elsewhere reach the screen the
 * same way. Drawing also places the hit boxes, so the mouse methods test what was last drawn, not
 * the stored values. A press picks a handle and records where the drag began, and each move works
 * out a new value from there and hands it to storePatternValue.
 */
#include "editor/bands/CAHRDisplay.h"

#include "editor/common/GuiColours.h"
#include "editor/common/ViewClip.h"
#include "engine/dynamics/CDpcPattern.h"
#include "engine/effect/CMBCPlugin.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/drawing/VestoDrawing.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/VestoEvents.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

const CRgba kJoinedStart(96, 153, 86, 255);
const CRgba kJoinedEnd(184, 45, 45, 255);
const CRgba kPlayMarker(255, 255, 255, 255);
const CRgba kInactiveVeil(0, 0, 0, 60);

// The pattern's shaping of a step at phase t for a curve c.
float shapeAt(float c, float t)
{
    // Both forms run from 0 at t = 0 to 1 at t = 1, and with t in 0..1 neither denominator falls
    // below 1. A curve of 0 gives t itself. A negative curve makes most of its change early, a
    // positive one late: at t = 0.5, -30 gives 15.5 / 16 = 0.969 and +30 gives 0.031.
    return c < 0.0f ? (1.0f - c) * t / (1.0f - c * t) : 1.0f - (1.0f - t) * (1.0f + c) / (1.0f + c * (1.0f - t));
}

// Boxes that overlap or touch.
bool boxesMeet(const CViewRect& a, const CViewRect& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

CViewRect boxAround(const CViewPoint& c, double half)
{
    return CViewRect(c.x - half, c.y - half, c.x + half, c.y + half);
}

} // namespace

Vesto::CView* CAHRDisplay::CInfo::create()
{
    result = new (std::nothrow) CAHRDisplay(*this);
    return result;
}

// A band in range with an effect shows and edits that band's pattern; without an effect,
// info.pattern is both shown and edited. An effect with a band out of range falls back to showing
// info.pattern, but leaves storePatternValue no target, so nothing is written.
CAHRDisplay::CAHRDisplay(const CInfo& info)
    : CControl(info.rect, nullptr, 0, nullptr),
      flipProperty(info.flipProperty),
      pattern(info.effect != nullptr && info.band >= 0 && info.band < CMBCPlugin::kBandCount
                  ? &info.effect->getBand(info.band).getDpcPattern()
                  : info.pattern),
      ownPattern(info.effect != nullptr ? nullptr : info.pattern),
      effect(info.band >= 0 && info.band < CMBCPlugin::kBandCount ? info.effect : nullptr),
      band(info.band),
      handleBitmap(info.handleBitmap)
{
    for (int i = 0; i < kHandles; ++i) {
        handles[i].step = i / 3;
        handles[i].component = i % 3;
    }
    const CViewRect& r = size;
    // Insets the view by 5 pixels a side. The min and max keep the edges in order when the view is
    // narrower than 10: a width of 8 from 0 gives 3.5 to 5.5, not a reversed rectangle.
    inner = CViewRect(std::min(r.left + 5.0, r.right - 5.0) + 0.5, std::min(r.top + 5.0, r.bottom - 5.0) + 0.5,
                      std::max(r.left + 5.0, r.right - 5.0) + 0.5, std::max(r.top + 5.0, r.bottom - 5.0) + 0.5);
    mouseEnabled = true;
    activeParameter = info.activeParameter;
    // Comes after activeParameter is set, since it registers with that member, and after the
    // fields that the immediate notification reads or writes.
    registerWithProperties();
    setDirty(true);
}

// Copying the handles brings their drawn values along, so the copy does not glide in from 0 as a
// new view does. The drag fields keep their defaults, with nothing grabbed.
CAHRDisplay::CAHRDisplay(const CAHRDisplay& other)
    : CControl(other),
      inner(other.inner),
      flipProperty(other.flipProperty),
      flipped(other.flipped),
      pattern(other.pattern),
      ownPattern(other.ownPattern),
      effect(other.effect),
      band(other.band),
      handleBitmap(other.handleBitmap),
      playPosition(other.playPosition.load(std::memory_order_relaxed))
{
    for (int i = 0; i < kHandles; ++i)
        handles[i] = other.handles[i];
    mouseEnabled = other.mouseEnabled;
    activeParameter = other.activeParameter;
    registerWithProperties();
}

CAHRDisplay::~CAHRDisplay()
{
    if (flipProperty != nullptr)
        flipProperty->removeListener(this);
}

void CAHRDisplay::registerWithProperties()
{
    if (flipProperty != nullptr)
        flipProperty->addListener(this, true);
    if (activeParameter != nullptr)
        activeParameter->addListener(this, true);
}

void CAHRDisplay::applyParameterChange(Norix::CProperty* changed)
{
    if (changed != flipProperty) {
        CControl::applyParameterChange(changed);
        return;
    }
    // The flip changes only where levels are drawn and how a drag is read; the stored levels keep
    // their sign.
    flipped = changed->getIntValue() != 0;
    setDirty(true);
}

// ---- The pattern ----

float CAHRDisplay::patternValue(const Handle& handle) const
{
    const DSP::CDpcPattern::Step s = pattern->getStep(handle.step);
    return handle.component == 0 ? s.level : (handle.component == 1 ? s.curve : s.end);
}

void CAHRDisplay::storePatternValue(const Handle& handle, float value)
{
    // Both setters take a whole step, so the two values that are not being dragged are read first
    // and written back as they were.
    DSP::CDpcPattern::Step s = pattern->getStep(handle.step);
    (handle.component == 0 ? s.level : (handle.component == 1 ? s.curve : s.end)) = value;
    if (effect != nullptr)
        effect->setDpcStep(band, handle.step, s.level, s.curve, s.end);
    else if (ownPattern != nullptr)
        ownPattern->setStep(handle.step, s.level, s.curve, s.end);
}

void CAHRDisplay::updateHandles()
{
    const float w = static_cast<float>(inner.right - inner.left);
    const float halfHeight = static_cast<float>((inner.bottom - inner.top) * 0.5);
    const float centreY = static_cast<float>(halfHeight + inner.top);
    for (int k = 0; k < kSteps; ++k) {
        Handle& a = handles[3 * k];
        Handle& b = handles[3 * k + 1];
        Handle& c = handles[3 * k + 2];
        for (Handle* h : {&a, &b, &c}) {
            // Each pass covers 0.4 of the remaining distance: from 0 toward 1 the drawn value goes
            // 0.4, 0.64, 0.784.
            const double d = h->displayValue;
            const double v = patternValue(*h);
            const double next = d + 1e-19 + (v - d) * kSmoothing;
            // Arrived: a value left a rounding short of its target would keep its handle a pixel off for good.
            h->displayValue = static_cast<float>(std::fabs(v - next) < kArrived ? v : next);
        }
        // Snaps the level to a pixel row, which onMouseMoved undoes with its own floor. With a
        // half height of 40, a level of 0.5 gives 20.5 pixels from the centre line.
        const float offsetA = std::floor(a.displayValue * halfHeight) + 0.5f;
        const float offsetC = std::floor(c.displayValue * halfHeight) + 0.5f;
        const float yA = flipped ? centreY + offsetA : centreY - offsetA;
        const float yC = flipped ? centreY + offsetC : centreY - offsetC;
        const float xA = static_cast<float>(inner.left + 0.5 + k * w / 4.0);
        const float xC = static_cast<float>(inner.left + 0.5 + (k + 1) * w / 4.0);
        const float xB = static_cast<float>(xA + w / 8.0);
        // The round handle sits at the middle of the segment's width, at the height the curve has
        // there, so it moves as the segment bends.
        const float yB = yA + 1.0f + (yC - yA) * shapeAt(b.displayValue, 0.5f);

        a.centre = CViewPoint(xA, yA);
        b.centre = CViewPoint(xB, yB);
        c.centre = CViewPoint(xC, yC);
        a.box = boxAround(a.centre, 4.0);
        c.box = boxAround(c.centre, 4.0);
        b.box = boxAround(b.centre, 8.0);
        a.curveHandle = c.curveHandle = false;
        b.curveHandle = true;
        // Records which way the segment runs on screen, flip included, so that a curve drag can
        // make the bend follow the mouse. A level segment counts as rising.
        b.direction = yC > yA ? 1.0f : -1.0f;
    }
    // The outermost handles have no neighbour to touch, and the loop below never sets them.
    handles[0].joined = false;
    handles[kHandles - 1].joined = false;
    for (int k = 0; k + 1 < kSteps; ++k) {
        Handle& end = handles[3 * k + 2];
        Handle& start = handles[3 * k + 3];
        // Both handles have the same x, so only their heights decide: they meet when their centres
        // are at most 8 pixels apart.
        const bool joined = boxesMeet(end.box, start.box);
        end.joined = start.joined = joined;
        // Without the split the end handle, lower in index, would win every hit in handleAt where
        // the boxes overlap, and the next step's start could not be picked there. With x = 100 the
        // end box covers 95 to 99 and the start box 100 to 104.
        if (joined) {
            const double x = end.centre.x;
            end.box.left = x - 5.0;
            end.box.right = x - 1.0;
            start.box.left = x;
            start.box.right = x + 4.0;
        }
    }
}

// ---- Drawing ----

void CAHRDisplay::drawGrid(CPaintContext* context)
{
    context->setLineWidth(1.0);
    context->setLineColor(kGuiPaleBlue60);
    context->drawRect(inner, 0);
    const int half = static_cast<int>(inner.bottom - inner.top) / 2;
    context->drawLine(inner.left, inner.top + half, inner.right, inner.top + half);
    const double quarter = std::trunc(inner.right - inner.left) * 0.25;
    for (int i = 1; i <= 3; ++i) {
        const double x = inner.left + i * quarter;
        context->drawLine(x, inner.top, x, inner.bottom);
    }
}

void CAHRDisplay::drawEnvelope(CPaintContext* context)
{
    // Starts at the last step's end level, so a jump from the end of the pattern back to its first
    // step shows as a line at the left edge.
    CViewPoint previous(inner.left, handles[kHandles - 1].centre.y);
    CPngBitmap* bitmap = handleBitmap.get();
    for (int k = 0; k < kSteps; ++k) {
        const Handle& a = handles[3 * k];
        const Handle& b = handles[3 * k + 1];
        const Handle& c = handles[3 * k + 2];

        context->setLineColor(kGuiOlive);
        context->setLineWidth(2.0);
        drawShapedCurve(context, a.centre, c.centre, b.displayValue);
        // Neighbouring steps share an x, so a difference between one step's end and the next one's
        // start draws as a vertical line.
        context->drawLine(previous.x, previous.y, a.centre.x, a.centre.y);
        previous = c.centre;

        context->setLineColor(kGuiPaleBlue130);
        // The start handle draws the divider for the pair, in the gap that updateHandles left
        // between the boxes: at x = 100 it stands at 99.5.
        if (a.joined) {
            context->setLineWidth(1.0);
            const double x = std::floor(a.box.left - 1.0) + 0.5;
            context->drawLine(x, a.box.top, x, a.box.bottom);
            context->setFillColor(kJoinedStart);
        } else {
            context->setFillColor(kGuiPaleBlue200);
        }
        context->drawRect(a.box, 1);
        context->setFillColor(c.joined ? kJoinedEnd : kGuiPaleBlue200);
        context->drawRect(c.box, 1);

        context->setFillColor(kGuiPaleBlue200);
        if (bitmap != nullptr)
            bitmap->draw(context, b.box, CViewPoint(0.0, bitmap->getHeight() / 2.0));
        else
            context->drawEllipse(b.box, 2);
    }
}

void CAHRDisplay::draw(CPaintContext* context)
{
    // A curve handle reaches 8 pixels from its centre but the plot is inset by only 5, so near an
    // edge it would paint outside the view.
    ScopedViewClip clip(context, size);
    if (pattern != nullptr)
        updateHandles();
    drawGrid(context);

    context->setLineWidth(0.5);
    context->setLineColor(kPlayMarker);
    // A position outside 0..1 puts the marker on the nearer edge of the plot.
    const float position = std::clamp(getPlayPosition(), 0.0f, 1.0f);
    const double x = inner.left + position * (inner.right - inner.left);
    context->drawLine(x, inner.top, x, inner.bottom);

    if (pattern != nullptr) {
        // A second update each draw: the handles cover 64 % of the way per draw.
        updateHandles();
        drawEnvelope(context);
    }
    // Drawn last, so that it dims the grid, marker and handles together.
    if (!active) {
        context->setFillColor(kInactiveVeil);
        context->drawRect(size, 1);
    }
    // Requests no further draw: a glide still under way goes on when something next marks the view
    // dirty, as the play position's caller does.
    setDirty(false);
}

// ---- Mouse ----

int CAHRDisplay::handleAt(const CViewPoint& where) const
{
    for (int i = 0; i < kHandles; ++i)
        if (handles[i].box.pointInside(where))
            return i;
    return -1;
}

int CAHRDisplay::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    const int index = (buttons & Vesto::kLButton) != 0 && pattern != nullptr ? handleAt(where) : -1;
    // A miss stores -1, so moves with the button still down do nothing. The release leaves the
    // index as it is, because onMouseMoved also requires the left button.
    grabbed = index;
    if (index < 0)
        return Vesto::kMouseNotHandled;
    const Handle& h = handles[index];
    // Keeps the handle from jumping its centre to the mouse when it is picked off centre.
    grabOffset = h.centre.y - where.y;
    if (!h.curveHandle) {
        // The press alone leaves the level where it is; the drag moves it from here.
        setDirty(true);
        return Vesto::kMouseHandled;
    }
    curveDragOrigin = where.y;
    curveDirection = h.direction;
    // Curve drags work on a 0..1 scale measured from the press: a curve of 0 starts at 0.5, and 40
    // pixels up on a falling segment adds 0.1.
    curveStart = (patternValue(h) + kCurveRange) / (2.0f * kCurveRange);
    curveStep = kCurveStepPerPixel;
    lastCurvePoint = where;
    // The point equals lastCurvePoint, so this call stores nothing and only marks the view dirty.
    return onMouseMoved(where, buttons);
}

int CAHRDisplay::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    if ((buttons & Vesto::kLButton) == 0 || grabbed < 0 || pattern == nullptr)
        return Vesto::kMouseNotHandled;
    const Handle& h = handles[grabbed];
    if (!h.curveHandle) {
        // Pixels from the centre line, up positive (down while flipped); the handle's own row maps back to its
        // own level.
        const double halfHeight = static_cast<float>((inner.bottom - inner.top) * 0.5);
        const double fromCentre = where.y + grabOffset - (inner.top + halfHeight);
        const double rows = std::floor(flipped ? fromCentre : -fromCentre);
        storePatternValue(h, std::clamp(static_cast<float>(rows / halfHeight), -1.0f, 1.0f));
    } else if (!(where == lastCurvePoint)) {
        lastCurvePoint = where;
        const float v =
            std::clamp(curveStart + static_cast<float>(curveDragOrigin - where.y) * curveStep * curveDirection,
                       0.0f, 1.0f);
        // The control's value keeps the 0..1 form while the pattern gets the curve: 0.6 is stored
        // as -30 + 60 x 0.6 = 6.
        value = v;
        storePatternValue(h, -kCurveRange + 2.0f * kCurveRange * v);
    }
    setDirty(true);
    return Vesto::kMouseHandled;
}

// Every move has already stored its value, so the release has nothing to commit.
int CAHRDisplay::onMouseUp(const CViewPoint&, const int32_t&)
{
    if (frame != nullptr)
        frame->setCursor(0);
    return Vesto::kMouseHandled;
}

bool CAHRDisplay::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CAHRDisplay") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* CAHRDisplay::newCopy() const
{
    return new CAHRDisplay(*this);
}
