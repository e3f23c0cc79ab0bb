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

}  // namespace Norix
