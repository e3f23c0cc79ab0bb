// A static text control: a text display that shows a text of its own instead of a formatted value. The text lives
// in a heap buffer that only grows: capacity characters fit before it must be replaced (capacity + 1 bytes).
#pragma once

#include "toolkit/text/CParamDisplay.h"

#include <memory>

namespace Vesto {

class CTextLabel : public CParamDisplay {
public:
    // The display with a zeroed 256-byte buffer (capacity 255), text stored as by setText when given, dirty.
    CTextLabel(const CViewRect& size, const char* text = nullptr, CPngBitmap* background = nullptr,
               int32_t style = 0);
    // The display's copy (font size 10) with the other's text, dirty.
    CTextLabel(const CTextLabel& other);

    // drawText with the label's text, then clean.
    void draw(CPaintContext* context) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "CTextLabel"; }

    // Copies text (null changes nothing) and marks the label dirty. A text longer than the capacity replaces the
    // buffer by a zeroed one of twice its length plus the terminator.
    virtual void setText(const char* text);
    virtual const char* getText() const { return buffer.get(); }

    int32_t getCapacity() const { return capacity; }

private:
    std::unique_ptr<char[]> buffer;
    int32_t capacity = 0;
};

} // namespace Vesto
