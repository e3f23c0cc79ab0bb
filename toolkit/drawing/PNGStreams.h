// The sources a PNG bitmap is decoded from, read the same way through IVestoPNGStream: an entry of the open
// resource archive, a named data block of the library's module (type "PNG"), or a file. libpng's read callback
// asks the stream for the next n bytes whenever it wants more.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace Vesto {

class IVestoPNGStream {
public:
    // Copies the next n bytes into dst and advances. False, copying nothing (memory streams) or what there was
    // (the file stream), when fewer than n bytes remain: the decoder then stops with an error.
    virtual bool read(void* dst, size_t n) = 0;

protected:
    ~IVestoPNGStream() = default;
};

// The module whose "PNG" data blocks PNGResourceStream reads (platform/plat_resource.h); the library registers
// its blocks under this token. Null (the default) is a module like any other.
void setPngResourceModule(const void* module);
const void* getPngResourceModule();

} // namespace Vesto

// Bytes in memory that the stream does not own (the base of the two memory streams).
class PNGMemoryStream : public Vesto::IVestoPNGStream {
public:
    // Copies n bytes from the current position when that many remain, else nothing (the position stays).
    bool read(void* dst, size_t n) override;
    uint32_t getPosition() const { return position; }
    uint32_t getSize() const { return size; }

protected:
    const unsigned char* data = nullptr;
    uint32_t position = 0;
    uint32_t size = 0;
};

// An entry of the open resource archive (framework/ResourceStore.h); its buffer is given back on destruction.
class PNGNewResourceStream : public PNGMemoryStream {
public:
    PNGNewResourceStream() = default;
    ~PNGNewResourceStream();
    PNGNewResourceStream(const PNGNewResourceStream&) = delete;
    PNGNewResourceStream& operator=(const PNGNewResourceStream&) = delete;
    // True when the entry exists and is not empty.
    bool open(const char* name);
};

// Which module data block: by number (looked up as "#<number>") or by name, both of type "PNG".
struct ResourceRef {
    int32_t byName = 0;
    uint16_t id = 0;
    const char16_t* name = nullptr;
};

// A "PNG" data block of the library's module (getPngResourceModule); the bytes stay the module's.
class PNGResourceStream : public PNGMemoryStream {
public:
    // False when the block is missing (the position stays 0).
    bool open(const ResourceRef& resource);
    // The block name a reference is looked up under: "PNG/#<id>" or "PNG/<name as UTF-8>". False when it does not
    // fit in capacity bytes.
    static bool blockName(const ResourceRef& resource, char* out, size_t capacity);
};

// A file read with the C run time; closed on destruction.
class PNGFileStream : public Vesto::IVestoPNGStream {
public:
    PNGFileStream() = default;
    ~PNGFileStream();
    PNGFileStream(const PNGFileStream&) = delete;
    PNGFileStream& operator=(const PNGFileStream&) = delete;
    bool open(const char* path);
    bool read(void* dst, size_t n) override;

private:
    FILE* file = nullptr;
};
