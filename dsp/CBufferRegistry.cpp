/*
 * Hands out 16-byte aligned blocks with spare bytes on both sides and finds them again by a linear
 * search for the address handed out. Calls with an unknown address do nothing. Either free or
 * release may be the call that clears an entry, depending on which finds the other condition
 * already met. An allocation can move the entries, which makes pointers from findEntry stale.
 */
#include "dsp/CBufferRegistry.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace DSP {

namespace {
constexpr int kMargin = 32;
constexpr size_t kBlockAlignment = 16;
} // namespace

void* alignedMalloc(size_t size, size_t alignment)
{
    if (alignment < 2)
        return std::malloc(size);
    if ((alignment & (alignment - 1)) != 0)
        return nullptr;
    if (size > SIZE_MAX - alignment - sizeof(void*))
        return nullptr;
    void* raw = std::malloc(size + alignment + sizeof(void*));
    if (raw == nullptr)
        return nullptr;
    // Rounding down takes back at most alignment - 1 bytes, so room for a pointer remains before
    // the result. With 8-byte pointers, alignment 16 and raw at 1008: 1008 + 24 = 1032, rounded
    // down to 1024, with raw kept in bytes 1016 to 1023.
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw) + alignment + sizeof(void*);
    auto* result = reinterpret_cast<void*>(start & ~(static_cast<uintptr_t>(alignment) - 1));
    std::memcpy(static_cast<uint8_t*>(result) - sizeof(void*), &raw, sizeof(void*));
    return result;
}

void alignedFree(void* block)
{
    if (block == nullptr)
        return;
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<uint8_t*>(block) - sizeof(void*), sizeof(void*));
    std::free(raw);
}

CBufferRegistry::~CBufferRegistry()
{
    for (Entry& e : entries_)
        if (e.block != nullptr)
            clear(e);
}

void CBufferRegistry::clear(Entry& entry)
{
    alignedFree(entry.block);
    entry = Entry{};
}

void* CBufferRegistry::allocate(int size)
{
    if (size < 0 || size > INT32_MAX - 2 * kMargin)
        return nullptr;
    // Counted before the allocation, so a failed one uses up an id too.
    ++counter_;
    auto* block = static_cast<uint8_t*>(alignedMalloc(static_cast<size_t>(size) + 2 * kMargin, kBlockAlignment));
    if (block == nullptr)
        return nullptr;
    Entry e;
    e.id = counter_;
    e.data = block + kMargin;
    e.size = size;
    e.block = block;
    e.blockSize = size + 2 * kMargin;
    // Nothing owns the block until its entry is stored, so it must be freed here when the vector
    // cannot grow.
    try {
        entries_.push_back(e);
    } catch (const std::bad_alloc&) {
        alignedFree(block);
        return nullptr;
    }
    return e.data;
}

void CBufferRegistry::free(void* data)
{
    Entry* e = findEntry(data);
    if (e == nullptr)
        return;
    if (e->refCount > 0)
        e->pendingFree = true;
    else
        clear(*e);
}

void CBufferRegistry::addRef(void* data)
{
    if (Entry* e = findEntry(data))
        ++e->refCount;
}

void CBufferRegistry::release(void* data)
{
    Entry* e = findEntry(data);
    if (e == nullptr)
        return;
    if (e->refCount > 0)
        --e->refCount;
    if (e->refCount < 1 && e->pendingFree)
        clear(*e);
}

bool CBufferRegistry::isReferenced(void* data) const
{
    const int i = indexOf(data);
    return i >= 0 && entries_[static_cast<size_t>(i)].refCount > 0;
}

CBufferRegistry::Entry* CBufferRegistry::findEntry(void* data)
{
    const int i = indexOf(data);
    return i >= 0 ? &entries_[static_cast<size_t>(i)] : nullptr;
}

int CBufferRegistry::indexOf(void* data) const
{
    // Cleared entries have null data; without this check a null address would match one.
    if (data == nullptr)
        return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].data == data)
            return static_cast<int>(i);
    return -1;
}

int CBufferRegistry::indexOfBlock(void* block) const
{
    if (block == nullptr)
        return -1;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].block == block)
            return static_cast<int>(i);
    return -1;
}

} // namespace DSP
