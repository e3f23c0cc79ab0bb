// The toolkit's text-showing control: a control with a font, four colours, an alignment, a style word and
// optional value-to-text converters. Its draw shows the control's value as text; drawText draws any text with the
// same background, frame, bevel, shadow and clipping rules, and is what the text edit, the option menu and the
// text label call from their own draw.
//
// Style bits:
//   0x0004  shadow: the text drawn once more one pixel right and down in shadowColor, first
//   0x0080  bevel, backColor on the left and top edges and frameColor on the right and bottom; no plain frame
//   0x0100  bevel the other way round (ignored with 0x0080); no plain frame
//   0x0800  no text
//   0x1000  nothing drawn at all; a new display starts clean
//   0x4000  no plain frame around the filled background
//
// Converters write into a buffer of kTextSize bytes and are handed its capacity; whatever they write is cut to it.
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/controls/CControl.h"

#include <cstddef>

namespace Vesto {

class CFontDesc;

class CParamDisplay : public CControl {
public:
    // The buffer a value's text is written into, terminator included.
    static constexpr int kTextSize = 256;

    enum Style : int32_t {
        kShadowText = 0x0004,
        kBevelOut = 0x0080,
        kBevelIn = 0x0100,
        kNoTextStyle = 0x0800,
        kNoDrawStyle = 0x1000,
        kNoFrame = 0x4000,
    };

    using StringConvert = void (*)(float value, char* text, size_t capacity);
    using StringConvertEx = void (*)(float value, char* text, size_t capacity, void* userData);
    using String2FloatConvert = void (*)(const char* text, float& value, void* userData);

    // A control with no listener and tag 0; font the default font at 10 px, face 0, white text on black with a
    // black frame and a red shadow, centred, transparent text, antialiased. Style 0x1000 makes it clean at once.
    CParamDisplay(const CViewRect& size, CPngBitmap* background = nullptr, int32_t style = 0);
    // The control's copy plus every display field, except that the font size is 10.
    CParamDisplay(const CParamDisplay& other);

    // The value as text (the converters, else "%2.2f") through drawText's steps.
    void draw(CPaintContext* context) override;
    bool isTypeOf(const char* name) const override;
    CView* newCopy() const override;
    const char* getClassName() const override { return "CParamDisplay"; }

    // Marks dirty, then stores both.
    virtual void setFont(CFontDesc* font, int size);
    // These mark the display dirty only when the value changes.
    virtual void setFontColor(CRgba color);
    virtual void setBackColor(CRgba color);
    virtual void setFrameColor(CRgba color);
    virtual void setShadowColor(CRgba color);
    // These only store.
    virtual void setAntialias(bool value) { antialias = value; }
    virtual void setHoriAlign(int32_t align);
    virtual void setStringConvert(StringConvertEx convert, void* userData);
    virtual void setStringConvert(StringConvert convert) { stringConvert = convert; }
    virtual void setString2FloatConvert(String2FloatConvert convert) { string2FloatConvert = convert; }
    virtual void setStyle(int32_t value);
    virtual void setTxtFace(int32_t value);
    virtual void setTextTransparency(bool value) { textTransparency = value; }

    // [UI thread] Marks the display clean and, unless style 0x1000, draws the background (newBackground, else the
    // view's bitmap, else the back colour with its frame), the bevel and, unless style 0x800 or an empty text, the text
    // clipped to the view.
    void drawText(CPaintContext* context, const char* text, CPngBitmap* newBackground = nullptr);

    CFontDesc* getFont() const { return fontID; }
    int32_t getFontSize() const { return fontSize; }
    int32_t getTxtFace() const { return txtFace; }
    CRgba getFontColor() const { return fontColor; }
    CRgba getBackColor() const { return backColor; }
    CRgba getFrameColor() const { return frameColor; }
    CRgba getShadowColor() const { return shadowColor; }
    int32_t getHoriAlign() const { return horiAlign; }
    int32_t getStyle() const { return style; }
    bool getTextTransparency() const { return textTransparency; }
    bool getAntialias() const { return antialias; }
    String2FloatConvert getString2FloatConvert() const { return string2FloatConvert; }
    void* getConvertUserData() const { return convertUserData; }

protected:
    // The text of a value: stringConvertEx, else stringConvert, else "%2.2f"; always terminated in the buffer.
    void formatValue(float x, char (&text)[kTextSize]) const;
    // drawText from its background on (the display is already marked clean).
    void drawTextBody(CPaintContext* context, const char* text, CPngBitmap* newBackground);

    StringConvert stringConvert = nullptr;
    StringConvertEx stringConvertEx = nullptr;
    String2FloatConvert string2FloatConvert = nullptr;
    void* convertUserData = nullptr;
    int32_t horiAlign = 1;
    int32_t style = 0;
    CFontDesc* fontID;
    int32_t txtFace = 0;
    CRgba fontColor = whiteColor;
    CRgba backColor = blackColor;
    CRgba frameColor = blackColor;
    CRgba shadowColor = redColor;
    bool textTransparency = true;
    bool antialias = true;
    int32_t fontSize = 10;
};

} // namespace Vesto
