// The order in which the rasteriser sweeps a row's cells. AGG's rasteriser sorts the cells of each row by x before
// it sweeps the row, and a sweep adds up the area and cover of the cells that share an x: integer sums, so any
// order among those cells gives the same coverage, and any sort by x the same pixels. Its own sort is a plain
// quicksort; the rows our paths leave are mostly a few long runs already in order (a curve or an envelope's edge
// traced left to right, then its other side traced back), which a merge of those runs sorts in a pass or two.
//
// Included in place of <agg_rasterizer_scanline_aa.h> by every file of the canvas that rasterises (and by the
// tests that reach the rasteriser through the canvas's private headers): the rasteriser must see the same sort in
// every one of them.
#pragma once

#include <agg_rasterizer_scanline_aa.h>

namespace CanvasDetail {

// Sorts count cells by x, ascending (the order among equal x is unspecified). Allocates only to grow its scratch
// to the longest row met so far (per thread).
void sortCellsByX(agg::cell_aa** cells, unsigned count);

} // namespace CanvasDetail

namespace agg {

template <>
inline void qsort_cells<cell_aa>(cell_aa** start, unsigned num)
{
    CanvasDetail::sortCellsByX(start, num);
}

} // namespace agg
