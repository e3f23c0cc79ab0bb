/*
 * Shows one of two histories, chosen by a mode, and keeps both configured whichever is shown.
 * Property changes arrive in applyParameterChange and go on to the histories; samples go straight
 * to their push. draw first passes on the sample rate, then paints the history of the current
 * mode. The constructors register as listener with each property present and the destructor
 * withdraws, so the properties have to outlive the scope.
 */
#include "editor/scopes/Vesto_MultiScope.h"

#include "editor/common/ViewClip.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <cstring>
#include <new>

Vesto::CView* Vesto_MultiScope::CInfo::create()
{
    result = new (std::nothrow) Vesto_MultiScope(*this);
    return result;
}

Vesto_MultiScope::Vesto_MultiScope(const CInfo& info)
    : CControl(info.rect, nullptr, 0, info.background),
      windowProperty(info.zoomProperty),
      modeProperty(info.displayTypeProperty),
      glowOffProperty(info.ecoModeProperty)
{
    // Registering notifies at once, so applyParameterChange runs inside the constructor; the
    // histories and property pointers it uses are initialised by then.
    registerWithProperties();
    gainHistory.setBitmap(info.historyBitmap);
}

Vesto_MultiScope::Vesto_MultiScope(const Vesto_MultiScope& other)
    : CControl(other),
      windowProperty(other.windowProperty),
      modeProperty(other.modeProperty),
      glowOffProperty(other.glowOffProperty),
      mode(other.mode),
      requestedRate(other.requestedRate.load(std::memory_order_relaxed))
{
    // Settings are copied before registering, so that a property's current value overrides the
    // copied one, and a missing property leaves the original's setting in place.
    envelopeHistory.setSampleRate(other.envelopeHistory.getSampleRate());
    gainHistory.setSampleRate(other.gainHistory.getSampleRate());
    envelopeHistory.setWindow(other.envelopeHistory.getWindow());
    gainHistory.setWindow(other.gainHistory.getWindow());
    envelopeHistory.setGlowOff(other.envelopeHistory.isGlowOff());
    registerWithProperties();
    gainHistory.setBitmap(other.gainHistory.getBitmap());
}

Vesto_MultiScope::~Vesto_MultiScope()
{
    for (Norix::CProperty* p : {windowProperty, modeProperty, glowOffProperty})
        if (p != nullptr)
            p->removeListener(this);
}

void Vesto_MultiScope::registerWithProperties()
{
    for (Norix::CProperty* p : {windowProperty, modeProperty, glowOffProperty})
        if (p != nullptr)
            p->addListener(this, true);
}

void Vesto_MultiScope::applyParameterChange(Norix::CProperty* changed)
{
    bool bound = false;
    // Separate tests, not else-if: a property bound in two roles serves both.
    if (changed == windowProperty) {
        envelopeHistory.setWindow(changed->getValue());
        gainHistory.setWindow(changed->getValue());
        bound = true;
    }
    if (changed == modeProperty) {
        mode = changed->getIntValue();
        bound = true;
    }
    if (changed == glowOffProperty) {
        envelopeHistory.setGlowOff(changed->getBoolValue());
        bound = true;
    }
    if (!bound) {
        CControl::applyParameterChange(changed);
        return;
    }
    setDirty(true);
}

// ---- Audio ----

bool Vesto_MultiScope::pushSignals(const float* a, const float* b, int count) noexcept
{
    return envelopeHistory.push(a, b, count);
}

bool Vesto_MultiScope::pushGain(const float* gain, int count) noexcept
{
    return gainHistory.push(gain, count);
}

// ---- UI ----

void Vesto_MultiScope::followSampleRate()
{
    // Relaxed order is enough, as no other data is published with the rate. A NaN request fails
    // the test below and falls back to the effect's rate.
    const float requested = requestedRate.load(std::memory_order_relaxed);
    const float rate = requested > 0.0f ? requested : getSampleRate();
    envelopeHistory.setSampleRate(rate);
    gainHistory.setSampleRate(rate);
}

void Vesto_MultiScope::draw(CPaintContext* context)
{
    // Done before drawing because a first draw sizes the accumulators for the rate in force.
    followSampleRate();
    ScopedViewClip clip(context, size);
    if (mode == kEnvelopes) {
        // The envelope history draws the background under its marks (and keeps both).
        envelopeHistory.draw(context, size, background);
    } else {
        if (background != nullptr)
            background->draw(context, size, CViewPoint());
        if (mode == kGainReduction)
            gainHistory.draw(context, size);
    }
    setDirty(false);
}

void Vesto_MultiScope::setVisible(bool value)
{
    if (value == isVisibleInHierarchy())
        return;
    // Emptied on showing too, so points completed while hidden do not appear.
    envelopeHistory.reset();
    gainHistory.reset();
    setDirty(true);
    CControl::setVisible(value);
}

bool Vesto_MultiScope::paintsOpaque(CPaintContext* context)
{
    return background != nullptr && background->drawsOpaque(context, size);
}

bool Vesto_MultiScope::isTypeOf(const char* name) const
{
    // The null test comes first, since strcmp needs a real string.
    return name != nullptr && (strcmp(name, "Vesto_MultiScope") == 0 || CControl::isTypeOf(name));
}

Vesto::CView* Vesto_MultiScope::newCopy() const
{
    return new Vesto_MultiScope(*this);
}
