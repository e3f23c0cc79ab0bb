// One image of the artwork while it is drawn: 32-bit premultiplied pixels (bytes blue, green, red, alpha, the
// canvas's layout), rows top-down, owned. Frames of a strip are stacked vertically.
#pragma once

#include "canvas/VectorCanvas.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Artwork {

class ArtImage {
public:
    ArtImage() = default;
    ArtImage(int width, int height);  // transparent

    int width() const { return width_; }
    int height() const { return height_; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    // The canvas's record of the pixels (premultiplied).
    CanvasImage canvasImage();
    // Premultiplied pixel at (x, y); transparent outside.
    CanvasColor pixel(int x, int y) const;
    // Straight-alpha colour at (x, y), as the PNG file holds it.
    CanvasColor straightPixel(int x, int y) const;

    // Copies the pixels of a rectangle of another image to (x, y) unchanged (no blending); parts outside either
    // image are left out.
    void copyFrom(const ArtImage& source, int sourceX, int sourceY, int width, int height, int x, int y);
    // The rectangle as a new image.
    ArtImage cropped(int x, int y, int width, int height) const;
    // Every pixel's alpha and colour scaled so that the alpha is at most the limit.
    void limitAlpha(uint8_t limit);

    // Writes the image as an RGBA PNG with straight alpha; false with a message naming the file on any failure.
    bool writePng(const std::string& path, std::string& error) const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
};

}  // namespace Artwork
