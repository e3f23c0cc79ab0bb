// Pieces of the meter view tests, which the meter views' benchmark shares: bitmaps from the packed artwork or
// painted by the test, a draw context of its own on which a view is drawn with nothing else around it (so that any
// pixel it leaves outside its rectangle shows), and properties set up like the effect's.
#pragma once

#include "editor/common/EditorLayout.h"
#include "framework/CProperty.h"
#include "toolkit/base/CBaseObject.h"
#include "toolkit/base/CRgba.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <functional>
#include <memory>
#include <string>

namespace MeterTest {

using BitmapRef = Vesto::CRef<CPngBitmap>;

// A layout rectangle as a view rectangle, moved by (dx, dy).
inline CViewRect at(const EditorLayout::Rect& r, double dx = 0.0, double dy = 0.0)
{
    return CViewRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
}

// An image of the editor's artwork, from the packed archive.
BitmapRef archiveBitmap(const char* name);
// A width x height image whose pixel (x, y) is colour(x, y), opaque colours as given.
BitmapRef paintedBitmap(int width, int height, const std::function<CRgba(int, int)>& colour);
inline BitmapRef solidBitmap(int width, int height, CRgba colour)
{
    return paintedBitmap(width, height, [colour](int, int) { return colour; });
}

// The editor's images of the views that move with the audio, from the packed archive.
struct MeterImages {
    BitmapRef leftVu = archiveBitmap("LeftVUFull.png");
    BitmapRef rightVu = archiveBitmap("RightVUFull.png");
    BitmapRef level = archiveBitmap("ThresholdMeterFull.png");
    BitmapRef comp = archiveBitmap("HorizontalGainReductionMeterFull.png");
    BitmapRef limiter = archiveBitmap("VerticalGainReductionMeterFull.png");
    BitmapRef clip = archiveBitmap("ClipOn.png");
    BitmapRef scope = archiveBitmap("GainReductionScope.png");
    BitmapRef handles = archiveBitmap("EnvelopeHandles.png");
};

// A draw context with a 1000 x 1000 canvas of its own, transparent black to begin with.
class Surface {
public:
    Surface();
    CPaintContext* context() { return &context_; }
    CRgba pixel(int x, int y) const { return context_.getPixel(x, y); }
    // Pixels that are not transparent black within margin pixels around r but outside r (half-open).
    int countOutside(const CViewRect& r, int margin = 40) const;
    // Pixels that are not transparent black inside r.
    int countInside(const CViewRect& r) const;
    // Saves the canvas (premultiplied) as a PNG in the test output folder; returns the path.
    std::string save(const std::string& fileName, int width, int height) const;

private:
    CPaintContext context_;
};

// A property with a range and a value; notifications on.
std::unique_ptr<Norix::CProperty> makeProperty(float min, float max, float value, int type = 0);

// Whether two colours differ by at most tolerance in every channel.
bool near(const CRgba& a, const CRgba& b, int tolerance = 1);
std::string describe(const CRgba& c);

} // namespace MeterTest
