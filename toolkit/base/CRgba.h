// Colours: four bytes red, green, blue, alpha (not premultiplied; alpha 255 opaque), the layout the canvas takes
// its colours in, and the toolkit's ten colour constants.
#pragma once

#include <cstdint>

struct CRgba {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;

    constexpr CRgba() = default;
    constexpr CRgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : red(r), green(g), blue(b), alpha(a) {}

    // Sets red, green and blue from a hue in degrees (any value; it is taken modulo 360, NaN as 0), a saturation
    // and a value (both 0..1, NaN as 0); alpha stays.
    void fromHSV(double hue, double saturation, double value);

    friend bool operator==(const CRgba&, const CRgba&) = default;
};
static_assert(sizeof(CRgba) == 4, "CRgba is four bytes r, g, b, a");

namespace Vesto {

inline constexpr CRgba transparentColor(255, 255, 255, 0); // white, not black, with alpha 0
inline constexpr CRgba blackColor(0, 0, 0, 255);
inline constexpr CRgba whiteColor(255, 255, 255, 255);
inline constexpr CRgba greyColor(127, 127, 127, 255);
inline constexpr CRgba redColor(255, 0, 0, 255);
inline constexpr CRgba greenColor(0, 255, 0, 255);
inline constexpr CRgba blueColor(0, 0, 255, 255);
inline constexpr CRgba yellowColor(255, 255, 0, 255);
inline constexpr CRgba magentaColor(255, 0, 255, 255);
inline constexpr CRgba cyanColor(0, 255, 255, 255);

} // namespace Vesto
