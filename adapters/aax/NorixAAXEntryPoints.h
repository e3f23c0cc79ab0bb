// The library's ACF exports (the AAX entry points), as a host calls them.
#pragma once

#include "platform/aax/AAX_Module.h"

extern "C" {
AAX_Result ACFRegisterPlugin(AAX_ICollection* collection);
AAX_Result ACFRegisterComponent(AAX_ICollection* collection, uint32_t index, void** component);
AAX_Result ACFGetClassFactory(const AAX_SClassID* classId, void** object);
AAX_Result ACFCanUnloadNow();
AAX_Result ACFStartup(void* host);
AAX_Result ACFShutdown(void* host);
AAX_Result ACFGetSDKVersion(uint64_t* version);
}
