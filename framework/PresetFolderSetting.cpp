/*
 * Keeps one text setting per product in the registry, with no state of its own between calls.
 * Reading, finding and writing all build the same key path from maker and product first, then make
 * a single registry call with it. The two lookups differ in the default they pass: a folder text
 * when reading, null when finding.
 */
#include "framework/PresetFolderSetting.h"

#include "core/CoreRegistry.h"
#include "core/CoreSpecialFolders.h"
#include "framework/ProductIdentity.h"

namespace Norix {

namespace {

constexpr const char* kMaker = kProductRegistryMaker;
constexpr const char* kValueName = "PresetFolder";

}  // namespace

std::string* readPresetFolder(std::string* out, const char* product, const char* defaultFolder)
{
    if (out == nullptr) {
        return nullptr;
    }
    char key[Core::kRegistryKeyPathCapacity];
    Core::makeRegistryKeyPath(key, kMaker, product);

    // Declared outside the block because defaultFolder may point into it until the registry call
    // below.
    std::string builtDefault;
    if (defaultFolder == nullptr) {
        char common[Core::kSpecialFolderPathCapacity];
        Core::getSpecialFolderPath(common, sizeof(common), Core::kSpecialFolderCommonFiles, nullptr);
        // Without the shared folder there is no sound default: a relative one would be stored for good.
        if (common[0] != '\0' && product != nullptr) {
            builtDefault = std::string(common) + kProductVendorName + "/" + product;
        }
        defaultFolder = builtDefault.c_str();
    }

    char folder[Core::kRegistryTextCapacity];
    Core::readRegistryString(key, kValueName, folder, sizeof(folder), defaultFolder);
    out->assign(folder);
    return out;
}

bool findPresetFolder(std::string* out, const char* product)
{
    if (out == nullptr) {
        return false;
    }
    char key[Core::kRegistryKeyPathCapacity];
    Core::makeRegistryKeyPath(key, kMaker, product);
    char folder[Core::kRegistryTextCapacity];
    // No default: nothing is stored for the user.
    Core::readRegistryString(key, kValueName, folder, sizeof(folder), nullptr);
    out->assign(folder);
    // An empty text is the sign of absence here, so a stored empty text counts as not found too.
    return !out->empty();
}

int writePresetFolder(const char* product, const char* folder)
{
    char key[Core::kRegistryKeyPathCapacity];
    Core::makeRegistryKeyPath(key, kMaker, product);
    return Core::writeRegistryString(key, kValueName, folder) ? 1 : 0;
}

}  // namespace Norix
