/*
 * Keeps a label's string in a heap buffer of its own and paints it through the inherited drawText.
 * Both constructors start with a zeroed buffer and pass their text to setText, which does all
 * further writing and enlarging. A change only marks the view dirty; draw paints the text and
 * marks it clean again.
 */
#include "toolkit/text/CTextLabel.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace Vesto {

namespace {

constexpr int32_t kInitialCapacity = 255;

} // namespace

CTextLabel::CTextLabel(const CViewRect& size, const char* text, CPngBitmap* background, int32_t styleBits)
    : CParamDisplay(size, background, styleBits),
      buffer(new char[kInitialCapacity + 1]()),
      capacity(kInitialCapacity)
{
    if (text != nullptr)
        setText(text);
    CView::setDirty(true);
}

CTextLabel::CTextLabel(const CTextLabel& other)
    : CParamDisplay(other), buffer(new char[kInitialCapacity + 1]()), capacity(kInitialCapacity)
{
    // The capacity is not taken over: a text of 300 characters finds 255 here and grows the new
    // buffer to 600.
    setText(other.getText());
    CView::setDirty(true);
}

bool CTextLabel::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CTextLabel") == 0 || CParamDisplay::isTypeOf(name));
}

CView* CTextLabel::newCopy() const
{
    return new CTextLabel(*this);
}

void CTextLabel::setText(const char* text)
{
    if (text != nullptr) {
        const size_t n = strlen(text);
        // The buffer must hold n characters and the terminator; sizes beyond what the capacity field counts are
        // refused and the text stays as it was.
        if (n > static_cast<size_t>(capacity) || buffer == nullptr) {
            // The limit keeps 2 * n within int32_t. For 300 characters this allocates 601 bytes
            // and sets capacity to 600.
            if (n <= static_cast<size_t>(INT32_MAX / 2)) {
                char* grown = new (std::nothrow) char[2 * n + 1]();
                if (grown != nullptr) {
                    buffer.reset(grown);
                    capacity = static_cast<int32_t>(2 * n);
                }
            }
        }
        // After a refused or failed growth capacity is unchanged, so this test fails and the old
        // text stays. The extra byte is the terminator.
        if (buffer != nullptr && n <= static_cast<size_t>(capacity))
            memcpy(buffer.get(), text, n + 1);
    }
    CView::setDirty(true);
}

void CTextLabel::draw(CPaintContext* context)
{
    drawText(context, getText(), nullptr);
    CView::setDirty(false);
}

} // namespace Vesto
