/*
 * Gives the process one shared place for resource lookups, guarded by ownership rather than by a
 * lock held throughout. Opening waits until no other thread owns the store, records the caller as
 * owner and fills one of two archive slots according to the first bytes of the blob. Lookups and
 * releases check that ownership under the mutex, then use the archives without it. Closing empties
 * both slots, gives up ownership and wakes the waiting threads.
 */
#include "framework/ResourceStore.h"

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include "framework/CResourceArchive.h"
#include "framework/CResourceArchive2.h"
#include "framework/EmbeddedResourceData.h"

namespace Norix {

namespace {

// The mutex guards owned and owner; the archive pointers are guarded by ownership itself. owner
// means something only while owned is true, as closing leaves the old id in place.
struct Store {
    std::mutex mutex;
    std::condition_variable released;
    bool owned = false;
    std::thread::id owner;
    CResourceArchive* archive1 = nullptr;
    CResourceArchive2* archive2 = nullptr;
};

Store& store()
{
    static Store instance;
    return instance;
}

// True when the calling thread holds the store. Only the owner touches the archives, so after this check the
// owner may use them without holding the mutex.
bool callerOwnsStore()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.owned && s.owner == std::this_thread::get_id();
}

// The archive a final binary registered (constant-initialised, so registration at static initialisation is safe).
const unsigned char* g_embeddedData = nullptr;
unsigned g_embeddedSize = 0;

}  // namespace

void registerEmbeddedResourceData(const unsigned char* data, unsigned size)
{
    g_embeddedData = data;
    g_embeddedSize = data != nullptr ? size : 0;
}

const unsigned char* getEmbeddedResourceData()
{
    return g_embeddedData;
}

unsigned getEmbeddedResourceSize()
{
    return g_embeddedSize;
}

void openResourceArchive(const void* blob, int size)
{
    Store& s = store();
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        const std::thread::id me = std::this_thread::get_id();
        // Ownership is a flag, not a count: the owner passes straight through when it opens again,
        // and one close then frees the store however often it was opened.
        s.released.wait(lock, [&] { return !s.owned || s.owner == me; });
        s.owned = true;
        s.owner = me;
    }
    // The caller owns the store from here on even when there is nothing to open, so it still has
    // to close it or other threads keep waiting.
    if (blob == nullptr || size < 0) {
        return;
    }
    if (size >= 8 && memcmp(blob, "RESOURCE", 8) == 0) {
        delete s.archive2;
        s.archive2 = new CResourceArchive2(blob, size);
        return;
    }
    if (s.archive1 == nullptr) {
        s.archive1 = new CResourceArchive();
    }
    s.archive1->clear();
    s.archive1->load(blob, size);  // works on its own copy; the blob is not changed
}

void openEmbeddedResourceArchive()
{
    openResourceArchive(getEmbeddedResourceData(), static_cast<int>(getEmbeddedResourceSize()));
}

void* getResource(const char* name, unsigned* size)
{
    if (name == nullptr || !callerOwnsStore()) {
        return nullptr;
    }
    Store& s = store();
    void* result = nullptr;
    if (s.archive1 != nullptr) {
        void* data = nullptr;
        int length = s.archive1->findEntry(name, &data);
        if (size != nullptr) {
            *size = static_cast<unsigned>(length);
        }
        result = data;
    }
    if (s.archive2 != nullptr) {
        unsigned length = 0;
        // Replaces the version-1 answer even when this lookup finds nothing: with both archives
        // open, version 2 alone decides.
        result = s.archive2->loadEntry(name, &length);
        if (size != nullptr) {
            *size = result != nullptr ? length : 0;
        }
    }
    return result;
}

void releaseResource(const void* data)
{
    if (data == nullptr || !callerOwnsStore()) {
        return;
    }
    Store& s = store();
    if (s.archive2 != nullptr) {
        s.archive2->release(data);
    }
}

int getResourceCount()
{
    if (!callerOwnsStore()) {
        return -1;
    }
    Store& s = store();
    if (s.archive2 != nullptr) {
        return s.archive2->getEntryCount();
    }
    if (s.archive1 != nullptr) {
        return s.archive1->getEntryCount();
    }
    return -1;
}

const char* getResourceEntry(int index)
{
    if (!callerOwnsStore()) {
        return nullptr;
    }
    Store& s = store();
    if (s.archive2 != nullptr) {
        CResourceEntry* entry = s.archive2->getEntry(index);
        return entry != nullptr ? entry->name : nullptr;
    }
    if (s.archive1 != nullptr) {
        CResourceItem* item = s.archive1->getEntry(index);
        return item != nullptr ? item->name : nullptr;
    }
    return nullptr;
}

void closeResourceArchive()
{
    if (!callerOwnsStore()) {
        return;
    }
    Store& s = store();
    // The archives go while the thread still owns the store; giving up ownership first would let
    // another thread open it and use pointers about to be deleted.
    delete s.archive2;
    delete s.archive1;
    s.archive2 = nullptr;
    s.archive1 = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.owned = false;
    }
    s.released.notify_all();
}

}  // namespace Norix
