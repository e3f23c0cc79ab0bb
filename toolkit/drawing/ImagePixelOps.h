// Pixel operations on a canvas image over a rectangle (image pixels; normalised and cut to the image): greying,
// tinting to a weighted grey, and scaling every byte. Results are truncated and kept within 0..255.
#pragma once

#include "canvas/VectorCanvas.h"
#include "toolkit/base/VestoGeometry.h"

namespace Vesto {

// Each colour byte moves toward the pixel's plain grey (the mean of blue, green, red) by amount.
void desaturateImage(const CanvasImage& image, const CViewRect& rect, float amount);
// Each colour byte moves toward the weighted grey (red, green, blue weights, the sum over three; 255 above 254)
// by amount.
void tintImageToGrey(const CanvasImage& image, const CViewRect& rect, float amount, float redWeight,
                     float greenWeight, float blueWeight);
// Every byte, alpha included, multiplied by factor.
void scaleImage(const CanvasImage& image, const CViewRect& rect, float factor);

} // namespace Vesto
