/*
 * Two faces share one lazy load: getFontData and getName go through selectedFace, which calls load
 * before it looks at the style. The load copies the font files out of the resource archive, so the
 * descriptions own their bytes and no archive stays open. The pointers handed out belong to the
 * description and end with it.
 */
#include "toolkit/drawing/CFontDesc.h"

#include "framework/CResourceArchive2.h"
#include "framework/EmbeddedResourceData.h"

#include <cstdlib>
#include <cstring>

namespace Vesto {

namespace {

// A copy of the entry's bytes the description owns, or null.
unsigned char* loadEntry(Norix::CResourceArchive2& archive, const char* name, int& size)
{
    size = 0;
    unsigned bytes = 0;
    void* entry = archive.loadEntry(name, &bytes);
    if (entry == nullptr || bytes == 0 || bytes > 0x7fffffffu) {
        archive.release(entry);
        return nullptr;
    }
    // The copy outlives the archive's own buffer, which is released below whether or not malloc
    // succeeded.
    auto* copy = static_cast<unsigned char*>(malloc(bytes));
    if (copy != nullptr) {
        memcpy(copy, entry, bytes);
        size = static_cast<int>(bytes);
    }
    archive.release(entry);
    return copy;
}

CFontDesc g_defaultFont("arial.ttf", "arialbd.ttf", 2);
CFontDesc g_grayFont("arial.ttf", "arialbd.ttf", 1);

} // namespace

CFontDesc* const defaultFont = &g_defaultFont;
CFontDesc* const grayFont = &g_grayFont;

CFontDesc::CFontDesc(const char* regular, const char* bold, int cacheType, double initialSize)
    : size(initialSize), glyphCacheType(cacheType), regularFile(regular), boldFile(bold)
{
}

CFontDesc::~CFontDesc()
{
    free(regularFace.data);
    // After a load that shared one file both faces hold the same pointer, so freeing it here too
    // would free it twice.
    if (!boldFace.sharesData)
        free(boldFace.data);
    regularFace = CFontFace();
    boldFace = CFontFace();
}

void CFontDesc::load(const void* blob, int blobSize)
{
    // An early return inside still counts as the one run, so a blob that yields nothing is not
    // tried again.
    std::call_once(loaded, [&] {
        if (blob == nullptr) {
            blob = Norix::getEmbeddedResourceData();
            blobSize = static_cast<int>(Norix::getEmbeddedResourceSize());
        }
        if (blob == nullptr || blobSize <= 0)
            return;
        Norix::CResourceArchive2 archive(blob, blobSize);
        if (regularFile != nullptr) {
            regularFace.data = loadEntry(archive, regularFile, regularFace.dataSize);
            regularFace.name = regularFile;
            regularFace.sharesData = true;
        }
        // With "arial.ttf" given for both, the bold face becomes a copy of the regular one,
        // pointer included, and is marked as sharing.
        if (boldFile == nullptr || (regularFile != nullptr && strcmp(boldFile, regularFile) == 0)) {
            boldFace = regularFace;
            boldFace.sharesData = true;
        } else {
            boldFace.data = loadEntry(archive, boldFile, boldFace.dataSize);
            boldFace.name = boldFile;
            boldFace.sharesData = false;
        }
    });
}

const CFontDesc::CFontFace& CFontDesc::selectedFace()
{
    load();
    return style == 1 ? boldFace : regularFace;
}

void CFontDesc::getFontData(const void*& data, int& dataSize)
{
    const CFontFace& face = selectedFace();
    data = face.data;
    dataSize = face.data != nullptr ? face.dataSize : 0;
}

const char* CFontDesc::getName()
{
    const CFontFace& face = selectedFace();
    // The name falls back to the constructor's file name when the load ended before the face was
    // filled in.
    return face.name != nullptr ? face.name : (style == 1 ? boldFile : regularFile);
}

} // namespace Vesto
