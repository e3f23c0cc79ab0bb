/*
 * Turns a stat result, taken by path or by descriptor, into a device and inode pair that can be
 * compared.
 */
#include "host/FileIdentity.h"

namespace Host {

FileIdentity identityOf(const struct stat& status)
{
    return {true, status.st_dev, status.st_ino};
}

FileIdentity fileAt(const std::string& path)
{
    struct stat status {};
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return {};
    return identityOf(status);
}

FileIdentity fileOn(int fd)
{
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    return identityOf(status);
}

bool sameFile(const FileIdentity& a, const FileIdentity& b)
{
    // Two unknown identities hold equal zeros, so without the known checks they would match.
    return a.known && b.known && a.device == b.device && a.inode == b.inode;
}

} // namespace Host
