// The reference-counted base of every object the AAX stand-in hands to a host (effect-parameters and GUI
// objects). An object starts with one reference, owned by whoever created it; the last Release deletes it. The
// module can be unloaded while no such object is alive.
#pragma once

#include <atomic>
#include <cstdint>

class CACFUnknown {
public:
    CACFUnknown();
    virtual ~CACFUnknown();
    CACFUnknown(const CACFUnknown&) = delete;
    CACFUnknown& operator=(const CACFUnknown&) = delete;

    // [any thread] The new reference count.
    uint32_t AddRef();
    // [any thread] The new reference count; 0 means the object is gone.
    uint32_t Release();

    // [any thread] Objects of this module alive right now.
    static int32_t LiveObjects();

private:
    std::atomic<uint32_t> references_{1};
};
