/*
 * Feeds PNG bytes to a decoder from an archive entry, a module block or a file. A stream has to be
 * opened before read can deliver anything. The two memory streams share one bounds-checked read
 * and differ in ownership: the archive entry is given back, the module block is only pointed at.
 */
#include "toolkit/drawing/PNGStreams.h"

#include "core/CoreUnicode.h"
#include "framework/ResourceStore.h"
#include "platform/plat_resource.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace Vesto {

namespace {

std::atomic<const void*> g_pngModule{nullptr};

} // namespace

void setPngResourceModule(const void* module)
{
    // Release here pairs with the acquire in the getter: a thread that sees the token also sees
    // what was written before it was set.
    g_pngModule.store(module, std::memory_order_release);
}

const void* getPngResourceModule()
{
    return g_pngModule.load(std::memory_order_acquire);
}

} // namespace Vesto

bool PNGMemoryStream::read(void* dst, size_t n)
{
    // Testing n against size first keeps size - n from wrapping. With size 100 and position 90, 10
    // bytes pass and 20 fail.
    if (data == nullptr || n > size || position > size - n)
        return false;
    if (n > 0)
        memcpy(dst, data + position, n);
    position += static_cast<uint32_t>(n);
    return true;
}

PNGNewResourceStream::~PNGNewResourceStream()
{
    if (data != nullptr)
        Norix::releaseResource(data);
}

bool PNGNewResourceStream::open(const char* name)
{
    if (data != nullptr)
        Norix::releaseResource(data);
    data = nullptr;
    position = size = 0;
    unsigned bytes = 0;
    void* entry = name != nullptr ? Norix::getResource(name, &bytes) : nullptr;
    data = static_cast<const unsigned char*>(entry);
    size = data != nullptr ? bytes : 0;
    // An empty entry reports failure but data stays set, so its buffer is still released later.
    return data != nullptr && size != 0;
}

bool PNGResourceStream::blockName(const ResourceRef& resource, char* out, size_t capacity)
{
    int written = 0;
    if (resource.byName == 0) {
        written = snprintf(out, capacity, "PNG/#%u", static_cast<unsigned>(resource.id));
    } else {
        if (resource.name == nullptr)
            return false;
        char* utf8 = Core::wideToUtf8(resource.name, nullptr);
        if (utf8 == nullptr)
            return false;
        written = snprintf(out, capacity, "PNG/%s", utf8);
        Core::freeString(utf8);
    }
    // snprintf returns the full length wanted, so a value of capacity or more means the name was
    // cut off.
    return written > 0 && static_cast<size_t>(written) < capacity;
}

bool PNGResourceStream::open(const ResourceRef& resource)
{
    char name[256];
    if (!blockName(resource, name, sizeof(name)))
        return false;
    size_t bytes = 0;
    const void* block = plat_resource_find(Vesto::getPngResourceModule(), name, &bytes);
    // The stream counts in 32 bits, so a larger block is refused instead of having its size
    // truncated.
    if (block == nullptr || bytes > 0xffffffffu)
        return false;
    data = static_cast<const unsigned char*>(block);
    size = static_cast<uint32_t>(bytes);
    position = 0;
    return true;
}

PNGFileStream::~PNGFileStream()
{
    if (file != nullptr)
        fclose(file);
}

bool PNGFileStream::open(const char* path)
{
    if (file != nullptr)
        fclose(file);
    file = path != nullptr ? fopen(path, "rb") : nullptr;
    return file != nullptr;
}

bool PNGFileStream::read(void* dst, size_t n)
{
    if (file == nullptr)
        return false;
    // A short read counts as failure, though the bytes obtained are already in dst and the file
    // position has moved.
    return fread(dst, 1, n, file) == n;
}
