// The computer's drives, as a drive list sees them: every mounted file system that holds files of its own (a
// block device, a network share, a disc) is a drive with a letter, given in mount order from 'C' on (A and B
// were floppy drives), at most 24. The same device mounted again (bind mounts, subvolumes) counts once; kernel
// and memory file systems (proc, sysfs, tmpfs, overlay, ...) are no drives.
//
// A drive's type comes from its file system: a network file system is remote, iso9660 and udf are discs, a block
// device whose disk the kernel marks removable is removable, any other block device is fixed. Its label is the
// file system label the system knows for the device (/dev/disk/by-label), its space that of its mount point.
//
// The list is read afresh on every call. Tests point the mount table at a file of their own, or replace the whole
// list with a scripted source. Every function may run on any thread.
#pragma once

#include <cstddef>
#include <cstdint>

// Drive types, numbered as the drive-type query of the original platform numbers them.
enum PlatDriveType {
    kPlatDriveUnknown = 0,
    kPlatDriveNoRoot = 1, // no drive of that letter
    kPlatDriveRemovable = 2,
    kPlatDriveFixed = 3,
    kPlatDriveRemote = 4,
    kPlatDriveOptical = 5,
    kPlatDriveRamDisk = 6,
};

// A source of the drive list: the mounted file systems by default, a script in tests. Letters are indices, 0 for
// 'A' to 25 for 'Z'.
class PlatDriveSource {
public:
    virtual ~PlatDriveSource() = default;
    // Bit n set: the drive of letter n exists.
    virtual uint32_t mask() = 0;
    // A PlatDriveType.
    virtual int type(int letter) = 0;
    // The volume label into out (terminated, cut to capacity); false when there is none to read.
    virtual bool label(int letter, char* out, size_t capacity) = 0;
    // Bytes the caller may still write and bytes in all; false when unknown (no medium).
    virtual bool space(int letter, uint64_t* available, uint64_t* total) = 0;
};

uint32_t plat_drive_mask();
int plat_drive_type(int letter);
bool plat_drive_label(int letter, char* out, size_t capacity);
bool plat_drive_space(int letter, uint64_t* available, uint64_t* total);

// Installs a source (not owned; it must outlive its use); null restores the mounted file systems.
void plat_drives_set_source(PlatDriveSource* source);
// Reads the mount table from path ("/proc/self/mounts" layout) instead of the system's; null restores it.
void plat_drives_set_mount_table(const char* path);
