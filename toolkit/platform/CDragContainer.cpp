/*
 * Copies what a platform drag carries and hands it out item by item. The constructor fixes the
 * data and the count, first rewinds nextIndex and next advances it, and both return the single
 * itemBuffer, so each call that has data invalidates the pointer returned before.
 */
#include "toolkit/platform/CDragContainer.h"

#include "platform/plat_window.h"

#include <cstdlib>
#include <cstring>

namespace Vesto {

CDragContainer::CDragContainer(const PlatDropData* data)
{
    if (data == nullptr)
        return;
    hasData = true;
    paths = data->paths;
    hasText = data->hasText;
    text = data->text;
    // Files win over text: a drag carrying both counts and hands out only its paths, as getType
    // tests them first too.
    if (!paths.empty())
        count = static_cast<int32_t>(paths.size());
    else if (hasText)
        count = 1;
}

CDragContainer::~CDragContainer()
{
    free(itemBuffer);
}

int32_t CDragContainer::getType(int32_t) const
{
    if (!hasData)
        return kError;
    if (!paths.empty())
        return kFile;
    if (hasText)
        return kText;
    return kUnknown;
}

void* CDragContainer::first(int32_t& size, int32_t& type)
{
    nextIndex = 0;
    return next(size, type);
}

void* CDragContainer::next(int32_t& size, int32_t& type)
{
    if (!hasData) {
        type = kError;
        return nullptr;
    }
    free(itemBuffer);
    itemBuffer = nullptr;
    size = 0;
    type = getType(0);
    if (type == kFile) {
        const int32_t i = nextIndex++;
        // Past the last path the answer is null with size 0, and stays so until first rewinds.
        if (i < 0 || i >= static_cast<int32_t>(paths.size()))
            return nullptr;
        const std::string& path = paths[static_cast<size_t>(i)];
        itemBuffer = static_cast<char*>(malloc(path.size() + 1));
        if (itemBuffer == nullptr)
            return nullptr;
        memcpy(itemBuffer, path.c_str(), path.size() + 1);
        size = static_cast<int32_t>(path.size());
        return itemBuffer;
    }
    if (type == kText) {
        // There is one text item, so only index 0 yields it.
        if (nextIndex++ != 0)
            return nullptr;
        // As the clipboard holds a text: its bytes and a terminator; one more zero keeps the item terminated
        // whatever the bytes are.
        const size_t n = text.size() + 1;
        // For "abc", n is 4, five zeroed bytes are allocated and size reports 4; a file path "abc"
        // reports 3.
        itemBuffer = static_cast<char*>(calloc(n + 1, 1));
        if (itemBuffer == nullptr)
            return nullptr;
        memcpy(itemBuffer, text.data(), text.size());
        size = static_cast<int32_t>(n);
        return itemBuffer;
    }
    return nullptr;
}

} // namespace Vesto
