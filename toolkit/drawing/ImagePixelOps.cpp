/*
 * Changes the pixels of an image in place, inside a rectangle. Each operation hands a small
 * per-pixel function to forEachPixel, which alone does the clipping and stepping, so the functions
 * see only valid pixels. The two grey operations leave alpha as it is, while scaleImage changes it
 * too.
 */
#include "toolkit/drawing/ImagePixelOps.h"

#include <algorithm>
#include <cmath>

namespace Vesto {

namespace {

constexpr double kThird = 0.3333333333333333;

unsigned char toByte(double v)
{
    return static_cast<unsigned char>(std::clamp(std::trunc(v), 0.0, 255.0));
}

// Calls op(pixel) for every pixel of rect (normalised, cut to the image): rows from the truncated top while below
// the bottom, the truncated width of pixels from the truncated left.
template <class Op>
void forEachPixel(const CanvasImage& image, const CViewRect& rect, Op op)
{
    if (image.firstRow == nullptr || image.width == 0 || image.height <= 0)
        return;
    CViewRect r(std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
                std::max(rect.top, rect.bottom));
    r.intersect(CViewRect(0.0, 0.0, image.width, image.height));
    const int left = static_cast<int>(r.left);
    // Columns and rows round differently: edges 0.5 to 2.4 give one column (1.9 truncated) but
    // three rows, 0 to 2.
    const int count = std::min(static_cast<int>(r.right - r.left), static_cast<int>(image.width) - left);
    for (int y = static_cast<int>(r.top); y < r.bottom && y < image.height; ++y) {
        unsigned char* p = image.row(y) + 4 * left;
        for (int i = 0; i < count; ++i, p += 4)
            op(p);
    }
}

} // namespace

void desaturateImage(const CanvasImage& image, const CViewRect& rect, float amount)
{
    forEachPixel(image, rect, [amount](unsigned char* p) {
        // Blue 10, green 20, red 40 have the mean 23 after truncation; amount 0.5 then gives 16,
        // 21 and 31.
        const double m = std::trunc((p[0] + p[1] + p[2]) * kThird);
        for (int c = 0; c < 3; ++c)
            p[c] = toByte(p[c] + (m - p[c]) * amount);
    });
}

void tintImageToGrey(const CanvasImage& image, const CViewRect& rect, float amount, float redWeight,
                     float greenWeight, float blueWeight)
{
    forEachPixel(image, rect, [=](unsigned char* p) {
        double w = std::trunc((redWeight * p[2] + greenWeight * p[1] + blueWeight * p[0]) * kThird);
        // w is already whole, so this caps it at 255 when the weights add up to more than three.
        if (w > 254.0)
            w = 255.0;
        for (int c = 0; c < 3; ++c)
            p[c] = toByte(p[c] + (w - p[c]) * amount);
    });
}

void scaleImage(const CanvasImage& image, const CViewRect& rect, float factor)
{
    forEachPixel(image, rect, [factor](unsigned char* p) {
        // Scaling alpha along with the colours keeps the pixel premultiplied: 100, 100, 100, 200
        // at 0.5 becomes 50, 50, 50, 100.
        for (int c = 0; c < 4; ++c)
            p[c] = toByte(p[c] * static_cast<double>(factor));
    });
}

} // namespace Vesto
