// The plug-in library's code lives in the adapters library, linked in whole; the entry points it exports are
// listed in plugin-exports.map. The library also registers the compressor editor with the engine, so every effect
// that its adapters build owns an editor, and the update notifier with the editor, so every editor owns one.

#include "editor/window/CMBCEditor.h"
#include "engine/effect/IMBCEditor.h"
#include "editor/window/IEditorUpdateNotifier.h"
#include "platform/vst2/VstInterface.h"
#include "update/views/CEditorUpdateNotifier.h"

namespace {

// Runs when the library is loaded, before a host can reach any entry point.
const bool g_editorRegistered = (setMBCEditorFactory(&createMBCEditor), true);
const bool g_updateNotifierRegistered = (setEditorUpdateNotifierFactory(&Orvel::createEditorUpdateNotifier), true);

} // namespace

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

// The VST 2.4 entry point under its older names "main" and "MAIN", for hosts that look for one of those. (C++
// reserves the name main, so the functions carry these names as their symbol names only.)
extern "C" __attribute__((visibility("default"))) AEffect* vstMainEntry(audioMasterCallback host) __asm__("main");
extern "C" AEffect* vstMainEntry(audioMasterCallback host)
{
    return VSTPluginMain(host);
}

extern "C" __attribute__((visibility("default"))) AEffect* vstUpperMainEntry(audioMasterCallback host)
    __asm__("MAIN");
extern "C" AEffect* vstUpperMainEntry(audioMasterCallback host)
{
    return VSTPluginMain(host);
}
