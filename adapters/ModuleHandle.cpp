#include "adapters/ModuleHandle.h"

#include <dlfcn.h>

void* moduleHandle = nullptr;

bool dllProcessAttach(void* handle, int reason)
{
    if (reason == 1)
        moduleHandle = handle;
    return true;
}

namespace {

// Runs when the library is loaded, after the static initialisers of this file.
__attribute__((constructor)) void attachModule()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&dllProcessAttach), &info) != 0)
        dllProcessAttach(info.dli_fbase, 1);
}

} // namespace
