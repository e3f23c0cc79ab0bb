#include "toolkit/base/CBaseObject.h"

namespace Vesto {

int CBaseObject::notify(CBaseObject*, const char*)
{
    return 0;
}

int CBaseObject::forget()
{
    // The decision rests on the value this decrement produced, so exactly one forget deletes.
    const int32_t left = referenceCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left > 0)
        return left;
    if (left == 0) {
        delete this;
        return 0;
    }
    // A forget too many: the last reference was already given up. Nothing is deleted twice.
    referenceCount.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void CBaseObject::remember()
{
    referenceCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace Vesto
