// The VST 2.4 entry point of the library. The build exports it as "VSTPluginMain" and, under a second name, as
// "main" for older hosts.
#include "adapters/vst2/NorixVST.h"

#include <new>

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    // [main thread] A host that answers its version query with 0 gets no effect.
    if (host == nullptr || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    try {
        NorixVST* wrapper = new (std::nothrow) NorixVST(host);
        if (wrapper == nullptr)
            return nullptr;
        if (!wrapper->hasEffect()) {
            // The effect could not be made: no half-built plug-in for the host.
            delete wrapper;
            return nullptr;
        }
        return wrapper->getAeffect();
    } catch (...) {
        return nullptr;
    }
}
