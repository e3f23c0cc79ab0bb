/*
 * Carries a control's value through edits, redraws and parameter bindings. An edit gesture goes
 * out to the listener and to the frame, which needs the parameter to hold the new value already.
 * Notifications come in through parameterChanged, pass the hand-over and return in
 * applyParameterChange, either at once or when applyMarkedChanges or attached collects them. The
 * three bindings share this object as their one listener, so a replaced property is left only when
 * no other role still uses it.
 */
#include "toolkit/controls/CControl.h"

#include "framework/CProperty.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/VestoInfoRecords.h"

#include <cstring>

// ---- CControlListener ----

int CControlListener::controlModifierClicked(Vesto::CControl*, int)
{
    // Zero leaves the click to the control.
    return 0;
}

void CControlListener::controlBeginEdit(Vesto::CControl*) {}

void CControlListener::controlEndEdit(Vesto::CControl*) {}

namespace Vesto {

// ---- Construction ----

CControl::CControl(const CViewRect& size, CControlListener* l, int32_t t, CPngBitmap* bitmap)
    : CView(size), listener(l), tag(t)
{
    mouseEnabled = true;
    transparencyEnabled = false;
    setBackground(bitmap);
    setDirty(true);
}

// The hand-over is not copied: the new control builds its own, tied to itself, so changes waiting
// for the original stay with the original.
CControl::CControl(const CControl& other)
    : CView(other),
      ParameterChangeListener(other),
      listener(other.listener),
      tag(other.tag),
      oldValue(other.oldValue),
      defaultValue(other.defaultValue),
      value(other.value),
      minValue(other.minValue),
      maxValue(other.maxValue),
      wheelIncrement(other.wheelIncrement)
{
}

CControl::CControl(const Vesto_ObjectConstructorInfoBase& info)
    : CView(info.rect),
      tag(info.tag),
      oldValue(1.0f),
      userData(info.userData),
      visibilityParameter(info.visibilityParameter),
      activeParameter(info.activeParameter)
{
}

CControl::~CControl()
{
    // A property that kept this listener would go on notifying a destroyed control.
    if (visibilityParameter != nullptr)
        visibilityParameter->removeListener(this);
    if (activeParameter != nullptr)
        activeParameter->removeListener(this);
}

// ---- Dirtiness ----

bool CControl::isDirty()
{
    // The comparison is exact. setValue takes a float, and a float widens to double without loss,
    // so a value stored that way equals its drawn copy once setDirty(false) has run.
    return static_cast<double>(oldValue) != value || CView::isDirty();
}

void CControl::setDirty(bool dirty)
{
    CView::setDirty(dirty);
    // Another thread leaves only the view's mark; oldValue is the UI thread's.
    if (!onOwnThread())
        return;
    // Any number other than value would do as the mark; 0 stands in when value is itself -1.
    if (dirty)
        oldValue = value == -1.0 ? 0.0f : -1.0f;
    else
        oldValue = static_cast<float>(value);
}

bool CControl::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CControl") == 0 || CView::isTypeOf(name));
}

int CControl::modifierClicked(int32_t buttons)
{
    return listener != nullptr ? listener->controlModifierClicked(this, buttons) : 0;
}

// ---- Value ----

float CControl::getDefaultValue() const
{
    return parameter != nullptr ? parameter->getDefaultNormalized() : defaultValue;
}

void CControl::bounceValue()
{
    // NaN fails both comparisons and stays as it is.
    if (value > maxValue)
        value = maxValue;
    else if (value < minValue)
        value = minValue;
}

bool CControl::checkDefaultValue(int buttons)
{
    // The whole button word must match, so a left click with both Control and Shift is not a
    // reset.
    if (buttons != kMButton && buttons != (kLButton | kControl))
        return false;
    beginEdit();
    value = getDefaultValue();
    // performEdit hands on the property without a value, so the parameter must be set before it.
    if (parameter != nullptr)
        parameter->setNormalizedValue(static_cast<float>(value));
    performEdit();
    if (listener != nullptr)
        listener->valueChanged(this);
    endEdit();
    return true;
}

void CControl::copyBackOffset()
{
    backOffset = size.getTopLeft();
}

// ---- Edits ----

void CControl::beginEdit(Norix::CProperty* p)
{
    if (frame == nullptr || p == nullptr)
        return;
    frame->setFocusView(this);
    frame->beginEdit(p);
}

void CControl::beginEdit()
{
    // The listener hears of the gesture first here and last in endEdit, so its bracket encloses
    // the frame's. It is told even when the control has no frame.
    if (listener != nullptr)
        listener->controlBeginEdit(this);
    if (frame == nullptr)
        return;
    frame->setFocusView(this);
    if (parameter != nullptr)
        frame->beginEdit(parameter);
}

void CControl::endEdit(Norix::CProperty* p)
{
    if (frame != nullptr && p != nullptr)
        frame->endEdit(p);
}

void CControl::endEdit()
{
    if (frame != nullptr && parameter != nullptr)
        frame->endEdit(parameter);
    if (listener != nullptr)
        listener->controlEndEdit(this);
}

void CControl::performEdit(Norix::CProperty* p)
{
    if (frame != nullptr && p != nullptr)
        frame->performEdit(p);
}

void CControl::performEdit()
{
    // The other overload filters out a null parameter. The call is virtual, so a derived class
    // that replaces that form also receives the edits started here.
    performEdit(parameter);
}

// ---- Parameters ----

void CControl::setParameter(Norix::CProperty* p)
{
    // The previous parameter is not left here; followParameter is the form that manages
    // registration.
    parameter = p;
    if (p != nullptr)
        parameterChanged(p);
}

void CControl::releaseBinding(Norix::CProperty* p)
{
    // removeListener drops every registration of the control, so a property still bound in another role keeps it.
    if (p != nullptr && p != parameter && p != visibilityParameter && p != activeParameter)
        p->removeListener(this);
}

void CControl::followParameter(Norix::CProperty* p)
{
    Norix::CProperty* old = parameter;
    // Stored before the old one is released, because releaseBinding compares with the current
    // bindings. While parameter still held the old property, it would count as bound and never be
    // left. Setting the same property again keeps its registration.
    parameter = p;
    releaseBinding(old);
    if (p != nullptr)
        p->addListener(this, true);
}

void CControl::setVisibilityParameter(Norix::CProperty* p)
{
    Norix::CProperty* old = visibilityParameter;
    // Stored before addListener as well: the immediate notification reaches applyParameterChange,
    // which recognises the property by comparing it with this pointer.
    visibilityParameter = p;
    releaseBinding(old);
    if (p != nullptr)
        p->addListener(this, true);
}

void CControl::setActiveParameter(Norix::CProperty* p)
{
    Norix::CProperty* old = activeParameter;
    // The same order as for the visibility parameter, for the same two reasons.
    activeParameter = p;
    releaseBinding(old);
    if (p != nullptr)
        p->addListener(this, true);
}

void CControl::parameterChanged(Norix::CProperty* changed) noexcept
{
    handOver.parameterChanged(changed);
}

void CControl::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == visibilityParameter)
        setVisible(changed->getBoolValue());
    else if (changed == activeParameter)
        setActive(changed->getBoolValue());
}

void CControl::applyAllParameterChanges()
{
    Norix::CProperty* bindings[3] = {parameter, visibilityParameter, activeParameter};
    for (int i = 0; i < 3; ++i) {
        // A null binding counts as already seen. With bindings A, B, A the third matches the first
        // and is skipped, so A and B are each applied once.
        bool seen = bindings[i] == nullptr;
        for (int j = 0; j < i && !seen; ++j)
            seen = bindings[j] == bindings[i];
        if (!seen)
            applyParameterChange(bindings[i]);
    }
}

void CControl::applyMarkedChanges()
{
    handOver.applyPending();
}

bool CControl::attached(CView* parent)
{
    const bool result = CView::attached(parent);
    // Changes recorded while the control was outside the tree: no idle pass walked it then.
    if (result && onOwnThread())
        handOver.applyPending();
    return result;
}

// ---- Hint ----

void CControl::writeParameterText(Norix::CProperty* p, char* text, size_t capacity, bool noNamePrefix,
                                  bool appendUnit, bool withDecimals)
{
    if (p == nullptr || text == nullptr || capacity == 0)
        return;
    if (p->getType() != Norix::CProperty::kTypeText) {
        Norix::formatPropertyDisplay(p, text, capacity, noNamePrefix, appendUnit, withDecimals);
        return;
    }
    // A text property supplies its text alone; the prefix, unit and decimals options have no
    // effect on it.
    p->copyText(text, capacity);
}

void CControl::updateHintText()
{
    if (!active)
        return;
    // writeParameterText writes nothing for a null parameter, so the text is emptied first. An
    // unbound control then sends an empty hint, which replaces the one the frame was given before.
    hintText[0] = '\0';
    writeParameterText(parameter, hintText, sizeof(hintText), false, true, true);
    if (frame != nullptr)
        frame->setHintText(hintText);
}

int CControl::onMouseEntered(const CViewPoint&, const int32_t& buttons)
{
    // Entering with a button held, as in a drag begun elsewhere, leaves the current hint alone.
    if (buttons == 0 && mouseEnabled)
        updateHintText();
    return kMouseHandled;
}

int CControl::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    if (!hitTest(where, buttons))
        return kMouseNotImplemented;
    // Buttons are not checked here, unlike on entering, so the hint is refreshed with the
    // parameter's current value during a drag over the control.
    if (mouseEnabled)
        updateHintText();
    return kMouseHandled;
}

int CControl::onMouseExited(const CViewPoint&, const int32_t& buttons)
{
    // Only the frame's hint is cleared; hintText keeps the last text.
    if (buttons == 0 && frame != nullptr && mouseEnabled)
        frame->setHintText("");
    return kMouseHandled;
}

} // namespace Vesto
