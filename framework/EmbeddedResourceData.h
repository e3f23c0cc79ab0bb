// The resource archive packed at build time from the files under resources/RESOURCE2. Final binaries (the plug-in
// library, the host, the test programs) link the packed archive, which registers itself here when the binary
// loads; libraries and build tools link none, and then the accessors answer null and 0.
#pragma once

namespace Norix {

// [static initialisation] Makes data (size bytes, living as long as the program) the embedded archive.
void registerEmbeddedResourceData(const unsigned char* data, unsigned size);
// [any thread] The registered archive, or null and 0.
const unsigned char* getEmbeddedResourceData();
unsigned getEmbeddedResourceSize();

}  // namespace Norix
