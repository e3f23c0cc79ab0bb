// Reference-counted aligned memory blocks, identified by the address handed out. A block is freed once its owner
// has released it and no references remain. Entries keep their place when freed (cleared to zeros, so their
// address never matches again) and ids are never reused.
//
// No locking: a registry belongs to one thread at a time (main thread).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace DSP {

// A block of size bytes whose address is a multiple of alignment (a power of two); an alignment below 2 gives a
// plain malloc block. Null when alignment is not a power of two or memory runs out.
void* alignedMalloc(size_t size, size_t alignment);
// Releases a block from alignedMalloc made with an alignment of 2 or more; null is ignored.
void alignedFree(void* block);

class CBufferRegistry {
public:
    struct Entry {
        int32_t id = 0;          // counter value at allocation (1, 2, 3, ...); 0 in a cleared entry
        int32_t refCount = 0;    // references taken with addRef
        uint8_t* data = nullptr; // the address handed out: block + 32 bytes
        int32_t size = 0;        // bytes requested
        uint8_t* block = nullptr; // the 16-byte aligned block, owned
        int32_t blockSize = 0;   // size + 64
        bool pendingFree = false; // released by the owner while references remained
    };

    CBufferRegistry() = default;
    ~CBufferRegistry();
    CBufferRegistry(const CBufferRegistry&) = delete;
    CBufferRegistry& operator=(const CBufferRegistry&) = delete;

    // A new block of size bytes with 32 spare bytes before and after it; null (and no entry) for a negative size
    // or when memory runs out.
    void* allocate(int size);
    // The owner's release: frees the block now, or once the last reference is released.
    void free(void* data);
    void addRef(void* data);
    // Drops one reference (never below 0); frees a block its owner already released once none remain.
    void release(void* data);
    bool isReferenced(void* data) const;
    Entry* findEntry(void* data);
    int indexOf(void* data) const;
    int indexOfBlock(void* block) const;

    size_t entryCount() const { return entries_.size(); }
    int32_t counter() const { return counter_; }

private:
    void clear(Entry& entry);

    std::vector<Entry> entries_;
    int32_t counter_ = 0; // the last id given out
};

} // namespace DSP
