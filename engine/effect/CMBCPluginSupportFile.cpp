// The support file: the effect's settings, the system and the host, written to the user's desktop.
#include "engine/effect/CMBCPlugin.h"

#include "core/CoreMessageBox.h"
#include "core/CorePath.h"
#include "core/CoreSafeFileWriter.h"
#include "core/CoreSpecialFolders.h"
#include "core/CoreSupportReport.h"
#include "framework/ProductIdentity.h"

#include <cstdlib>
#include <cstring>

namespace {

// Both message texts below spell this name out again, so a rename has to change all three places.
constexpr const char* kSupportFileName = "OXR_MB_Compressor_support.txt";

} // namespace

// Returns true only once the file is committed. The two early exits return false without a message
// box; a later failure shows one first.
bool CMBCPlugin::writeSupportFile()
{
    char path[Core::kSpecialFolderPathCapacity];
    Core::getSpecialFolderPath(path, sizeof(path), Core::kSpecialFolderDesktop, kSupportFileName);
    if (path[0] == 0)
        return false;

    const char* interfaceName = getHostInterfaceName();
    char* system = Core::makeSystemReport();
    char* host = Core::makeHostReport(getBlockSize(), getSampleRate(), interfaceName);
    // The host report may be null as well, which free() accepts; that case is handled at the
    // commit.
    if (system == nullptr) {
        free(host);
        return false;
    }

    // Written whole to a temporary file and renamed over the old one: a failed write leaves the old file.
    Core::CSafeFileWriter file;
    bool written = file.begin(path);
    if (written) {
        file.writeText("-\n- Compressor Settings\n-\n\n");
        file.writeText("version     : %s\n", kProductVersionText);
        file.writeText("content root: %s\n", Core::shownPath(getPresetFolder()).c_str());
        // A null name must not reach %s, where it would be undefined behaviour.
        file.writeText("interface   : %s\n", interfaceName != nullptr ? interfaceName : "unknown");
        file.writeText("\n");
        // Written by length, not through writeText, whose first argument is a format: a percent
        // sign in the report stays plain text.
        file.write(system, strlen(system));
        if (host != nullptr)
            file.write(host, strlen(host));
        // Without a host report the commit is skipped, so the call counts as failed.
        written = host != nullptr && file.commit();
    }
    // Both reports are released here, ahead of either return below.
    free(system);
    free(host);

    if (!written) {
        Core::showCustomMessageBox(Core::kCustomBoxErrorIcon, "OK", "Support Request", "%s",
                                   "The support file (OXR_MB_Compressor_support.txt) could not be written to "
                                   "your desktop.\n");
        return false;
    }
    Core::showCustomMessageBox(0, "Thank you", "Support Request", "%s",
                               "A support file (OXR_MB_Compressor_support.txt) has been created on your desktop.\n");
    return true;
}
