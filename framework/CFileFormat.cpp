/*
 * Passes whole files to and from the core file functions, and runs a load callback over a file's
 * bytes while the format owns the buffer's release.
 */
#include "framework/CFileFormat.h"

#include <cstdlib>

#include "core/CoreFiles.h"

namespace Norix {

namespace {

// The base's protected destructor rules out a static CFileFormat object, so this empty subclass
// stands in.
class CPlainFileFormat final : public CFileFormat {};

}  // namespace

int CFileFormat::readFile(const char* path, void** data, int* size)
{
    if (data == nullptr || size == nullptr) {
        return 0;
    }
    return Core::readWholeFile(path, data, size) ? 1 : 0;
}

int CFileFormat::writeFile(const char* path, const void* data, int size)
{
    return Core::writeFile(path, data, size) ? 1 : 0;
}

const char* CFileFormat::getExtension()
{
    return ".none";
}

void CFileFormat::freeBuffer(const void* data)
{
    // Buffers must come from malloc; a subclass that allocates otherwise has to override this.
    free(const_cast<void*>(data));
}

int CFileFormatCppHeader::readFile(const char*, void**, int*)
{
    return 0;
}

int CFileFormatCppHeader::writeFile(const char*, const void*, int)
{
    return 0;
}

const char* CFileFormatCppHeader::getExtension()
{
    return ".h";
}

CFileFormat* getPlainFileFormat()
{
    static CPlainFileFormat format;
    return &format;
}

int loadFileThrough(CFileFormat* format, const char* path, int notRead,
                    int (*load)(void* context, const void* data, int size), void* context)
{
    if (format == nullptr) {
        return notRead;
    }
    void* data = nullptr;
    int size = 0;
    format->readFile(path, &data, &size);
    // The null start value signals failure here, not readFile's result.
    if (data == nullptr) {
        return notRead;
    }
    int result = load(context, data, size);
    // The bytes end here, so load must copy what it keeps.
    format->freeBuffer(data);
    return result;
}

}  // namespace Norix
