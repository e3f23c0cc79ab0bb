/*
 * Describes the machine, the running program and installed packages from system calls and from
 * text files under /etc, /usr/lib, /proc and /var/lib/dpkg. File paths pass through sourcePath,
 * which prefixes the root set by plat_sysinfo_set_root, so another folder tree can stand in for
 * the real one; uname, sysconf and the clock ignore that root. The text files are read with
 * readLine, and "key, separator, value" lines are taken apart by fieldValue. The root is the state
 * the functions share, guarded by g_rootLock.
 */
#include "platform/plat_sysinfo.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

std::mutex g_rootLock;
std::string g_root;

// Returns a copy, so the lock is not held during file access. path must start with '/': root
// "/tmp/t" and "/proc/meminfo" give "/tmp/t/proc/meminfo".
std::string sourcePath(const char* path)
{
    std::lock_guard<std::mutex> guard(g_rootLock);
    return g_root + path;
}

void copyText(char* out, size_t capacity, const char* text)
{
    if (capacity == 0)
        return;
    // Null counts as empty text. Capacity 4 cuts "abcdef" to "abc" and the terminating zero.
    size_t n = text != nullptr ? strnlen(text, capacity - 1) : 0;
    if (n > 0)
        memcpy(out, text, n);
    out[n] = 0;
}

// Cuts trailing white space (and a line break) off text.
void trimEnd(std::string& text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
}

// Reads one line (of any length) into line; false at the end of the file.
bool readLine(FILE* f, std::string& line)
{
    line.clear();
    constexpr size_t kMaxLine = 65536; // the rest of a longer line is skipped
    char chunk[512];
    bool any = false;
    while (fgets(chunk, sizeof(chunk), f) != nullptr) {
        any = true;
        size_t n = strlen(chunk);
        // A line longer than 511 bytes arrives in several chunks, and only the one with the line
        // break ends it. A last line without a break is still returned.
        bool ends = n > 0 && chunk[n - 1] == '\n';
        if (line.size() + n <= kMaxLine)
            line.append(chunk, n);
        if (ends)
            break;
    }
    // Separates the end of the file from an empty line, which returns true with line empty. Lines
    // of white space also become empty through trimEnd, and callers take an empty line as the end
    // of a block.
    if (!any)
        return false;
    trimEnd(line);
    return true;
}

// "key<sep>value": the value when line starts with key followed by white space and sep.
bool fieldValue(const std::string& line, const char* key, char sep, std::string& value)
{
    size_t n = strlen(key);
    if (line.compare(0, n, key) != 0)
        return false;
    size_t i = n;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    // Rejects keys that merely begin with key: looking for "model" in "model name : X" meets 'n'
    // after the space instead of ':'. The value may be empty although the result is true.
    if (i >= line.size() || line[i] != sep)
        return false;
    ++i;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    value = line.substr(i);
    return true;
}

// os-release value: quotes around it are dropped.
std::string unquote(std::string value)
{
    // Only a matching pair is dropped; a single quote character alone stays, as the size check
    // requires two.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// True when the package list file names path.
bool listHolds(const std::string& listFile, const std::string& path, const std::string& altPath)
{
    FILE* f = fopen(listFile.c_str(), "r");
    if (f == nullptr)
        return false;
    std::string line;
    bool found = false;
    while (!found && readLine(f, line))
        found = line == path || (!altPath.empty() && line == altPath);
    fclose(f);
    return found;
}

} // namespace

void plat_sysinfo_set_root(const char* root)
{
    std::lock_guard<std::mutex> guard(g_rootLock);
    g_root = root != nullptr ? root : "";
    // sourcePath appends paths that start with '/', so "/tmp/t/" is kept as "/tmp/t" and "/"
    // becomes the empty root.
    while (!g_root.empty() && g_root.back() == '/')
        g_root.pop_back();
}

bool plat_sys_local_time(PlatLocalTime* out)
{
    if (out == nullptr)
        return false;
    time_t now = time(nullptr);
    // localtime_r fills this local instead of a buffer shared between threads. tm counts years
    // from 1900 and months from 0, so tm_year 100 and tm_mon 0 become year 2000, month 1.
    tm local{};
    if (localtime_r(&now, &local) == nullptr)
        return false;
    *out = PlatLocalTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                         local.tm_hour, local.tm_min, local.tm_sec};
    return true;
}

bool plat_sys_os_info(PlatOsInfo* out)
{
    if (out == nullptr)
        return false;
    *out = PlatOsInfo{};
    utsname u{};
    if (uname(&u) != 0)
        return false;
    snprintf(out->kernel, sizeof(out->kernel), "%s %s", u.sysname, u.release);
    copyText(out->build, sizeof(out->build), u.version);
    copyText(out->machine, sizeof(out->machine), u.machine);
    // The fallback name, replaced when os-release has a PRETTY_NAME that is not empty.
    copyText(out->name, sizeof(out->name), u.sysname);
    for (const char* file : {"/etc/os-release", "/usr/lib/os-release"}) {
        FILE* f = fopen(sourcePath(file).c_str(), "r");
        if (f == nullptr)
            continue;
        std::string line, value;
        while (readLine(f, line)) {
            if (fieldValue(line, "PRETTY_NAME", '=', value) && !unquote(value).empty())
                copyText(out->name, sizeof(out->name), unquote(value).c_str());
        }
        fclose(f);
        // The second file is read only when the first cannot be opened, not when it merely lacks
        // the name.
        break;
    }
    return true;
}

bool plat_sys_cpu_info(PlatCpuInfo* out)
{
    if (out == nullptr)
        return false;
    *out = PlatCpuInfo{};
    FILE* f = fopen(sourcePath("/proc/cpuinfo").c_str(), "r");
    if (f == nullptr)
        return false;
    struct Field {
        const char* key;
        char* target;
        size_t capacity;
    } fields[] = {
        {"model name", out->name, sizeof(out->name)},
        {"cpu family", out->family, sizeof(out->family)},
        {"model", out->model, sizeof(out->model)},
        {"stepping", out->stepping, sizeof(out->stepping)},
        {"vendor_id", out->vendor, sizeof(out->vendor)},
    };
    std::string line, value;
    // The first processor's block ends at the first empty line.
    while (readLine(f, line) && !line.empty()) {
        // A field already filled is left alone, so the first value wins. Keys absent from the file
        // leave their texts empty and the result is still true.
        for (Field& field : fields) {
            if (field.target[0] == 0 && fieldValue(line, field.key, ':', value))
                copyText(field.target, field.capacity, value.c_str());
        }
    }
    fclose(f);
    return true;
}

uint64_t plat_sys_physical_memory()
{
    if (FILE* f = fopen(sourcePath("/proc/meminfo").c_str(), "r")) {
        std::string line, value;
        uint64_t bytes = 0;
        // Ends at the first usable figure. "MemTotal: 16384 kB" gives 16384 * 1024 = 16777216
        // bytes.
        while (bytes == 0 && readLine(f, line)) {
            unsigned long long kb = 0;
            if (fieldValue(line, "MemTotal", ':', value) && sscanf(value.c_str(), "%llu", &kb) == 1)
                bytes = static_cast<uint64_t>(kb) * 1024;
        }
        fclose(f);
        if (bytes != 0)
            return bytes;
    }
    // Reached when meminfo gave no figure; 0 means that the size is unknown.
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : 0;
}

bool plat_process_executable(char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return false;
    out[0] = 0;
    ssize_t n = readlink(sourcePath("/proc/self/exe").c_str(), out, capacity);
    // readlink adds no terminating zero and cuts a long path silently, so a completely filled
    // buffer is treated as too small.
    if (n <= 0 || static_cast<size_t>(n) >= capacity) {
        out[0] = 0;
        return false;
    }
    out[n] = 0;
    return true;
}

bool plat_package_of_file(const char* path, PlatPackageInfo* out)
{
    if (path == nullptr || path[0] != '/' || out == nullptr)
        return false;
    *out = PlatPackageInfo{};
    // With merged /usr, a package may list /bin/x for the file /usr/bin/x.
    std::string file = path;
    std::string alt = file.compare(0, 5, "/usr/") == 0 ? file.substr(4) : std::string();

    std::string infoFolder = sourcePath("/var/lib/dpkg/info");
    DIR* dir = opendir(infoFolder.c_str());
    if (dir == nullptr)
        return false;
    std::string package;
    while (dirent* e = readdir(dir)) {
        std::string entry = e->d_name;
        // The size check also skips a file called just ".list", which would leave an empty package
        // name.
        if (entry.size() <= 5 || entry.compare(entry.size() - 5, 5, ".list") != 0)
            continue;
        if (listHolds(infoFolder + "/" + entry, file, alt)) {
            package = entry.substr(0, entry.size() - 5);
            break;
        }
    }
    closedir(dir);
    if (package.empty())
        return false;
    std::string arch;
    // A list named "libx:amd64.list" gives package "libx" and architecture "amd64"; without a
    // colon any architecture matches.
    if (size_t colon = package.find(':'); colon != std::string::npos) {
        arch = package.substr(colon + 1);
        package.resize(colon);
    }

    FILE* f = fopen(sourcePath("/var/lib/dpkg/status").c_str(), "r");
    if (f == nullptr)
        return false;
    // Paragraphs of "Field: value" lines; the package's paragraph (of its architecture, when the list named one).
    std::string line, value, name, paragraphArch, maintainer, version;
    bool found = false;
    // Judges the paragraph gathered so far, then clears its fields so that none carry over into
    // the next. A paragraph without a version is not accepted.
    auto finish = [&] {
        if (!found && name == package && (arch.empty() || paragraphArch == arch) && !version.empty()) {
            copyText(out->name, sizeof(out->name), name.c_str());
            copyText(out->vendor, sizeof(out->vendor), maintainer.c_str());
            copyText(out->version, sizeof(out->version), version.c_str());
            found = true;
        }
        name.clear();
        paragraphArch.clear();
        maintainer.clear();
        version.clear();
    };
    while (!found && readLine(f, line)) {
        if (line.empty())
            finish();
        else if (fieldValue(line, "Package", ':', value))
            name = value;
        else if (fieldValue(line, "Architecture", ':', value))
            paragraphArch = value;
        else if (fieldValue(line, "Maintainer", ':', value))
            maintainer = value;
        else if (fieldValue(line, "Version", ':', value))
            version = value;
    }
    // The last paragraph may end with the file instead of an empty line. After a match this call
    // only clears the fields.
    finish();
    fclose(f);
    return found;
}
