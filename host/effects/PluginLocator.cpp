/*
 * Turns a format and an optional given path into the path to load. A given path is final: if it
 * does not exist, the call fails instead of falling back to the search. Otherwise the candidates
 * are built relative to the running program, the home folder and the system folders, and the first
 * existing one wins.
 */
#include "host/effects/PluginLocator.h"

#include "host/common/HostMessages.h"
#include "host/effects/Vst3Loader.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace Host {

namespace {

bool exists(const std::string& path)
{
    // stat follows symbolic links, so a link whose target is gone counts as absent.
    struct stat status {};
    return !path.empty() && ::stat(path.c_str(), &status) == 0;
}

bool isFolder(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The folder this program runs from; "." when it cannot be told.
std::string programFolder()
{
    char exe[4096] = {};
    // readlink adds no terminator, so the string is built from the returned length; a result of -1
    // gives an empty path and thus ".".
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof(exe) - 1);
    const std::string path = n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string();
    const size_t slash = path.rfind('/');
    return slash != std::string::npos ? path.substr(0, slash) : std::string(".");
}

} // namespace

std::vector<std::string> pluginSearchPaths(EffectFormat format)
{
    const bool vst3 = format == EffectFormat::Vst3;
    const std::string file = std::string(NORIX_PLUGIN_NAME) + (vst3 ? ".vst3" : ".so");
    const std::string kind = vst3 ? "vst3" : "vst";
    const std::string program = programFolder();
    std::vector<std::string> paths = {program + "/../plugin/" + file, program + "/../lib/" + kind + "/" + file};
    // With HOME unset or empty the entry is left out, as it would otherwise point into the root
    // folder.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
        paths.push_back(std::string(home) + "/." + kind + "/" + file);
    paths.push_back("/usr/local/lib/" + kind + "/" + file);
    paths.push_back("/usr/lib/" + kind + "/" + file);
    return paths;
}

bool locatePlugin(EffectFormat format, const std::string& given, std::string& path, std::string& error)
{
    if (!given.empty()) {
        if (!exists(given)) {
            error = Messages::noPluginAt(given);
            return false;
        }
        // Only a folder given for VST 2.4 is replaced by the library inside it; a plain file, or
        // any path for VST 3, passes through unchanged.
        path = format == EffectFormat::Vst2 && isFolder(given) ? Vst3Module::bundleLibraryPath(given) : given;
        return true;
    }
    const std::vector<std::string> searched = pluginSearchPaths(format);
    for (const std::string& candidate : searched)
        if (exists(candidate)) {
            path = candidate;
            return true;
        }
    error = Messages::pluginNotFound(format == EffectFormat::Vst3 ? "VST 3 bundle" : "VST 2.4 library", searched);
    return false;
}

} // namespace Host
