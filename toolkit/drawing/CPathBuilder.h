// Builds a polygon on a draw context's canvas in the context's coordinates (its offset added to every point) and
// draws it with a style and an opacity.
#pragma once

#include "toolkit/base/VestoGeometry.h"

#include <cstdint>

class CPaintContext;
class VectorCanvas;

class CPathBuilder {
public:
    // Takes the context's offset and canvas and empties the canvas path.
    explicit CPathBuilder(CPaintContext* context);

    // Each coordinate rounded to single precision, then the offset added.
    void moveTo(const CViewPoint& p);
    void lineTo(const CViewPoint& p);
    void closePolygon();
    // Style 0 stroke, 1 fill, anything else both, at the builder's opacity (the canvas's master alpha for the
    // call, restored afterwards).
    void draw(int style);

    // 0..255; fully opaque unless changed.
    void setAlpha(uint32_t value) { alpha = value > 255 ? 255 : value; }
    uint32_t getAlpha() const { return alpha; }

private:
    double offsetX = 0.0;
    double offsetY = 0.0;
    VectorCanvas* canvas = nullptr;
    uint32_t alpha = 255;
};
