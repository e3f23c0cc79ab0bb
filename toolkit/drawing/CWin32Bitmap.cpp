/*
 * Builds a bitmap as one zeroed heap block, header first and pixel rows after it, lets a canvas
 * draw on those rows and copies them to a window surface. create sets both the pointers and the
 * size fields that attachCanvas, imageRow and blit rely on, so it must succeed before a canvas is
 * attached. destroy resets only the pointers, which is why blit tests those and not the sizes. A
 * canvas keeps drawing on memory it does not own, so deleteOffscreen ends the canvas before the
 * pixels.
 */
#include "toolkit/drawing/CWin32Bitmap.h"

#include "canvas/VectorCanvas.h"
#include "platform/plat_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vesto {

namespace {

struct IntRect {
    int x, y, w, h;
};

// The size is the truncated difference of the edges, not the difference of the truncated edges:
// left 0.5 and right 2.4 give x 0 and w 1, not 2.
IntRect toInt(const CViewRect& r)
{
    return IntRect{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                   static_cast<int>(r.bottom - r.top)};
}

} // namespace

CWin32Bitmap::~CWin32Bitmap()
{
    destroy();
}

bool CWin32Bitmap::create(int w, int h)
{
    // The old block and sizes go first, so every refusal below leaves an empty bitmap.
    destroy();
    size = width = height = stride = 0;
    if (w < 0 || h < 0 || w > kMaxSide || h > kMaxSide)
        return false;
    if (w == 0)
        w = 1;
    if (h == 0)
        h = 1;
    // Widened to 64 bits before multiplying: 32768 x 32768 pixels pass the side check but need
    // 2^32 bytes, which would wrap to 0 in 32 bits.
    const uint64_t rowBytes = 4 * static_cast<uint64_t>(w);
    const uint64_t bytes = rowBytes * static_cast<uint64_t>(h);
    if (bytes > 0x7fffffffull - sizeof(CBitmapHeader))
        return false;
    block = static_cast<unsigned char*>(calloc(1, sizeof(CBitmapHeader) + bytes));
    if (block == nullptr)
        return false;
    // Points into block, so only block is ever freed.
    pixels = block + sizeof(CBitmapHeader);
    width = w;
    height = h;
    stride = static_cast<int32_t>(rowBytes);
    size = static_cast<int32_t>(bytes);
    CBitmapHeader header{};
    header.headerSize = sizeof(CBitmapHeader);
    header.width = w;
    header.height = h;
    header.planes = 1;
    header.bitCount = static_cast<uint16_t>(getBitsPerPixel());
    header.compression = 0;
    header.imageSize = static_cast<uint32_t>(bytes);
    memcpy(block, &header, sizeof(header));
    return true;
}

void CWin32Bitmap::attachCanvas(VectorCanvas& canvas)
{
    canvas.attach(pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), -stride);
}

void deleteOffscreen(CWin32Bitmap*& offscreen, VectorCanvas*& canvas)
{
    // The canvas goes first because it draws on the pixels freed next.
    delete canvas;
    canvas = nullptr;
    if (offscreen != nullptr)
        offscreen->destroy();
    delete offscreen;
    offscreen = nullptr;
}

void CWin32Bitmap::destroy()
{
    // Nulling both pointers makes a repeated call harmless, as when the destructor follows an
    // explicit destroy.
    free(block);
    block = nullptr;
    pixels = nullptr;
}

void CWin32Bitmap::blit(PlatSurface* surface, const CViewRect* destination, const CViewRect* source)
{
    if (block == nullptr || pixels == nullptr || surface == nullptr || surface->pixels == nullptr)
        return;
    const IntRect src = source != nullptr ? toInt(*source) : IntRect{0, 0, width, height};
    const IntRect dst = destination != nullptr ? toInt(*destination) : src;
    if (src.w <= 0 || src.h <= 0 || dst.w <= 0 || dst.h <= 0)
        return;
    // Destination pixels that exist on the surface and lie inside its clip.
    const int x0 = std::max({dst.x, surface->clip.left, 0});
    const int y0 = std::max({dst.y, surface->clip.top, 0});
    const int x1 = std::min({dst.x + dst.w, surface->clip.right, surface->width});
    const int y1 = std::min({dst.y + dst.h, surface->clip.bottom, surface->height});
    if (x0 >= x1 || y0 >= y1)
        return;
    if (dst.w == src.w && dst.h == src.h) {
        for (int y = y0; y < y1; ++y) {
            // Rows are matched by their distance from the unclipped destination top, so clipping
            // the surface does not shift the image.
            const int sy = src.y + (y - dst.y);
            if (sy < 0 || sy >= height)
                continue;
            // Source columns that exist for this row span.
            const int sx0 = src.x + (x0 - dst.x);
            const int from = std::max(sx0, 0);
            const int to = std::min(src.x + (x1 - dst.x), width);
            if (from >= to)
                continue;
            // Source columns left of the image push the start right by as many pixels: with src.x
            // -2 and x0 = dst.x = 10, sx0 is -2, from is 0 and copying starts at column 12.
            // Columns 10 and 11 keep what they had.
            unsigned char* out = surface->pixels + static_cast<intptr_t>(y) * surface->stride + 4 * (x0 + from - sx0);
            memcpy(out, imageRow(sy) + 4 * from, 4 * static_cast<size_t>(to - from));
        }
        return;
    }
    // Stretched: each destination pixel takes the average of the source pixels its area covers (at least one).
    const double fx = static_cast<double>(src.w) / dst.w;
    const double fy = static_cast<double>(src.h) / dst.h;
    for (int y = y0; y < y1; ++y) {
        const double top = src.y + (y - dst.y) * fy;
        int ya = static_cast<int>(std::floor(top));
        // Partly covered rows count whole: 3 rows onto 2 gives fy 1.5, so the first averages rows
        // 0 and 1, the second rows 1 and 2. When enlarging, ya + 1 guarantees one row.
        int yb = std::max(ya + 1, static_cast<int>(std::ceil(top + fy)));
        // Areas outside the image take its nearest edge row, unlike the straight copy, which skips
        // them. Keeping ya below height also keeps the next clamp's bounds in order.
        ya = std::clamp(ya, 0, height - 1);
        yb = std::clamp(yb, ya + 1, height);
        unsigned char* out = surface->pixels + static_cast<intptr_t>(y) * surface->stride + 4 * x0;
        for (int x = x0; x < x1; ++x, out += 4) {
            const double left = src.x + (x - dst.x) * fx;
            int xa = static_cast<int>(std::floor(left));
            int xb = std::max(xa + 1, static_cast<int>(std::ceil(left + fx)));
            xa = std::clamp(xa, 0, width - 1);
            xb = std::clamp(xb, xa + 1, width);
            unsigned sum[4] = {0, 0, 0, 0};
            for (int sy = ya; sy < yb; ++sy) {
                const unsigned char* p = imageRow(sy) + 4 * xa;
                for (int sx = xa; sx < xb; ++sx, p += 4) {
                    for (int c = 0; c < 4; ++c)
                        sum[c] += p[c];
                }
            }
            const unsigned n = static_cast<unsigned>((yb - ya) * (xb - xa));
            // Adding n / 2 rounds to nearest: a sum of 5 over 2 pixels gives 3.
            for (int c = 0; c < 4; ++c)
                out[c] = static_cast<unsigned char>((sum[c] + n / 2) / n);
        }
    }
}

} // namespace Vesto
