/*
 * Keeps 64-bit values under 16-byte digests in one vector and finds them by a halving search.
 * Insertion, sorting and searching share digestLess as their order, so a search is only meaningful
 * once the vector is sorted. After deferred insertions sort() must run before find().
 */
#include "core/daudio_md5.h"

#include <algorithm>
#include <cstring>

namespace Core {

namespace {

// The fourth byte carries the sign, so a word stored as 00 00 00 80 is negative and orders before
// 00 00 00 00.
int32_t wordAt(const uint8_t* digest, int index)
{
    const uint8_t* p = digest + 4 * index;
    const uint32_t word = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                          (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    return static_cast<int32_t>(word);
}

// Once the search moves one entry at a time it gives up after this many such probes.
constexpr int kMaxUnitProbes = 100;

} // namespace

bool digestLess(const uint8_t* a, const uint8_t* b)
{
    for (int i = 0; i < 4; ++i) {
        const int32_t wa = wordAt(a, i);
        const int32_t wb = wordAt(b, i);
        if (wa != wb)
            return wa < wb;
    }
    return false;
}

void CDigestTable::insert(const uint8_t* digest, uint64_t value, bool deferSort)
{
    if (digest == nullptr)
        return;
    Entry entry;
    std::memcpy(entry.digest, digest, sizeof entry.digest);
    entry.value = value;
    entries.push_back(entry);
    if (!deferSort)
        sort();
}

void CDigestTable::sort()
{
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return digestLess(a.digest, b.digest); });
}

uint64_t CDigestTable::find(const uint8_t* digest) const
{
    if (digest == nullptr)
        return 0;
    const int n = static_cast<int>(entries.size());
    int position = (n + 1) / 2;
    int step = position;
    // With a single entry the halving start lies past the end; start on that entry instead.
    if (position >= n)
        position = n - 1;
    // A missing digest between two neighbours makes the position swing between them forever; the
    // cap ends that. With 10 entries the search starts at 5 and moves by 2, then 1, and every
    // later probe counts as single.
    int unitProbes = 0;
    while (position >= 0 && position < n) {
        if (step > 1)
            step /= 2;
        else
            ++unitProbes;
        if (unitProbes > kMaxUnitProbes)
            return 0;
        const Entry& entry = entries[static_cast<size_t>(position)];
        if (digestLess(entry.digest, digest)) {
            position += step;
        } else if (digestLess(digest, entry.digest)) {
            position -= step;
        } else {
            return entry.value;
        }
    }
    return 0;
}

void CDigestTable::clear()
{
    std::vector<Entry>().swap(entries);
}

} // namespace Core
