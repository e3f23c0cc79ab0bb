/*
 * Paints a control's value, or a text handed in, with background, frame, bevel and shadow. draw
 * formats the value first and drawText takes its text from the caller; both clear the dirty mark,
 * stop at the no-draw style and meet in drawTextBody, which paints from back to front. The colour,
 * alignment, style and face setters share storeMarking, so setting an unchanged value asks for no
 * redraw.
 */
#include "toolkit/text/CParamDisplay.h"

#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <cstdio>
#include <cstring>

namespace Vesto {

CParamDisplay::CParamDisplay(const CViewRect& size, CPngBitmap* background, int32_t styleBits)
    : CControl(size, nullptr, 0, background), style(styleBits), fontID(defaultFont)
{
    // A display that draws nothing has nothing to repaint, so it does not start out dirty.
    if ((style & kNoDrawStyle) != 0)
        setDirty(false);
}

// The fields are listed by hand: one added to the class but not here would silently take its
// default in copies. The font is copied as a pointer, so both displays use the same font object.
CParamDisplay::CParamDisplay(const CParamDisplay& other)
    : CControl(other),
      stringConvert(other.stringConvert),
      stringConvertEx(other.stringConvertEx),
      string2FloatConvert(other.string2FloatConvert),
      convertUserData(other.convertUserData),
      horiAlign(other.horiAlign),
      style(other.style),
      fontID(other.fontID),
      txtFace(other.txtFace),
      fontColor(other.fontColor),
      backColor(other.backColor),
      frameColor(other.frameColor),
      shadowColor(other.shadowColor),
      textTransparency(other.textTransparency),
      antialias(other.antialias),
      fontSize(10)
{
}

bool CParamDisplay::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CParamDisplay") == 0 || CControl::isTypeOf(name));
}

CView* CParamDisplay::newCopy() const
{
    return new CParamDisplay(*this);
}

// ---- Setters ----

void CParamDisplay::setFont(CFontDesc* font, int size)
{
    setDirty(true);
    fontID = font;
    fontSize = size;
}

namespace {

// Marks view dirty when value differs from field, then stores it.
template <class T>
void storeMarking(CControl& view, T& field, const T& value)
{
    // The mark is set before the new value is stored. Writing the test as !(a == b) means a type
    // needs only operator==.
    if (!(field == value))
        view.setDirty(true);
    field = value;
}

} // namespace

void CParamDisplay::setFontColor(CRgba color)
{
    storeMarking(*this, fontColor, color);
}

void CParamDisplay::setBackColor(CRgba color)
{
    storeMarking(*this, backColor, color);
}

void CParamDisplay::setFrameColor(CRgba color)
{
    storeMarking(*this, frameColor, color);
}

void CParamDisplay::setShadowColor(CRgba color)
{
    storeMarking(*this, shadowColor, color);
}

void CParamDisplay::setHoriAlign(int32_t align)
{
    storeMarking(*this, horiAlign, align);
}

void CParamDisplay::setStyle(int32_t value)
{
    // Switching kNoDrawStyle on also marks the display dirty; the next draw clears the mark
    // without painting.
    storeMarking(*this, style, value);
}

void CParamDisplay::setTxtFace(int32_t value)
{
    storeMarking(*this, txtFace, value);
}

// This converter takes precedence over the plain one, which stays stored, so passing null here
// brings the plain one back into use. The display is not marked dirty.
void CParamDisplay::setStringConvert(StringConvertEx convert, void* userData)
{
    stringConvertEx = convert;
    convertUserData = userData;
}

// ---- Drawing ----

void CParamDisplay::formatValue(float x, char (&text)[kTextSize]) const
{
    // Starting from an empty text covers a converter that writes nothing.
    text[0] = '\0';
    if (stringConvertEx != nullptr)
        stringConvertEx(x, text, sizeof(text), convertUserData);
    else if (stringConvert != nullptr)
        stringConvert(x, text, sizeof(text));
    else
        snprintf(text, sizeof(text), "%2.2f", static_cast<double>(x));
    // A converter that fills all 256 bytes loses the last one to the terminator.
    text[kTextSize - 1] = '\0';
}

void CParamDisplay::draw(CPaintContext* context)
{
    setDirty(false);
    char text[kTextSize];
    formatValue(static_cast<float>(value), text);
    // The converter runs between the two calls, and a mark it may have set is cleared here.
    setDirty(false);
    if ((style & kNoDrawStyle) != 0)
        return;
    drawTextBody(context, text, nullptr);
}

void CParamDisplay::drawText(CPaintContext* context, const char* text, CPngBitmap* newBackground)
{
    setDirty(false);
    if ((style & kNoDrawStyle) != 0)
        return;
    drawTextBody(context, text, newBackground);
}

void CParamDisplay::drawTextBody(CPaintContext* context, const char* text, CPngBitmap* newBackground)
{
    if (context == nullptr)
        return;
    // Background: a bitmap, else (unless transparent) the back colour and a plain frame.
    CPngBitmap* bitmap = newBackground != nullptr ? newBackground : background;
    if (bitmap != nullptr) {
        if (transparencyEnabled)
            bitmap->drawTransparent(context, size, backOffset);
        else
            bitmap->draw(context, size, backOffset);
    } else if (!transparencyEnabled) {
        context->setFillColor(backColor);
        context->drawRect(size, 1);
        // The plain frame belongs to the filled background: it is left out over a bitmap, in a
        // transparent view and where a bevel takes its place.
        if ((style & (kNoFrame | kBevelOut | kBevelIn)) == 0) {
            context->setLineWidth(1.0);
            context->setLineColor(frameColor);
            context->drawRect(size, 0);
        }
    }
    // Bevel.
    if ((style & (kBevelOut | kBevelIn)) != 0) {
        // With both bevel bits set, kBevelOut wins. The bevel is drawn over a bitmap and in
        // transparent views as well.
        const bool out = (style & kBevelOut) != 0;
        context->setLineWidth(1.0);
        context->setLineColor(out ? backColor : frameColor);
        // Two strokes that share their corners make up the bevel. For a view 100 by 20 at the
        // origin, the first goes (0,20), (0,1), (99,1) and the second (99,1), (99,20), (0,20).
        context->moveTo(CViewPoint(size.left, size.bottom));
        context->lineTo(CViewPoint(size.left, size.top + 1.0));
        context->lineTo(CViewPoint(size.right - 1.0, size.top + 1.0));
        context->setLineColor(out ? frameColor : backColor);
        context->moveTo(CViewPoint(size.right - 1.0, size.top + 1.0));
        context->lineTo(CViewPoint(size.right - 1.0, size.bottom));
        context->lineTo(CViewPoint(size.left, size.bottom));
    }
    if ((style & kNoTextStyle) != 0 || text == nullptr || text[0] == '\0')
        return;
    // The text, clipped to the view.
    CViewRect saved;
    context->getClipRect(saved);
    CViewRect clip = size;
    // Intersecting respects a narrower clip already set on the context: a view from 0 to 100 under
    // a clip from 50 to 200 draws its text only from 50 to 100.
    clip.intersect(saved);
    context->setClipRect(clip);
    context->setFont(fontID, fontSize, txtFace);
    if ((style & kShadowText) != 0) {
        CViewRect shadow = size;
        // Only the text rectangle moves, not the clip, so a shadow reaching past the view's right
        // or bottom edge is cut off.
        shadow.offset(1.0, 1.0);
        context->setFontColor(shadowColor);
        context->drawString(text, shadow, !textTransparency, horiAlign);
    }
    context->setFontColor(fontColor);
    context->drawString(text, size, true, horiAlign);
    // Without this, whatever is drawn next with the context would stay clipped to this view. The
    // early return above comes before the clip is changed, so it has nothing to restore.
    context->setClipRect(saved);
}

} // namespace Vesto
