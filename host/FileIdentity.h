// A file as the system tells it apart from every other: its device and inode, whatever its spelling ("./in.wav",
// a symbolic or a hard link) and whether it is reached by name or through a standard stream. oxr-render compares
// what it writes with what it reads by these, before anything is read or written.
#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace Host {

struct FileIdentity {
    bool known = false;
    dev_t device = 0;
    ino_t inode = 0;
};

// [any thread] The identity status tells.
FileIdentity identityOf(const struct stat& status);
// [any thread] The file path names; not known when there is none (or path is empty).
FileIdentity fileAt(const std::string& path);
// [any thread] The file a standard stream (or any descriptor) reads or writes, when it is a regular file: only a
// file's contents can be overwritten or read back, so a terminal, a pipe, a socket or /dev/null is not known.
FileIdentity fileOn(int fd);
// [any thread] Whether a and b are one file: both known, on one device, with one inode. Inode numbers repeat from
// one file system to another (a file in /tmp and one on another disk may share one).
bool sameFile(const FileIdentity& a, const FileIdentity& b);

} // namespace Host
