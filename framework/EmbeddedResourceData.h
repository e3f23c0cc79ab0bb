// The resource archive packed at build time from the files under resources/RESOURCE2 and linked into the
// library (defined by the generated resources library).
#pragma once

namespace Norix {

const unsigned char* getEmbeddedResourceData();
unsigned getEmbeddedResourceSize();

}  // namespace Norix
