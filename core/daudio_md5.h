// MD5 helpers of the older helper module (the text and file helpers of core/mMD5.h, reached through this header
// too) and a sorted table of values keyed by digests.
#pragma once

#include "core/mMD5.h"

#include <cstdint>
#include <vector>

namespace Core {

// [any thread] True when digest a orders before digest b: each is read as four 32-bit little-endian words,
// compared in order as signed numbers; the first pair that differs decides.
bool digestLess(const uint8_t* a, const uint8_t* b);

// A list of values keyed by 16-byte digests, searched by halving. After a sort, and after every insertion that
// does not defer sorting, the list is in ascending digestLess order. One thread at a time.
class CDigestTable {
public:
    // Appends a copy of the digest with its value. Unless deferSort is set the list is sorted again; with
    // deferSort the caller sorts once after a batch of insertions.
    void insert(const uint8_t* digest, uint64_t value, bool deferSort);
    void sort();
    // The value stored for digest, or 0 when it is not in the (sorted) list; a stored 0 reads as a miss.
    // Halving steps, then single steps; a search gives up after 100 single steps.
    uint64_t find(const uint8_t* digest) const;
    // Removes every entry and releases the list's storage.
    void clear();

private:
    struct Entry {
        uint8_t digest[16];
        uint64_t value;
    };
    std::vector<Entry> entries;
};

} // namespace Core
