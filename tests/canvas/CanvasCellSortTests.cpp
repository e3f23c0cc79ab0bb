// The order in which the rasteriser sweeps a row's cells: sorted by x for rows in every order our paths leave (runs
// traced forth and back, equal x, no order at all, more runs than merging serves), every cell kept.
#include "canvas/CanvasImpl.h"
#include "tests/canvas/CanvasFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<int> xsOf(const std::vector<agg::cell_aa*>& cells)
{
    std::vector<int> xs;
    for (const agg::cell_aa* c : cells)
        xs.push_back(c->x);
    return xs;
}

TEST(CanvasCellSort, SortsEveryKindOfRowByX)
{
    Random random(7);
    struct Kind {
        const char* what;
        std::function<int(int i, int n)> x;
    };
    const Kind kinds[] = {
        {"in order", [](int i, int) { return i; }},
        {"reversed", [](int i, int n) { return n - i; }},
        {"forth and back", [](int i, int n) { return i < n / 2 ? i : n - i; }},
        {"forth, back, forth", [](int i, int n) { return i < n / 3 ? i : i < 2 * n / 3 ? n - i : i - n / 2; }},
        {"pairs of equal x", [](int i, int) { return i / 2; }},
        {"all equal", [](int, int) { return 5; }},
        {"few distinct", [&](int, int) { return random.below(3) - 1; }},
        {"no order", [&](int, int) { return random.below(1000) - 500; }},
        {"short runs", [&](int i, int) { return (i % 3 == 0 ? 100 : 0) + i + random.below(4); }},
        {"nearly in order", [&](int i, int) { return i + (random.below(8) == 0 ? -3 : 0); }},
    };
    for (const Kind& kind : kinds) {
        for (int n : {0, 1, 2, 3, 15, 16, 17, 40, 200, 1500}) {
            std::vector<agg::cell_aa> cells(static_cast<size_t>(n));
            std::vector<agg::cell_aa*> row;
            for (int i = 0; i < n; ++i) {
                cells[static_cast<size_t>(i)].x = kind.x(i, n);
                cells[static_cast<size_t>(i)].cover = i; // tells the cells apart
                row.push_back(&cells[static_cast<size_t>(i)]);
            }
            std::vector<agg::cell_aa*> expected = row;
            std::stable_sort(expected.begin(), expected.end(),
                             [](const agg::cell_aa* a, const agg::cell_aa* b) { return a->x < b->x; });
            agg::qsort_cells(row.data(), static_cast<unsigned>(n));
            const std::string where = std::string(kind.what) + ", " + std::to_string(n) + " cells";
            EXPECT_EQ(xsOf(row), xsOf(expected)) << where;
            // Every cell once: the same cells, whatever the order among equal x.
            std::sort(row.begin(), row.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(row, expected) << where;
        }
    }
}

} // namespace
