/*
 * Lists the presets in the embedded archive, finds one by the text a user typed, reads its bytes
 * and prints the list. Listing and reading each open the archive and close it again, so a
 * FactoryPreset holds copied strings and stays usable afterwards. Searching and printing both
 * start from a fresh list, and an entry's folder below "presets/" decides its kind.
 */
#include "host/presets/FactoryPresetList.h"

#include "framework/ResourceStore.h"
#include "host/common/HostMessages.h"

#include <algorithm>
#include <cstring>
#include <sys/stat.h>

namespace Host {

namespace {

constexpr const char* kPrefix = "presets/";
constexpr const char* kExtension = ".fxp";

bool endsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lastPart(const std::string& name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool isFile(const std::string& path)
{
    // stat follows symbolic links, so a link to a regular file counts, while a folder does not.
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

std::vector<FactoryPreset> factoryPresets()
{
    std::vector<FactoryPreset> presets;
    Norix::openEmbeddedResourceArchive();
    const int count = Norix::getResourceCount();
    for (int i = 0; i < count; ++i) {
        const char* entry = Norix::getResourceEntry(i);
        if (entry == nullptr || std::strncmp(entry, kPrefix, std::strlen(kPrefix)) != 0 || !endsWith(entry, kExtension))
            continue;
        FactoryPreset preset;
        preset.entry = entry;
        std::string name = preset.entry.substr(std::strlen(kPrefix));
        // The prefix ends in '/' and the extension starts with '.', so they can't overlap in an
        // entry that passed both tests, and the name is at least as long as the extension.
        // "presets/comps/Brickwall.fxp" becomes "comps/Brickwall".
        name.resize(name.size() - std::strlen(kExtension));
        if (name.rfind("Presets/", 0) == 0) {
            preset.kind = FactoryPreset::kWhole;
            // Only whole presets lose their folder; band presets keep "comps/" or "dpc/", which
            // tells equal names of different kinds apart.
            name = name.substr(std::strlen("Presets/"));
        } else if (name.rfind("comps/", 0) == 0) {
            preset.kind = FactoryPreset::kBandCompressor;
        } else if (name.rfind("dpc/", 0) == 0) {
            preset.kind = FactoryPreset::kBandDpc;
        } else {
            // An entry in any other folder is left out of the list.
            continue;
        }
        preset.name = name;
        presets.push_back(preset);
    }
    Norix::closeResourceArchive();
    return presets;
}

bool findFactoryPreset(const std::string& text, FactoryPreset& preset, std::vector<std::string>* matches)
{
    // Full names and paths are tried over the whole list before last parts, so an exact name wins
    // even when other presets end in the same part. The comparison is case-sensitive.
    const std::vector<FactoryPreset> presets = factoryPresets();
    for (const FactoryPreset& candidate : presets) {
        const std::string path = candidate.entry.substr(std::strlen(kPrefix));
        if (text == candidate.name || text == candidate.name + kExtension || text == path ||
            text + kExtension == path) {
            preset = candidate;
            return true;
        }
    }
    // These pointers lead into the local list, so results are copied out before returning.
    std::vector<const FactoryPreset*> found;
    for (const FactoryPreset& candidate : presets)
        if (text == lastPart(candidate.name))
            found.push_back(&candidate);
    if (found.size() == 1) {
        preset = *found.front();
        return true;
    }
    // Also reached when nothing was found, which leaves matches empty; on success matches is not
    // touched.
    if (matches != nullptr) {
        matches->clear();
        for (const FactoryPreset* candidate : found)
            matches->push_back(candidate->name);
    }
    return false;
}

bool readFactoryPreset(const FactoryPreset& preset, std::vector<uint8_t>& bytes)
{
    Norix::openEmbeddedResourceArchive();
    unsigned size = 0;
    void* data = Norix::getResource(preset.entry.c_str(), &size);
    const bool found = data != nullptr && size > 0;
    if (found)
        bytes.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    // The bytes have been copied by now, and the resource is released while the archive is still
    // open. On failure bytes keeps its old contents.
    Norix::releaseResource(data);
    Norix::closeResourceArchive();
    return found;
}

void printFactoryPresets(std::ostream& out, const std::string& presetFolder)
{
    const std::vector<FactoryPreset> presets = factoryPresets();
    out << presets.size() << " factory presets; -p takes a name as shown (or its last part, when no other preset "
                             "has it), a band preset with --band 1 to 4\n";
    const struct {
        FactoryPreset::Kind kind;
        const char* title;
    } groups[] = {
        {FactoryPreset::kWhole, "whole presets"},
        {FactoryPreset::kBandCompressor, "band compressor presets (--band N)"},
        {FactoryPreset::kBandDpc, "band DPC patterns (--band N)"},
    };
    // A preset's category is the folder it lies in below its kind's own; those without one come first.
    const auto categoryOf = [](const FactoryPreset& preset) {
        // Band names first lose their kind's folder: "dpc/Pump/Soft Duck" becomes "Pump/Soft
        // Duck", category "Pump"; "comps/Brickwall" becomes "Brickwall", with no category.
        const std::string inKind =
            preset.kind == FactoryPreset::kWhole ? preset.name : preset.name.substr(preset.name.find('/') + 1);
        const size_t slash = inKind.rfind('/');
        return slash == std::string::npos ? std::string() : inKind.substr(0, slash);
    };
    for (const auto& group : groups) {
        out << "\n" << group.title << ":\n";
        std::vector<const FactoryPreset*> members;
        for (const FactoryPreset& preset : presets)
            if (preset.kind == group.kind)
                members.push_back(&preset);
        // Only moves presets without a category to the front; the stable sort keeps archive order
        // otherwise. A category whose entries are not adjacent there gets its heading more than
        // once.
        std::stable_sort(members.begin(), members.end(), [&](const FactoryPreset* a, const FactoryPreset* b) {
            return categoryOf(*a).empty() && !categoryOf(*b).empty();
        });
        // Starts empty, so the leading presets without a category print no heading.
        std::string category;
        for (const FactoryPreset* preset : members) {
            const std::string here = categoryOf(*preset);
            if (here != category)
                out << "  " << here << ":\n";
            category = here;
            out << (here.empty() ? "  " : "    ") << preset->name << "\n";
        }
    }
    // One missing file is enough to report the presets as not installed, and so is an empty list.
    // The path is appended directly, so presetFolder has to end in '/'.
    bool installed = !presets.empty();
    for (const FactoryPreset& preset : presets)
        installed = installed && isFile(presetFolder + preset.entry.substr(std::strlen(kPrefix)));
    out << "\npreset folder: " << Messages::printable(presetFolder)
        << (installed ? " (the factory presets are there)"
                      : " (without the factory presets: the editor's \"Restore Factory Presets\" puts them there)")
        << "\n";
}

} // namespace Host
