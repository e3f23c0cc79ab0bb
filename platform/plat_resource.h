// Named read-only data blocks of a module, in place of the original platform's RCDATA resources. A module (any
// pointer that names it; null is a module like any other) registers its blocks, usually while it loads, and
// code finds them by module and name. Tests register blocks of their own and remove them again.
#pragma once

#include <cstddef>

// [any thread] Makes data (size bytes that live until removed) the block called name of module. A block of the
// same module and name is replaced. False when name is null or too long (255 bytes) or memory runs out.
bool plat_resource_add(const void* module, const char* name, const void* data, size_t size);
// [any thread] Removes the block; an unknown one is ignored.
void plat_resource_remove(const void* module, const char* name);
// [any thread] The block's bytes and size (names compare byte for byte), or null with *size 0.
const void* plat_resource_find(const void* module, const char* name, size_t* size);
