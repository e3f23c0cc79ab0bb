/*
 * Reads and writes typed byte values in one binary file per hive, with no cache: each query or set
 * loads and parses the whole file again. Both first validate and normalise their arguments, then
 * take gMutex, find the file through storePathLocked and search the parsed records linearly. A set
 * goes on to change the records in memory, serialise all of them and swap the file, holding a
 * flock on its folder as well. Queries take no flock: since the file is replaced by a rename, they
 * see either the old store or the new one.
 */
#include "platform/plat_registry.h"

#include "platform/plat_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Store file layout (integers 32-bit little-endian):
//   "NXREGSTR", version (1), record count
//   per record: key length, name length, type, data length, then the key, name and data bytes
// Keys are kept without a trailing '\\'. A store is well formed when every length stays inside the file and
// inside the limits, no key or name holds a zero byte, no key and name appear twice, and nothing follows the
// last record.

namespace {

// Eight characters without a terminating zero, so sizeof gives exactly the 8 bytes that parseStore
// compares and serialise writes.
constexpr char kMagic[8] = {'N', 'X', 'R', 'E', 'G', 'S', 'T', 'R'};
constexpr uint32_t kVersion = 1;
// 8 bytes of magic, 4 of version at offset 8 and 4 of record count at offset 12.
constexpr size_t kHeaderSize = 16;
// Four 32-bit fields: key length, name length, type and data length.
constexpr size_t kRecordHeaderSize = 16;
// 64 MiB. Checked before a load allocates its buffer and before a set writes, so a set cannot grow
// the store past what a load accepts.
constexpr uint64_t kMaxStoreSize = 64ull << 20;
constexpr const char* kStoreFolder = "brackmoor";
constexpr const char* kStoreFile = "registry.dat";

// One value with the key it lies under. An empty name is the key's unnamed value, and type is
// stored and returned without being interpreted. A key has no record of its own, so it exists only
// through its values.
struct Record {
    std::string key;
    std::string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;
};

std::mutex gMutex;                    // guards the overrides and serialises every store access of the process
// Indexed by the hive's enum value, so the hive must be checked to be 0 or 1 before
// storePathLocked is called.
std::string gOverride[2];             // empty: the default location

// Independent of the locale, unlike tolower: bytes outside A to Z, such as those of UTF-8
// sequences, compare exactly.
char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i]) != asciiLower(b[i])) {
            return false;
        }
    }
    return true;
}

// The key path without its trailing '\\'; false for a null or empty path, a leading '\\', an empty component or
// a zero byte within the limit.
bool canonicalKey(const char* keyPath, std::string& out)
{
    if (keyPath == nullptr) {
        return false;
    }
    // Looking one byte past the limit tells a path of 1024 bytes from a longer one without
    // scanning all of it. The limit is applied before the trailing '\\' is dropped, so 1024 bytes
    // plus that separator are refused.
    size_t n = strnlen(keyPath, kPlatRegistryMaxKeyPath + 1);
    if (n > kPlatRegistryMaxKeyPath) {
        return false;
    }
    if (n > 0 && keyPath[n - 1] == '\\') {
        --n;
    }
    if (n == 0 || keyPath[0] == '\\') {
        return false;
    }
    for (size_t i = 1; i < n; ++i) {
        if (keyPath[i] == '\\' && keyPath[i - 1] == '\\') {
            return false;
        }
    }
    out.assign(keyPath, n);
    return true;
}

// Null and "" both select the unnamed value. Apart from the length nothing is restricted, so a
// name may contain '\\'. False when it is longer than 1024 bytes.
bool canonicalName(const char* valueName, std::string& out)
{
    if (valueName == nullptr) {
        out.clear();
        return true;
    }
    size_t n = strnlen(valueName, kPlatRegistryMaxValueName + 1);
    if (n > kPlatRegistryMaxValueName) {
        return false;
    }
    out.assign(valueName, n);
    return true;
}

// Built from single bytes, so neither the host's byte order nor the alignment of p matters. The
// bytes 01 02 00 00 give 1 + 2 * 256 = 513. The caller makes sure that four bytes are there.
uint32_t readU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The inverse of readU32, lowest byte first: 513 is appended as 01 02 00 00.
void appendU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
}

// An absolute folder from the environment, or null.
const char* absoluteEnv(const char* name)
{
    const char* value = getenv(name);
    // A relative value counts as unset. The text still belongs to the environment, so callers copy
    // it at once.
    return value != nullptr && value[0] == '/' ? value : nullptr;
}

// The first absolute entry of a ':'-separated list from the environment, or the empty text.
std::string firstAbsoluteEntry(const char* name)
{
    const char* value = getenv(name);
    if (value == nullptr) {
        return std::string();
    }
    // Empty and relative entries are stepped over: ":rel:/etc/a:/b" yields "/etc/a".
    for (const char* p = value; *p != '\0';) {
        const char* end = strchr(p, ':');
        size_t n = end != nullptr ? static_cast<size_t>(end - p) : strlen(p);
        if (n > 0 && p[0] == '/') {
            return std::string(p, n);
        }
        p += n;
        if (*p == ':') {
            ++p;
        }
    }
    return std::string();
}

// The store file of a hive; the empty text when there is none. Called with gMutex held.
std::string storePathLocked(PlatRegistryHive hive)
{
    // An override is used as it stands, without the folder and file name that the default
    // locations get.
    if (!gOverride[hive].empty()) {
        return gOverride[hive];
    }
    std::string base;
    if (hive == kPlatRegistryCurrentUser) {
        if (const char* config = absoluteEnv("XDG_CONFIG_HOME")) {
            base = config;
        } else if (const char* home = absoluteEnv("HOME")) {
            base = home;
            // "/home/a//" becomes "/home/a". A home of "/" is emptied below, so that appending
            // gives "/.config" and not "//.config".
            while (base.size() > 1 && base.back() == '/') {
                base.pop_back();
            }
            if (base == "/") {
                base.clear();
            }
            base += "/.config";
        } else {
            return std::string();
        }
    } else {
        base = firstAbsoluteEntry("XDG_CONFIG_DIRS");
        if (base.empty()) {
            base = "/etc/xdg";
        }
    }
    // A configured folder may end in '/': "/cfg/" leads to "/cfg/brackmoor/registry.dat".
    while (base.size() > 1 && base.back() == '/') {
        base.pop_back();
    }
    return base + "/" + kStoreFolder + "/" + kStoreFile;
}

// Missing is kept apart from Bad because a set may start a new store for the first, but must
// refuse the second so that contents it cannot read are not overwritten.
enum class LoadResult { Loaded, Missing, Bad };

// Checks and copies the whole image. After Bad, records may hold the part parsed so far and must
// not be used.
LoadResult parseStore(const std::vector<uint8_t>& bytes, std::vector<Record>& records)
{
    records.clear();
    if (bytes.size() < kHeaderSize || memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0 ||
        readU32(bytes.data() + 8) != kVersion) {
        return LoadResult::Bad;
    }
    uint32_t count = readU32(bytes.data() + 12);
    size_t pos = kHeaderSize;
    // Every record takes at least its header, so a count beyond that cannot be right.
    if (count > (bytes.size() - pos) / kRecordHeaderSize) {
        return LoadResult::Bad;
    }
    // The check above ties count to the file's size, so a corrupt count cannot ask for a huge
    // reservation.
    records.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (bytes.size() - pos < kRecordHeaderSize) {
            return LoadResult::Bad;
        }
        const uint8_t* h = bytes.data() + pos;
        // The lengths are widened to 64 bits so that their sum below cannot wrap. pos never passes
        // the end of bytes, so the subtractions from bytes.size() cannot wrap either.
        uint64_t keyLength = readU32(h);
        uint64_t nameLength = readU32(h + 4);
        uint32_t type = readU32(h + 8);
        uint64_t dataLength = readU32(h + 12);
        pos += kRecordHeaderSize;
        if (keyLength == 0 || keyLength > kPlatRegistryMaxKeyPath || nameLength > kPlatRegistryMaxValueName ||
            dataLength > kPlatRegistryMaxValueSize || keyLength + nameLength + dataLength > bytes.size() - pos) {
            return LoadResult::Bad;
        }
        Record record;
        record.key.assign(reinterpret_cast<const char*>(bytes.data() + pos), keyLength);
        pos += keyLength;
        record.name.assign(reinterpret_cast<const char*>(bytes.data() + pos), nameLength);
        pos += nameLength;
        record.type = type;
        record.data.assign(bytes.data() + pos, bytes.data() + pos + dataLength);
        pos += dataLength;
        std::string check;
        // Zero bytes are looked for first, since canonicalKey takes a C string and would stop at
        // one. A stored key "A\\" would come back one byte shorter, so comparing the sizes refuses
        // keys kept with a trailing separator, which a lookup would not match.
        if (record.key.find('\0') != std::string::npos || record.name.find('\0') != std::string::npos ||
            !canonicalKey(record.key.c_str(), check) || check.size() != record.key.size()) {
            return LoadResult::Bad;
        }
        records.push_back(std::move(record));
    }
    // Bytes after the last record would be lost at the next write, because serialise knows only
    // the records.
    if (pos != bytes.size()) {
        return LoadResult::Bad;
    }
    // Stores are small; a quadratic look for duplicates is fine.
    for (size_t i = 0; i < records.size(); ++i) {
        // findRecord returns the first match, so a second record of the same key and name could
        // not be reached. "Run" and "RUN" under one key count as the same.
        for (size_t j = i + 1; j < records.size(); ++j) {
            if (sameName(records[i].key, records[j].key) && sameName(records[i].name, records[j].name)) {
                return LoadResult::Bad;
            }
        }
    }
    return LoadResult::Loaded;
}

LoadResult loadStore(const std::string& path, std::vector<Record>& records)
{
    records.clear();
    int fd;
    // A signal can interrupt the open, which is then simply repeated. O_CLOEXEC keeps the
    // descriptor out of programs started meanwhile.
    do {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // Only a file that does not exist is Missing; one that cannot be opened for lack of
        // permission is Bad.
        return errno == ENOENT ? LoadResult::Missing : LoadResult::Bad;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > kMaxStoreSize) {
        close(fd);
        return LoadResult::Bad;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t done = 0;
    // read may deliver less than asked for, so it is repeated until the buffer is full. If the
    // file shrank, read returns 0 early and the comparison of done with the size below refuses it.
    while (done < bytes.size()) {
        ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    // One more byte would mean the file grew under us; refuse rather than read half of it.
    char extra;
    ssize_t more = read(fd, &extra, 1);
    close(fd);
    if (done != bytes.size() || more != 0) {
        return LoadResult::Bad;
    }
    // An empty file ends up here with no bytes and is Bad, not an empty store: even a store
    // without records has its 16-byte header.
    return parseStore(bytes, records);
}

// Writes the records in vector order. One record with a 3-byte key, a 1-byte name and 4 bytes of
// data gives 16 + 16 + 3 + 1 + 4 = 40 bytes.
std::vector<uint8_t> serialise(const std::vector<Record>& records)
{
    std::vector<uint8_t> out(kMagic, kMagic + sizeof(kMagic));
    appendU32(out, kVersion);
    appendU32(out, static_cast<uint32_t>(records.size()));
    for (const Record& r : records) {
        appendU32(out, static_cast<uint32_t>(r.key.size()));
        appendU32(out, static_cast<uint32_t>(r.name.size()));
        appendU32(out, r.type);
        appendU32(out, static_cast<uint32_t>(r.data.size()));
        out.insert(out.end(), r.key.begin(), r.key.end());
        out.insert(out.end(), r.name.begin(), r.name.end());
        out.insert(out.end(), r.data.begin(), r.data.end());
    }
    return out;
}

// Creates every missing folder of path (mode 0700, as for the user's configuration).
bool makeFolders(const std::string& folder)
{
    std::string partial;
    size_t pos = 0;
    // For "/a/b" the prefixes are "", which is skipped, then "/a" and "/a/b". The last round sets
    // pos to size + 1, which ends the loop.
    while (pos <= folder.size()) {
        size_t next = folder.find('/', pos);
        if (next == std::string::npos) {
            next = folder.size();
        }
        partial = folder.substr(0, next);
        if (!partial.empty() && mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        pos = next + 1;
    }
    struct stat st;
    // mkdir reports EEXIST for a plain file of that name too, so only this check shows that the
    // result is a folder.
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Writes bytes as the whole file path through a temporary file beside it; the folder is flushed after the
// rename so that the new name survives a crash too.
bool replaceFile(const std::string& path, int folderFd, const std::vector<uint8_t>& bytes)
{
    char tempPath[kPlatMaxPath];
    PlatFile* file = plat_file_create_temp_beside(path.c_str(), tempPath, sizeof(tempPath));
    if (file == nullptr) {
        return false;
    }
    bool ok = plat_file_write(file, bytes.data(), bytes.size()) == bytes.size();
    // The sync and close calls stand before "&& ok" so that they run even after a failed write;
    // otherwise the file would stay open. The rename has the opposite order and runs only when
    // everything before it succeeded.
    ok = plat_file_sync(file) && ok;
    ok = plat_file_close(file) && ok;
    ok = ok && plat_file_rename_replace(tempPath, path.c_str());
    if (!ok) {
        plat_file_remove(tempPath);
        return false;
    }
    fsync(folderFd);
    return true;
}

// The pointer leads into records and is invalid once the vector grows.
Record* findRecord(std::vector<Record>& records, const std::string& key, const std::string& name)
{
    for (Record& r : records) {
        if (sameName(r.key, key) && sameName(r.name, name)) {
            return &r;
        }
    }
    return nullptr;
}

}  // namespace

PlatRegistryResult plat_registry_query_value(PlatRegistryHive hive, const char* keyPath, const char* valueName,
                                             uint32_t* type, void* data, uint32_t capacity, uint32_t* size)
{
    std::string key;
    std::string name;
    // The hive is tested first because it indexes gOverride later. Null data is accepted with
    // capacity 0, which lets a caller ask for the size alone.
    if ((hive != kPlatRegistryCurrentUser && hive != kPlatRegistryLocalMachine) || !canonicalKey(keyPath, key) ||
        !canonicalName(valueName, name) || (data == nullptr && capacity > 0)) {
        return kPlatRegistryBadArgument;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    std::string path = storePathLocked(hive);
    if (path.empty()) {
        return kPlatRegistryNotFound;
    }
    std::vector<Record> records;
    LoadResult loaded = loadStore(path, records);
    if (loaded == LoadResult::Missing) {
        return kPlatRegistryNotFound;
    }
    if (loaded == LoadResult::Bad) {
        return kPlatRegistryBadStore;
    }
    const Record* record = findRecord(records, key, name);
    if (record == nullptr) {
        return kPlatRegistryNotFound;
    }
    if (type != nullptr) {
        *type = record->type;
    }
    if (size != nullptr) {
        *size = static_cast<uint32_t>(record->data.size());
    }
    // type and size are set by now. A 12-byte value with capacity 8 gives kPlatRegistryMoreData
    // and *size 12, so the caller can retry with a larger buffer.
    if (record->data.size() > capacity) {
        return kPlatRegistryMoreData;
    }
    // An empty value succeeds even with null data, which must not be passed to memcpy.
    if (!record->data.empty()) {
        memcpy(data, record->data.data(), record->data.size());
    }
    return kPlatRegistryOk;
}

PlatRegistryResult plat_registry_set_value(PlatRegistryHive hive, const char* keyPath, const char* valueName,
                                           uint32_t type, const void* data, uint32_t size)
{
    std::string key;
    std::string name;
    if ((hive != kPlatRegistryCurrentUser && hive != kPlatRegistryLocalMachine) || !canonicalKey(keyPath, key) ||
        !canonicalName(valueName, name) || (data == nullptr && size > 0) || size > kPlatRegistryMaxValueSize) {
        return kPlatRegistryBadArgument;
    }
    // Comes after the argument check, so a malformed call for the machine-wide hive still reports
    // kPlatRegistryBadArgument.
    if (hive != kPlatRegistryCurrentUser) {
        return kPlatRegistryWriteFailed;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    std::string path = storePathLocked(hive);
    size_t slash = path.rfind('/');
    // A path without '/' is refused, since the folder to lock and flush is taken from the path.
    // The length limit matches the buffer for the temporary name in replaceFile.
    if (path.empty() || slash == std::string::npos || path.size() >= kPlatMaxPath) {
        return kPlatRegistryWriteFailed;
    }
    std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    if (!makeFolders(folder)) {
        return kPlatRegistryWriteFailed;
    }
    // This descriptor serves both the lock and the flush after the rename. The lock is on the
    // folder because the rename puts a new file in the store's place, and a lock on the old file
    // would not hold back a process opening the new one.
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return kPlatRegistryWriteFailed;
    }
    // Another process may write the same store: hold the folder's lock from reading to renaming.
    int locked;
    do {
        locked = flock(folderFd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    PlatRegistryResult result = kPlatRegistryWriteFailed;
    std::vector<Record> records;
    // Must come after the lock: two processes that both read first would each write back their own
    // copy, and the later rename would drop the other's change. A Missing store goes on with no
    // records and is created below.
    LoadResult loaded = locked == 0 ? loadStore(path, records) : LoadResult::Bad;
    if (loaded == LoadResult::Bad) {
        result = locked == 0 ? kPlatRegistryBadStore : kPlatRegistryWriteFailed;
    } else {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        Record* record = findRecord(records, key, name);
        if (record == nullptr) {
            // A key that exists already keeps the case it was created with.
            for (const Record& r : records) {
                if (sameName(r.key, key)) {
                    key = r.key;
                    break;
                }
            }
            // The pointer is fetched again after push_back, which may move every record.
            records.push_back(Record{key, name, type, {}});
            record = &records.back();
        }
        // A replaced value keeps its place and the case of its name; only type and data change.
        record->type = type;
        record->data.assign(bytes, bytes + size);
        std::vector<uint8_t> image = serialise(records);
        if (image.size() <= kMaxStoreSize && replaceFile(path, folderFd, image)) {
            result = kPlatRegistryOk;
        }
    }
    close(folderFd);  // also releases the lock
    return result;
}

bool plat_registry_set_store_path(PlatRegistryHive hive, const char* path)
{
    if (hive != kPlatRegistryCurrentUser && hive != kPlatRegistryLocalMachine) {
        return false;
    }
    // The longest path accepted has kPlatMaxPath - 1 bytes, leaving room for the terminating zero.
    if (path != nullptr && strnlen(path, kPlatMaxPath) >= kPlatMaxPath) {
        return false;
    }
    std::lock_guard<std::mutex> lock(gMutex);
    // Queries and sets hold gMutex to their end, so one already running finishes with the previous
    // file.
    gOverride[hive] = path != nullptr ? path : "";
    return true;
}

bool plat_registry_store_path(PlatRegistryHive hive, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0) {
        return false;
    }
    // Emptied before the remaining checks so that each later failure leaves an empty text.
    out[0] = '\0';
    if (hive != kPlatRegistryCurrentUser && hive != kPlatRegistryLocalMachine) {
        return false;
    }
    std::string path;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        path = storePathLocked(hive);
    }
    // The terminating zero needs room too: a path of 20 bytes takes a capacity of 21.
    if (path.empty() || path.size() >= capacity) {
        return false;
    }
    memcpy(out, path.c_str(), path.size() + 1);
    return true;
}
