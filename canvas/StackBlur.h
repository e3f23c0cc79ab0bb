// The canvas's stack blur of BGRA pixels: the bytes AGG's stack_blur (rgba8, stack_blur_calc_rgba) writes, from the
// same integer arithmetic (unsigned 32-bit sums, sum_in and sum_out, the ends of the region repeated, AGG's
// multiply-and-shift tables), but with each pixel's four channels in the 32-bit lanes of one SIMD register and the
// pass down the columns sweeping the rows in memory order with every column's sums at once. Two pixels at a time
// (two rows across, two columns down) on machines with AVX2; one with SSE2; AGG's own code elsewhere. For radii up to
// 15, whose sums fit in 16 bits, the same sums in 16-bit lanes: four pixels at a time with AVX2, two with SSE2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <agg_basics.h>
#include <agg_color_rgba.h>
#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
// After the renderer base, which it uses without including it.
#include <agg_blur.h>

namespace CanvasDetail {

class StackBlur {
public:
    // Which code blurs: AGG's, SSE2's one pixel per register or AVX2's two (in that order: wider lanes later).
    enum class Lanes { Agg, Narrow, Wide };

    // The widest this machine runs.
    static Lanes machineLanes();

    // Blurs, in place, the width x height pixels whose first row starts at `top`, rows `stride` bytes apart
    // (either sign): across with radius rx, then down with radius ry (0 skips a pass). Nothing outside the region
    // is read or written. Lanes wider than the machine runs, or than this build has, fall back to narrower ones.
    // Radii up to 15 keep their sums in 16-bit lanes, twice the pixels to a register, unless sums16 is false.
    void blur(uint8_t* top, unsigned width, unsigned height, ptrdiff_t stride, unsigned rx, unsigned ry,
              Lanes lanes = machineLanes(), bool sums16 = true);

    // (sum * mul) >> shr with AGG's table entries for radius r (1 .. 15), as the 16-bit lanes compute it.
    static unsigned product16(unsigned sum, unsigned r);

private:
    void blurAgg(uint8_t* top, unsigned width, unsigned height, ptrdiff_t stride, unsigned rx, unsigned ry);
    void blurDown16(uint8_t* top, unsigned w, unsigned h, ptrdiff_t stride, unsigned r, bool wide);

    // Kept between blurs: they grow to the largest blur once.
    std::vector<uint32_t> rows_;  // the rows across, each with its ends repeated radius times
    std::vector<uint32_t> sums_;  // every column's sum, sum_in and sum_out, down
    std::vector<uint16_t> sums16_;  // the same in 16 bits, for the radii whose sums fit
    std::vector<uint32_t> kept_;  // the last rows down as they were before their blur
    agg::stack_blur<agg::rgba8, agg::stack_blur_calc_rgba<>> agg_;
};

} // namespace CanvasDetail
