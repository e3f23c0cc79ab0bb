// The archive packed from resources/RESOURCE2 at build time, behind the framework's accessors.
#include "framework/EmbeddedResourceData.h"

namespace {
#include "RESOURCE2.h"
}  // namespace

namespace Norix {

const unsigned char* getEmbeddedResourceData()
{
    return kResource;
}

unsigned getEmbeddedResourceSize()
{
    return kResource_size;
}

}  // namespace Norix
