// File formats that read and write a whole file wrapping one opaque chunk. The plain form: the file is the chunk.
//
// readFile returns a new buffer that the caller releases with freeBuffer of the same object; on any failure the
// outputs are left untouched and the caller sees its own (null) pointer. writeFile replaces the file only once
// the new one is complete; an existing file survives a failed write.
#pragma once

namespace Norix {

class CFileFormat {
public:
    // [any thread] 1 with *data and *size set when a chunk was read, 0 otherwise.
    virtual int readFile(const char* path, void** data, int* size);
    // [any thread] 1 when the whole file was written, 0 otherwise (the old file, if any, is then unchanged).
    virtual int writeFile(const char* path, const void* data, int size);
    virtual const char* getExtension();  // ".none"
    virtual void freeBuffer(const void* data);  // null is ignored

protected:
    ~CFileFormat() = default;
};

// Only names the extension of the resource-archive header export; reads and writes nothing.
class CFileFormatCppHeader : public CFileFormat {
public:
    int readFile(const char* path, void** data, int* size) override;
    int writeFile(const char* path, const void* data, int size) override;
    const char* getExtension() override;  // ".h"
};

// The plain form as an object, for callers that want whole files.
CFileFormat* getPlainFileFormat();

// Reads path through format and hands the bytes to load(context, data, size), releasing them afterwards.
// Returns load's result, or notRead when there is no format or nothing was read.
int loadFileThrough(CFileFormat* format, const char* path, int notRead,
                    int (*load)(void* context, const void* data, int size), void* context);

// The same for a container with load(data, size): its result, or notRead.
template <typename Container>
int loadFileThrough(CFileFormat* format, const char* path, int notRead, Container* container)
{
    return loadFileThrough(format, path, notRead, [](void* self, const void* data, int size) {
        return static_cast<Container*>(self)->load(data, size);
    }, container);
}

// Builds a container's block (build(&block) gives its length) and writes it to path through format: 0 when the
// file was written, 1 otherwise (nothing is built without a format).
template <typename Container>
int saveFileThrough(CFileFormat* format, const char* path, Container* container)
{
    if (format == nullptr) {
        return 1;
    }
    void* block = nullptr;
    int length = container->build(&block);
    return format->writeFile(path, block, length) == 1 ? 0 : 1;
}

}  // namespace Norix
