/*
 * Lays a cover over a band panel or section that follows up to three parameters, dimming the area
 * and blocking mouse input. A property notification lands in applyParameterChange, which refreshes
 * the matching cached flags and then the visibility; drawing, clicks and wheel turns read those
 * flags, not the properties. The constructor registers after flags, minimum count and mode are
 * set, because the immediate notifications already use them.
 */
#include "editor/common/CBlackoutControl.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CPaintContext.h"

#include <cstring>
#include <new>

Vesto::CView* CBlackoutControl::CInfo::create()
{
    result = new (std::nothrow) CBlackoutControl(*this);
    return result;
}

CBlackoutControl::CBlackoutControl(const CInfo& info)
    : CControl(info.rect, nullptr, 0, nullptr),
      enableProperty(info.enableProperty),
      countProperty(info.countProperty),
      sectionProperty(info.sectionProperty),
      minimumCount(info.minimumCount),
      panelMode(info.panelMode)
{
    setMouseableArea(size);
    for (Norix::CProperty* p : {enableProperty, sectionProperty, countProperty})
        if (p != nullptr)
            p->addListener(this, true);
    // Also without any property the visibility follows the rules from the start.
    updateVisibility();
}

CBlackoutControl::CBlackoutControl(const CBlackoutControl& other)
    : CControl(other),
      enableProperty(other.enableProperty),
      countProperty(other.countProperty),
      sectionProperty(other.sectionProperty),
      enableOn(other.enableOn),
      sectionOn(other.sectionOn),
      countReached(other.countReached),
      minimumCount(other.minimumCount),
      panelMode(other.panelMode)
{
}

CBlackoutControl::~CBlackoutControl()
{
    for (Norix::CProperty* p : {enableProperty, sectionProperty, countProperty})
        if (p != nullptr)
            p->removeListener(this);
}

bool CBlackoutControl::drawsOverlay() const
{
    // In section mode an enable that is off suppresses the dimming while passesClicks still
    // refuses, so a section under the panel-wide cover is not darkened twice.
    return panelMode ? (!enableOn || !countReached) : (enableOn && countReached && !sectionOn);
}

bool CBlackoutControl::passesClicks() const
{
    return enableOn && countReached && (panelMode || sectionOn);
}

void CBlackoutControl::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr)
        return;
    bool bound = false;
    // The three tests are independent, not else-if, so one property bound to two roles updates
    // both flags.
    if (changed == enableProperty) {
        enableOn = changed->getBoolValue();
        bound = true;
    }
    if (changed == sectionProperty) {
        sectionOn = changed->getBoolValue();
        bound = true;
    }
    if (changed == countProperty) {
        // The minimum itself counts as reached: with minimumCount 3, a count of 2 gives false and
        // 3 gives true.
        countReached = minimumCount <= changed->getIntValue();
        bound = true;
    }
    // A property in none of the three roles goes to the base control; no flag moved, so visibility
    // needs no update.
    if (!bound) {
        CControl::applyParameterChange(changed);
        return;
    }
    updateVisibility();
}

void CBlackoutControl::updateVisibility()
{
    setVisible(!((panelMode ? enableOn : sectionOn) && countReached));
}

void CBlackoutControl::draw(CPaintContext* context)
{
    context->setFillColor(kOverlayColour);
    if (drawsOverlay())
        context->drawRect(size, 1);
    // The canvas clip again as the context has it.
    CViewRect clip;
    context->setClipRect(context->getClipRect(clip));
    setDirty(false);
}

int CBlackoutControl::onMouseDown(const CViewPoint&, const int32_t&)
{
    return passesClicks() ? Vesto::kMouseNotHandled : Vesto::kMouseHandled;
}

bool CBlackoutControl::onWheel(const CViewPoint&, const int32_t&, const float&, const int32_t&)
{
    // True marks the turn as consumed. The axis makes no difference here, so the shorter overload
    // can pass a fixed 1.
    return !passesClicks();
}

bool CBlackoutControl::onWheel(const CViewPoint& where, const float& distance, const int32_t& buttons)
{
    return onWheel(where, 1, distance, buttons);
}

bool CBlackoutControl::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CBlackoutControl") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* CBlackoutControl::newCopy() const
{
    return new CBlackoutControl(*this);
}
