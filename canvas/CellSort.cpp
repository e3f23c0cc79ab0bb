#include "canvas/CellSort.h"

#include <algorithm>
#include <vector>

namespace CanvasDetail {

namespace {

// Rows this short are sorted by insertion; longer ones are cut into runs at least this long.
constexpr unsigned kShortRow = 16;
constexpr unsigned kMinRun = 8;
// More runs than this: the row is in no useful order, and a general sort serves better.
constexpr unsigned kMaxRuns = 64;

inline bool before(const agg::cell_aa* a, const agg::cell_aa* b)
{
    return a->x < b->x;
}

// Sorts cells[from..to) by insertion, cells[from..sorted) being in order already.
void insertionSort(agg::cell_aa** cells, unsigned from, unsigned sorted, unsigned to)
{
    for (unsigned i = std::max(sorted, from + 1); i < to; ++i) {
        agg::cell_aa* cell = cells[i];
        unsigned j = i;
        for (; j > from && before(cell, cells[j - 1]); --j)
            cells[j] = cells[j - 1];
        cells[j] = cell;
    }
}

// Merges the sorted ranges from[a..b) and from[b..c) into to[a..c).
void merge(agg::cell_aa* const* from, agg::cell_aa** to, unsigned a, unsigned b, unsigned c)
{
    unsigned i = a, j = b, k = a;
    while (i < b && j < c)
        to[k++] = before(from[j], from[i]) ? from[j++] : from[i++];
    while (i < b)
        to[k++] = from[i++];
    while (j < c)
        to[k++] = from[j++];
}

} // namespace

void sortCellsByX(agg::cell_aa** cells, unsigned count)
{
    if (count < 2)
        return;
    if (count <= kShortRow) {
        insertionSort(cells, 0, 1, count);
        return;
    }
    // The runs: a stretch in order as it stands, or in reverse order (then turned round), lengthened by insertion
    // to kMinRun where shorter.
    unsigned ends[kMaxRuns + 1];
    unsigned runs = 0;
    ends[0] = 0;
    for (unsigned start = 0; start < count;) {
        if (runs == kMaxRuns) {
            std::sort(cells, cells + count, before);
            return;
        }
        unsigned end = start + 1;
        if (end < count && before(cells[end], cells[start])) {
            while (end + 1 < count && !before(cells[end], cells[end + 1]))
                ++end;
            ++end;
            std::reverse(cells + start, cells + end);
        } else {
            while (end < count && !before(cells[end], cells[end - 1]))
                ++end;
        }
        if (end - start < kMinRun) {
            const unsigned stop = std::min(start + kMinRun, count);
            insertionSort(cells, start, end, stop);
            end = stop;
        }
        ends[++runs] = end;
        start = end;
    }
    if (runs == 1)
        return;

    // Adjacent runs merged pairwise, back and forth between the row and the scratch, until one is left.
    thread_local std::vector<agg::cell_aa*> scratch;
    if (scratch.size() < count)
        scratch.resize(count);
    agg::cell_aa** from = cells;
    agg::cell_aa** to = scratch.data();
    while (runs > 1) {
        unsigned merged = 0;
        for (unsigned r = 0; r < runs; r += 2) {
            if (r + 1 < runs)
                merge(from, to, ends[r], ends[r + 1], ends[r + 2]);
            else
                std::copy(from + ends[r], from + ends[r + 1], to + ends[r]);
            ends[++merged] = ends[std::min(r + 2, runs)];
        }
        runs = merged;
        std::swap(from, to);
    }
    if (from != cells)
        std::copy(from, from + count, cells);
}

} // namespace CanvasDetail
