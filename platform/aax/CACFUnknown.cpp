/*
 * Counts references per object and live objects per module with atomics, so threads can take and
 * drop references without a lock.
 */
#include "platform/aax/CACFUnknown.h"

namespace {
std::atomic<int32_t> g_liveObjects{0};
} // namespace

CACFUnknown::CACFUnknown()
{
    g_liveObjects.fetch_add(1, std::memory_order_relaxed);
}

CACFUnknown::~CACFUnknown()
{
    g_liveObjects.fetch_sub(1, std::memory_order_relaxed);
}

uint32_t CACFUnknown::AddRef()
{
    return references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t CACFUnknown::Release()
{
    // Acquire-release makes other holders' earlier writes visible before the delete.
    const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

int32_t CACFUnknown::LiveObjects()
{
    return g_liveObjects.load(std::memory_order_relaxed);
}
