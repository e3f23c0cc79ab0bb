// The vector canvas: the 2-D drawing surface under every view. It rasterises paths, strokes, gradients, text and
// images with anti-aliasing into a 32-bit pixel buffer that it never owns.
//
// This is the canvas's one public header. The rasteriser, the pixel formats and the glyph engine (AGG and
// FreeType) live behind a private implementation object in the .cpp files, so includers see no template.
//
// Conventions used by every function below:
// - Pixels are 32 bits, bytes blue, green, red, alpha in memory (the little-endian word a<<24 | r<<16 | g<<8 | b).
//   Row y starts at firstRow + y * stride; a negative stride means rows stored bottom-up.
// - Colours (CanvasColor) are four bytes red, green, blue, alpha, not premultiplied. Every colour setter
//   multiplies the alpha by the master alpha (0..1) at the moment it is called.
// - Images handed to the image operations hold premultiplied pixels.
// - Coordinates are doubles in user space, taken through the canvas transform to device pixels, unless a
//   function says "device pixels". Clip boxes are device pixels, inclusive on all sides.
// - Angles are radians from the positive x axis toward the positive y axis (clockwise on a screen whose y grows
//   downward).
// - Blend modes: 28 is plain alpha blending; 0..27 are compositing operations (CanvasCompOp).
//
// A canvas belongs to one thread at a time (the UI thread); nothing in it locks.
#pragma once

#include <cstdint>
#include <memory>

class GlyphEngine;

// Four bytes red, green, blue, alpha (the toolkit's CRgba layout). Not premultiplied.
struct CanvasColor {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;
    friend bool operator==(const CanvasColor&, const CanvasColor&) = default;
};
static_assert(sizeof(CanvasColor) == 4, "CanvasColor is four bytes r, g, b, a");

// The record by which the canvas names a pixel buffer (its target, an image to draw, the fill pattern). The
// canvas never owns the pixels.
struct CanvasImage {
    unsigned char* buffer = nullptr;    // first byte of the pixel block
    unsigned char* firstRow = nullptr;  // start of row 0: buffer, or buffer - stride * (height - 1) when stride < 0
    uint32_t width = 0;                 // pixels per row
    int32_t height = 0;                 // rows
    int32_t stride = 0;                 // bytes from one row to the next; negative = rows stored bottom-up
    // Every alpha byte is 255, as its owner has checked (isEveryPixelOpaque) and keeps true: blending such an image
    // at full cover is a copy, and blendImageRect copies its rows. False unless set.
    bool opaque = false;

    // A record over buffer with firstRow computed from the stride.
    static CanvasImage make(unsigned char* buffer, unsigned width, int height, int stride);
    // Start of row y (no range check).
    unsigned char* row(int y) const { return firstRow + (intptr_t)y * stride; }

    // Straight to premultiplied alpha in place: alpha 255 unchanged, alpha 0 clears the colour, otherwise each
    // colour channel c becomes (c * a + 255) >> 8. Alpha is unchanged.
    void premultiply();
    // Premultiplied to straight alpha in place: alpha 255 unchanged, alpha 0 clears the colour, otherwise each
    // colour channel c becomes min(255, c * 255 / a). Alpha is unchanged.
    void demultiply();
    // True when every pixel's alpha byte is 255 (false for an image without pixels).
    bool isEveryPixelOpaque() const;
};

// An affine transform from user space to device space, in AGG's order: x' = sx*x + shx*y + tx,
// y' = shy*x + sy*y + ty. Default: identity.
struct CanvasTransform {
    double sx = 1.0, shy = 0.0, shx = 0.0, sy = 1.0, tx = 0.0, ty = 0.0;

    static CanvasTransform translation(double dx, double dy);   // pixels
    static CanvasTransform scaling(double fx, double fy);       // factors
    static CanvasTransform rotation(double angle);              // radians
    // This transform followed by next (next applies second).
    CanvasTransform then(const CanvasTransform& next) const;
    void apply(double* x, double* y) const;
    friend bool operator==(const CanvasTransform&, const CanvasTransform&) = default;
};

// The image-pattern fill: while enabled, every fill and stroke paints the pattern's premultiplied pixels
// (sampled at device pixel + offset, wrapped by the wrap modes) instead of colours or gradients.
struct CanvasPattern {
    CanvasImage image;   // premultiplied pixels; stays the caller's and must outlive its use
    int wrapX = 0;       // 0 repeat, 1 reflect, across x
    int wrapY = 0;       // 0 repeat, 1 reflect, across y
    int offsetX = 0;     // device pixels added to x before sampling
    int offsetY = 0;     // device pixels added to y before sampling
};

// Compositing operations of blend modes 0..27 (and of the image blend mode).
enum CanvasCompOp {
    kCompClear = 0, kCompSrc, kCompDst, kCompSrcOver, kCompDstOver, kCompSrcIn, kCompDstIn, kCompSrcOut,
    kCompDstOut, kCompSrcAtop, kCompDstAtop, kCompXor, kCompPlus, kCompMinus, kCompMultiply, kCompScreen,
    kCompOverlay, kCompDarken, kCompLighten, kCompColorDodge, kCompColorBurn, kCompHardLight, kCompSoftLight,
    kCompDifference, kCompExclusion, kCompContrast, kCompInvert, kCompInvertRgb,
    kCompOpCount,               // 28
    kBlendAlpha = kCompOpCount  // blend mode 28: plain alpha blending
};

// A mask of 8-bit covers, one byte per pixel, addressed like the target's pixels: byte x of row y (at
// firstRow + y * stride) belongs to device pixel (x, y). The canvas never owns the bytes.
struct CanvasCoverMask {
    unsigned char* firstRow = nullptr;
    uint32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
    unsigned char* row(int y) const { return firstRow + (intptr_t)y * stride; }
};

// Path commands as stored in the current path (read back with VectorCanvas::getPathVertex).
enum CanvasPathCommand : unsigned {
    kPathStop = 0, kPathMoveTo = 1, kPathLineTo = 2, kPathCurve3 = 3, kPathCurve4 = 4, kPathEndPoly = 0x0F,
    kPathCommandMask = 0x0F,
    kPathFlagCcw = 0x10, kPathFlagCw = 0x20, kPathFlagClose = 0x40
};

class VectorCanvas {
public:
    VectorCanvas();
    ~VectorCanvas();  // releases every storage of its own; never the attached pixels
    VectorCanvas(const VectorCanvas&) = delete;
    VectorCanvas& operator=(const VectorCanvas&) = delete;

    // ---- Target, clip, clearing -----------------------------------------------------------------------------
    // Attaches a pixel buffer (stride in bytes, negative for bottom-up rows) and resets the drawing state:
    // transform identity, line width 1, line colour black and fill colour white (alpha 255 x the master alpha
    // then in force), solid paints, text alignment (0, 1), clip to the whole buffer, bilinear image filter,
    // master alpha 1, gamma identity, blend mode 28. Path, font, image blend settings and pattern stay.
    void attach(unsigned char* buffer, unsigned width, unsigned height, int stride);
    // attach with the image's buffer, width, height and stride (its firstRow is recomputed, not taken).
    void attachImage(const CanvasImage& image);
    void getTargetImage(CanvasImage* out) const;

    // Clip box in device pixels, inclusive (setClipBox(0, 0, w, h) admits columns 0..w-1); values truncated
    // toward zero, normalised, and intersected with the buffer. The transform does not apply.
    void setClipBox(double x1, double y1, double x2, double y2);
    void getClipBox(double* x1, double* y1, double* x2, double* y2) const;  // as last given
    // The renderers' integer clip box, inclusive device pixels; (1, 1, 0, 0) when empty.
    void getRendererClipBox(int* x1, int* y1, int* x2, int* y2) const;

    // Every pixel of the buffer := the colour (alpha x master alpha), no blending. Components: low bytes.
    void clearAll(int r, int g, int b, int a);
    void clearAll(CanvasColor colour);
    // Every pixel inside the clip box := the colour (alpha x master alpha), no blending.
    void clearClipBox(CanvasColor colour);
    void clearClipBox(int r, int g, int b, int a);

    // Moves a user-space point onto the centre of its device pixel.
    void alignPoint(double* x, double* y) const;
    // Blends one pixel of the colour (alpha x master alpha) at a device position (truncated), inside the clip.
    void blendPixel(double x, double y, CanvasColor colour);

    // ---- State ----------------------------------------------------------------------------------------------
    // 28 plain alpha blending, 0..27 compositing operations. Any other value keeps the previous mode.
    void setBlendMode(int mode);
    int getBlendMode() const;
    // Comp-op 0..27 applied with the image blend colour to every image sample; 2 (dst) switches it off. Any
    // other value keeps the previous mode.
    void setImageBlendMode(int mode);
    int getImageBlendMode() const;
    // Colour of image blending, stored as given (no master alpha); its alpha is the images' opacity.
    void setImageBlendColor(CanvasColor colour);
    CanvasColor getImageBlendColor() const;
    // Factor 0..1 (clamped) applied to the alpha of every colour set afterwards.
    void setMasterAlpha(double alpha);
    double getMasterAlpha() const;
    // Exponent of the rasteriser's gamma table; rebuilds the table.
    void setAntiAliasGamma(double gamma);
    double getAntiAliasGamma() const;
    // Fills the rasteriser's gamma table from the anti-alias gamma.
    void applyAntiAliasGamma();
    // Entry i (0..255) of the rasteriser's gamma table.
    int getGammaEntry(int i) const;

    void setFillColor(CanvasColor colour);
    void setFillColorRGBA(int r, int g, int b, int a);  // low bytes of the four integers
    void noFill();
    CanvasColor getFillColor() const;  // as stored (master alpha applied)
    void setLineColor(CanvasColor colour);
    void setLineColorRGBA(int r, int g, int b, int a);
    void noLine();
    CanvasColor getLineColor() const;

    // Image filter kind: 0 nearest, 1 bilinear, 2 hanning, 3 hermite, 4 quadric, 5 bicubic, 6 Catmull-Rom,
    // 7 spline16, 8 spline36, 9 Blackman (radius 6). Kinds 1..9 rebuild the weight table; others are only stored.
    void setImageFilter(int kind);
    int getImageFilter() const;
    int getImageResample() const;  // always 0

    // Gradients. Points and radii in user units; profile 0..1 (clamped) sets how much of the table ramps
    // (0: a hard edge in the middle, 1: the whole table). Colours get the master alpha; afterwards the fill (or
    // line) colour is opaque black so that drawing admits the gradient.
    void setFillLinearGradient(double x1, double y1, double x2, double y2, CanvasColor c1, CanvasColor c2,
                               double profile);
    void setFillLinearGradient(double x1, double y1, double x2, double y2, CanvasColor c1, CanvasColor c2,
                               CanvasColor c3);
    void setLineLinearGradient(double x1, double y1, double x2, double y2, CanvasColor c1, CanvasColor c2,
                               double profile);
    void setFillRadialGradient(double x, double y, double r, CanvasColor c1, CanvasColor c2, double profile);
    void setLineRadialGradient(double x, double y, double r, CanvasColor c1, CanvasColor c2, double profile);
    void setFillRadialGradient(double x, double y, double r, CanvasColor c1, CanvasColor c2, CanvasColor c3);
    void setLineRadialGradient(double x, double y, double r, CanvasColor c1, CanvasColor c2, CanvasColor c3);
    int getFillGradientKind() const;  // 0 solid, 1 linear, 2 radial
    int getLineGradientKind() const;
    // Entry i (0..255) of the gradient colour tables.
    CanvasColor getFillGradientEntry(int i) const;
    CanvasColor getLineGradientEntry(int i) const;

    // Stroke width in user units (scaled by the transform). Strokes are drawn only when it is above 0.
    void setLineWidth(double width);
    double getLineWidth() const;
    // Replaces the path by one segment (user units) and strokes it.
    void drawLine(double x1, double y1, double x2, double y2);

    // User space to device space. Fonts take their size from the transform in force when setFont runs.
    void setTransform(const CanvasTransform& transform);
    CanvasTransform getTransform() const;

    // The image-pattern fill. setPattern stores the pattern; setPatternEnabled(true) makes every fill and
    // stroke paint it. Only the wrap pairs (repeat, repeat), (reflect, repeat) and (repeat, reflect) draw; a
    // pattern without pixels (width or height 0) draws nothing.
    void setPattern(const CanvasPattern& pattern);
    void setPatternEnabled(bool enabled);
    bool isPatternEnabled() const;

    // Saves the drawing state (transform, colours and gradients, line width, blend and image settings, master
    // alpha, clip box, font and text alignment, pattern) on a stack; restoreState brings the last saved state
    // back and answers false when the stack is empty (a state saved without a usable font restores none: text
    // then measures 0 and draws nothing). The path is not part of the state.
    void saveState();
    bool restoreState();

    // ---- Path rendering -------------------------------------------------------------------------------------
    // 0 fill (fill paint), 1 stroke (line paint), 2 fill then stroke, 3 fill the path's area with the line paint.
    // Any other mode draws nothing. The path is left unchanged.
    void drawPath(int mode);
    // Renders whatever the rasteriser holds with the fill (true) or line (false) paint: the pattern when
    // enabled, else through the plain or comp-op renderers by the blend mode.
    void render(bool fill);

    // ---- Coverage kept for later blending --------------------------------------------------------------------
    // Rasterises the current path as drawPath does, mode 0 its area (the fill's pass), 1 its stroke (the line's
    // pass, nothing while the line width is 0 or below), with the transform, line width, gamma and clip box in
    // force, and stores the covers the solid renderer would blend with into the mask's inclusive rectangle (device
    // pixels, cut to the mask) instead of blending: every pixel there gets its cover, 0 where drawing would leave
    // it alone (outside the path or the clip box). Bytes outside the rectangle stay; the paints are not consulted;
    // the target's pixels are not touched. Other modes capture nothing. The path is left unchanged.
    void captureCoverage(int mode, const CanvasCoverMask& mask, int x1, int y1, int x2, int y2);
    // Blends the fill's (true) or the line's (false) solid colour with the mask's covers over its inclusive
    // rectangle (device pixels, cut to the mask and the clip box): the runs of nonzero covers of each row go to
    // the pixel format's solid span blend as the solid renderer sends a scanline's spans, plain in blend mode 28,
    // else through the blend mode's comp-op; a transparent colour draws nothing, as in drawPath. So the covers
    // captureCoverage stored, blended in the same order with the same state, give drawPath's bytes. False
    // (nothing drawn) when that paint is a gradient or the pattern fill is enabled.
    bool blendCoverage(const CanvasCoverMask& mask, bool fill, int x1, int y1, int x2, int y2);
    // Restricts the blending of path and text rendering to a per-column row range of device pixels: column x0 + i
    // admits the rows top[i] .. bottom[i] (inclusive; none when top[i] > bottom[i]), columns outside x0 ..
    // x0 + count - 1 none, on top of the clip box. Rasterisation stays whole (the same cells, covers and span
    // colours), so an admitted pixel gets exactly the bytes an unmasked draw gives it and every other pixel keeps its
    // bytes. The arrays stay the caller's and are read at every render until the mask is lifted with a null top or
    // a count of 0. Pattern fills, images, clearing and single pixels ignore it.
    void setColumnMask(int x0, int count, const int* top, const int* bottom);
    bool hasColumnMask() const;
    // Copies the image's pixels unchanged onto the admitted pixels inside the clip box, its top left pixel at the
    // device pixel (dstX, dstY) (no transform); nothing without a mask.
    void copyImageInMask(const CanvasImage& image, int dstX, int dstY);

    // ---- Path building (user units) -------------------------------------------------------------------------
    void resetPath();
    void moveTo(double x, double y);
    void lineTo(double x, double y);
    void closePolygon();  // end-poly with close, only after a vertex
    // Line-to vertices at (x0 + i, y[i]) for i = 0 .. count - 1 (after a vertex), one per column, except those
    // inside a level stretch that no fill or stroke of the path would show: under the transform in force now (y
    // apart from x), of five or more vertices at one y, the first two and the last two are kept and the ones
    // between at steps of powers of two; under a rotation or shear every vertex is added.
    void lineToColumns(double x0, const double* y, int count);
    // Cubic Bezier whose first control point mirrors the previous curve's last control point about the current
    // point (or is the current point when the previous segment is not a curve). Nothing without a current point.
    void smoothCubicCurveTo(double xCtrl2, double yCtrl2, double xTo, double yTo);
    // SVG elliptical arc to (x, y); angle: rotation of the ellipse's x axis in radians.
    void arcTo(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y);
    void arcRel(double rx, double ry, double angle, bool largeArc, bool sweep, double dx, double dy);
    // A closed ellipse as a new contour; direction 1 runs toward increasing angles, any other value against.
    void addEllipse(double cx, double cy, double rx, double ry, int direction);
    // Reading the path back: its entry count, and entry i's coordinates and command (CanvasPathCommand, with
    // flags); kPathStop for an index out of range.
    unsigned getPathVertexCount() const;
    unsigned getPathVertex(unsigned index, double* x, double* y) const;

    // ---- Shapes: each empties the path, builds the outline (user units) and draws it ------------------------
    // Fill then stroke:
    void drawRectangle(double x1, double y1, double x2, double y2);
    void drawTriangle(double x1, double y1, double x2, double y2, double x3, double y3);
    void drawPolygon(const double* xy, unsigned count);  // count points, x before y
    void drawStar(double cx, double cy, double r1, double r2, double startAngle, int numRays);
    void drawEllipse(double cx, double cy, double rx, double ry);
    void drawArc(double cx, double cy, double rx, double ry, double start, double sweep);  // open; fill to chord
    void drawRingSegment(double cx, double cy, double rx1, double ry1, double rx2, double ry2, double start,
                         double sweep);
    void drawRoundedRect(double x1, double y1, double x2, double y2, double r);
    void drawRoundedRectXY(double x1, double y1, double x2, double y2, double rx, double ry);
    // Corners 1..4: left-top, right-top, right-bottom, left-bottom (y growing downward).
    void drawRoundedRectCorners(double x1, double y1, double x2, double y2, double r1, double r2, double r3,
                                double r4);
    // Corners 1 and 2 from (x1, y1) and (x2, y2) ordered per axis, corners 3 and 4 as given; radii not
    // normalised.
    void drawRoundedQuad(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                         double r1, double r2, double r3, double r4);
    // Stroke only:
    void drawPolyline(const double* xy, unsigned count);
    void drawQuadraticCurve(double x1, double y1, double x2, double y2, double x3, double y3);
    void drawCubicCurve(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);

    // ---- Text (UTF-8, NUL-terminated) -----------------------------------------------------------------------
    // Selects the face (from data/dataSize when both are non-zero, else from the file path name; name also
    // identifies the face) and the size: height in user units, cacheType 0 mono, 1 grey, 2 LCD subpixel (its
    // coverage filtered across neighbouring subpixel columns by the glyph engine's LCD distribution), 3 outline;
    // angle in radians (rotates outline text only). The data must outlive the canvas. Answers false
    // when the face cannot be opened or the size is refused (0 or below, or by FreeType); text then draws
    // nothing until a font loads.
    bool setFont(const char* name, const void* data, int dataSize, double height, int cacheType, double angle);
    double getFontHeight() const;  // user units, as last given
    // alignX: 0 text starts at x, 1 ends at x, 2 centred on x. alignY: 0 baseline at y, 1 top of capital H at
    // y, 2 middle of capital H at y. Other values act as 0.
    void setTextAlignment(int alignX, int alignY);
    // Advance width of the string in user units (outline fonts: the outline's units). No kerning.
    double getTextWidth(const char* utf8);
    // Draws the string at (x, y) user units, aligned; roundOff truncates the aligned start to whole units;
    // dx, dy shift it afterwards.
    void drawText(double x, double y, const char* utf8, bool roundOff, double dx, double dy);
    // Renders the cached glyph of a character of the current font at a device position: mono and grey glyphs
    // with the fill paint (renderGlyphScanlines), or grey glyphs by the LCD subpixel blend in the fill colour
    // with x in subpixel columns, filtered as drawText filters it (renderLcdGlyphScanlines). False when the
    // character has no such glyph.
    bool renderGlyphScanlines(unsigned code, double deviceX, double deviceY);
    bool renderLcdGlyphScanlines(unsigned code, double subpixelX, double deviceY);
    // The canvas's glyph engine (canvas/GlyphEngine.h).
    GlyphEngine& getGlyphEngine();

    // ---- Images (premultiplied pixels) ----------------------------------------------------------------------
    // Draws the source rectangle (image pixels, x2/y2 the far edges) onto the destination rectangle (user
    // units) through the transform, with the image filter and image blend settings; the path becomes the
    // destination outline. A mapping without an inverse draws nothing.
    void transformImage(const CanvasImage& image, int imageX1, int imageY1, int imageX2, int imageY2,
                        double dstX1, double dstY1, double dstX2, double dstY2);
    void transformImage(const CanvasImage& image, double dstX1, double dstY1, double dstX2, double dstY2);
    // parallelogram: six doubles, three points (user units) onto which the source corners (x1, y1), (x2, y1)
    // and (x2, y2) map.
    void transformImage(const CanvasImage& image, int imageX1, int imageY1, int imageX2, int imageY2,
                        const double* parallelogram);
    void transformImage(const CanvasImage& image, const double* parallelogram);
    // As transformImage, but filling the current path (left unchanged) with the mapped image.
    void transformImagePath(const CanvasImage& image, int imageX1, int imageY1, int imageX2, int imageY2,
                            double dstX1, double dstY1, double dstX2, double dstY2);
    void transformImagePath(const CanvasImage& image, double dstX1, double dstY1, double dstX2, double dstY2);
    void transformImagePath(const CanvasImage& image, int imageX1, int imageY1, int imageX2, int imageY2,
                            const double* parallelogram);
    void transformImagePath(const CanvasImage& image, const double* parallelogram);

    // Blends the inclusive source rectangle (image pixels) so that (ix1, iy1) lands on the device point of
    // (dstX, dstY) (through the transform, truncated); alpha 0..255 (clamped) times the master alpha is the
    // cover. Premultiplied source-over in blend mode 28, else the comp-op of the blend mode. Clipped. An image
    // marked opaque at full cover in blend mode 28 has its rows copied (source-over of an opaque pixel at full
    // cover is the pixel itself: the same bytes, without the per-pixel blend).
    void blendImageRect(const CanvasImage& image, int ix1, int iy1, int ix2, int iy2, double dstX, double dstY,
                        unsigned alpha);
    void blendImage(const CanvasImage& image, double dstX, double dstY, unsigned alpha);
    // Copies the bytes of the inclusive source rectangle unchanged (no blending, no alpha). Clipped.
    void copyImageRect(const CanvasImage& image, int ix1, int iy1, int ix2, int iy2, double dstX, double dstY);
    void copyImage(const CanvasImage& image, double dstX, double dstY);
    // Stack blur of the inclusive rectangle (device pixels, cut to the buffer) of the attached pixels, in place;
    // radii in pixels, rounded, at most 254, 0 skips that pass.
    void stackBlur(int x1, int y1, int x2, int y2, double radiusX, double radiusY);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};
