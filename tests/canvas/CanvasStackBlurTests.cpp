// The canvas's stack blur writes AGG's stack blur's bytes: random premultiplied pictures over a table of region sizes
// (one pixel, one row or column, narrower and wider than the radius) and radii (none, the smallest, the editor's,
// past the region, AGG's largest, different across and down), each region inside a larger picture whose other
// pixels must stay as they were, with rows top-down and bottom-up; the SSE2 and AVX2 lanes each on their own,
// whichever the machine's canvas uses, with 16-bit sums where they fit and 32-bit ones, and the canvas's own call.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "canvas/CanvasImpl.h"
#include "tests/canvas/CanvasFixture.h"

namespace {

// A picture of premultiplied pixels (no colour above its alpha): runs of clear, of opaque white (the largest sums)
// and of random pixels, so that flat stretches and edges both occur.
std::vector<uint8_t> premultipliedPicture(unsigned width, unsigned height, Random& random)
{
    std::vector<uint8_t> bytes(4u * width * height);
    int kind = 0, run = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        if (run-- <= 0) {
            kind = random.below(4);
            run = random.below(12);
        }
        const uint8_t a = kind == 0 ? 0 : kind == 1 ? 255 : random.byte();
        for (int c = 0; c < 3; ++c)
            bytes[i + c] = kind == 1 ? 255 : static_cast<uint8_t>(random.below(a + 1));
        bytes[i + 3] = a;
    }
    return bytes;
}

// AGG's blur of the region (x, y, width, height) of a picture with rows `stride` bytes apart (either sign) whose
// lowest row in memory is at `bytes`.
void aggBlur(uint8_t* bytes, unsigned pictureWidth, unsigned pictureHeight, int stride, unsigned x, unsigned y,
             unsigned width, unsigned height, unsigned rx, unsigned ry)
{
    agg::rendering_buffer picture(bytes, pictureWidth, pictureHeight, stride);
    agg::rendering_buffer region(picture.row_ptr(stride >= 0 ? y : y + height - 1) + 4 * x, width, height, stride);
    agg::pixfmt_bgra32_pre pixels(region);
    agg::stack_blur<agg::rgba8, agg::stack_blur_calc_rgba<>> blur;
    blur.blur_x(pixels, rx);
    blur.blur_y(pixels, ry);
}

struct Size {
    unsigned width, height;
};
struct Radii {
    unsigned x, y;
};

const Size kSizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {1, 7}, {2, 17}, {17, 2},
                       {5, 7}, {16, 16}, {17, 100}, {70, 40}, {33, 31}, {31, 33}, {100, 3}, {3, 100}};
const Radii kRadii[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 2}, {15, 15}, {15, 0},
                        {0, 15}, {40, 2}, {3, 40}, {254, 254}, {254, 1}, {7, 13}, {300, 5},
                        {16, 16}, {15, 16}, {16, 7}};

std::vector<CanvasDetail::StackBlur::Lanes> lanesToTest()
{
    using Lanes = CanvasDetail::StackBlur::Lanes;
    std::vector<Lanes> lanes{Lanes::Narrow};
    if (CanvasDetail::StackBlur::machineLanes() == Lanes::Wide)
        lanes.push_back(Lanes::Wide);
    return lanes;
}

TEST(CanvasStackBlur, EqualsAggForEverySizeRadiusAndRowOrder)
{
    Random random(11);
    CanvasDetail::StackBlur ours;  // one object throughout, as the canvas keeps it: buffers left from larger blurs
    for (const auto lanes : lanesToTest()) {
        for (const bool sums16 : {true, false}) {
            for (const Size size : kSizes) {
                // The region at an offset inside a picture with a margin on every side.
                const unsigned left = 1 + random.below(3), top = 1 + random.below(3);
                const unsigned pw = size.width + left + 2, ph = size.height + top + 3;
                for (const Radii radii : kRadii) {
                    for (const bool bottomUp : {false, true}) {
                        const std::vector<uint8_t> start = premultipliedPicture(pw, ph, random);
                        std::vector<uint8_t> mine = start, theirs = start;
                        const int stride = bottomUp ? -static_cast<int>(4 * pw) : static_cast<int>(4 * pw);
                        aggBlur(theirs.data(), pw, ph, stride, left, top, size.width, size.height, radii.x, radii.y);
                        agg::rendering_buffer picture(mine.data(), pw, ph, stride);
                        ours.blur(picture.row_ptr(top) + 4 * left, size.width, size.height, stride, radii.x, radii.y,
                                  lanes, sums16);
                        ASSERT_EQ(mine, theirs)
                            << "lanes " << static_cast<int>(lanes) << (sums16 ? " 16-bit" : " 32-bit") << " size "
                            << size.width << "x" << size.height << " radii " << radii.x << "," << radii.y
                            << (bottomUp ? " bottom-up" : " top-down");
                        // AGG's blur kept to the region: so did ours.
                        for (unsigned y = 0; y < ph; ++y) {
                            const unsigned row = bottomUp ? ph - 1 - y : y;  // in memory
                            for (unsigned x = 0; x < pw; ++x) {
                                const bool inside =
                                    x >= left && x < left + size.width && y >= top && y < top + size.height;
                                const size_t at = 4 * (static_cast<size_t>(row) * pw + x);
                                if (!inside) {
                                    ASSERT_EQ(std::memcmp(&theirs[at], &start[at], 4), 0) << x << "," << y;
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(CanvasStackBlur, LargestSumsEqualAgg)
{
    // Opaque white everywhere gives every sum its largest value, 255 (r + 1)^2 (65280 at radius 15); a few clear
    // pixels in it give sums just below, and a grid of clear pixels (every third row and column) none that large.
    const Size sizes[] = {{33, 31}, {17, 40}, {6, 35}, {35, 3}};
    const Radii radii[] = {{15, 15}, {1, 1}, {7, 2}, {2, 15}, {16, 15}, {15, 16}};
    Random random(3);
    CanvasDetail::StackBlur ours;
    for (const auto lanes : lanesToTest()) {
        for (const bool sums16 : {true, false}) {
            for (const Size size : sizes) {
                for (const Radii r : radii) {
                    for (int holes = 0; holes < 3; ++holes) {
                        std::vector<uint8_t> start(4u * size.width * size.height, 255);
                        for (int i = 0; i < holes * 3; ++i)
                            std::memset(&start[4 * random.below(static_cast<int>(size.width * size.height))], 0, 4);
                        if (holes == 2)
                            for (unsigned y = 0; y < size.height; ++y)
                                for (unsigned x = 0; x < size.width; ++x)
                                    if (x % 3 == 0 && y % 3 == 0)
                                        std::memset(&start[4 * (y * size.width + x)], 0, 4);
                        std::vector<uint8_t> mine = start, theirs = start;
                        const int stride = static_cast<int>(4 * size.width);
                        aggBlur(theirs.data(), size.width, size.height, stride, 0, 0, size.width, size.height, r.x,
                                r.y);
                        ours.blur(mine.data(), size.width, size.height, stride, r.x, r.y, lanes, sums16);
                        ASSERT_EQ(mine, theirs) << "lanes " << static_cast<int>(lanes) << " " << sums16 << " size "
                                                << size.width << "x" << size.height << " radii " << r.x << "," << r.y
                                                << " holes " << holes;
                    }
                }
            }
        }
    }
}

TEST(CanvasStackBlur, SixteenBitProductEqualsAggsForEverySum)
{
    // The 16-bit lanes' (sum * mul) >> shr, for every sum a radius up to 15 can reach.
    for (unsigned r = 1; r <= 15; ++r) {
        const unsigned mul = agg::stack_blur_tables<int>::g_stack_blur8_mul[r];
        const unsigned shr = agg::stack_blur_tables<int>::g_stack_blur8_shr[r];
        for (unsigned sum = 0; sum <= 255 * (r + 1) * (r + 1); ++sum)
            ASSERT_EQ(CanvasDetail::StackBlur::product16(sum, r), (sum * mul) >> shr)
                << "radius " << r << " sum " << sum;
    }
}

TEST(CanvasStackBlur, CanvasBlursAsAggThroughItsRectangle)
{
    // The canvas's call: the rectangle cut to the picture, rows either way, a radius rounded, the strips the band
    // scopes blur (one way at a time) and both ways at once.
    struct Case {
        int x1, y1, x2, y2;
        double rx, ry;
    };
    const Case cases[] = {{3, 2, 40, 30, 15, 15},  {0, 0, 59, 44, 15, 0},  {5, 0, 21, 44, 0, 15},
                          {-4, -9, 80, 12, 2.6, 7.4}, {50, 40, 70, 60, 40, 1}, {10, 10, 11, 11, 254, 254}};
    Random random(5);
    const unsigned w = 60, h = 45;
    for (const Case& c : cases) {
        for (const bool bottomUp : {false, true}) {
            const std::vector<uint8_t> start = premultipliedPicture(w, h, random);
            std::vector<uint8_t> mine = start, theirs = start;
            const int stride = bottomUp ? -static_cast<int>(4 * w) : static_cast<int>(4 * w);
            VectorCanvas canvas;
            canvas.attach(mine.data(), w, h, stride);
            canvas.stackBlur(c.x1, c.y1, c.x2, c.y2, c.rx, c.ry);
            const int x1 = std::max(c.x1, 0), y1 = std::max(c.y1, 0);
            const int x2 = std::min(c.x2, static_cast<int>(w) - 1), y2 = std::min(c.y2, static_cast<int>(h) - 1);
            aggBlur(theirs.data(), w, h, stride, x1, y1, x2 - x1 + 1, y2 - y1 + 1, static_cast<unsigned>(c.rx + 0.5),
                    static_cast<unsigned>(c.ry + 0.5));
            ASSERT_EQ(mine, theirs) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2
                                    << (bottomUp ? " bottom-up" : " top-down");
        }
    }
}

} // namespace
