/*
 * Implements the rows that consist of a label, one or two mini dials and, for two of them, a
 * meter. The mouse goes from the page to a row and on to its dial, after which the row marks the
 * page for redrawing, because the page is what draws the dial. Meter readings take another path:
 * feedMeter smooths them into an atomic float, and the next draw turns that value into decibels
 * and a bar. The dials are made by makeDial without a place of their own, so setRect has to run
 * before a row is drawn or hit.
 */
#include "editor/system/CSysPageItem.h"

#include "editor/common/GuiColours.h"
#include "editor/system/CSysPageDisplay.h"
#include "editor/system/Vesto_MiniDial.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/CFrame.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The label ends at r.left + 138, 12 pixels short of the first dial's view at r.left + 150.
constexpr double kLabelWidth = 138.0;
constexpr double kLabelFontSize = 11.0;
constexpr double kScaleFontSize = 10.0;
// The meters: x of the box's left edge in the page's parent coordinates, its width and its height.
constexpr double kMeterLeft = 440.5;
// Both meters span 24 dB, so 6 dB takes 25 pixels. drawMeterFrame spaces its marks by a literal
// 25.0 and has to change along with this width.
constexpr double kMeterWidth = 100.0;
constexpr double kMeterTop = 2.5;    // below the row's top
constexpr double kMeterBottom = 7.5; // below the row's top
// Taken off above and below, which leaves a bar 2.2 high in a box 5 high.
constexpr double kBarInset = 1.4;
// Added on each step so that a value decaying toward zero settles slightly above it and never gets
// into the slow denormal range. Next to a reading near 1 it is lost in rounding.
constexpr float kDenormalGuard = 1e-19f;

// A value smoothed toward x: rise of the way when x is above it, fall otherwise (stored by one writer).
void smoothInto(std::atomic<float>& m, float x, float rise, float fall)
{
    // A single NaN would stay for good, since each new value is computed from the old one.
    if (!std::isfinite(x))
        return;
    // Load and store are two separate steps, so a second writer in between would lose an update; a
    // thread that only reads is no problem. With k = 0.25, a reading of 1 takes 0 to 0.25 and then
    // to 0.4375.
    const float old = m.load(std::memory_order_relaxed);
    const float k = x > old ? rise : fall;
    m.store(old + k * (x - old) + kDenormalGuard, std::memory_order_relaxed);
}

// The meter box of a row at top, its scale and its unit; returns the box.
CViewRect drawMeterFrame(CPaintContext* context, double top, const SysPageMeterScale& scale)
{
    const CViewRect box(kMeterLeft, top + kMeterTop, kMeterLeft + kMeterWidth, top + kMeterBottom);
    context->setLineWidth(1.0);
    context->setLineColor(kGuiPaleBlue120);
    context->drawRect(box, 0);
    context->setFont(Vesto::defaultFont, kScaleFontSize, 0);
    context->setFontColor(CRgba(255, 255, 255, 255));
    for (int i = 0; i < 5; ++i) {
        // The end marks get boxes of 30 pixels, the inner ones 20.
        const double half = i == 0 || i == 4 ? 15.0 : 10.0;
        // The marks sit at 0, 25, 50, 75 and 100 pixels. Half widths of 15 and 10 add up to that
        // spacing, so an end mark's text box touches its neighbour without overlapping it.
        const double x = box.left + 25.0 * i;
        context->drawString(scale.texts[i], CViewRect(x - half, box.bottom + 2.0, x + half, box.bottom + 10.0), true,
                            1);
    }
    context->drawString(scale.unit, CViewRect(box.left + 111.0, box.bottom - 2.0, box.left + 171.0, box.bottom + 6.0),
                        true, 0);
    return box;
}

void drawMeterBar(CPaintContext* context, const CViewRect& bar)
{
    // Written as a negated test so that a NaN width is turned away together with an empty one.
    if (!(bar.right - bar.left > 0.0))
        return;
    context->setFillColor(kGuiPaleBlue200);
    context->setLineColor(kGuiPaleBlue120);
    context->drawRect(bar, 2);
}

// The share c in 0..1 (NaN as 0).
double clampShare(double c)
{
    // NaN fails the comparison and becomes 0. An infinite share, which is what a meter value of
    // zero gives in both meters, becomes 1.
    return c >= 0.0 ? std::min(c, 1.0) : 0.0;
}

} // namespace

// ---- CSysPageItem ----

CSysPageItem::CSysPageItem(CSysPageDisplay* ownerPage) : owner(ownerPage) {}

// The default refuses the press, so the page goes on to the next row and never captures this one.
int CSysPageItem::onMouseDown(const CViewPoint&, const int32_t&)
{
    return Vesto::kMouseNotHandled;
}

int CSysPageItem::onMouseMoved(const CViewPoint&, const int32_t&)
{
    return Vesto::kMouseNotHandled;
}

int CSysPageItem::onMouseUp(const CViewPoint&, const int32_t&)
{
    return Vesto::kMouseNotHandled;
}

void CSysPageItem::setRect(const CViewRect& r)
{
    rect = r;
    labelRect = CViewRect(r.left, r.top + 3.0, r.left + kLabelWidth, r.top + 17.0);
}

void CSysPageItem::draw(CPaintContext* context)
{
    if (context == nullptr)
        return;
    context->setFont(Vesto::defaultFont, kLabelFontSize, 0);
    context->setFontColor(kGuiPaleBlue200);
    context->drawString(label.c_str(), labelRect, true, 2);
}

bool CSysPageItem::hitTest(const CViewPoint& where)
{
    return rect.pointInside(where);
}

void CSysPageItem::updateHint(const CViewPoint& where, char* buffer, int size, Norix::CProperty* readout)
{
    if (buffer == nullptr || readout == nullptr)
        return;
    // hitTest is virtual: in a dial row it asks the dial, so the label gives no hint. A miss
    // passes null, which clears the text. The readout only decides whether there are hints; the
    // text itself goes to the frame.
    sendParameterHint(buffer, size, hitTest(where) ? parameter : nullptr);
}

void CSysPageItem::sendParameterHint(char* buffer, int size, Norix::CProperty* p)
{
    if (buffer == nullptr || size < 0)
        return;
    // Emptied first so that a null parameter sends an empty text instead of leaving the previous
    // hint up.
    buffer[0] = '\0';
    // size leaves out the terminator, while this call is given the full buffer size, hence the +
    // 1.
    if (p != nullptr)
        Norix::formatPropertyReadout(p, nullptr, buffer, static_cast<size_t>(size) + 1);
    // A page that is not in a frame still gets its buffer filled.
    if (owner != nullptr && owner->getFrame() != nullptr)
        owner->getFrame()->setHintText(buffer);
}

void CSysPageItem::sendHint(char* buffer, int size, const char* text)
{
    if (buffer == nullptr || size < 0)
        return;
    // The scan stops after size bytes, so a longer text is cut there and the terminator still fits
    // behind it.
    const size_t length = text != nullptr ? strnlen(text, static_cast<size_t>(size)) : 0;
    // A null text has length 0, and memcpy must not be given a null pointer even for zero bytes.
    if (length > 0)
        memcpy(buffer, text, length);
    buffer[length] = '\0';
    if (owner != nullptr && owner->getFrame() != nullptr)
        owner->getFrame()->setHintText(buffer);
}

void CSysPageItem::markOwnerDirty()
{
    if (owner != nullptr)
        owner->setDirty(true);
}

CViewRect CSysPageItem::snapped(const CViewRect& r)
{
    // Moves the edges to pixel centres, one pixel closer together: 10 to 29 becomes 10.5 to 28.5.
    // A rectangle less than a pixel wide or high can come out reversed.
    return CViewRect(std::floor(r.left) + 0.5, std::floor(r.top) + 0.5, std::floor(r.right) - 0.5,
                     std::floor(r.bottom) - 0.5);
}

// ---- CSysPageDialItem ----

Vesto_MiniDial* CSysPageDialItem::makeDial(CSysPageDisplay* ownerPage, Norix::CProperty* p,
                                           const SysPageDialStyle& style)
{
    Vesto_MiniDial::CInfo info;
    info.fontSize = 10.0;
    info.dialParameter = p;
    info.displayFlags = style.displayFlags;
    // Only the knob's size of 12 by 12 matters here; placeDial sets its position later.
    info.knobBox = CViewRect(0, 0, 12, 12);
    info.knobOffset = CViewPoint(0, 0);
    info.stepped = false;
    info.stepCount = 5;
    info.snap = style.snap;
    info.snapCentre = style.snapCentre;
    info.snapHalfWidth = style.snapHalfWidth;
    info.label = style.label;
    info.colour = CRgba(255, 255, 255, 255);
    info.frame = nullptr;
    // Gives null when memory runs out, which is why the rows test their dials before using them.
    Vesto_MiniDial* dial = new (std::nothrow) Vesto_MiniDial(info);
    if (dial != nullptr)
        dial->setOwner(ownerPage);
    return dial;
}

CSysPageDialItem::CSysPageDialItem(CSysPageDisplay* ownerPage, Norix::CProperty* p, const SysPageDialStyle& style)
    : CSysPageItem(ownerPage)
{
    // Kept in the row as well, because the base class takes the hint's parameter from here.
    parameter = p;
    dial = makeDial(ownerPage, p, style);
}

CSysPageDialItem::~CSysPageDialItem()
{
    // The row lets go of the dial it has held since makeDial, through forget and not through
    // delete.
    if (dial != nullptr)
        dial->forget();
}

// A dial placed at left in the row r: its knob knobX further right, its value text from textLeft to textRight.
static void placeDial(Vesto_MiniDial* dial, const CViewRect& r, double left, double knobX, double textLeft,
                      double textRight)
{
    if (dial == nullptr)
        return;
    // The view runs on to the row's right edge, whatever the dial's own width. The knob and the
    // value text are placed from the view's left edge, not the row's.
    const CViewRect view(left, r.top, r.right, r.bottom);
    dial->setViewSize(view, false);
    dial->setMouseableArea(view);
    dial->setKnobPosition(view.left + knobX, view.top + 4.5);
    dial->setValueTextRect(CViewRect(view.left + textLeft, view.top + 1.5, view.left + textRight, view.bottom + 1.5));
    dial->setDirty(true);
}

void CSysPageDialItem::setRect(const CViewRect& r)
{
    CSysPageItem::setRect(r);
    // Puts the knob at r.left + 150.5 and the value text from r.left + 166 to r.left + 236.
    placeDial(dial, r, r.left + 150.0, 0.5, 16.0, 86.0);
}

void CSysPageDialItem::draw(CPaintContext* context)
{
    CSysPageItem::draw(context);
    if (dial != nullptr)
        dial->draw(context);
}

bool CSysPageDialItem::hitTest(const CViewPoint& where)
{
    return dial != nullptr && dial->hitTest(where, 0);
}

int CSysPageDialItem::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    if (dial == nullptr)
        return Vesto::kMouseNotHandled;
    const int result = dial->onMouseDown(where, buttons);
    // The page is marked whatever the dial answered, as the dial may have changed its look either
    // way.
    markOwnerDirty();
    return result;
}

int CSysPageDialItem::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    if (dial == nullptr)
        return Vesto::kMouseNotHandled;
    const int result = dial->onMouseMoved(where, buttons);
    markOwnerDirty();
    return result;
}

int CSysPageDialItem::onMouseUp(const CViewPoint& where, const int32_t& buttons)
{
    if (dial == nullptr)
        return Vesto::kMouseNotHandled;
    const int result = dial->onMouseUp(where, buttons);
    markOwnerDirty();
    return result;
}

bool CSysPageDialItem::takeMarks()
{
    return dial != nullptr && dial->takeMarks();
}

// ---- CSysPageLevelItem ----

CSysPageLevelItem::CSysPageLevelItem(CSysPageDisplay* ownerPage, Norix::CProperty* p, const SysPageDialStyle& style)
    : CSysPageDialItem(ownerPage, p, style)
{
}

void CSysPageLevelItem::draw(CPaintContext* context)
{
    CSysPageDialItem::draw(context);
    if (context == nullptr)
        return;
    static const SysPageMeterScale kScale{{"-18", "-12", "-6", "0", "+6"}, "Level"};
    const CViewRect box = drawMeterFrame(context, rect.top, kScale);
    // -18 dB (empty) to +6 dB (full).
    const double d = 20.0 * std::log10(static_cast<double>(getMeterValue()));
    // c is the empty share of the box. A value of 1 is 0 dB and gives c = 0.25, a bar of 75 pixels
    // that ends at the "0" mark; 0.5 is about -6 dB and gives a bar of about 50. A value of zero
    // gives c = 1 and no bar.
    const double c = clampShare((d - 6.0) / -24.0);
    drawMeterBar(context, CViewRect(box.left, box.top + kBarInset, box.left + (1.0 - c) * kMeterWidth,
                                    box.bottom - kBarInset));
}

void CSysPageLevelItem::feedMeter(float x) noexcept
{
    // Only stores the value; asking for the redraw is left to the page.
    smoothInto(meterValue, x, kRise, kFall);
}

// ---- CSysPageLimiterItem ----

CSysPageLimiterItem::CSysPageLimiterItem(CSysPageDisplay* ownerPage, Norix::CProperty* switchParameter,
                                         Norix::CProperty* releaseParameter)
    : CSysPageItem(ownerPage)
{
    parameter = switchParameter;
    switchDial = CSysPageDialItem::makeDial(ownerPage, switchParameter, SysPageDialStyle{});
    SysPageDialStyle release;
    release.displayFlags = 91; // label (left-aligned) and value text
    release.label = "Rels.";
    releaseDial = CSysPageDialItem::makeDial(ownerPage, releaseParameter, release);
}

CSysPageLimiterItem::~CSysPageLimiterItem()
{
    if (switchDial != nullptr)
        switchDial->forget();
    if (releaseDial != nullptr)
        releaseDial->forget();
}

void CSysPageLimiterItem::setRect(const CViewRect& r)
{
    CSysPageItem::setRect(r);
    placeDial(switchDial, r, r.left + 150.0, 0.5, 16.0, 86.0);
    // The release knob lands at r.left + 220.5 and its value text starts at r.left + 236, exactly
    // where the switch dial's text ends. Both views reach r.right and so overlap from r.left + 195
    // on, which is why the order in which the dials are asked matters.
    placeDial(releaseDial, r, r.left + 195.0, 25.5, 41.0, 111.0);
}

void CSysPageLimiterItem::draw(CPaintContext* context)
{
    CSysPageItem::draw(context);
    if (context == nullptr)
        return;
    if (switchDial != nullptr)
        switchDial->draw(context);
    if (releaseDial != nullptr)
        releaseDial->draw(context);
    static const SysPageMeterScale kScale{{"-24", "-18", "-12", "-6", "0"}, "Gain Red."};
    const CViewRect box = drawMeterFrame(context, rect.top, kScale);
    // Reduction from the right edge: 24 dB fills the box.
    const double c = clampShare(-20.0 * std::log10(static_cast<double>(getMeterValue())) / 24.0);
    // The bar grows leftward from "0". A gain of 0.5 is about 6 dB of reduction, c = 0.25, and
    // fills the last 25 pixels; a gain of 1 or more gives no bar.
    drawMeterBar(context, CViewRect(box.right - c * kMeterWidth, box.top + kBarInset, box.right,
                                    box.bottom - kBarInset));
}

bool CSysPageLimiterItem::hitTest(const CViewPoint& where)
{
    // With either dial missing, the row takes no hits at all.
    if (switchDial == nullptr || releaseDial == nullptr)
        return false;
    return switchDial->hitTest(where, 0) || releaseDial->hitTest(where, 0);
}

int CSysPageLimiterItem::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    // The switch dial comes first, and a dial that is hit but refuses the press lets the other one
    // try.
    for (Vesto_MiniDial* dial : {switchDial, releaseDial}) {
        if (dial == nullptr || !dial->hitTest(where, buttons))
            continue;
        const int result = dial->onMouseDown(where, buttons);
        if (result == Vesto::kMouseNotHandled)
            continue;
        // Remembered until the release, so a drag stays with this dial even when the mouse passes
        // over the other.
        activeDial = dial;
        markOwnerDirty();
        return result;
    }
    return Vesto::kMouseNotHandled;
}

int CSysPageLimiterItem::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    if (activeDial == nullptr)
        return Vesto::kMouseNotHandled;
    const int result = activeDial->onMouseMoved(where, buttons);
    markOwnerDirty();
    return result;
}

int CSysPageLimiterItem::onMouseUp(const CViewPoint& where, const int32_t& buttons)
{
    if (activeDial == nullptr)
        return Vesto::kMouseNotHandled;
    activeDial->onMouseUp(where, buttons);
    // Dropped so that later moves find no dial to turn.
    activeDial = nullptr;
    markOwnerDirty();
    return Vesto::kMouseHandled;
}

void CSysPageLimiterItem::updateHint(const CViewPoint& where, char* buffer, int size, Norix::CProperty* readout)
{
    if (buffer == nullptr || readout == nullptr)
        return;
    // This row has two parameters, so the base class's single one is not enough. A point on
    // neither dial leaves p null and clears the hint.
    Norix::CProperty* p = nullptr;
    if (switchDial != nullptr && switchDial->hitTest(where, 0))
        p = switchDial->getParameter();
    else if (releaseDial != nullptr && releaseDial->hitTest(where, 0))
        p = releaseDial->getParameter();
    sendParameterHint(buffer, size, p);
}

bool CSysPageLimiterItem::takeMarks()
{
    bool marked = switchDial != nullptr && switchDial->takeMarks();
    // takeMarks comes first in the expression so that the release dial gives up its marks even
    // when the switch dial already had some.
    if (releaseDial != nullptr)
        marked = releaseDial->takeMarks() || marked;
    return marked;
}

void CSysPageLimiterItem::feedMeter(float gain) noexcept
{
    // A falling gain means more reduction, so here kFall sets how fast the bar grows and kRise how
    // fast it shrinks, the reverse of the level meter.
    smoothInto(meterValue, gain, kRise, kFall);
}
