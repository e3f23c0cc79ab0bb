// The base of every view that carries a value: text displays, text edits, menus, knobs, sliders, buttons and the
// editor's own controls. It adds to the view a value with its range, default and last drawn value, a tag, a
// listener told of value changes and edit gestures, the edit bracket that reaches host automation, the reset
// gesture, bindings to three framework parameters (value, visibility, activity) and a hint text describing the
// bound parameter while the mouse is over the control.
//
// The dirty cycle: setDirty(true) leaves oldValue different from value, so isDirty stays true until the control
// is drawn; a derived draw ends with setDirty(false), which records the drawn value in oldValue.
//
// Edits: a control writes the new value into its parameter first, then calls performEdit, then tells its
// listener; beginEdit and endEdit bracket the gesture. The calls go control -> frame -> editor -> effect -> host.
//
// Threads. A control belongs to the UI that made it (platform/plat_ui.h: the editor's UI, run by whichever thread
// is inside the window layer's UI scope; or the thread that made it outside any scope). Its parameters notify it on
// whatever thread changes them (the host's automation, a chunk being loaded, the audio thread, the UI).
// parameterChanged, the entry point, is the control base's own and passes every notification to the control's
// hand-over (CUiHandOver): on the UI thread applyParameterChange runs at once; on any other thread the property is
// only recorded and the view marked (atomics, no waiting, no view state touched), and the frame's next idle pass
// calls applyParameterChange for each recorded property on the UI thread. Derived controls therefore replace
// applyParameterChange, never parameterChanged, and may touch any view state there.
#pragma once

#include "framework/ParameterChangeListener.h"
#include "toolkit/views/CUiHandOver.h"
#include "toolkit/views/CView.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

struct Vesto_ObjectConstructorInfoBase;

namespace Vesto {
class CControl;
}

// How a control reports value changes and edit gestures to its owner (the effect's editor, a context menu).
class CControlListener {
public:
    virtual ~CControlListener() = default;
    // [UI thread] The control's value changed through the user.
    virtual void valueChanged(Vesto::CControl* control) = 0;
    // [UI thread] A click with Shift, Control or Alt held, before the control sees it; non-zero takes the click.
    virtual int controlModifierClicked(Vesto::CControl* control, int buttons);
    // [UI thread] A gesture begins and ends.
    virtual void controlBeginEdit(Vesto::CControl* control);
    virtual void controlEndEdit(Vesto::CControl* control);
};

namespace Vesto {

class CControl : public CView, public Norix::ParameterChangeListener, private CUiHandOver::Client {
public:
    // Characters of the hint text, terminator included.
    static constexpr int kHintTextSize = 128;
    // Different properties that may wait between two idle passes before the control re-reads all its bindings.
    static constexpr int kPendingSlots = CUiHandOver::kSlots;

    // Value 0, default 0.5, range 0..1, wheel increment 0.1, mouse on, not transparent; the background is set
    // (also when null) and the control made dirty (oldValue -1).
    CControl(const CViewRect& size, CControlListener* listener = nullptr, int32_t tag = 0,
             CPngBitmap* background = nullptr);
    // The view's copy plus default, value, range, oldValue, listener, tag and wheel increment; no back offset, user
    // data, parameters or hint.
    CControl(const CControl& other);
    // From a record's rect and tag; oldValue 1 (so dirty), user data, visibility and active parameters stored
    // without registering with them; the record's parameter is left to the derived class; no background.
    explicit CControl(const Vesto_ObjectConstructorInfoBase& info);
    // Leaves the visibility and active parameters. A derived class that registered with its value parameter
    // leaves it itself.
    ~CControl() override;

    void draw(CPaintContext* context) override = 0;
    // oldValue differs from value, or the view's own flag is set.
    bool isDirty() override;
    // The view's setDirty, then oldValue := -1 (0 when value is -1) for true, value for false. Off the UI thread
    // only the view's mark is left.
    void setDirty(bool dirty) override;
    // The hint: moved over the control (hit), entered with no button; leaving with no button clears it.
    int onMouseMoved(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseEntered(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseExited(const CViewPoint& where, const int32_t& buttons) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override = 0;
    // The listener's controlModifierClicked (0 without one).
    int modifierClicked(int32_t buttons) override;
    // Applies what other threads recorded while the control was detached.
    bool attached(CView* parent) override;
    void applyMarkedChanges() override;

    // ---- Value (the setters store only: no clamping, no dirty marking, no notification) ----
    virtual void doIdleStuff() {}
    virtual void setValue(float x) { value = x; }
    virtual float getValue() const { return static_cast<float>(value); }
    virtual void setMin(float x) { minValue = x; }
    virtual float getMin() const { return minValue; }
    virtual void setMax(float x) { maxValue = x; }
    virtual float getMax() const { return maxValue; }
    virtual void setOldValue(float x) { oldValue = x; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float x) { defaultValue = x; }
    // The bound parameter's default normalized value, else defaultValue.
    virtual float getDefaultValue() const;
    // value := maxValue when above it, else the larger of minValue and value.
    virtual void bounceValue();
    // The reset gesture, for the button words 4 (middle) and 34 (left with Control) only: beginEdit, value := the
    // default, the parameter set to it (normalized), performEdit, the listener's valueChanged, endEdit; true.
    virtual bool checkDefaultValue(int buttons);
    virtual void setTag(int32_t x) { tag = x; }
    virtual int32_t getTag() const { return tag; }

    // ---- The edit bracket (a derived class replacing one form adds `using CControl::beginEdit;` and so on) ----
    // With a frame and p: the focus to this control, then the frame's beginEdit(p).
    virtual void beginEdit(Norix::CProperty* p);
    // The listener's controlBeginEdit; with a frame the focus to this control and the frame's beginEdit of the
    // bound parameter.
    virtual void beginEdit();
    // The frame's endEdit(p) (with a frame and p).
    virtual void endEdit(Norix::CProperty* p);
    // The frame's endEdit of the bound parameter, then the listener's controlEndEdit.
    virtual void endEdit();
    // The frame's performEdit(p) (with a frame and p).
    virtual void performEdit(Norix::CProperty* p);
    // performEdit of the bound parameter.
    virtual void performEdit();

    virtual CControlListener* getListener() const { return listener; }
    virtual void setListener(CControlListener* l) { listener = l; }
    virtual void setBackOffset(const CViewPoint& offset) { backOffset = offset; }
    // backOffset := the top-left corner of size.
    virtual void copyBackOffset();
    virtual void setWheelInc(float x) { wheelIncrement = x; }
    virtual float getWheelInc() const { return wheelIncrement; }

    // ---- Parameters ----
    // Stores p and, when not null, lets the control take its state at once (parameterChanged). It does not
    // register: controls that follow their parameter register themselves (addListener with notify-now).
    virtual void setParameter(Norix::CProperty* p);
    virtual Norix::CProperty* getParameter() const { return parameter; }
    virtual void setUserData(void* data) { userData = data; }
    // [UI thread] Clears the hint and, while the control is active, fills it from the bound parameter (a text
    // parameter's own text, else "name: value unit") and sends it to the frame; an inactive control sends nothing.
    virtual void updateHintText();
    // Leaves the old visibility parameter; registers with p (notify-now), so the control takes its state at once.
    // Null stops following and leaves the visibility as it is.
    virtual void setVisibilityParameter(Norix::CProperty* p);
    // The same for the active parameter: the control follows its bool value with setActive.
    virtual void setActiveParameter(Norix::CProperty* p);

    // [any thread] The parameters' notification (see Threads above).
    void parameterChanged(Norix::CProperty* changed) noexcept final;

    void* getUserData() const { return userData; }
    Norix::CProperty* getVisibilityParameter() const { return visibilityParameter; }
    Norix::CProperty* getActiveParameter() const { return activeParameter; }
    const CViewPoint& getBackOffset() const { return backOffset; }
    const char* getHintText() const { return hintText; }
    // [any thread] True on the thread that runs the control's UI now.
    bool onOwnThread() const { return handOver.onUiThread(); }

protected:
    // [UI thread] A property the control listens to changed: the visibility parameter shows or hides the control,
    // the active parameter activates it (a property that is both drives visibility only); others are ignored here.
    // Derived controls replace this and pass the properties they do not handle on to it.
    virtual void applyParameterChange(Norix::CProperty* changed);
    // [UI thread] More properties changed on other threads than the hand-over holds: applyParameterChange for each
    // binding (value, visibility, active; each once). Derived controls that follow more properties add theirs.
    virtual void applyAllParameterChanges();
    // [UI thread] The text that describes p, cut to capacity - 1 bytes and terminated: a text parameter's own text
    // (empty when it has none), else the formatter's text of its value. Nothing for a null p.
    static void writeParameterText(Norix::CProperty* p, char* text, size_t capacity, bool noNamePrefix,
                                   bool appendUnit, bool withDecimals);
    // [UI thread] The value parameter for controls that follow it: the old one is left, p stored and registered with
    // (notify-now), so the control takes its state at once.
    void followParameter(Norix::CProperty* p);
    // Removes the listener from p (a binding just replaced) unless p is still bound in another role.
    void releaseBinding(Norix::CProperty* p);

    CControlListener* listener = nullptr;
    int32_t tag = 0;
    float oldValue = -1.0f;
    float defaultValue = 0.5f;
    double value = 0.0;
    float minValue = 0.0f;
    float maxValue = 1.0f;
    float wheelIncrement = 0.1f;
    CViewPoint backOffset;
    char hintText[kHintTextSize] = {};
    void* userData = nullptr;
    Norix::CProperty* visibilityParameter = nullptr;
    Norix::CProperty* activeParameter = nullptr;
    Norix::CProperty* parameter = nullptr;

private:
    // The hand-over's client.
    void applyHandedOver(Norix::CProperty* changed) override { applyParameterChange(changed); }
    void applyAllHandedOver() override { applyAllParameterChanges(); }
    void handOverMarked() noexcept override { markDirty(); }

    CUiHandOver handOver{*this}; // belongs to the UI that made the control
};

} // namespace Vesto
