// The module functions of the AAX stand-in: what a plug-in library's seven ACF exports forward to. A host
// registers the library (its effects described into the host's collection), asks for new objects of the classes
// the description registered, and asks whether the library may be unloaded.
//
// Class ids: an object class is named by the create procedure the description registered (AddProcPtr) and its
// kind; the host hands both back to ask for an object of that class, and gets the object itself.
#pragma once

#include "platform/aax/AAX_HostInterfaces.h"

#include <cstdint>

// Defined by the plug-in library: describes its effects into the host's collection.
AAX_Result GetEffectDescriptions(AAX_ICollection* collection);

struct AAX_SClassID {
    void* createProc = nullptr;                                // as registered with AddProcPtr
    int32_t kind = AAX_eProcPtrID_Create_EffectParameters;     // AAX_EProcPtrID
};

namespace AAXModule {

// [main thread] GetEffectDescriptions into collection; its answer. AAX_ERROR_NULL_OBJECT without a collection.
AAX_Result registerPlugin(AAX_ICollection* collection);
// [main thread] The library registers no ACF components: *component null, ACF_E_NOTIMPL.
AAX_Result registerComponent(AAX_ICollection* collection, uint32_t index, void** component);
// [main thread] A new object of the class (one reference, the caller's): an AAX_CEffectParameters* or an
// AAX_CEffectGUI* by kind. ACF_E_INVALIDARG for a missing id, procedure or kind, ACF_E_OUTOFMEMORY when the
// procedure makes nothing.
AAX_Result getClassFactory(const AAX_SClassID* classId, void** object);
// [any thread] ACF_OK while no object of the module is alive, else ACF_FALSE.
AAX_Result canUnloadNow();
// [main thread] The host starts and stops using the library; nothing to do: ACF_OK.
AAX_Result startup(void* host);
AAX_Result shutdown(void* host);
// [any thread] The stand-in's version (AAX_kStandInVersion); ACF_E_INVALIDARG for a null pointer.
AAX_Result getSDKVersion(uint64_t* version);

// For tests only: hook runs at the start of every module function (null: none). A hook that throws makes the
// function throw.
enum class Function { RegisterPlugin, RegisterComponent, GetClassFactory, CanUnloadNow, Startup, Shutdown, GetSDKVersion };
using FaultHook = void (*)(Function function);
void setFaultHookForTests(FaultHook hook);

} // namespace AAXModule
