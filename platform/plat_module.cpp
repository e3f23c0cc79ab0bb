#include "platform/plat_module.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace {

// Set once while the module loads, before any other code can ask for it; read-only afterwards.
char gModulePath[PATH_MAX];

// Runs when the loader maps the module, while the folder that was current for the loader still is, so that a
// relative name the host gave the loader resolves as the loader resolved it.
[[gnu::constructor]] void findModulePath()
{
    Dl_info info{};
    const char* name = nullptr;
    if (dladdr(reinterpret_cast<void*>(&findModulePath), &info) != 0 && info.dli_fname != nullptr &&
        info.dli_fname[0] != '\0') {
        name = info.dli_fname;
    }
    char resolved[PATH_MAX];
    // The main program may be reported by its bare name (or not at all): the kernel knows its file.
    if (name == nullptr || strchr(name, '/') == nullptr) {
        ssize_t n = readlink("/proc/self/exe", resolved, sizeof(resolved) - 1);
        if (n > 0) {
            resolved[n] = '\0';
            memcpy(gModulePath, resolved, static_cast<size_t>(n) + 1);
        }
        return;
    }
    if (realpath(name, resolved) != nullptr) {
        strcpy(gModulePath, resolved);
    }
}

}  // namespace

bool plat_module_path(char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) {
        return false;
    }
    out[0] = '\0';
    size_t n = strlen(gModulePath);
    if (n == 0 || n >= capacity) {
        return false;
    }
    memcpy(out, gModulePath, n + 1);
    return true;
}
