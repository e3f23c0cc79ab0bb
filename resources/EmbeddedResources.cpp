// The archive packed from resources/RESOURCE2 at build time. Linked into final binaries only; it registers itself
// with the framework's resource store when the binary loads.
#include "framework/EmbeddedResourceData.h"

namespace {
#include "RESOURCE2.h"

struct Registration {
    Registration() { Norix::registerEmbeddedResourceData(kResource, kResource_size); }
};
const Registration g_registration;
}  // namespace
