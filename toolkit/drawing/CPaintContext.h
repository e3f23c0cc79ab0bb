// The draw context through which every view draws. It holds the state views think in (the origin of the current
// container, a clip, a pen, line width, line, fill and font colours, a font, a draw mode) and turns each drawing
// call into operations on a VectorCanvas, adding its offset to every coordinate.
//
// A context draws on one of three canvases: the frame's (over the frame's offscreen), one handed over with
// setCanvas (a bitmap's), or an offscreen and canvas of its own (made when it has no frame).
//
// Shapes take a style: 0 stroke with the line colour, 1 fill with the fill colour, 2 both. The style switch stays
// in force on the canvas: after a filled shape the canvas line colour is transparent, so lines and polygons drawn
// afterwards (which set no colour) draw with whatever the last colour setter or shape left. Text alignment: 0 left,
// 1 centred, 2 right; text is centred vertically in its rectangle.
//
// Clips: clipRect is kept in canvas coordinates (offset included); the canvas takes it as an inclusive box, so a
// clip of (0, 0, 10, 10) admits pixel column and row 10 too. Shapes end at the clip's far edge all the same (the
// rasteriser cuts them there, so a view's fill ends with its half-open rectangle); pixel operations (single pixels,
// images, glyphs) reach the far column and row, which is why bitmaps and text pull the far edges in by one pixel.
//
// [UI thread] A context has no lock; the frame holds its draw lock while views draw into its canvas.
#pragma once

#include "toolkit/base/CBaseObject.h"
#include "toolkit/base/CRgba.h"
#include "toolkit/base/VestoGeometry.h"

class CFrame;
class VectorCanvas;
struct PlatSurface;

namespace Vesto {
class CFontDesc;
class CWin32Bitmap;
} // namespace Vesto

class CPaintContext : public Vesto::CBaseObject {
public:
    // The frame's canvas and offscreen when frame is given, else an offscreen and canvas of its own of the clip's
    // size, (0, 0, 1000, 1000). systemContext is the surface copyToScreen copies to by default (may be null);
    // window is the platform window, stored only. Resets the canvas's colours, line width, font and blend mode.
    CPaintContext(CFrame* frame, PlatSurface* systemContext, void* window);
    // Frees the offscreen and canvas when they are its own.
    ~CPaintContext() override;
    CPaintContext(const CPaintContext&) = delete;
    CPaintContext& operator=(const CPaintContext&) = delete;

    int forget() override { return CBaseObject::forget(); }
    void remember() override { CBaseObject::remember(); }

    // Draws on canvas from now on (not owned); an own offscreen and canvas are freed. A borrowed offscreen stays.
    void setCanvas(VectorCanvas* canvas);
    void setOffscreen(Vesto::CWin32Bitmap* bitmap) { offscreen = bitmap; }
    // Copies the whole offscreen to deviceContext (systemContext when null); nothing without either.
    void copyToScreen(PlatSurface* deviceContext);

    // ---- State ----
    VectorCanvas* getCanvas() const { return canvas; }
    Vesto::CWin32Bitmap* getOffscreen() const { return offscreen; }
    CFrame* getFrame() const { return frame; }
    void* getWindow() const { return window; }
    const CViewPoint& getOffset() const { return offset; }
    void setOffset(const CViewPoint& p) { offset = p; }
    const CViewPoint& getScreenOffset() const { return screenOffset; }
    void setScreenOffset(const CViewPoint& p) { screenOffset = p; }
    // The clip in the caller's coordinates (clipRect minus offset).
    CViewRect& getClipRect(CViewRect& out) const;
    Vesto::CFontDesc* getFont() const { return font; }
    double getFontSize() const { return fontSize; }
    double getLineWidth() const { return lineWidth; }
    const CRgba& getLineColor() const { return lineColor; }
    const CRgba& getFillColor() const { return fillColor; }
    const CRgba& getFontColor() const { return fontColor; }
    int getDrawMode() const { return drawMode; }

    void setLineWidth(double width);
    // Stored and handed to the canvas at once; nothing at all without a canvas.
    void setLineColor(const CRgba& color);
    void setFillColor(const CRgba& color);
    // Stored only; text applies it on request.
    void setFontColor(const CRgba& color) { fontColor = color; }
    // 4: additive blending (the plus operation); anything else plain alpha blending.
    void setDrawMode(int mode);
    // The canvas's master alpha (0..1): applies to colours set afterwards.
    void setGlobalAlpha(float alpha);
    // clipRect := rect + offset; canvas clip box := rect + offset.
    void setClipRect(const CViewRect& rect);
    // The far edge (caller coordinates) that ends a drawing in the clip at the last column the clip reaches into:
    // the canvas clip box holds its far column, so a clip ending at 60 gives 59 and one ending at 60.5 gives 60.
    // Bitmaps and text drawn in a clip both end there, in the last column that a redraw of the clip's area renews.
    double lastClipColumn(double clipRight) const;
    // Canvas clip box := the frame's size (or (0, 0, 1000, 1000)) + offset; clipRect := that size without the
    // offset, so getClipRect yields it minus the offset afterwards.
    void resetClipRect();
    // Selects font with its style (1 bold), and size unless size is 0 (the font's own size then). The font
    // description is shared, so the size stays in it for the next user.
    void setFont(Vesto::CFontDesc* font, const double& size = 0.0, const int& style = 0);
    // Every pixel transparent black, no blending.
    void clear();

    // ---- Shapes (caller coordinates; offset added) ----
    void drawLine(double x1, double y1, double x2, double y2);
    void moveTo(const CViewPoint& p);
    void lineTo(const CViewPoint& p);
    void drawRect(const CViewRect& rect, int style = 0);
    void drawRoundRect(const CViewRect& rect, float radius, int style = 0);
    // Corners left-top, right-top, right-bottom, left-bottom; both corners snapped to pixel centres.
    void drawRoundRectRadii(const CViewRect& rect, float r1, float r2, float r3, float r4, int style = 0);
    void drawEllipse(const CViewRect& rect, int style = 0);
    // Angles in degrees, the canvas's convention (a positive sweep turns clockwise on screen).
    void drawArc(const CViewRect& rect, float startDegrees, float sweepDegrees, int style = 0);
    // Draws with the canvas's current colours: style 0 stroke, 1 fill, 2 both, others nothing.
    void drawPolygon(const CViewPoint* points, int count, int style = 0, bool close = true,
                     bool alignToPixels = false);
    void drawPolyline(const CViewPoint* points, const int& count);
    // Points in 0..1 mapped into rect, closed, drawn through the path builder.
    void drawNormalizedPath(const CViewPoint* points, int count, const CViewRect& rect, int style = 0);
    // Blends one pixel at (x, y - 1) + offset (one row up, as it always has).
    void blendPixel(double x, double y, const CRgba& color);
    // The pixel at (int x, int y) of the canvas's buffer (no offset); transparent black outside the buffer or
    // without one.
    CRgba getPixel(double x, double y) const;

    // ---- Text (UTF-8) ----
    double getStringWidth(const char* utf8);
    void drawString(const char* utf8, const CViewRect& rect, bool useFontColor = true, int align = 1);
    // Lines split at '\n', each h = the font height apart in boxes h + 2 high; the block centred vertically when
    // all lines fit, else the lines that fit from the top. A font under one pixel draws nothing.
    void drawMultiLineString(const char* utf8, const CViewRect& rect, bool useFontColor = true, int align = 1);

private:
    void applyStyle(int style);
    void selectCanvasFont();
    void setCanvasClip(const CViewRect& r);
    CViewRect frameSize() const;
    void freeOwnCanvas();
    void drawStringLine(const char* utf8, size_t length, const CViewRect& rect, bool useFontColor, int align);

    CViewPoint screenOffset;
    CViewPoint offset;
    PlatSurface* systemContext = nullptr;
    void* window = nullptr;
    CFrame* frame = nullptr;
    Vesto::CFontDesc* font = nullptr;
    CRgba fontColor;
    CViewPoint penPosition;
    double lineWidth = 1.0;
    CRgba lineColor;
    CRgba fillColor;
    int drawMode = 0;
    CViewRect clipRect;
    bool ownsCanvas = false;
    VectorCanvas* canvas = nullptr;
    Vesto::CWin32Bitmap* offscreen = nullptr;
    double fontSize = 12.0;
};
