/*
 * Checks a registry that hands out numbered memory blocks, finds them by data address and puts off
 * a free while references remain, plus the aligned allocation functions beside it. Each test
 * builds its own registry, so ids start at 1 and indices at 0. Entries go through allocate,
 * addRef, free and release, and their state is read back with findEntry, indexOf and entryCount.
 */
#include "dsp/CBufferRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

TEST(BufferRegistryTest, AllocationsSit32BytesIntoAlignedBlocks)
{
    DSP::CBufferRegistry reg;
    auto* a = static_cast<uint8_t*>(reg.allocate(100));
    auto* b = static_cast<uint8_t*>(reg.allocate(7));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const auto* ea = reg.findEntry(a);
    const auto* eb = reg.findEntry(b);
    ASSERT_NE(ea, nullptr);
    ASSERT_NE(eb, nullptr);
    EXPECT_EQ(ea->id, 1);
    EXPECT_EQ(eb->id, 2);
    EXPECT_EQ(ea->data, ea->block + 32);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(ea->block) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(eb->block) % 16, 0u);
    // The 100 requested bytes plus 64 make 164: 32 in front of the data and 32 behind it.
    EXPECT_EQ(ea->blockSize, 164);
    EXPECT_EQ(eb->size, 7);
    // The whole block, margins included, is writable.
    std::memset(ea->block, 0x5A, static_cast<size_t>(ea->blockSize));
    EXPECT_EQ(reg.indexOfBlock(eb->block), 1);
    EXPECT_EQ(reg.indexOf(nullptr), -1);
    EXPECT_EQ(reg.allocate(-1), nullptr);
}

TEST(BufferRegistryTest, ReferencedBlockOutlivesItsOwnersFree)
{
    DSP::CBufferRegistry reg;
    void* a = reg.allocate(32);
    void* b = reg.allocate(32);
    reg.addRef(a);
    reg.addRef(a);
    EXPECT_TRUE(reg.isReferenced(a));
    // With two references held, free only marks the entry; the second release then drops it, and
    // the address is no longer found.
    reg.free(a);
    ASSERT_NE(reg.findEntry(a), nullptr);
    EXPECT_TRUE(reg.findEntry(a)->pendingFree);
    reg.release(a);
    EXPECT_EQ(reg.indexOf(a), 0);
    reg.release(a);
    EXPECT_EQ(reg.indexOf(a), -1);
    EXPECT_FALSE(reg.isReferenced(a));
    // The dropped entry still counts: two were allocated, and freeing b below leaves the figure at
    // 2 as well.
    EXPECT_EQ(reg.entryCount(), 2u);

    // An unreferenced block goes at once; its id is not reused.
    reg.free(b);
    EXPECT_EQ(reg.indexOf(b), -1);
    EXPECT_EQ(reg.entryCount(), 2u);
    void* c = reg.allocate(8);
    EXPECT_EQ(reg.findEntry(c)->id, 3);

    // Releasing more than was referenced keeps the count at 0; unknown addresses do nothing.
    reg.release(c);
    reg.release(c);
    EXPECT_EQ(reg.findEntry(c)->refCount, 0);
    int unrelated = 0;
    reg.free(&unrelated);
    reg.addRef(&unrelated);
    reg.release(nullptr);
    EXPECT_FALSE(reg.isReferenced(&unrelated));
}

TEST(BufferRegistryTest, AlignedMallocHonoursPowersOfTwoOnly)
{
    EXPECT_EQ(DSP::alignedMalloc(64, 24), nullptr);
    for (size_t alignment : {2u, 16u, 64u, 4096u}) {
        void* p = DSP::alignedMalloc(100, alignment);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignment, 0u) << alignment;
        std::memset(p, 1, 100);
        DSP::alignedFree(p);
    }
    void* plain = DSP::alignedMalloc(10, 1);
    ASSERT_NE(plain, nullptr);
    // With alignment 1 the pointer is given to std::free, while the larger alignments above go
    // back through alignedFree.
    std::free(plain);
    DSP::alignedFree(nullptr);
}

} // namespace
