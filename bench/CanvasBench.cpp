// Vector canvas: the costs of the drawing the editor does most, per operation and per megapixel (or glyph).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "canvas/VectorCanvas.h"
#include "framework/ResourceStore.h"

namespace {

// The pixel store and the canvas that draws into it. pixels is declared first, so it exists before
// the constructor body attaches the canvas and is destroyed after the canvas. Every pixel starts
// as opaque dark grey.
struct Surface {
    std::vector<uint32_t> pixels;
    VectorCanvas canvas;
    Surface(unsigned w, unsigned h) : pixels((size_t)w * h, 0xFF202020u)
    {
        // The last argument is the row length in bytes, four per pixel: 1024 for a surface 256
        // wide.
        canvas.attach(reinterpret_cast<unsigned char*>(pixels.data()), w, h, (int)w * 4);
    }
};

// Called after the timing loop, when the iteration count is final. kIsRate divides the total by
// the elapsed time: 1000 iterations of 120000 pixels are 120 megapixels, which over half a second
// gives 240 Mpx/s.
void perMegapixel(benchmark::State& state, double pixelsPerOperation)
{
    state.counters["Mpx/s"] =
        benchmark::Counter(double(state.iterations()) * pixelsPerOperation / 1e6, benchmark::Counter::kIsRate);
}

// An image with varied, partly transparent pixels. Width and height must not exceed 256, or a
// colour could spill into the channel above it.
std::vector<uint32_t> testImage(unsigned w, unsigned h)
{
    std::vector<uint32_t> image((size_t)w * h);
    for (unsigned y = 0; y < h; ++y) {
        for (unsigned x = 0; x < w; ++x) {
            // Alpha runs from 128 to 255, and the colours are scaled by it so that none exceeds
            // it. At x 200, y 100 the exclusive or is 172, so alpha is 128 + 44 = 172 and the
            // scaled values are 134, 67 and 86.
            const uint32_t a = 128 + (x ^ y) % 128;
            image[(size_t)y * w + x] = a << 24 | (x * a / 255) << 16 | (y * a / 255) << 8 | (a / 2);
        }
    }
    return image;
}

void BM_CanvasEllipseFill200(benchmark::State& state)
{
    Surface s(256, 256);
    s.canvas.noLine();
    s.canvas.setFillColorRGBA(200, 120, 40, 200);
    for (auto _ : state) {
        s.canvas.drawEllipse(128.3, 128.3, 100, 100);
    }
    // Counts the area of the ellipse, about 31416 pixels, not its 200 x 200 bounding box.
    perMegapixel(state, 3.14159265 * 100 * 100);
}
BENCHMARK(BM_CanvasEllipseFill200);

void BM_CanvasPolylineStroke1000(benchmark::State& state)
{
    Surface s(1000, 300);
    std::vector<double> xy;
    for (int i = 0; i < 1000; ++i) {
        xy.push_back(i * 0.999);
        // The product of sine and cosine stays within -1 and 1, so y stays between 30 and 270,
        // inside the surface.
        xy.push_back(150 + 120 * std::sin(i * 0.05) * std::cos(i * 0.013));
    }
    s.canvas.setLineWidth(1.5);
    s.canvas.setLineColorRGBA(230, 230, 90, 255);
    for (auto _ : state) {
        // The count is in points, half the number of doubles in xy.
        s.canvas.drawPolyline(xy.data(), 1000);
    }
    state.counters["points/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CanvasPolylineStroke1000);

void BM_CanvasLinearGradientFill400x300(benchmark::State& state)
{
    Surface s(400, 300);
    s.canvas.noLine();
    s.canvas.setFillLinearGradient(0, 0, 400, 300, CanvasColor{20, 40, 200, 255}, CanvasColor{250, 200, 20, 255},
                                   0.7);
    for (auto _ : state) {
        s.canvas.drawRectangle(0, 0, 400, 300);
    }
    perMegapixel(state, 400 * 300);
}
BENCHMARK(BM_CanvasLinearGradientFill400x300);

void BM_CanvasLcdText40(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; a font once loaded is kept.
    static std::vector<unsigned char> font;
    if (font.empty()) {
        Norix::openEmbeddedResourceArchive();
        unsigned size = 0;
        if (void* data = Norix::getResource("arial.ttf", &size)) {
            // Copied, so the resource can be released and the archive closed before the font is
            // used.
            font.assign(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
            Norix::releaseResource(data);
        }
        Norix::closeResourceArchive();
    }
    if (font.empty()) {
        state.SkipWithError("arial.ttf is not in the archive");
        return;
    }
    Surface s(400, 40);
    s.canvas.setFont("arial.ttf", font.data(), (int)font.size(), 12, 2, 0);
    s.canvas.setFillColorRGBA(240, 240, 240, 255);
    const char* text = "Band 2 Threshold -18.5 dB  Ratio 4.0:1 ok";  // 40 characters
    s.canvas.drawText(4, 20, text, false, 0, 0);                   // warms the cache
    for (auto _ : state) {
        s.canvas.drawText(4, 20, text, false, 0, 0);
    }
    state.counters["glyphs/s"] = benchmark::Counter(double(state.iterations()) * 40, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CanvasLcdText40);

void BM_CanvasBlendImage256(benchmark::State& state)
{
    Surface s(300, 300);
    std::vector<uint32_t> pixels = testImage(256, 256);
    // 1024 is the row length in bytes, 256 pixels of four bytes.
    const CanvasImage image = CanvasImage::make(reinterpret_cast<unsigned char*>(pixels.data()), 256, 256, 1024);
    for (auto _ : state) {
        s.canvas.blendImage(image, 10, 10, 255);
    }
    perMegapixel(state, 256 * 256);
}
BENCHMARK(BM_CanvasBlendImage256);

void BM_CanvasTransformImageBilinear256To512(benchmark::State& state)
{
    Surface s(512, 512);
    std::vector<uint32_t> pixels = testImage(256, 256);
    const CanvasImage image = CanvasImage::make(reinterpret_cast<unsigned char*>(pixels.data()), 256, 256, 1024);
    s.canvas.setImageFilter(1);
    s.canvas.setImageBlendColor(CanvasColor{0, 0, 0, 255});
    for (auto _ : state) {
        s.canvas.transformImage(image, 0.0, 0.0, 512.0, 512.0);
    }
    // Counts the pixels written, four times as many as the source image has.
    perMegapixel(state, 512 * 512);
}
BENCHMARK(BM_CanvasTransformImageBilinear256To512);

void BM_CanvasStackBlur15(benchmark::State& state)
{
    Surface s(400, 300);
    s.canvas.setFillColorRGBA(250, 250, 250, 255);
    // Drawn once outside the loop, so only the blur is timed.
    s.canvas.drawStar(200, 150, 40, 120, 0, 7);
    for (auto _ : state) {
        s.canvas.stackBlur(0, 0, 400, 300, 15, 15);
    }
    perMegapixel(state, 400 * 300);
}
BENCHMARK(BM_CanvasStackBlur15);

}  // namespace
