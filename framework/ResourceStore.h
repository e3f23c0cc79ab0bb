// The resource store: at most one open archive of each version, reached through global functions. Each user
// opens the store, takes and releases what it needs and closes it again, all on its own thread.
//
// The store belongs to the thread that opened it until that thread closes it: an open from another thread waits
// until then, and the other functions answer as if nothing were open on any thread but the owner. So two effect
// instances may open it from two threads at once; they take turns.
#pragma once

namespace Norix {

struct CResourceEntry;
struct CResourceItem;

// [any thread] Opens blob as the current archive: a version-2 archive, read in place (blob must outlive it),
// when it starts with "RESOURCE"; otherwise a version-1 archive, copied. Reopening on the owning thread replaces
// the version-2 archive (the earlier one is closed first).
void openResourceArchive(const void* blob, int size);
// [any thread] Opens the archive embedded in the library.
void openEmbeddedResourceArchive();
// [owning thread] The content of the entry called name, or null with *size 0 when absent or unreadable (null
// with *size untouched when nothing is open). A version-2 buffer is new on every call: give it back with
// releaseResource; anything not given back is freed by closeResourceArchive. A version-1 pointer points into the
// archive and is never freed.
void* getResource(const char* name, unsigned* size);
// [owning thread] Frees a buffer that getResource returned from the version-2 archive; anything else is ignored.
void releaseResource(const void* data);
// [owning thread] Entries of the current archive (version 2 first, then version 1), or -1 when none is open.
int getResourceCount();
// [owning thread] The name of the entry at index (the one field of the entry record that callers read), or
// null out of range.
const char* getResourceEntry(int index);
// [owning thread] Closes both archives and frees everything they handed out; the store is free for other threads.
void closeResourceArchive();

}  // namespace Norix
