// The items dragged over the editor window, handed to the frame's drag operations by the window's drop target:
// dropped files as UTF-8 paths, or one dropped text. All items of a drag have one type. The container keeps the
// data of the item it handed out last; a view that wants to keep an item copies it.
#pragma once

#include "toolkit/base/CBaseObject.h"

#include <cstdint>
#include <string>
#include <vector>

struct PlatDropData;

namespace Vesto {

class CDragContainer : public CBaseObject {
public:
    enum ItemType : int32_t { kFile = 0, kText = 1, kUnknown = -1, kError = -2 };

    // Takes a copy of what is dragged (null: no data, every item an error).
    explicit CDragContainer(const PlatDropData* data);
    ~CDragContainer() override;
    CDragContainer(const CDragContainer&) = delete;
    CDragContainer& operator=(const CDragContainer&) = delete;

    // The first item (from the start again) and the ones after it: a NUL-terminated buffer, its size and type, or
    // null at the end. A file item is the whole path of any length (size: its length); the text item is the text
    // as a terminated block (size: its bytes with the terminator).
    virtual void* first(int32_t& size, int32_t& type);
    virtual void* next(int32_t& size, int32_t& type);
    // The type of every item (the index is not looked at): files, text, kUnknown for neither, kError without data.
    virtual int32_t getType(int32_t index) const;
    // Files dropped, 1 for a text, 0 otherwise.
    virtual int32_t getCount() const { return count; }

private:
    bool hasData = false;
    std::vector<std::string> paths;
    bool hasText = false;
    std::string text;
    int32_t count = 0;
    int32_t nextIndex = 0;
    char* itemBuffer = nullptr;
};

} // namespace Vesto
