/*
 * Shows the name of a bound parameter as a label's text. setParameter leaves the binding to
 * followParameter, and a notification reaches applyParameterChange, which copies the name into the
 * label's buffer through setText. A null or empty name leaves the text alone, so the text given at
 * construction serves as the fallback. The destructor takes the listener off the parameter again.
 */
#include "toolkit/text/Vesto_Label.h"

#include "framework/CProperty.h"
#include "toolkit/drawing/CFontDesc.h"

#include <cstring>

namespace Vesto {

CView* Vesto_Label::CInfo::create()
{
    // The editor's createView writes result once more after this call, with null when no container
    // takes the view.
    result = new Vesto_Label(*this);
    return result;
}

Vesto_Label::Vesto_Label(const CInfo& info)
    : CTextLabel(info.rect, info.text, info.background, info.style),
      labelFont(info.font),
      labelFontSize(info.fontSize),
      labelStyle(info.style)
{
    setTransparency(info.transparent);
    // While a constructor runs, an override in a derived class is not reached; the qualified call
    // makes that plain.
    Vesto_Label::setParameter(info.parameter);
    setFont(info.font, info.fontSize);
    setFontColor(info.fontColor);
    setHoriAlign(info.horiAlign);
    // Runs after the record's text was stored, so a usable name replaces it.
    if (parameter != nullptr) {
        if (const char* name = parameter->getName(); name != nullptr && name[0] != '\0')
            setText(name);
        setDirty(true);
    }
    if (!info.mouseEnabled)
        setMouseEnabled(false);
}

Vesto_Label::Vesto_Label(const CViewRect& size, const char* text, CPngBitmap* background, int32_t styleBits,
                         Norix::CProperty* p)
    : CTextLabel(size, text, background, styleBits), labelFont(defaultFont), labelFontSize(10)
{
    setFont(defaultFont, 10);
    Vesto_Label::setParameter(p);
    setHoriAlign(0);
}

Vesto_Label::Vesto_Label(const Vesto_Label& other)
    : CTextLabel(other),
      labelFont(other.labelFont),
      labelFontSize(other.labelFontSize),
      labelStyle(other.labelStyle),
      reserved(other.reserved)
{
}

Vesto_Label::~Vesto_Label()
{
    // Without this the parameter would go on holding a pointer to a destroyed listener.
    if (parameter != nullptr)
        parameter->removeListener(this);
}

bool Vesto_Label::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_Label") == 0 || CTextLabel::isTypeOf(name));
}

CView* Vesto_Label::newCopy() const
{
    return new Vesto_Label(*this);
}

void Vesto_Label::setParameter(Norix::CProperty* p)
{
    followParameter(p);
}

void Vesto_Label::applyParameterChange(Norix::CProperty* changed)
{
    // With no parameter bound every notification takes this branch, since a non-null property
    // cannot equal the null pointer.
    if (changed == nullptr || changed != parameter) {
        CTextLabel::applyParameterChange(changed);
        CView::setDirty(true);
        return;
    }
    if (const char* name = changed->getName(); name != nullptr && name[0] != '\0')
        setText(name);
    CView::setDirty(true);
}

} // namespace Vesto
