// The ZIP reader of CFastFile: a walk over the local records of an archive, a listing through minizip for the
// archives the walk cannot read, and entry reads through zlib's raw inflate. Every byte is read through the file
// object, so a scrambled archive reads correctly once the key is set.
#include "core/CoreFastFile.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unzip.h>
#include <zlib.h>

#include "core/CoreDirectory.h"
#include "core/CorePath.h"
#include "core/CoreRegex.h"
#include "core/CoreSafeFileWriter.h"
#include "core/CoreZipEntry.h"
#include "platform/plat_file.h"
#include "platform/plat_resource.h"

namespace Core {

namespace {

// Signatures are written as readNumber returns them, low byte first: the bytes 50 4B 03 04 read as
// 0x04034B50.
constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kDataDescriptor = 0x08074B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kEndOfCentralDirectory = 0x06054B50;
// One byte of the name array is kept for the terminator, so the longest usable name is 2051 - 1 =
// 2050 bytes.
constexpr size_t kMaxNameLength = sizeof(CZipEntry::name) - 1;
constexpr size_t kBlockSize = 16384;

// Deflate never expands more than 1032 to 1; an entry announcing more is corrupt (and would be a huge allocation).
bool plausibleInflatedSize(uint64_t compressed, uint64_t uncompressed)
{
    // Both sizes come from 32-bit fields, so the product cannot overflow 64 bits. The constant
    // leaves slack for tiny entries: 10 compressed bytes may announce up to 10 * 1032 + 1024 =
    // 11344.
    return uncompressed <= compressed * 1032 + 1024;
}

// Frees a compiled expression on every path out of a scope.
struct RegexHolder {
    // Owned by the holder, which must not be copied: both copies would destroy the same
    // expression.
    CRegex* regex;
    ~RegexHolder() { CRegex::destroy(regex); }
};

// Turns a failed compilation into an exception, so callers never see null. The caller owns the
// result and should put it straight into a RegexHolder.
CRegex* compileOrThrow(const char* pattern)
{
    const char* error = nullptr;
    CRegex* regex = CRegex::compile(pattern, &error);
    if (regex == nullptr) {
        throw CRegexParseException(error);
    }
    return regex;
}

// Takes the head by reference so that the first entry can become it. The entry must arrive with
// null links, as calloc leaves them. Appending at the tail keeps archive order, which decides the
// entry a name lookup finds first.
void appendEntry(CZipEntry*& head, CZipEntry* entry)
{
    if (head == nullptr) {
        head = entry;
        return;
    }
    CZipEntry* last = head;
    while (last->next != nullptr) {
        last = last->next;
    }
    last->next = entry;
    entry->previous = last;
}

}  // namespace

// The I/O callbacks minizip calls, with its own types, over the file object.
struct ZipCallbacks {
    // The file object doubles as the stream handle. It is already open, so the path is ignored and
    // a non-null result tells minizip that opening worked.
    static voidpf ZCALLBACK open(voidpf opaque, const void*, int) { return opaque; }
    static uLong ZCALLBACK read(voidpf opaque, voidpf stream, void* buffer, uLong count)
    {
        return CFastFile::ioRead(opaque, stream, buffer, count);
    }
    static ZPOS64_T ZCALLBACK tell(voidpf opaque, voidpf) { return static_cast<CFastFile*>(opaque)->position_; }
    static long ZCALLBACK seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin)
    {
        return CFastFile::ioSeek(opaque, stream, offset, origin);
    }
    // Closes nothing, because minizip only borrows the file object; readEntry still needs it open
    // after unzClose.
    static int ZCALLBACK close(voidpf, voidpf) { return 0; }
    static int ZCALLBACK error(voidpf opaque, voidpf) { return static_cast<CFastFile*>(opaque)->getError(); }
};

// Releases the finished list and the one under construction, and clears both heads, so a second
// call does nothing. Entry pointers handed out earlier are dangling afterwards.
void CFastFile::freeEntries()
{
    for (CZipEntry** head : {&entries_, &pendingEntries_}) {
        CZipEntry* entry = *head;
        while (entry != nullptr) {
            // The link is read before the record that holds it is freed.
            CZipEntry* next = entry->next;
            free(entry);
            entry = next;
        }
        *head = nullptr;
    }
}

// Common failure exit of scanArchive. The error is stored after close(), so the walk's failure is
// what the caller finds whatever closing does to error_. The file is closed on return, which is
// why openArchive has to open it again.
bool CFastFile::walkFailed()
{
    close();
    error_ = kFastFileArchiveWalkFailed;
    return false;
}

unsigned long CFastFile::ioRead(void* opaque, void*, void* buffer, unsigned long count)
{
    return static_cast<unsigned long>(static_cast<CFastFile*>(opaque)->read(buffer, count));
}

// The origin is passed on unchanged, so the file object's seek origins must have the same values
// as minizip's.
long CFastFile::ioSeek(void* opaque, void*, uint64_t offset, int origin)
{
    // A refused move is reported, so the library never reads from a place it did not ask for.
    return static_cast<CFastFile*>(opaque)->seek(static_cast<int64_t>(offset), origin) ? 0 : -1;
}

// Opens an archive by formatted path and lists it, first with the fast walk and then, if that
// fails, through minizip. The returned list stays owned by this object. Null can mean a failed
// open, but also an archive that opened and holds no usable entry.
CZipEntry* CFastFile::openArchive(const char* pathFormat, ...)
{
    char path[kPlatMaxPath];
    va_list args;
    va_start(args, pathFormat);
    int length = pathFormat != nullptr ? vsnprintf(path, sizeof(path), pathFormat, args) : -1;
    va_end(args);
    // A negative length is a null format or a formatting error, and a length of sizeof(path) or
    // more is a truncated path; neither may be opened.
    bool formatted = length >= 0 && static_cast<size_t>(length) < sizeof(path);
    close();
    const int flags = kFastFileShareRead | kFastFileRandomAccess;
    if (!openPath(formatted ? path : nullptr, flags)) {
        return nullptr;
    }
    if (scanArchive()) {
        return entries_;
    }
    // The failed walk closed the file, so it is opened again for minizip. path is valid here
    // because the first openPath succeeded with it.
    if (!openPath(path, flags)) {
        return nullptr;
    }
    scanArchiveWithLibrary();
    return entries_;
}

// Lists an archive held in memory. The bytes are used in place, not copied, so they must stay
// valid while the archive is open. There is no minizip fallback here: an archive the walk rejects
// gives null.
CZipEntry* CFastFile::openArchiveMemory(const void* data, uint64_t size)
{
    close();
    data_ = static_cast<uint8_t*>(const_cast<void*>(data));
    size_ = data == nullptr ? 0 : size;
    // The const was cast away above only to fit the member; the buffer is to be read, not written.
    readOnly_ = true;
    return scanArchive() ? entries_ : nullptr;
}

// Finds the resource and opens its bytes as a memory archive, with the same lifetime rule and the
// same lack of a fallback. Whatever was open before is closed even when the name or the resource
// is no good.
CZipEntry* CFastFile::openArchiveResource(const void* module, const char* nameFormat, ...)
{
    char name[kPlatMaxPath];
    va_list args;
    va_start(args, nameFormat);
    int length = nameFormat != nullptr ? vsnprintf(name, sizeof(name), nameFormat, args) : -1;
    va_end(args);
    close();
    if (length < 0 || static_cast<size_t>(length) >= sizeof(name)) {
        return nullptr;
    }
    size_t size = 0;
    const void* bytes = plat_resource_find(module, name, &size);
    if (bytes == nullptr) {
        return nullptr;
    }
    return openArchiveMemory(bytes, size);
}

// Reads record after record from the current position, which must be the start of the archive, and
// succeeds only if the end-of-central-directory record is reached. It trusts local headers for
// sizes, so an archive whose local headers leave the sizes to a later data descriptor normally
// fails here and needs the library listing.
bool CFastFile::scanArchive()
{
    freeEntries();
    if (!isOpen()) {
        return walkFailed();
    }
    const uint64_t length = getSize();
    // All bits set is getSize() reporting that the size is unknown; the bounds checks below would
    // be meaningless with it.
    if (length == 0 || length == ~uint64_t(0)) {
        return walkFailed();
    }
    // Reads 2 or 4 bytes as a little-endian number; the bytes not read stay zero, so a 2-byte
    // field needs no masking.
    auto readNumber = [this](int bytes, uint32_t& value) {
        uint8_t raw[4] = {};
        if (read(raw, static_cast<uint64_t>(bytes)) != static_cast<uint64_t>(bytes)) {
            return false;
        }
        value = static_cast<uint32_t>(raw[0]) | static_cast<uint32_t>(raw[1]) << 8 |
                static_cast<uint32_t>(raw[2]) << 16 | static_cast<uint32_t>(raw[3]) << 24;
        return true;
    };
    // A skip that reaches or passes the end of the archive ends the walk.
    auto skip = [this, length](uint64_t count) {
        uint64_t target = position_ + count;
        return target < length && seek(static_cast<int64_t>(target), kFastFileSeekStart);
    };
    bool endSeen = false;
    while (position_ < length) {
        uint32_t signature = 0;
        if (!readNumber(4, signature)) {
            break;
        }
        if (signature == kLocalHeader) {
            uint32_t version, flags, method, compressed, uncompressed, nameLength, extraLength;
            // The 8 bytes skipped are the time, date and checksum. With the signature this
            // consumes the 30 fixed bytes of a local header and leaves the position at the name.
            if (!readNumber(2, version) || !readNumber(2, flags) || !readNumber(2, method) || !skip(8) ||
                !readNumber(4, compressed) || !readNumber(4, uncompressed) || !readNumber(2, nameLength) ||
                !readNumber(2, extraLength)) {
                break;
            }
            // Bit 0 of the flags marks encryption; methods 0 and 8 are stored and deflate. An
            // entry that fails the test is stepped over and the walk goes on, as it does when the
            // allocation fails.
            bool usable = version <= 20 && (flags & 1) == 0 && (method == 0 || method == 8) &&
                          nameLength <= kMaxNameLength;
            CZipEntry* entry = usable ? static_cast<CZipEntry*>(calloc(1, sizeof(CZipEntry))) : nullptr;
            if (entry != nullptr) {
                // calloc zeroed the record and nameLength is at most 2050, so the name is
                // terminated without further work.
                if (read(entry->name, nameLength) != nameLength || !skip(extraLength)) {
                    free(entry);
                    break;
                }
                entry->compressedSize = compressed;
                entry->uncompressedSize = uncompressed;
                entry->stored = method == 0 ? 1 : 0;
                // Names with a zero byte inside, and data beyond the archive or the 32-bit offsets, are not used.
                if (strlen(entry->name) != nameLength || position_ + compressed > length ||
                    position_ > UINT32_MAX) {
                    free(entry);
                } else {
                    // After the name and the extra field the position is the first byte of the
                    // entry's data, which is where readEntry seeks to.
                    entry->offset = static_cast<uint32_t>(position_);
                    appendEntry(entries_, entry);
                }
            } else if (!skip(uint64_t(nameLength) + extraLength)) {
                break;
            }
            // Steps over the data to the next signature. For a local size of 0 with data present,
            // the next four bytes are content, match no signature and end the walk as failed.
            if (!skip(compressed)) {
                break;
            }
        } else if (signature == kDataDescriptor) {
            // Checksum and two 32-bit sizes, 12 bytes after the signature.
            if (!skip(12)) {
                break;
            }
        } else if (signature == kCentralHeader) {
            uint32_t nameLength, extraLength, commentLength;
            // A central record has 46 fixed bytes: 4 for the signature, 24 skipped, 6 for the
            // three lengths and 12 more, followed by the three variable fields. Nothing is taken
            // from it, as the local headers gave the entries.
            if (!skip(24) || !readNumber(2, nameLength) || !readNumber(2, extraLength) ||
                !readNumber(2, commentLength) || !skip(12 + uint64_t(nameLength) + extraLength + commentLength)) {
                break;
            }
        } else if (signature == kEndOfCentralDirectory) {
            uint32_t commentLength;
            if (!skip(16) || !readNumber(2, commentLength)) {
                break;
            }
            // Set before the comment is skipped, because that skip normally fails: with a 22-byte
            // end record at 1000 in a 1022-byte archive the position is already 1022, skip(0) is
            // refused, and the loop ends with the walk successful.
            endSeen = true;
            if (!skip(commentLength)) {
                break;
            }
        } else {
            break;
        }
    }
    if (!endSeen) {
        return walkFailed();
    }
    return true;
}

// Lists the archive from its central directory, which holds the sizes even where local headers do
// not. It returns true on every path, so the caller has to look at entries_ to learn whether
// anything was found.
bool CFastFile::scanArchiveWithLibrary()
{
    freeEntries();
    if (!isOpen()) {
        return true;
    }
    zlib_filefunc64_def callbacks = {};
    callbacks.zopen64_file = ZipCallbacks::open;
    callbacks.zread_file = ZipCallbacks::read;
    callbacks.ztell64_file = ZipCallbacks::tell;
    callbacks.zseek64_file = ZipCallbacks::seek;
    callbacks.zclose_file = ZipCallbacks::close;
    callbacks.zerror_file = ZipCallbacks::error;
    callbacks.opaque = this;
    // The name is empty because the open callback ignores it; all access goes through opaque, this
    // object.
    unzFile zip = unzOpen2_64("", &callbacks);
    if (zip == nullptr) {
        return true;
    }
    for (int status = unzGoToFirstFile(zip); status == UNZ_OK; status = unzGoToNextFile(zip)) {
        unz_file_info64 info;
        char name[256];
        if (unzGetCurrentFileInfo64(zip, &info, name, sizeof(name), nullptr, 0, nullptr, 0) != UNZ_OK) {
            break;
        }
        // Folders and empty files are not listed; nor are names that do not fit, sizes beyond 32 bits, and
        // entries this reader cannot read (encrypted, or compressed another way).
        if (info.compressed_size == 0 || info.uncompressed_size == 0 || info.size_filename >= sizeof(name) ||
            info.compressed_size > UINT32_MAX || info.uncompressed_size > UINT32_MAX || (info.flag & 1) != 0 ||
            (info.compression_method != 0 && info.compression_method != Z_DEFLATED)) {
            continue;
        }
        // minizip does not terminate a name that fills the buffer; the length test above
        // guarantees room for this zero.
        name[info.size_filename] = '\0';
        // A shorter strlen means a zero byte inside the name. Opening the entry makes minizip read
        // its local header, without which the position of the data is not known.
        if (strlen(name) != info.size_filename || unzOpenCurrentFile(zip) != UNZ_OK) {
            continue;
        }
        ZPOS64_T offset = unzGetCurrentFileZStreamPos64(zip);
        unzCloseCurrentFile(zip);
        if (offset > UINT32_MAX) {
            continue;
        }
        auto* entry = static_cast<CZipEntry*>(calloc(1, sizeof(CZipEntry)));
        if (entry == nullptr) {
            continue;
        }
        entry->compressedSize = static_cast<uint32_t>(info.compressed_size);
        entry->uncompressedSize = static_cast<uint32_t>(info.uncompressed_size);
        entry->stored = info.compression_method == 0 ? 1 : 0;
        entry->offset = static_cast<uint32_t>(offset);
        memcpy(entry->name, name, info.size_filename + 1);
        // Entries gather on the pending list, and entries_ stays null until the listing is done.
        // freeEntries covers both heads.
        appendEntry(pendingEntries_, entry);
    }
    entries_ = pendingEntries_;
    pendingEntries_ = nullptr;
    unzClose(zip);
    return true;
}

// Returns the entry's whole content in a malloc buffer that passes to the caller, or null on
// failure, with outSize left at 0. No terminator is added. The call moves the file position.
void* CFastFile::readEntry(const CZipEntry* entry, uint64_t* outSize)
{
    if (outSize != nullptr) {
        *outSize = 0;
    }
    if (!isOpen() || entry == nullptr) {
        return nullptr;
    }
    const uint64_t size = entry->uncompressedSize;
    const uint64_t compressed = entry->compressedSize;
    const uint64_t length = getSize();
    // The offset is widened first so that the sum cannot wrap at 32 bits. Stored data must have
    // equal sizes, and a deflated entry must announce a believable size before memory is allocated
    // for it.
    if (length == ~uint64_t(0) || uint64_t(entry->offset) + compressed > length ||
        (entry->stored ? size != compressed : !plausibleInflatedSize(compressed, size))) {
        return nullptr;
    }
    // malloc(0) may return null, which would make an empty entry look like a failure.
    auto* out = static_cast<uint8_t*>(malloc(size > 0 ? size : 1));
    if (out == nullptr) {
        return nullptr;
    }
    if (!seek(entry->offset, kFastFileSeekStart)) {
        free(out);
        return nullptr;
    }
    if (entry->stored) {
        if (read(out, size) != size) {
            free(out);
            return nullptr;
        }
    } else {
        auto* in = static_cast<uint8_t*>(malloc(compressed > 0 ? compressed : 1));
        if (in == nullptr || read(in, compressed) != compressed) {
            free(in);
            free(out);
            return nullptr;
        }
        z_stream stream = {};
        // Negative window bits select raw deflate: ZIP data carries no zlib header or trailer.
        if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
            free(in);
            free(out);
            return nullptr;
        }
        stream.next_in = in;
        stream.avail_in = static_cast<uInt>(compressed);
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(size);
        // Input and output are both complete, so one call must reach the end of the stream. Any
        // other result means damaged data or content larger than announced.
        int result = inflate(&stream, Z_FINISH);
        uint64_t produced = stream.total_out;
        inflateEnd(&stream);
        free(in);
        if (result != Z_STREAM_END || produced != size) {
            free(out);
            return nullptr;
        }
    }
    if (outSize != nullptr) {
        *outSize = size;
    }
    return out;
}

// Looks up an entry by formatted name and reads it. A name starting with '#' is an expression, so
// an entry whose own name starts that way cannot be asked for literally. The first match in
// archive order wins, and a bad expression throws CRegexParseException.
void* CFastFile::readEntryByName(const char* nameFormat, uint64_t* outSize, ...)
{
    if (outSize != nullptr) {
        *outSize = 0;
    }
    char name[kPlatMaxPath];
    va_list args;
    va_start(args, outSize);
    int length = nameFormat != nullptr ? vsnprintf(name, sizeof(name), nameFormat, args) : -1;
    va_end(args);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(name) || !isOpen() || entries_ == nullptr) {
        return nullptr;
    }
    const CZipEntry* found = nullptr;
    if (name[0] == '#') {
        RegexHolder holder{compileOrThrow(name + 1)};
        for (const CZipEntry* entry = entries_; entry != nullptr && found == nullptr; entry = entry->next) {
            if (holder.regex->match(entry->name)) {
                found = entry;
            }
        }
    } else {
        for (const CZipEntry* entry = entries_; entry != nullptr && found == nullptr; entry = entry->next) {
            if (strcmp(entry->name, name) == 0) {
                found = entry;
            }
        }
    }
    return found != nullptr ? readEntry(found, outSize) : nullptr;
}

// Exact, case-sensitive lookup that drops one leading slash: "/a/b.txt" finds "a/b.txt".
// readEntryByName compares the name as given.
bool CFastFile::hasEntry(const char* name) const
{
    if (name == nullptr || !isOpen()) {
        return false;
    }
    if (name[0] == '/') {
        ++name;
    }
    for (const CZipEntry* entry = entries_; entry != nullptr; entry = entry->next) {
        if (strcmp(entry->name, name) == 0) {
            return true;
        }
    }
    return false;
}

// Adds to the list without clearing it. The prefix is compared as plain characters, not as a
// folder, so "data" also selects "database/x.bin"; end it with '/' to stay inside one folder.
// Empty entries, folders among them, are left out.
void CFastFile::listEntryNames(std::vector<std::string>& list, const char* prefix) const
{
    if (!isOpen()) {
        return;
    }
    if (prefix == nullptr) {
        prefix = "";
    }
    if (prefix[0] == '/') {
        ++prefix;
    }
    size_t length = strlen(prefix);
    for (const CZipEntry* entry = entries_; entry != nullptr; entry = entry->next) {
        if (entry->uncompressedSize != 0 && strncmp(entry->name, prefix, length) == 0) {
            list.push_back(entry->name);
        }
    }
}

uint64_t CFastFile::getTotalUncompressedSize() const
{
    // Summed in 64 bits, since the 32-bit sizes of several entries can exceed 4 GB together. These
    // are announced sizes; nothing is inflated.
    uint64_t total = 0;
    if (isOpen()) {
        for (const CZipEntry* entry = entries_; entry != nullptr; entry = entry->next) {
            total += entry->uncompressedSize;
        }
    }
    return total;
}

// Streams one entry to a file in blocks, without holding its content in memory. Returns 0 on
// success, -1 for a null entry or a failed write, -2 when no archive is open, and -3 for bad
// bounds, an unusable output path or unreadable data. Inflate failures return zlib's own codes, of
// which Z_DATA_ERROR is also -3.
int CFastFile::extractEntryToFile(const CZipEntry* entry, const char* outputPath,
                                  std::function<void(float)> progress)
{
    if (entry == nullptr) {
        return -1;
    }
    if (!isOpen()) {
        return -2;
    }
    const uint64_t size = entry->uncompressedSize;
    const uint64_t compressed = entry->compressedSize;
    const uint64_t length = getSize();
    // No expansion limit is needed here as in readEntry: nothing is allocated from the announced
    // size, and the inflate loop stops once the output exceeds it.
    if (length == ~uint64_t(0) || uint64_t(entry->offset) + compressed > length ||
        (entry->stored && size != compressed)) {
        return -3;
    }
    CSafeFileWriter output;  // discards the partial file on every failure below
    if (outputPath == nullptr || isFolder(outputPath) || !output.begin(outputPath)) {
        return -3;
    }
    if (!seek(entry->offset, kFastFileSeekStart)) {
        return -3;
    }
    uint8_t in[kBlockSize];
    uint64_t remaining = compressed;
    uint64_t produced = 0;
    // Runs after each written block, so an empty entry produces no call. A stored entry of 40000
    // bytes read in full blocks reports 16384, 32768 and 40000 bytes, about 0.41, 0.82 and 1.0.
    auto report = [&]() {
        if (progress) {
            progress(size > 0 ? static_cast<float>(produced) / static_cast<float>(size) : 1.0f);
        }
    };
    if (entry->stored) {
        // Stored content is copied as it is.
        while (remaining > 0) {
            uint64_t n = read(in, remaining < kBlockSize ? remaining : kBlockSize);
            if (n == 0) {
                return -3;
            }
            if (!output.write(in, n)) {
                return -1;
            }
            remaining -= n;
            produced += n;
            report();
        }
        return output.commit() ? 0 : -1;
    }
    z_stream stream = {};
    int result = inflateInit2(&stream, -MAX_WBITS);
    if (result != Z_OK) {
        return result;
    }
    uint8_t out[kBlockSize];
    result = Z_OK;
    // Leaves on the end of the stream, on exhausted input or on a failed read; the check after the
    // loop tells success from the other two.
    while (result != Z_STREAM_END && remaining > 0) {
        uint64_t n = read(in, remaining < kBlockSize ? remaining : kBlockSize);
        if (n == 0) {
            break;
        }
        remaining -= n;
        stream.next_in = in;
        stream.avail_in = static_cast<uInt>(n);
        // A full output block may mean that more output is waiting for the same input, so inflate
        // runs again. If nothing was waiting it returns Z_BUF_ERROR with no output, which is
        // harmless: the inner loop ends and the next block is read.
        do {
            stream.next_out = out;
            stream.avail_out = kBlockSize;
            result = inflate(&stream, Z_NO_FLUSH);
            // Z_NEED_DICT is a positive code; both cases are folded into Z_DATA_ERROR so that a
            // failure is reported as negative.
            if (result == Z_NEED_DICT || result == Z_STREAM_ERROR) {
                result = Z_DATA_ERROR;
            }
            if (result == Z_DATA_ERROR || result == Z_MEM_ERROR) {
                inflateEnd(&stream);
                return result;
            }
            uint64_t have = kBlockSize - stream.avail_out;
            // Checked before writing, so the output never grows beyond the announced size.
            if (produced + have > size) {
                inflateEnd(&stream);
                return Z_DATA_ERROR;  // more than the entry announced
            }
            if (have > 0) {
                if (!output.write(out, have)) {
                    inflateEnd(&stream);
                    return -1;
                }
                produced += have;
                report();
            }
        } while (stream.avail_out == 0 && result != Z_STREAM_END);
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || produced != size) {
        return Z_DATA_ERROR;  // the entry's data ran out first, or was short
    }
    // Only commit() keeps the file, which is why it comes after the size check.
    return output.commit() ? 0 : -1;
}

// Extracts the entries whose name matches the pattern and returns how many succeeded. An entry
// that fails is left out of the count and the loop goes on. A pattern that does not compile throws
// before anything is written.
unsigned CFastFile::extractAll(const char* folder, const char* pattern, bool flatten)
{
    if (!isOpen() || folder == nullptr) {
        return 0;
    }
    RegexHolder holder{compileOrThrow(pattern)};
    std::string base = folder;
    if (!base.empty() && base.back() != '/' && base.back() != '\\') {
        base += '/';
    }
    unsigned count = 0;
    for (const CZipEntry* entry = entries_; entry != nullptr; entry = entry->next) {
        const char* name = entry->name;
        if (flatten) {
            // Flattening keeps the part after the last slash, and the pattern is then matched
            // against that part alone. "a/x.txt" and "b/x.txt" both become "x.txt" and share one
            // output path.
            const char* slash = strrchr(name, '/');
            if (slash != nullptr) {
                name = slash + 1;
            }
        }
        // Tested on the name as it will be used, after flattening, so no entry is written outside
        // the folder.
        if (!staysInsideFolder(name)) {
            continue;
        }
        std::string output = base + name;
        bool folderEntry = output.back() == '/';
        // Done before the pattern is tried, so folders are created even when their own names do
        // not match.
        if (!flatten && folderEntry) {
            createDirectoryChain(output.c_str());
        }
        if (!holder.regex->match(name)) {
            continue;
        }
        if (folderEntry) {
            if (isFolder(output.c_str())) {
                ++count;
            }
            continue;
        }
        uint64_t size = 0;
        void* data = readEntry(entry, &size);
        if (data != nullptr) {
            CFastFile writer;
            // The path is passed as an argument to "%s" because an entry name may contain a
            // percent sign.
            uint64_t written = writer.writeWholeFile("%s", data, size, true, output.c_str());
            if (written == size && writer.getError() == kFastFileNoError) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace Core
