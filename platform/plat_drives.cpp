/*
 * Turns the mount table into lettered drives and answers queries about them by letter index.
 * Functions that take a letter reject values outside 0 to 25, then pass the call to the installed
 * source or, without one, to MountedDrives. That class keeps no list and parses the table on each
 * query, so a letter may mean another drive after a mount or unmount between two calls. Two
 * globals are shared by threads: the table path under a mutex and the source pointer as an atomic.
 */
#include "platform/plat_drives.h"

#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <mutex>
#include <string>
#include <sys/statvfs.h>
#include <vector>

namespace {

constexpr int kFirstLetter = 2; // 'C'
constexpr int kLetters = 26;

std::mutex g_tableLock;
std::string g_table = "/proc/self/mounts";
std::atomic<PlatDriveSource*> g_source{nullptr};

std::string mountTablePath()
{
    // Returns a copy made under the lock, so the file can be opened while another thread sets a
    // new path.
    std::lock_guard<std::mutex> guard(g_tableLock);
    return g_table;
}

// A field of the mount table with its octal escapes (\040 for a blank, ...) decoded.
std::string unescapeOctal(const std::string& field)
{
    std::string out;
    for (size_t i = 0; i < field.size(); ++i) {
        // A first digit of at most 3 keeps the value within a byte: \040 gives 0 * 64 + 4 * 8 + 0
        // = 32, a blank, and \377 gives 255. Anything else is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// A name under /dev/disk/by-label with its \xNN escapes decoded.
std::string unescapeHex(const char* name)
{
    std::string out;
    for (size_t i = 0; name[i] != 0; ++i) {
        unsigned value = 0;
        // \x20 yields 32, a blank. The zero tests run from left to right, so a name that ends
        // inside an escape is not read past its terminator.
        if (name[i] == '\\' && name[i + 1] == 'x' && name[i + 2] != 0 && name[i + 3] != 0 &&
            std::sscanf(name + i + 2, "%2x", &value) == 1) {
            out.push_back(static_cast<char>(value));
            i += 3;
        } else {
            out.push_back(name[i]);
        }
    }
    return out;
}

std::string resolved(const std::string& path)
{
    char buffer[PATH_MAX];
    // A path that cannot be resolved is returned unchanged, so the comparisons still have a name
    // to work with.
    return realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : path;
}

bool isOneOf(const std::string& text, std::initializer_list<const char*> list)
{
    for (const char* item : list) {
        if (text == item)
            return true;
    }
    return false;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The kernel marks the disk of a block device removable (a partition asks its disk).
bool isRemovable(const std::string& device)
{
    const std::string name = device.substr(device.find_last_of('/') + 1);
    // A whole disk such as sdb has its own flag file. A partition such as sdb1 has none, but its
    // sysfs entry is a link into the disk's folder, so ".." from there reaches the disk's flag.
    for (const std::string& flag : {"/sys/class/block/" + name + "/removable", "/sys/class/block/" + name + "/../removable"}) {
        if (FILE* f = std::fopen(flag.c_str(), "r")) {
            int value = 0;
            const bool read = std::fscanf(f, "%d", &value) == 1;
            std::fclose(f);
            if (read)
                return value == 1;
        }
    }
    return false;
}

struct Drive {
    std::string device;
    std::string mountPoint;
    int type = kPlatDriveUnknown;
};

// The drives of the mount table, in mount order, letters from 'C' on.
std::vector<Drive> listDrives()
{
    std::vector<Drive> drives;
    FILE* table = std::fopen(mountTablePath().c_str(), "r");
    if (table == nullptr)
        return drives;
    char line[8192];
    std::vector<std::string> seen;
    // Stops at 26 - 2 = 24 drives, the letters 'C' to 'Z'.
    while (std::fgets(line, sizeof(line), table) != nullptr && static_cast<int>(drives.size()) < kLetters - kFirstLetter) {
        char device[4096], mountPoint[4096], fsType[256];
        // The widths leave one byte of each array for the terminator; a line with fewer than three
        // fields is skipped.
        if (std::sscanf(line, "%4095s %4095s %255s", device, mountPoint, fsType) != 3)
            continue;
        Drive drive;
        drive.device = unescapeOctal(device);
        drive.mountPoint = unescapeOctal(mountPoint);
        const std::string kind = fsType;
        if (isOneOf(kind, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "ncpfs", "afs", "9p", "ceph", "glusterfs",
                           "fuse.sshfs", "fuse.glusterfs", "davfs", "fuse.davfs2"})) {
            drive.type = kPlatDriveRemote;
        } else if (startsWith(drive.device, "/dev/") && !startsWith(drive.device, "/dev/loop")) {
            // Links such as those under /dev/mapper become the real device name, which the
            // removable lookup, the duplicate test and the label search rely on.
            drive.device = resolved(drive.device);
            if (isOneOf(kind, {"iso9660", "udf"}))
                drive.type = kPlatDriveOptical;
            else
                drive.type = isRemovable(drive.device) ? kPlatDriveRemovable : kPlatDriveFixed;
        } else {
            continue; // kernel, memory and image file systems are no drives
        }
        // The first mount of a device keeps the letter and its mount point; later mounts of it use
        // up no letter.
        bool again = false;
        for (const std::string& s : seen)
            again = again || s == drive.device;
        if (again)
            continue;
        seen.push_back(drive.device);
        drives.push_back(drive);
    }
    std::fclose(table);
    return drives;
}

bool driveOf(int letter, Drive& out)
{
    const std::vector<Drive> drives = listDrives();
    // Letter 3 ('D') gives index 1, the second drive; 0 and 1 ('A' and 'B') give negative indices
    // and are refused.
    const int index = letter - kFirstLetter;
    if (index < 0 || index >= static_cast<int>(drives.size()))
        return false;
    out = drives[static_cast<size_t>(index)];
    return true;
}

class MountedDrives : public PlatDriveSource {
public:
    uint32_t mask() override
    {
        const size_t count = listDrives().size();
        uint32_t bits = 0;
        // Three drives set bits 2, 3 and 4, a mask of 0x1C.
        for (size_t i = 0; i < count; ++i)
            bits |= 1u << (kFirstLetter + i);
        return bits;
    }

    int type(int letter) override
    {
        Drive drive;
        return driveOf(letter, drive) ? drive.type : kPlatDriveNoRoot;
    }

    bool label(int letter, char* out, size_t capacity) override
    {
        Drive drive;
        // A remote drive has no block device here that a label link could point to.
        if (out == nullptr || capacity == 0 || !driveOf(letter, drive) || drive.type == kPlatDriveRemote)
            return false;
        DIR* labels = opendir("/dev/disk/by-label");
        if (labels == nullptr)
            return false;
        bool found = false;
        while (dirent* entry = readdir(labels)) {
            if (entry->d_name[0] == '.')
                continue;
            // The entries are links to devices. Both sides have gone through resolved(), so plain
            // string equality finds the drive's label.
            if (resolved(std::string("/dev/disk/by-label/") + entry->d_name) == drive.device) {
                std::snprintf(out, capacity, "%s", unescapeHex(entry->d_name).c_str());
                found = true;
                break;
            }
        }
        closedir(labels);
        return found;
    }

    bool space(int letter, uint64_t* available, uint64_t* total) override
    {
        Drive drive;
        struct statvfs info;
        if (!driveOf(letter, drive) || statvfs(drive.mountPoint.c_str(), &info) != 0)
            return false;
        // f_bavail leaves out blocks reserved for the superuser. Block counts are in units of
        // f_frsize, and widening before the multiplication keeps the product in 64 bits.
        if (available != nullptr)
            *available = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
        if (total != nullptr)
            *total = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
        return true;
    }
};

PlatDriveSource& source()
{
    static MountedDrives mounted;
    // The acquire load pairs with the release store in plat_drives_set_source, so a thread that
    // sees the new pointer also sees the object it points to as it was then.
    PlatDriveSource* installed = g_source.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : mounted;
}

bool validLetter(int letter)
{
    return letter >= 0 && letter < kLetters;
}

} // namespace

uint32_t plat_drive_mask()
{
    return source().mask();
}

int plat_drive_type(int letter)
{
    return validLetter(letter) ? source().type(letter) : kPlatDriveNoRoot;
}

bool plat_drive_label(int letter, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return false;
    // Terminated up front, so a caller finds an empty string when the letter is invalid or the
    // drive has no label.
    out[0] = 0;
    return validLetter(letter) && source().label(letter, out, capacity);
}

bool plat_drive_space(int letter, uint64_t* available, uint64_t* total)
{
    return validLetter(letter) && source().space(letter, available, total);
}

void plat_drives_set_source(PlatDriveSource* source)
{
    // Here the name source is the parameter, which hides the function source() above.
    g_source.store(source, std::memory_order_release);
}

void plat_drives_set_mount_table(const char* path)
{
    std::lock_guard<std::mutex> guard(g_tableLock);
    // The path is copied into the string, so the caller's buffer need not outlive the call.
    g_table = path != nullptr ? path : "/proc/self/mounts";
}
