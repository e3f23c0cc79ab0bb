/*
 * Keeps the pixels in one unpadded byte buffer, four bytes each, so pixel (x, y) starts at 4 * (y
 * * width + x). Reads and copies test coordinates against the image's bounds before indexing,
 * which lets callers pass rectangles that hang over an edge. Colours stay premultiplied in memory,
 * and straightPixel divides alpha out on a copy.
 */
#include "tools/make_artwork/ArtImage.h"

#include "support/PngWriter.h"

#include <algorithm>
#include <cstring>

namespace Artwork {

// Negative sizes become 0 before the buffer is sized, since a negative int cast to size_t would be
// huge.
ArtImage::ArtImage(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), pixels_(4 * (size_t)width_ * (size_t)height_, 0)
{
}

CanvasImage ArtImage::canvasImage()
{
    return CanvasImage::make(pixels_.data(), (unsigned)width_, height_, 4 * width_);
}

CanvasColor ArtImage::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_)
        return {};
    const uint8_t* p = &pixels_[4 * ((size_t)y * (size_t)width_ + (size_t)x)];
    // Bytes are stored blue first, so indices 2, 1, 0 give red, green, blue.
    return {p[2], p[1], p[0], p[3]};
}

CanvasColor ArtImage::straightPixel(int x, int y) const
{
    CanvasColor c = pixel(x, y);
    if (c.a == 0)
        return {};
    // Red 64 at alpha 128 gives 64 * 255 / 128 = 127, rounded down. The cap at 255 matters when a
    // colour byte exceeds its alpha.
    if (c.a < 255) {
        c.r = (uint8_t)std::min(255, c.r * 255 / c.a);
        c.g = (uint8_t)std::min(255, c.g * 255 / c.a);
        c.b = (uint8_t)std::min(255, c.b * 255 / c.a);
    }
    return c;
}

void ArtImage::copyFrom(const ArtImage& source, int sourceX, int sourceY, int width, int height, int x, int y)
{
    for (int row = 0; row < height; ++row) {
        const int sy = sourceY + row, dy = y + row;
        if (sy < 0 || sy >= source.height_ || dy < 0 || dy >= height_)
            continue;
        for (int column = 0; column < width; ++column) {
            const int sx = sourceX + column, dx = x + column;
            if (sx < 0 || sx >= source.width_ || dx < 0 || dx >= width_)
                continue;
            memcpy(&pixels_[4 * ((size_t)dy * (size_t)width_ + (size_t)dx)],
                   &source.pixels_[4 * ((size_t)sy * (size_t)source.width_ + (size_t)sx)], 4);
        }
    }
}

ArtImage ArtImage::cropped(int x, int y, int width, int height) const
{
    ArtImage out(width, height);
    out.copyFrom(*this, x, y, width, height, 0, 0);
    return out;
}

void ArtImage::limitAlpha(uint8_t limit)
{
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        const unsigned a = pixels_[i + 3];
        // Also skips alpha 0, so the division below never meets a zero.
        if (a <= limit)
            continue;
        // Adding a / 2 rounds to nearest: with limit 100, alpha 200 becomes 100 and a colour byte
        // of 50 becomes 25.
        for (int c = 0; c < 4; ++c)
            pixels_[i + c] = (uint8_t)((pixels_[i + c] * limit + a / 2) / a);
    }
}

bool ArtImage::writePng(const std::string& path, std::string& error) const
{
    if (empty()) {
        error = "cannot write " + path + ": the image is empty";
        return false;
    }
    if (!TestSupport::writePng(path, pixels_.data(), (unsigned)width_, (unsigned)height_, 4 * width_, true)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace Artwork
