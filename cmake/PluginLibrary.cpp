// The plug-in library's code lives in the adapters library, linked in whole; the entry points it exports are
// listed in plugin-exports.map.

#include "platform/vst2/VstInterface.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

// The VST 2.4 entry point under its older name "main", for hosts that look for that one. (C++ reserves the name
// main, so the function carries it as its symbol name only.)
extern "C" __attribute__((visibility("default"))) AEffect* vstMainEntry(audioMasterCallback host) __asm__("main");
extern "C" AEffect* vstMainEntry(audioMasterCallback host)
{
    return VSTPluginMain(host);
}
