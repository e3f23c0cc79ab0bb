/*
 * Shows a parameter's text and lets the user change it by a vertical mouse drag or by typing in a
 * native field. A drag runs from onMouseDown through onMouseMoved, which works out value and has
 * applyDragValue write it to the parameter, to onMouseUp; beginEdit and endEdit must stay paired
 * along that path. Typing runs from takeFocus, which opens platformEdit, to closeEdit, which
 * compares the typed string with text and writes it back only when commitOnClose is set.
 * Notifications from the parameter refresh value and text through applyParameterChange.
 */
#include "toolkit/text/Vesto_TextEdit.h"

#include "framework/CProperty.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/CVestopiaEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace Vesto {

namespace {

// Vertical distance that covers the whole value range. With a range of 0 to 1, one pixel is 0.005;
// a fine drag stretches the distance to 2000 and makes it 0.0005.
constexpr float kDragRange = 200.0f;
constexpr float kFineFactor = 10.0f;

// Either the right button or Shift is enough to make a drag fine.
bool fineDrag(int32_t buttons)
{
    return (buttons & (kRButton | kShift)) != 0;
}

} // namespace

CView* Vesto_TextEdit::CInfo::create()
{
    result = new Vesto_TextEdit(*this);
    return result;
}

// Only the rect goes to the base class; the record's background, style and transparency are not
// read, and the edit is made transparent in each case. Only the low byte of textEditFlags decides
// whether dragging is on.
Vesto_TextEdit::Vesto_TextEdit(const CInfo& info)
    : CTextEdit(info.rect),
      dragEnabled((info.textEditFlags & 0xFF) != 0),
      appendUnit(info.showUnit),
      unitOnSecondLine(info.twoLines),
      withDecimals(info.withDecimals)
{
    focusEnabled = true;
    transparencyEnabled = true;
    // The flags and this limit come before followParameter, because the binding can fill the text
    // and uses them. There is no lower bound here; takeTextParameter treats a negative limit as 0.
    maxLength = std::min(info.maxTextLength, kMaxLengthLimit);
    followParameter(info.parameter);
    setEditable(info.mouseEnabled);
    setFont(info.font, info.fontSize);
    setHoriAlign(info.horiAlign);
    setFontColor(info.fontColor);
    editFontSize = info.textEditValue;
    setBackColor(info.backColor);
    setVisibilityParameter(info.visibilityParameter);
}

Vesto_TextEdit::Vesto_TextEdit(const CViewRect& size, int32_t t, const char* initial, CPngBitmap* background,
                               int32_t styleBits, Norix::CProperty* p)
    : CTextEdit(size, t, initial, background, styleBits)
{
    followParameter(p);
}

Vesto_TextEdit::Vesto_TextEdit(const Vesto_TextEdit& other)
    : CTextEdit(other),
      ITextEditCallback(other),
      dragEnabled(other.dragEnabled),
      appendUnit(other.appendUnit),
      unitOnSecondLine(other.unitOnSecondLine),
      withDecimals(other.withDecimals),
      dragAnchor(other.dragAnchor),
      lastDragPoint(other.lastDragPoint),
      dragStartValue(other.dragStartValue),
      dragRange(other.dragRange),
      valuePerPixel(other.valuePerPixel),
      dragButtons(other.dragButtons),
      fineFactor(other.fineFactor)
{
    // The base copy starts with a limit of 255, so the other's limit has to be set again.
    maxLength = other.maxLength;
    editFontSize = other.editFontSize;
    // The same parameter, without registering with it.
    parameter = other.parameter;
}

Vesto_TextEdit::~Vesto_TextEdit()
{
    // Comes first because closing the field still uses text, the parameter and the frame, and
    // because the field holds this object as its callback.
    closeEdit();
    if (parameter != nullptr)
        parameter->removeListener(this);
}

bool Vesto_TextEdit::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_TextEdit") == 0 || CTextEdit::isTypeOf(name));
}

CView* Vesto_TextEdit::newCopy() const
{
    return new Vesto_TextEdit(*this);
}

void Vesto_TextEdit::setEditable(bool editable)
{
    mouseEnabled = editable;
    // A locked edit gets an area of zero size outside the view. An editable one gets a copy of the
    // current size, not a link to it.
    mouseableArea = editable ? size : CViewRect(-1.0, -1.0, -1.0, -1.0);
}

// ---- Parameter ----

void Vesto_TextEdit::setParameter(Norix::CProperty* p)
{
    Norix::CProperty* old = parameter;
    // Switched before the old binding is released, so a notification from the old property no
    // longer matches parameter and goes to the base class.
    parameter = p;
    releaseBinding(old);
    if (p != nullptr) {
        parameterChanged(p);
        p->addListener(this, true);
    }
}

// Refreshes text from a text parameter; other types, and a text parameter without user data, leave
// it as it is. It uses storeText instead of setText, so no edit converter runs and the view is not
// marked dirty here.
void Vesto_TextEdit::takeTextParameter()
{
    if (parameter == nullptr || parameter->getType() != Norix::CProperty::kTypeText)
        return;
    if (parameter->getUserData() == nullptr)
        return;
    // A copy taken under the property's text lock: a host may be loading a new name on another thread.
    char own[kTextCapacity];
    parameter->copyText(own, sizeof(own));
    storeText(own, static_cast<size_t>(std::max(maxLength, 0)));
}

void Vesto_TextEdit::applyParameterChange(Norix::CProperty* changed)
{
    if (changed == nullptr || changed != parameter) {
        CTextEdit::applyParameterChange(changed);
        return;
    }
    // Set for text parameters too, before the branch, so value follows the parameter whatever its
    // type.
    value = changed->getNormalizedValue();
    if (changed->getType() == Norix::CProperty::kTypeText) {
        takeTextParameter();
    } else {
        char shown[kTextCapacity];
        // The unit joins the text only on a single line; with a second line draw fetches it
        // itself. The result passes through setText, so an edit converter applies to it.
        Norix::formatPropertyDisplay(changed, shown, sizeof(shown), true, appendUnit && !unitOnSecondLine,
                                     withDecimals);
        setText(shown);
    }
    setDirty(true);
}

// ---- Drawing ----

void Vesto_TextEdit::draw(CPaintContext* context)
{
    if (context != nullptr) {
        // Only a txtFace of exactly 1 is passed on; other values become 0.
        context->setFont(fontID, static_cast<double>(fontSize), txtFace == 1 ? 1 : 0);
        context->setFontColor(fontColor);
        if (unitOnSecondLine) {
            // Cut to a whole number: size 13 gives 6, which puts the text 6 above and the unit 6
            // below the normal position.
            const int half = fontSize / 2;
            char unit[Norix::CProperty::kUnitCapacity] = {};
            if (parameter != nullptr)
                parameter->copyUnit(unit, sizeof(unit));
            CViewRect r = size;
            r.offset(0.0, -half);
            context->drawString(text, r, true, horiAlign);
            r = size;
            r.offset(0.0, half);
            context->drawString(unit, r, true, horiAlign);
        } else {
            context->drawString(text, size, true, horiAlign);
        }
    }
    setDirty(false);
}

// ---- Mouse ----

int Vesto_TextEdit::onMouseDown(const CViewPoint& where, const int32_t& buttons)
{
    // A left double click opens the field, drag or no drag.
    if ((buttons & kLButton) != 0 && (buttons & kDoubleClick) != 0) {
        // Brings text up to date before the field opens, since closeEdit later compares the typed
        // string with it.
        takeTextParameter();
        if (frame != nullptr)
            frame->setFocusView(this);
        // If setting the focus view has already opened the field, takeFocus sees platformEdit and
        // makes no second one.
        takeFocus();
        return kMouseHandledNoFollow;
    }
    if (!dragEnabled)
        return kMouseNotHandled;
    // onMouseMoved ignores a drag without this flag, so it must be set before the call at the end
    // of this method.
    mouseDownActive = true;
    beginEdit();
    // The reset gesture: the parameter to its default, without telling the listener.
    if (buttons == kMButton || buttons == (kLButton | kControl)) {
        // Stands only when there is no parameter; otherwise the parameter's own default replaces
        // it.
        value = getDefaultValue();
        mouseDownActive = false;
        if (parameter != nullptr) {
            value = parameter->getDefaultNormalized();
            parameter->setNormalizedValue(static_cast<float>(value));
            performEdit(parameter);
        }
        endEdit();
        setDirty(true);
        return kMouseHandledNoFollow;
    }
    dragAnchor = where;
    lastDragPoint = CViewPoint(-1.0, -1.0);
    dragRange = kDragRange;
    fineFactor = kFineFactor;
    if (parameter != nullptr)
        value = parameter->getNormalizedValue();
    dragStartValue = static_cast<float>(value);
    valuePerPixel = (maxValue - minValue) / dragRange;
    dragButtons = buttons;
    if ((buttons & (kLButton | kRButton)) != 0) {
        if (fineDrag(buttons)) {
            dragRange *= fineFactor;
            valuePerPixel = (maxValue - minValue) / dragRange;
        }
        // Makes the onMouseMoved call below see no vertical movement, so a press alone answers
        // kMouseHandled without changing the value.
        lastDragPoint = where;
    }
    const int answer = onMouseMoved(where, buttons);
    // A press that starts no drag gets no release: its edit bracket closes at once.
    if (answer != kMouseHandled) {
        mouseDownActive = false;
        endEdit();
    }
    return answer;
}

void Vesto_TextEdit::applyDragValue()
{
    // Skips the write when the value has not moved from oldValue, so the parameter gets no
    // needless edits.
    if (static_cast<double>(oldValue) == value || parameter == nullptr)
        return;
    if (parameter->getType() == Norix::CProperty::kTypeInteger) {
        // Whole steps: n steps over the range, the value moved 0.02 up before it is cut to a step.
        const float lowest = parameter->getMin();
        const int n = static_cast<int>(std::fabs(parameter->getMax() - lowest));
        // With a range of -5 to 5, n is 10: a value of 0.37 gives 3.72, so k is 3, value becomes
        // 0.3 and the parameter gets -2. The 0.02 makes up for rounding: 0.7 held as a float gives
        // 6.9999999 steps and would otherwise be cut to 6. A range of zero width avoids the
        // division and sets the minimum.
        const int k = n > 0 ? static_cast<int>(n * value + 0.02) : 0;
        value = n > 0 ? static_cast<double>(k) / n : 0.0;
        parameter->setValue(static_cast<float>(k) + lowest);
    } else {
        parameter->setNormalizedValue(static_cast<float>(value));
    }
    performEdit(parameter);
}

int Vesto_TextEdit::onMouseMoved(const CViewPoint& where, const int32_t& buttons)
{
    // Plain hovering, or a move outside an active drag: only the hint and the cursor are updated.
    if ((buttons & (kLButton | kRButton)) == 0 || !mouseDownActive || !dragEnabled) {
        updateHintText();
        if (frame != nullptr && dragEnabled)
            frame->setCursor(3);
        return kMouseNotHandled;
    }
    if (frame != nullptr)
        frame->setCursor(3);
    // Only the height counts, so sideways movement ends here. A change of buttons at the same
    // height is also left until the next vertical move.
    if (where.y == lastDragPoint.y)
        return kMouseHandled;
    lastDragPoint = where;
    // Positive above the anchor, so dragging up raises the value.
    const float dy = static_cast<float>(dragAnchor.y - where.y);
    if (buttons != dragButtons) {
        // A new step from here on; the start moves so that the value does not jump.
        dragRange = kDragRange * (fineDrag(buttons) ? fineFactor : 1.0f);
        const float step = (maxValue - minValue) / dragRange;
        // Example: from a start of 0.3 and 40 pixels up, the coarse step 0.005 gives 0.5. Pressing
        // Shift makes the step 0.0005 and moves the start by 0.0045 * 40 = 0.18 to 0.48; 0.48 + 40
        // * 0.0005 is again 0.5.
        dragStartValue += (valuePerPixel - step) * dy;
        valuePerPixel = step;
        dragButtons = buttons;
    }
    // Worked out from the drag's start and not from the last value. Slow movement therefore adds
    // up even when applyDragValue keeps cutting an integer parameter back to the same step.
    value = std::clamp(static_cast<double>(dragStartValue + dy * valuePerPixel), 0.0, 1.0);
    bounceValue();
    applyDragValue();
    setDirty(true);
    updateHintText();
    doIdleStuff();
    return kMouseHandled;
}

int Vesto_TextEdit::onMouseUp(const CViewPoint&, const int32_t&)
{
    // Closes the bracket that onMouseDown left open when it answered kMouseHandled.
    endEdit();
    if (frame != nullptr && dragEnabled)
        frame->setCursor(0);
    mouseDownActive = false;
    return kMouseHandled;
}

int Vesto_TextEdit::onMouseExited(const CViewPoint& where, const int32_t& buttons)
{
    // Only the cursor is reset; leaving the view does not end a drag, and its edit bracket stays
    // open until onMouseUp.
    if (frame != nullptr && dragEnabled)
        frame->setCursor(0);
    return CTextEdit::onMouseExited(where, buttons);
}

// ---- Keys and the native field ----

int32_t Vesto_TextEdit::onKeyDown(CKeyCode& key)
{
    // Return can close the field, and so clear platformEdit, inside this call; nothing may use the
    // field after it.
    return platformEdit != nullptr ? platformEdit->onKeyDown(key) : -1;
}

int32_t Vesto_TextEdit::onKeyUp(CKeyCode& key)
{
    return platformEdit != nullptr ? platformEdit->onKeyUp(key) : -1;
}

void Vesto_TextEdit::takeFocus()
{
    takeTextParameter();
    if (platformEdit != nullptr || frame == nullptr)
        return;
    // Reset before the field exists, so that any way of closing it other than editFinished with
    // commit drops the typed text.
    commitOnClose = false;
    platformEdit = frame->createPlatformTextEdit(this, this);
}

void Vesto_TextEdit::looseFocus()
{
    closeEdit();
}

void Vesto_TextEdit::closeEdit()
{
    if (platformEdit == nullptr)
        return;
    IOSTextEdit* edit = platformEdit;
    // Cleared before anything else runs: the calls below can lead back here through a focus
    // change, and the second entry must find nothing to close.
    platformEdit = nullptr;
    const char* fieldText = edit->getText();
    // Copied because the field's pointer is valid only until its next getText call, while the
    // string is needed throughout the write-back.
    const std::string typed = fieldText != nullptr ? fieldText : "";
    // An unchanged text writes nothing, even after Return, and the listener is not told.
    if (typed != text) {
        // A changed text is bracketed by begin and end edit, committed or not.
        if (parameter != nullptr)
            beginEdit(parameter);
        if (commitOnClose) {
            if (parameter != nullptr) {
                // The parameter interprets the typed string itself; without a parameter the string
                // becomes the stored text directly.
                parameter->setValueFromText(typed.c_str());
                performEdit(parameter);
            } else
                setText(typed.c_str());
            if (listener != nullptr)
                listener->valueChanged(this);
        }
        if (frame != nullptr)
            frame->setDirty(true);
        if (parameter != nullptr)
            endEdit(parameter);
    }
    commitOnClose = false;
    // Deleted last, after the write-back. The call may come from inside the field's own
    // editFinished, which the callback interface allows for.
    delete edit;
}

bool Vesto_TextEdit::removed(CView* parent)
{
    // Runs before the base class handles the removal, because closing the field uses the frame.
    closeEdit();
    return CTextEdit::removed(parent);
}

CRgba Vesto_TextEdit::getEditFontColor()
{
    // Over black: the field shows no transparency.
    const int a = fontColor.alpha;
    // Scales each channel by the alpha: red 200 at alpha 128 becomes 200 * 128 / 255 = 100.
    return CRgba(static_cast<uint8_t>(fontColor.red * a / 255), static_cast<uint8_t>(fontColor.green * a / 255),
                 static_cast<uint8_t>(fontColor.blue * a / 255), 255);
}

CViewRect Vesto_TextEdit::getEditRect()
{
    CViewPoint origin;
    // Turns the local origin into an offset in frame coordinates, which is then added to the
    // view's rect.
    localToFrame(origin);
    CViewRect r = size;
    r.offset(origin);
    return r;
}

CViewRect Vesto_TextEdit::getEditVisibleRect()
{
    CViewPoint origin;
    localToFrame(origin);
    CViewRect r;
    getVisibleSize(r);
    r.offset(origin);
    return r;
}

void Vesto_TextEdit::editFinished(bool commit)
{
    // Holds a reference until the end, since the focus change or a listener may release this view
    // while the method still needs it.
    CRef<CView> self(this);
    // Must be set before the focus moves, because looseFocus runs closeEdit at once and that reads
    // and resets it.
    commitOnClose = commit;
    // Taking the focus away closes the field (looseFocus); a field still open after that (the text edit was not
    // the focus view, or the focus was changing already) is closed directly.
    if (frame != nullptr && frame->getFocusView() == this)
        frame->setFocusView(nullptr);
    closeEdit();
}

bool Vesto_TextEdit::editKeyDown(CKeyCode& key)
{
    // The frame gets the key first; only an answer of 1 tells the field that the key was used.
    return frame != nullptr && frame->onKeyDown(key) == 1;
}

void Vesto_TextEdit::scaleEditRect(CViewRect& rect)
{
    CVestopiaEditor* editor = frame != nullptr ? frame->getEditor() : nullptr;
    // Without a frame or an editor the rect stays in frame coordinates, unscaled.
    if (editor != nullptr)
        editor->toWindowRect(rect);
}

} // namespace Vesto
