/*
 * Keeps an editable text in a fixed buffer and shows it through the base class's drawText. setText
 * passes new text through the plain converter before storing it, while draw converts the stored
 * text again for display only. Value converters are the exception: their output replaces the
 * stored text. A suitable click starts editing and takes the focus.
 */
#include "toolkit/text/CTextEdit.h"

#include "toolkit/views/CFrame.h"

#include <algorithm>
#include <cstring>

namespace Vesto {

// Returns the number of bytes copied, without the terminator. A null source gives an empty text,
// and source and destination must not overlap because memcpy is used.
size_t copyTextCut(char* dst, size_t capacity, const char* src, size_t limit)
{
    if (dst == nullptr || capacity == 0)
        return 0;
    size_t n = 0;
    if (src != nullptr) {
        const size_t room = std::min(limit, capacity - 1);
        while (n < room && src[n] != '\0')
            ++n;
        // Cut before a sequence that does not fit whole.
        if (src[n] != '\0') {
            // The byte tested is the first one left out. For the bytes 61 C3 A9 with room for 2,
            // A9 is a continuation byte, so n drops to 1 and only 61 is copied.
            while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80)
                --n;
        }
        memcpy(dst, src, n);
    }
    dst[n] = '\0';
    return n;
}

CTextEdit::CTextEdit(const CViewRect& size, int32_t t, const char* initial, CPngBitmap* background, int32_t styleBits)
    : CParamDisplay(size, background, styleBits)
{
    tag = t;
    storeText(initial, kTextCapacity - 1);
}

CTextEdit::CTextEdit(const CTextEdit& other)
    : CParamDisplay(other),
      editConverter(other.editConverter),
      editConverterWithData(other.editConverterWithData)
{
    // The converters are already copied at this point, so a plain converter is applied to the text
    // here too.
    CTextEdit::setText(other.text);
}

void CTextEdit::storeText(const char* src, size_t limit)
{
    copyTextCut(text, sizeof(text), src, limit);
}

bool CTextEdit::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CTextEdit") == 0 || CParamDisplay::isTypeOf(name));
}

CView* CTextEdit::newCopy() const
{
    return new CTextEdit(*this);
}

void CTextEdit::setViewSize(const CViewRect& rect, bool invalidate)
{
    CParamDisplay::setViewSize(rect, invalidate);
}

void CTextEdit::setText(const char* newText)
{
    if (newText == nullptr) {
        text[0] = '\0';
    } else {
        char converted[kTextCapacity];
        const char* shown = newText;
        if (editConverter != nullptr) {
            converted[0] = '\0';
            editConverter(newText, converted, sizeof(converted));
            converted[kTextCapacity - 1] = '\0';
            shown = converted;
        }
        // An unchanged text is not copied, which also covers a caller passing this edit's own
        // buffer. The display is marked dirty either way.
        if (strcmp(shown, text) != 0)
            storeText(shown, kTextCapacity - 1);
    }
    setDirty(true);
}

void CTextEdit::getText(char* out, size_t capacity) const
{
    copyTextCut(out, capacity, text, kTextCapacity);
}

void CTextEdit::setEditConverter(EditConverterEx converter, void* data)
{
    // convertUserData is shared with the base class's value converter, so setting either one
    // replaces the pointer that both receive.
    editConverterWithData = converter;
    convertUserData = data;
}

void CTextEdit::setEditConverter(EditConverter converter)
{
    editConverter = converter;
}

void CTextEdit::setMaxLength(int n)
{
    maxLength = std::min(n, kMaxLengthLimit);
}

void CTextEdit::draw(CPaintContext* context)
{
    // A little more room than the stored text, as converters may lengthen it.
    char shown[kTextCapacity + 8];
    const size_t capacity = sizeof(shown);
    shown[0] = '\0';
    // The first converter set wins: the one with user data, the plain one, then the value
    // converters; with none, the stored text is shown as it is.
    if (editConverterWithData != nullptr) {
        editConverterWithData(text, shown, capacity, convertUserData);
    } else if (editConverter != nullptr) {
        editConverter(text, shown, capacity);
    } else if (stringConvertEx != nullptr || stringConvert != nullptr) {
        char value[kTextSize];
        formatValue(static_cast<float>(this->value), value);
        copyTextCut(shown, capacity, value, capacity - 1);
        // Storing the value's text makes getText return what is on the display.
        storeText(value, kTextCapacity - 1);
    } else {
        copyTextCut(shown, capacity, text, capacity - 1);
    }
    shown[capacity - 1] = '\0';
    drawText(context, shown, nullptr);
    setDirty(false);
}

int CTextEdit::onMouseDown(const CViewPoint&, const int32_t& buttons)
{
    if ((buttons & kLButton) == 0)
        return kMouseNotHandled;
    // A click while this edit already has the focus is not handled, so editing is not begun a
    // second time.
    if (frame == nullptr || frame->getFocusView() == this)
        return kMouseNotHandled;
    // With this style a single click is not handled; without it, one left click is enough.
    if ((style & kDoubleClickStyle) != 0 && (buttons & kDoubleClick) == 0)
        return kMouseNotHandled;
    beginEdit();
    takeFocus();
    return kMouseHandledNoFollow;
}

} // namespace Vesto
