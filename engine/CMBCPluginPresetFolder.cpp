// The content root of the preset browser: remembered per user in the registry, '\'-separated with a final '\'.
#include "engine/CMBCPlugin.h"

#include "CORE/CoreSpecialFolders.h"
#include "engine/IMBCEditor.h"
#include "framework/PresetFolderSetting.h"

#include <algorithm>

namespace {

constexpr const char* kProductName = "OXR MB Compressor";

void toBackslashes(std::string& text)
{
    std::replace(text.begin(), text.end(), '/', '\\');
}

// '\' separators and one final '\', whatever separators the text came with.
std::string normaliseFolder(const char* folder)
{
    std::string text = folder != nullptr ? folder : "";
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.empty() || text.back() != '/')
        text += '/';
    toBackslashes(text);
    return text;
}

// The shared program files folder followed by "dAudio/OXR Compressor/MBC/", '\'-separated.
std::string defaultContentRoot()
{
    char folder[Core::kSpecialFolderPathCapacity];
    Core::getSpecialFolderPath(folder, sizeof(folder), Core::kSpecialFolderCommonFiles, nullptr);
    std::string root = folder;
    root += "dAudio/";
    toBackslashes(root);
    root += "OXR Compressor";
    toBackslashes(root);
    root += "/MBC/";
    toBackslashes(root);
    return root;
}

} // namespace

const char* CMBCPlugin::getPresetFolder()
{
    if (contentRoot.empty()) {
        std::string stored;
        Norix::readPresetFolder(&stored, kProductName, defaultContentRoot().c_str());
        contentRoot = normaliseFolder(stored.c_str());
    }
    return contentRoot.c_str();
}

void CMBCPlugin::setPresetFolder(const char* folder)
{
    if (folder == nullptr)
        return;
    contentRoot = normaliseFolder(folder);
    Norix::writePresetFolder(kProductName, folder);
    if (editor != nullptr)
        editor->setPresetFolders();
}
