// A scene for the toolkit's screenshot test, its two-thread test and its benchmark: an 838 x 727 frame with a PNG
// background, nested opaque and transparent containers, shapes, text in both fonts, film-strip bitmaps, meters and
// a modal view (about 200 views). Also the in-memory PNG encoder the tests and the benchmark share.
#pragma once

#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/PNGStreams.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/CView.h"

#include <atomic>
#include <string>
#include <vector>

class CPngBitmap;

namespace ToolkitTest {

// ---- PNG encoding ----

struct PngSpec {
    unsigned width = 1;
    unsigned height = 1;
    int colourType = 6; // PNG_COLOR_TYPE_RGBA
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<unsigned char> rows;         // packed rows as libpng takes them
    std::vector<unsigned char> palette;      // r, g, b triples (colour type 3)
    std::vector<unsigned char> transparency; // tRNS bytes (palette alphas), when not empty
};
std::vector<unsigned char> encodePng(const PngSpec& spec);
// An 8-bit RGBA image from straight RGBA pixels.
std::vector<unsigned char> encodeRgba(unsigned width, unsigned height, const std::vector<unsigned char>& rgba);

// PNG bytes in memory as a stream (the bytes must outlive it).
class BytesStream : public PNGMemoryStream {
public:
    explicit BytesStream(const std::vector<unsigned char>& bytes)
    {
        data = bytes.data();
        size = static_cast<uint32_t>(bytes.size());
    }
};

// ---- The scene's views ----

// A level meter: a bar whose height follows a level another thread may store (0..100).
class MeterView : public Vesto::CView {
public:
    explicit MeterView(const CViewRect& size) : CView(size) {}
    void draw(CPaintContext* context) override;
    const char* getClassName() const override { return "MeterView"; }

    std::atomic<int> level{0};
    int drawnLevel = -1; // UI thread: the level last drawn
};

// Shapes in every style: rectangles, rounded rectangles, ellipses, arcs, polygons, lines.
class ShapesView : public Vesto::CView {
public:
    explicit ShapesView(const CViewRect& size) : CView(size) {}
    void draw(CPaintContext* context) override;
};

// A text: one line or several, in a font, size, style, colour and alignment.
class LabelView : public Vesto::CView {
public:
    LabelView(const CViewRect& size, std::string text, Vesto::CFontDesc* font, double fontSize, int style,
              CRgba colour, int align, bool multiLine = false);
    void draw(CPaintContext* context) override;

    std::string text;
    Vesto::CFontDesc* font;
    double fontSize;
    int style;
    CRgba colour;
    int align;
    bool multiLine;
};

// One frame of a film strip (frames stacked vertically, each as high as the view), blended at an opacity.
class StripView : public Vesto::CView {
public:
    StripView(const CViewRect& size, CPngBitmap* strip, int frameIndex, unsigned char alpha);
    void draw(CPaintContext* context) override;

    int frameIndex;
    unsigned char alpha;
};

// ---- The scene ----

struct Scene {
    static constexpr int kWidth = 838;
    static constexpr int kHeight = 727;

    std::vector<unsigned char> backgroundPng; // the frame's background, as PNG bytes
    std::vector<MeterView*> meters;
    std::vector<LabelView*> tileLabels;       // small LCD labels of the grid
    Vesto::CView* modal = nullptr;
    int viewCount = 0;
};

// The background PNG (838 x 727 RGBA, opaque): what the scene's background shows where nothing covers it.
std::vector<unsigned char> makeBackgroundPng();
// The straight RGBA colour of the background at (x, y).
CRgba backgroundColour(int x, int y);
// Builds the scene into frame (its size must be 838 x 727) and returns what a test or benchmark needs of it.
Scene buildScene(CFrame* frame);

} // namespace ToolkitTest
