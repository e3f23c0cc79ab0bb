/*
 * Turns a parameter's value into the visibility of a container. A change notification goes through
 * parameterChanged into handOver, which calls back into applyVisibility; applyMarkedChanges and
 * attached are the two places that collect changes left pending.
 */
#include "editor/common/Vesto_Container.h"

#include "framework/CProperty.h"

#include <cmath>
#include <cstring>
#include <new>

Vesto::CView* Vesto_Container::CInfo::create()
{
    result = new (std::nothrow) Vesto_Container(*this);
    return result;
}

Vesto_Container::Vesto_Container(const CInfo& info)
    : CViewContainer(info.rect, info.frame, info.background),
      visibilityProperty(info.visibilityProperty),
      shownValue(info.shownValue),
      invert(info.invert)
{
    setBackgroundOffset(CViewPoint(info.backgroundOffsetX, info.backgroundOffsetY));
    setTransparency(info.transparent);
    // Registering comes last because the immediate notification is checked against
    // visibilityProperty and passed to handOver, and both are set up before the body runs.
    if (visibilityProperty != nullptr)
        visibilityProperty->addListener(this, true);
}

// handOver is left out of the list on purpose of its initializer, which binds a new one to this
// copy.
Vesto_Container::Vesto_Container(const Vesto_Container& other)
    : CViewContainer(other),
      Norix::ParameterChangeListener(),
      visibilityProperty(other.visibilityProperty),
      shownValue(other.shownValue),
      invert(other.invert)
{
}

Vesto_Container::~Vesto_Container()
{
    if (visibilityProperty != nullptr)
        visibilityProperty->removeListener(this);
}

bool Vesto_Container::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_Container") == 0 || CViewContainer::isTypeOf(name));
}

Vesto::CView* Vesto_Container::newCopy() const
{
    return new Vesto_Container(*this);
}

void Vesto_Container::parameterChanged(Norix::CProperty* property) noexcept
{
    if (property == nullptr || property != visibilityProperty)
        return;
    handOver.parameterChanged(property);
}

void Vesto_Container::applyVisibility()
{
    if (visibilityProperty == nullptr)
        return;
    const double v = visibilityProperty->getValue();
    // The 0.02 absorbs values slightly under a whole number: 1.99 counts as 2, while 1.97 still
    // counts as 1. Comparing with invert by != flips the answer when invert is set.
    const bool visible = (static_cast<int64_t>(std::floor(v + 0.02)) == shownValue) != invert;
    setVisible(visible);
    setDirty(true);
    invalid();
}

void Vesto_Container::applyMarkedChanges()
{
    CViewContainer::applyMarkedChanges();
    handOver.applyPending();
}

bool Vesto_Container::attached(Vesto::CView* parent)
{
    const bool result = CViewContainer::attached(parent);
    // A change made on another thread while the container was outside the tree: no idle pass walked it then.
    if (result && handOver.onUiThread())
        handOver.applyPending();
    return result;
}
