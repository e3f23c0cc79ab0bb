// The generic text entry: a text display that keeps its own text (at most 255 bytes, cut at a character boundary)
// and draws it like a parameter display, with optional converters from the stored text to the text shown.
#pragma once

#include "toolkit/text/CParamDisplay.h"

#include <cstddef>

namespace Vesto {

class CTextEdit : public CParamDisplay {
public:
    // Bytes of the stored text, terminator included.
    static constexpr int kTextCapacity = 256;
    // Longest text taken from a text parameter.
    static constexpr int32_t kMaxLengthLimit = 254;
    // Style bit: only a double click opens the entry.
    static constexpr int32_t kDoubleClickStyle = 8192;

    using EditConverter = void (*)(const char* input, char* output, size_t capacity);
    using EditConverterEx = void (*)(const char* input, char* output, size_t capacity, void* userData);

    // The display with size, background and style, no listener, the tag; text copied (empty for null).
    CTextEdit(const CViewRect& size, int32_t tag = 0, const char* text = nullptr, CPngBitmap* background = nullptr,
              int32_t style = 0);
    // The display's copy with the converters and the text (through setText); maxLength 255.
    CTextEdit(const CTextEdit& other);

    // The text shown (see setEditConverter) through the display's text drawing.
    void draw(CPaintContext* context) override;
    // A left click (a double click with style 8192) on a text edit that has a frame and is not its focus view
    // begins an edit, takes the focus and answers 3; anything else 2.
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    void setViewSize(const CViewRect& rect, bool invalidate = true) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "CTextEdit"; }

    // Null empties the text; otherwise the text (through the edit converter when one is set) replaces the stored
    // one when it differs, cut to 255 bytes. Always marks the view dirty.
    virtual void setText(const char* text);
    virtual const char* getText() const { return text; }
    // Copies the text into out (cut to capacity - 1 bytes and terminated); nothing for a null out.
    virtual void getText(char* out, size_t capacity) const;
    // Converters from the stored text to the text shown (and, without user data, applied by setText). The user
    // data is the display's converter user data.
    virtual void setEditConverter(EditConverterEx converter, void* userData);
    virtual void setEditConverter(EditConverter converter);
    // maxLength := min(n, 254).
    virtual void setMaxLength(int n);
    int32_t getMaxLength() const { return maxLength; }
    int32_t getEditFontSize() const { return editFontSize; }
    void setEditFontSize(int32_t size) { editFontSize = size; }

protected:
    // Copies src into text, cut to limit bytes (never inside a UTF-8 sequence) and terminated.
    void storeText(const char* src, size_t limit);

    bool commitOnClose = false;
    char text[kTextCapacity] = {};
    EditConverter editConverter = nullptr;
    EditConverterEx editConverterWithData = nullptr; // with the display's converter user data
    int32_t maxLength = 255;
    int32_t editFontSize = 9;
};

// Copies src into dst (capacity bytes), cut to at most limit bytes without splitting a UTF-8 sequence, and
// terminates it. Returns the bytes copied.
size_t copyTextCut(char* dst, size_t capacity, const char* src, size_t limit);

} // namespace Vesto
