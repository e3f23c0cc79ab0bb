// The core file object: reads and writes a file on disk, or a block of the caller's bytes in memory, with the
// same operations and one byte position. Every byte that passes through it can be XOR-scrambled with a 128-byte
// key indexed by the byte's position, so a scrambled file reads back with the same key from any offset. The same
// object reads ZIP archives (from a file, memory or a module's data block; see the archive section below).
//
// Path and name arguments are printf-style formats followed by their arguments; '\\' in a path is read as '/'.
// Formatted paths of up to 4095 bytes are supported; longer ones are refused.
//
// An object is used by one thread at a time; different objects may live on different threads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct PlatFile;

namespace Core {

struct CZipEntry;

// Open flags.
constexpr int kFastFileShareRead = 1;    // others may read the file while it is open (without it: exclusive)
constexpr int kFastFileWrite = 2;        // writing: a missing file is created, an existing one cut to length zero
constexpr int kFastFileRandomAccess = 4; // access hint
constexpr int kFastFileKeepExisting = 8; // with kFastFileWrite: the file keeps its bytes, writing starts at byte 0

// Error codes of getError.
constexpr int kFastFileNoError = 0;
constexpr int kFastFileOpenFailed = 1;
constexpr int kFastFileArchiveWalkFailed = 2;

// Origins of seek.
constexpr int kFastFileSeekStart = 0;
constexpr int kFastFileSeekCurrent = 1;
constexpr int kFastFileSeekEnd = 2;

class CFastFile {
public:
    CFastFile();
    ~CFastFile();  // closes a file that is still open
    CFastFile(const CFastFile&) = delete;
    CFastFile& operator=(const CFastFile&) = delete;

    // Releases the file and any archive listing; error becomes 0. Harmless on a closed object.
    void close();
    // True when a file was opened. A path naming a folder is not opened, nor, for reading, anything but a regular file
    // (a FIFO, a socket or a device is refused at once; see plat_file_open). On failure: error 1, size all bits set.
    // Sharing follows the flags among the program's own file objects: a file open for writing, or open without
    // kFastFileShareRead, cannot be opened a second time until it is closed.
    bool open(const char* pathFormat, int flags, ...) __attribute__((format(printf, 2, 4)));
    // Works on the caller's bytes in place; they are never freed or grown. Always true.
    bool openMemory(void* data, uint64_t size);

    uint64_t read(void* buffer, uint64_t count);          // bytes read
    // Bytes written; fewer than count is a failed write. The caller's bytes are never changed, scrambled or not.
    uint64_t write(const void* data, uint64_t count);
    uint64_t getSize() const;                             // all bits set when closed
    int getError() const { return error_; }
    bool isOpen() const { return file_ != nullptr || data_ != nullptr; }

    // Moves the position: offset from the start, the current position or the end (kFastFileSeek*). In memory
    // mode the target must lie within 0 to the size (the end itself included). False, and the position as it
    // was, when the target is refused or the object is closed.
    bool seek(int64_t offset, int origin);
    uint64_t getPosition() const { return position_; }

    // Reads a whole file into a new malloc'd buffer with a terminating zero byte (not counted in *outSize),
    // unscrambled when a key is set. Null when the file cannot be opened or read completely; *outSize is then 0.
    void* readWholeFile(const char* pathFormat, uint64_t* outSize, ...) __attribute__((format(printf, 2, 4)));
    // Writes data (scrambled when a key is set) as the whole file: a temporary file beside it is written, checked
    // and renamed into place, so the old file stays as it was unless every byte was written. Returns the bytes
    // written: size on success, 0 on any failure. With freeData, data is freed in every case.
    uint64_t writeWholeFile(const char* pathFormat, const void* data, uint64_t size, bool freeData, ...)
        __attribute__((format(printf, 2, 6)));
    // The data block called name of module (see platform/plat_resource.h), or null with *outSize 0. The bytes
    // belong to the module; the object is left closed.
    const void* loadResource(const void* module, const char* nameFormat, uint64_t* outSize, ...)
        __attribute__((format(printf, 3, 5)));

    // Scrambling. A seed of 0 turns scrambling off and leaves the key as it was; any other seed turns it on with
    // a key expanded from the seed (most significant byte first; the swapped form starts from the seed with its
    // bytes reversed). Opening and closing keep the key.
    void setScrambleKey(uint32_t seed);
    void setScrambleKeySwapped(uint32_t seed);
    bool isScrambled() const { return scrambled_ != 0; }
    const uint8_t* getScrambleKey() const { return key_; }
    // XORs data[i] with key[(position + i) & 127] when scrambling is on; the same call scrambles and unscrambles.
    void scrambleBuffer(void* data, uint64_t count, uint64_t position) const;

    // ---- ZIP archives (read only) -----------------------------------------------------------------------------
    // Each opener closes the object first and returns the head of the list of usable entries (stored or deflated,
    // not encrypted, version 2.0 or lower), or null when the archive cannot be read or holds none. The entries
    // belong to the object and stay valid until it is closed or opens something else.

    // A file: walked record by record; when that fails, listed through minizip from its central directory.
    CZipEntry* openArchive(const char* pathFormat, ...) __attribute__((format(printf, 2, 3)));
    // The caller's bytes, read in place (they must outlive the archive and are never written).
    CZipEntry* openArchiveMemory(const void* data, uint64_t size);
    // A module's data block (loadResource).
    CZipEntry* openArchiveResource(const void* module, const char* nameFormat, ...)
        __attribute__((format(printf, 3, 4)));
    // Walks the local records from the current position. True when an end-of-central-directory record was
    // reached; on false the object is closed with error 2.
    bool scanArchive();
    // Lists the open archive through minizip (folders and empty files left out). Always true; the list is empty
    // when minizip cannot read the archive either.
    bool scanArchiveWithLibrary();
    CZipEntry* getEntries() const { return entries_; }

    // The entry's content in a new malloc'd buffer (the caller frees it), or null with *outSize 0 when it cannot
    // be read or does not inflate to exactly its announced size.
    void* readEntry(const CZipEntry* entry, uint64_t* outSize);
    // As readEntry for the first entry whose name equals the formatted name byte for byte, or, when it begins
    // with '#', whose whole name the regular expression after the '#' matches. Throws CRegexParseException when
    // that expression does not compile.
    void* readEntryByName(const char* nameFormat, uint64_t* outSize, ...) __attribute__((format(printf, 2, 4)));
    // True when some entry is called name (one leading '/' ignored).
    bool hasEntry(const char* name) const;
    // Appends, in archive order, the names of the non-empty entries that begin with prefix (null or "" for all;
    // one leading '/' ignored).
    void listEntryNames(std::vector<std::string>& list, const char* prefix) const;
    uint64_t getTotalUncompressedSize() const;
    // Streams the entry's content into outputPath (taken literally, not a format), reporting the fraction done
    // after each block. The file is written beside its target and renamed into place only when complete.
    // 0 on success; -1 no entry or a failed write; -2 archive not open; -3 output cannot be opened, or data
    // corrupt, truncated or of the wrong length; -4 out of memory in zlib; another zlib code when inflation
    // cannot start.
    int extractEntryToFile(const CZipEntry* entry, const char* outputPath, std::function<void(float)> progress);
    // Writes every entry whose name (or, with flatten, its part after the last '/') the regular expression
    // pattern matches as a whole into folder; without flatten a folder entry creates its folder. Names that are
    // absolute or hold a ".." component are never written. Returns the number of entries written in full.
    // Throws CRegexParseException when the pattern does not compile.
    unsigned extractAll(const char* folder, const char* pattern, bool flatten);

private:
    bool openPath(const char* path, int flags);
    void freeEntries();
    bool walkFailed();
    static unsigned long ioRead(void* opaque, void* stream, void* buffer, unsigned long count);
    static long ioSeek(void* opaque, void* stream, uint64_t offset, int origin);
    friend struct ZipCallbacks;

    PlatFile* file_ = nullptr;
    uint8_t* data_ = nullptr;
    uint64_t position_ = 0;
    uint64_t size_ = 0;
    uint8_t scrambled_ = 0;
    uint8_t key_[128] = {};
    CZipEntry* entries_ = nullptr;
    CZipEntry* pendingEntries_ = nullptr;
    int error_ = kFastFileNoError;
    bool readOnly_ = false;  // memory that must not be written (archives, module data)
};

// True when the path names an existing folder; one trailing separator is ignored.
bool isFolder(const char* path);

// Appends the name of every entry of folder (hidden ones included) in the system's order: "/." and "/.." first,
// folders with a leading '/'. A folder that cannot be read adds nothing.
void listFolderEntries(const char* folder, std::vector<std::string>& list);
// Appends the entries of folder and of its sub-folders down to maxDepth levels below it (negative: all; 0: the
// folder alone), each as its path relative to folder: "a.txt", "/sub", "/sub/b.txt", "/sub/deep". "." and ".."
// are left out, and a symbolic link to a folder is listed but not entered.
void listFolderTree(const char* folder, std::vector<std::string>& list, int maxDepth);

}  // namespace Core
