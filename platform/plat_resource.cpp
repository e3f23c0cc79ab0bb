/*
 * Keeps a process-wide table of data blocks, searched linearly under one mutex by module pointer
 * and name. The table stores the caller's data pointer without copying the bytes, so they must
 * outlive both the entry and the use of pointers returned by a find. Lock and table are
 * function-local statics built on first use, so registering from another source file's static
 * initialiser works.
 */
#include "platform/plat_resource.h"

#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace {

struct Block {
    const void* module;
    std::string name;
    const void* data;
    size_t size;
};

std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<Block>& registry()
{
    static std::vector<Block> blocks;
    return blocks;
}

}  // namespace

bool plat_resource_add(const void* module, const char* name, const void* data, size_t size)
{
    // Scanning stops after 256 bytes: a name of 255 passes, a longer one is refused.
    if (name == nullptr || strnlen(name, 256) > 255 || (data == nullptr && size > 0)) {
        return false;
    }
    std::lock_guard<std::mutex> guard(registryLock());
    try {
        for (Block& block : registry()) {
            if (block.module == module && block.name == name) {
                // Replacing changes the entry in place; pointers found earlier still lead to the
                // old bytes.
                block.data = data;
                block.size = size;
                return true;
            }
        }
        registry().push_back(Block{module, name, data, size});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void plat_resource_remove(const void* module, const char* name)
{
    if (name == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> guard(registryLock());
    auto& blocks = registry();
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (blocks[i].module == module && blocks[i].name == name) {
            blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

const void* plat_resource_find(const void* module, const char* name, size_t* size)
{
    if (size != nullptr) {
        *size = 0;
    }
    if (name == nullptr) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(registryLock());
    for (const Block& block : registry()) {
        if (block.module == module && block.name == name) {
            if (size != nullptr) {
                *size = block.size;
            }
            return block.data;
        }
    }
    return nullptr;
}
