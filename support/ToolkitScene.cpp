/*
 * Encodes PNGs in memory and builds a deterministic view tree for drawing and timing. The encoder
 * collects libpng's output in a vector, and the scene sends its computed background through it
 * before loading it back as a bitmap, so decoding is exercised too. buildScene then fills the
 * frame from back to front: background, title bar, left panel, meters, knob grid and finally the
 * modal view. The returned Scene holds plain pointers to views that have been handed to the frame,
 * so they are usable only while those views exist.
 */
#include "support/ToolkitScene.h"

#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPngBitmap.h"
#include "toolkit/views/CViewContainer.h"

#include <png.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>

namespace ToolkitTest {

// ---- PNG encoding ----

namespace {

// The write callback of libpng: the io pointer is the vector that encodePng registered, and each
// chunk of output goes to its end.
void appendBytes(png_structp png, png_bytep data, size_t n)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// Must exist although it does nothing: given a null flush function, libpng falls back to its own,
// which would treat the io pointer as a FILE.
void flushNothing(png_structp) {}

// libpng's writing behind setjmp: only plain data lives in this frame.
bool writeRows(png_structp png, png_infop info, const PngSpec& spec, png_bytepp rows, png_colorp palette,
               int paletteSize)
{
    // An error in any libpng call below jumps back here and ends as false. The vectors belong to
    // encodePng, whose frame is not jumped over, so they are still destroyed properly.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_IHDR(png, info, spec.width, spec.height, spec.bitDepth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The order matters: the palette has to precede the transparency chunk, and both must be set
    // before png_write_info writes the header chunks.
    if (paletteSize > 0)
        png_set_PLTE(png, info, palette, paletteSize);
    if (!spec.transparency.empty())
        png_set_tRNS(png, info, spec.transparency.data(), static_cast<int>(spec.transparency.size()), nullptr);
    png_write_info(png, info);
    // Takes the whole image at once because an interlaced one goes over the rows several times;
    // libpng handles those passes itself.
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    return true;
}

} // namespace

// Gives an empty vector on failure. The rows are split evenly by height, so the caller must size
// them for the width, bit depth and colour type: 10 pixels at 1 bit take 2 bytes a row, 2 RGBA
// pixels at 8 bits take 8.
std::vector<unsigned char> encodePng(const PngSpec& spec)
{
    std::vector<unsigned char> out;
    if (spec.height == 0 || spec.rows.size() % spec.height != 0)
        return out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Covers both failures, since info is also null when png is; destroying a null png does
    // nothing.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return out;
    }
    // The address of out is kept by libpng, so out has to stay in place until the write struct is
    // destroyed.
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    std::vector<png_color> palette;
    // Bytes left over after the last full triple are ignored: 7 bytes give 2 colours. An empty
    // palette gives size 0, and writeRows then sets no palette.
    for (size_t i = 0; i + 2 < spec.palette.size(); i += 3)
        palette.push_back(png_color{spec.palette[i], spec.palette[i + 1], spec.palette[i + 2]});
    const size_t rowBytes = spec.rows.size() / spec.height;
    std::vector<png_bytep> rows;
    // The row pointers lead straight into spec.rows without copying. The const_cast only satisfies
    // libpng's signature, as writing just reads the rows.
    for (unsigned y = 0; y < spec.height; ++y)
        rows.push_back(const_cast<png_bytep>(spec.rows.data() + y * rowBytes));
    // Part of a PNG may already have been collected when an error strikes; clearing it keeps empty
    // as the one sign of failure.
    if (!writeRows(png, info, spec, rows.data(), palette.data(), static_cast<int>(palette.size())))
        out.clear();
    png_destroy_write_struct(&png, &info);
    return out;
}

// Leaves the bit depth at 8 and interlacing off, the defaults of PngSpec, so rgba must hold width
// * height * 4 bytes.
std::vector<unsigned char> encodeRgba(unsigned width, unsigned height, const std::vector<unsigned char>& rgba)
{
    PngSpec spec;
    spec.width = width;
    spec.height = height;
    spec.colourType = PNG_COLOR_TYPE_RGBA;
    spec.rows = rgba;
    return encodePng(spec);
}

// ---- Views ----

void MeterView::draw(CPaintContext* context)
{
    // Read once, so that the bar's height, its colour and drawnLevel agree even if another thread
    // stores a new level during the draw. Relaxed order is enough because the level guards no
    // other data.
    const int value = level.load(std::memory_order_relaxed);
    drawnLevel = value;
    context->setFillColor(CRgba(16, 18, 22, 255));
    context->drawRect(size, 1);
    // The remainder keeps levels above 100 within the bar: 100 fills it, 101 starts again at 0. A
    // meter 230 high at level 50 gets a bar of 115, measured up from the bottom.
    const double fill = size.getHeight() * (value % 101) / 100.0;
    context->setFillColor(value % 101 > 85 ? CRgba(230, 70, 40, 255) : CRgba(70, 210, 120, 255));
    context->drawRect(CViewRect(size.left + 1, size.bottom - fill, size.right - 1, size.bottom), 1);
    CView::draw(context);
}

// Coordinates are offsets from the view's top left corner, so the drawing moves with the view but
// does not scale; it needs about 335 by 145 units. Colours and line widths stay set in the
// context, so the order of the calls decides how each shape looks.
void ShapesView::draw(CPaintContext* context)
{
    const double x = size.left, y = size.top;
    context->setLineWidth(2.0);
    context->setLineColor(CRgba(240, 200, 80, 255));
    context->setFillColor(CRgba(60, 120, 200, 255));
    context->drawRect(CViewRect(x + 10, y + 10, x + 70, y + 60), 2);
    context->drawRoundRect(CViewRect(x + 85, y + 10, x + 165, y + 60), 10.0f, 2);
    context->setFillColor(CRgba(200, 60, 120, 200));
    context->drawEllipse(CViewRect(x + 180, y + 8, x + 260, y + 62), 1);
    context->setLineColor(CRgba(120, 230, 200, 255));
    context->drawEllipse(CViewRect(x + 275, y + 10, x + 335, y + 60), 0);
    context->setLineWidth(4.0);
    context->drawArc(CViewRect(x + 10, y + 75, x + 80, y + 145), 135.0f, 270.0f, 0);
    context->setLineWidth(1.0);
    context->setFillColor(CRgba(250, 250, 250, 160));
    context->drawRoundRectRadii(CViewRect(x + 95, y + 80, x + 175, y + 140), 2.0f, 14.0f, 2.0f, 14.0f, 1);
    // The points are listed in the order a five-pointed star is drawn in one stroke, so the edges
    // cross; listed around the outline they would give a pentagon.
    const CViewPoint star[5] = {CViewPoint(x + 230, y + 75), CViewPoint(x + 250, y + 140),
                                CViewPoint(x + 195, y + 98), CViewPoint(x + 265, y + 98),
                                CViewPoint(x + 210, y + 140)};
    context->setFillColor(CRgba(250, 210, 60, 255));
    context->setLineColor(CRgba(250, 120, 30, 255));
    context->drawPolygon(star, 5, 2, true, false);
    context->setLineColor(CRgba(180, 180, 255, 255));
    // A fan of six lines whose starts move right along the bottom while their ends move down the
    // right edge; the last runs straight up from y + 140 to y + 115.
    for (int i = 0; i < 6; ++i)
        context->drawLine(x + 280 + i * 10, y + 140, x + 330, y + 75 + i * 8);
    CView::draw(context);
}

// The font is kept as a plain pointer and not released by this class, so it has to outlive the
// view.
LabelView::LabelView(const CViewRect& rect, std::string t, Vesto::CFontDesc* f, double s, int st, CRgba c, int a,
                     bool multi)
    : CView(rect), text(std::move(t)), font(f), fontSize(s), style(st), colour(c), align(a), multiLine(multi)
{
}

void LabelView::draw(CPaintContext* context)
{
    // Font and colour are state of the context, so each label sets its own before drawing instead
    // of inheriting the previous view's.
    context->setFont(font, fontSize, style);
    context->setFontColor(colour);
    if (multiLine)
        context->drawMultiLineString(text.c_str(), size, true, align);
    else
        context->drawString(text.c_str(), size, true, align);
    CView::draw(context);
}

StripView::StripView(const CViewRect& rect, CPngBitmap* strip, int index, unsigned char a)
    : CView(rect), frameIndex(index), alpha(a)
{
    // The strip is kept as the view's background, which is where draw looks for it; there is no
    // separate member for it.
    setBackground(strip);
}

void StripView::draw(CPaintContext* context)
{
    // The offset selects the frame: in a view 32 high, frame 3 starts at y = 96 of the strip. The
    // view's height therefore has to equal the frame height.
    if (background != nullptr)
        background->drawAlphaBlend(context, size, CViewPoint(0, frameIndex * size.getHeight()), alpha);
    setDirty(false); // not CView::draw: that would draw the strip's first frame over it

}

// ---- The scene ----

CRgba backgroundColour(int x, int y)
{
    // A dark vertical gradient with faint diagonal stripes.
    const int stripe = ((x + y) / 12) % 2 == 0 ? 6 : 0;
    // Integer division turns the gradient into steps. At the bottom row, y = 726, the brightest
    // values are 62, 72 and 106, so within the scene nothing overflows a byte.
    return CRgba(static_cast<uint8_t>(26 + y / 24 + stripe), static_cast<uint8_t>(30 + y / 20 + stripe),
                 static_cast<uint8_t>(40 + y / 12 + stripe), 255);
}

std::vector<unsigned char> makeBackgroundPng()
{
    std::vector<unsigned char> rgba(static_cast<size_t>(Scene::kWidth) * Scene::kHeight * 4);
    for (int y = 0; y < Scene::kHeight; ++y) {
        for (int x = 0; x < Scene::kWidth; ++x) {
            const CRgba c = backgroundColour(x, y);
            // The widening to size_t comes before the multiplication; the pixel index times 4 is
            // the byte position in tightly packed rows.
            unsigned char* p = &rgba[(static_cast<size_t>(y) * Scene::kWidth + x) * 4];
            p[0] = c.red;
            p[1] = c.green;
            p[2] = c.blue;
            p[3] = c.alpha;
        }
    }
    return encodeRgba(Scene::kWidth, Scene::kHeight, rgba);
}

namespace {

constexpr int kKnobSize = 32;
constexpr int kKnobFrames = 16;

// A knob film strip drawn through the bitmap's own draw context: one frame per pointer angle.
CPngBitmap* makeKnobStrip()
{
    // The caller receives the new bitmap and has to call forget on it, as buildScene does once the
    // grid is filled.
    auto* strip = new CPngBitmap();
    strip->create(kKnobSize, kKnobSize * kKnobFrames);
    CPaintContext* context = strip->getDrawContext();
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < kKnobFrames; ++i) {
        // Everything in a frame is drawn relative to its top, with a margin of 2, so that no frame
        // paints into its neighbour.
        const double top = i * kKnobSize;
        context->setFillColor(CRgba(70, 76, 92, 255));
        context->setLineColor(CRgba(150, 160, 185, 255));
        context->setLineWidth(1.5);
        context->drawEllipse(CViewRect(2, top + 2, kKnobSize - 2, top + kKnobSize - 2), 2);
        // The pointer sweeps 270 degrees in steps of 18, from 135 degrees at frame 0 to 405 at
        // frame 15. With y growing downwards that runs from lower left over the top to lower
        // right.
        const double angle = (0.75 + 1.5 * i / (kKnobFrames - 1)) * pi;
        const double cx = kKnobSize / 2.0, cy = top + kKnobSize / 2.0;
        context->setLineColor(CRgba(255, 190, 60, 255));
        context->setLineWidth(2.5);
        context->drawLine(cx, cy, cx + std::cos(angle) * 12, cy + std::sin(angle) * 12);
    }
    return strip;
}

} // namespace

// Expects a frame without these views yet. Child rectangles are given relative to their container,
// and containers are added to their parent before they are filled.
Scene buildScene(CFrame* frame)
{
    using Vesto::CViewContainer;
    Scene scene;
    scene.backgroundPng = makeBackgroundPng();
    int views = 0;
    // Counts each view as it is added, so viewCount stays right when views are added here. The
    // frame itself is not counted.
    auto add = [&views](CViewContainer* parent, Vesto::CView* view) {
        parent->addView(view);
        ++views;
        return view;
    };

    // The frame's background from the PNG.
    auto* background = new CPngBitmap();
    // The stream only points at the bytes, so it reads from scene.backgroundPng, which stays
    // unchanged while the bitmap loads.
    BytesStream stream(scene.backgroundPng);
    background->loadFromStream(&stream);
    frame->setBackground(background);
    background->forget();

    // Title bar: transparent, text in both fonts.
    auto* bar = new CViewContainer(CViewRect(0, 0, Scene::kWidth, 44), nullptr);
    bar->setTransparency(true);
    add(frame, bar);
    add(bar, new LabelView(CViewRect(14, 6, 420, 38), "Toolkit frame: views, containers, text", Vesto::defaultFont,
                           18.0, 1, CRgba(235, 238, 245, 255), 0));
    add(bar, new LabelView(CViewRect(430, 6, 824, 38), "grey-scale font, right aligned", Vesto::grayFont, 14.0, 0,
                           CRgba(170, 180, 200, 255), 2));

    // Left panel: opaque, with a nested opaque container of shapes and a transparent one of text.
    auto* panel = new CViewContainer(CViewRect(10, 50, 420, 420), nullptr);
    panel->setBackgroundColor(CRgba(30, 34, 44, 255));
    add(frame, panel);
    auto* shapesBox = new CViewContainer(CViewRect(10, 10, 400, 170), nullptr);
    shapesBox->setBackgroundColor(CRgba(44, 50, 64, 255));
    add(panel, shapesBox);
    add(shapesBox, new ShapesView(CViewRect(15, 5, 375, 155)));
    auto* textBox = new CViewContainer(CViewRect(10, 180, 400, 360), nullptr);
    textBox->setTransparency(true);
    add(panel, textBox);
    add(textBox, new LabelView(CViewRect(0, 0, 390, 24), "Left aligned, regular, 13 px (LCD)", Vesto::defaultFont,
                               13.0, 0, CRgba(230, 230, 230, 255), 0));
    add(textBox, new LabelView(CViewRect(0, 26, 390, 50), "Centred bold 15 px", Vesto::defaultFont, 15.0, 1,
                               CRgba(255, 200, 90, 255), 1));
    add(textBox, new LabelView(CViewRect(0, 52, 390, 76), "Right aligned grey-scale 12 px", Vesto::grayFont, 12.0,
                               0, CRgba(150, 220, 255, 255), 2));
    add(textBox, new LabelView(CViewRect(0, 80, 390, 170),
                               "A multi-line text\nin three lines,\ncentred in its box", Vesto::defaultFont, 14.0, 0,
                               CRgba(210, 240, 210, 255), 1, true));

    // Bottom left: meters.
    auto* meterBox = new CViewContainer(CViewRect(10, 430, 420, 717), nullptr);
    meterBox->setBackgroundColor(CRgba(22, 24, 30, 255));
    add(frame, meterBox);
    for (int i = 0; i < 16; ++i) {
        auto* meter = new MeterView(CViewRect(12 + i * 24, 40, 30 + i * 24, 270));
        // Spreads fixed levels over the meters: 0, 37, 74, 11, 48, 85 and so on. Only the ninth,
        // at 96, exceeds 85 and is drawn in red.
        meter->level = (i * 37) % 100;
        scene.meters.push_back(meter);
        add(meterBox, meter);
    }
    add(meterBox, new LabelView(CViewRect(10, 8, 400, 32), "Meters (marked from another thread in the tests)",
                                Vesto::defaultFont, 12.0, 0, CRgba(200, 200, 210, 255), 0));

    // Right: a transparent grid of knob strips and their small LCD labels.
    CPngBitmap* strip = makeKnobStrip();
    auto* grid = new CViewContainer(CViewRect(430, 50, 828, 717), nullptr);
    grid->setTransparency(true);
    add(frame, grid);
    for (int row = 0; row < 12; ++row) {
        for (int column = 0; column < 8; ++column) {
            const double left = 4 + column * 49, top = 4 + row * 55;
            // The 16 frames repeat every two rows: even rows show frames 0 to 7, odd rows 8 to 15.
            const int index = (row * 8 + column) % kKnobFrames;
            // One strip is shared by all 96 views. Every third row is drawn at opacity 140, so
            // blending with partial opacity is covered as well.
            add(grid, new StripView(CViewRect(left + 8, top, left + 8 + kKnobSize, top + kKnobSize), strip, index,
                                    row % 3 == 2 ? 140 : 255));
            char text[16];
            // Labels run from P01 to P96, well within the buffer.
            snprintf(text, sizeof(text), "P%02d", row * 8 + column + 1);
            auto* label = new LabelView(CViewRect(left, top + 34, left + 48, top + 50), text, Vesto::defaultFont,
                                        11.0, 0, CRgba(190, 200, 220, 255), 1);
            scene.tileLabels.push_back(label);
            add(grid, label);
        }
    }
    // Comes after the loop because every StripView constructed there still needs the strip.
    strip->forget();

    // A modal view in front of everything.
    auto* modal = new CViewContainer(CViewRect(250, 300, 590, 420), nullptr);
    modal->setBackgroundColor(CRgba(240, 240, 245, 255));
    modal->addView(new LabelView(CViewRect(0, 20, 340, 50), "Modal view", Vesto::defaultFont, 20.0, 1,
                                 CRgba(20, 24, 40, 255), 1));
    modal->addView(new LabelView(CViewRect(0, 60, 340, 100), "takes every click and key", Vesto::grayFont, 14.0, 0,
                                 CRgba(60, 70, 90, 255), 1));
    // The modal view and its two labels bypass the add helper, so they are counted by hand; a
    // further label here needs a higher number. The total is 225.
    views += 3;
    frame->setModalView(modal);
    scene.modal = modal;
    scene.viewCount = views;
    return scene;
}

} // namespace ToolkitTest
