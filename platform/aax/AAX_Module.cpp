/*
 * Answers a host's module calls: registration is forwarded to the plug-in's GetEffectDescriptions,
 * and objects are made by the create procedures the host hands back. Each module function first
 * runs an optional test hook, so a throwing hook leaves outputs unwritten. That hook is the only
 * state held here; the unload answer rests on the live-object count in CACFUnknown.
 */
#include "platform/aax/AAX_Module.h"

#include "platform/aax/AAX_CEffectGUI.h"
#include "platform/aax/AAX_CEffectParameters.h"

#include <atomic>

namespace AAXModule {

namespace {

std::atomic<FaultHook> g_faultHook{nullptr};

void enter(Function function)
{
    // Loading once into a local means a hook cleared by another thread after the test cannot turn
    // into a null call.
    if (FaultHook hook = g_faultHook.load(std::memory_order_acquire))
        hook(function);
}

} // namespace

AAX_Result registerPlugin(AAX_ICollection* collection)
{
    enter(Function::RegisterPlugin);
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return GetEffectDescriptions(collection);
}

AAX_Result registerComponent(AAX_ICollection*, uint32_t, void** component)
{
    enter(Function::RegisterComponent);
    if (component != nullptr)
        *component = nullptr;
    return ACF_E_NOTIMPL;
}

AAX_Result getClassFactory(const AAX_SClassID* classId, void** object)
{
    enter(Function::GetClassFactory);
    if (object == nullptr)
        return ACF_E_INVALIDARG;
    *object = nullptr;
    if (classId == nullptr || classId->createProc == nullptr)
        return ACF_E_INVALIDARG;
    // Only kind tells which function type createProc really has, so it must match the
    // registration. The caller must read *object back as that same class pointer.
    switch (classId->kind) {
    case AAX_eProcPtrID_Create_EffectParameters:
        *object = reinterpret_cast<AAX_CreateEffectParametersProc>(classId->createProc)();
        break;
    case AAX_eProcPtrID_Create_EffectGUI:
        *object = reinterpret_cast<AAX_CreateEffectGUIProc>(classId->createProc)();
        break;
    default:
        return ACF_E_INVALIDARG;
    }
    return *object != nullptr ? ACF_OK : ACF_E_OUTOFMEMORY;
}

AAX_Result canUnloadNow()
{
    enter(Function::CanUnloadNow);
    return CACFUnknown::LiveObjects() == 0 ? ACF_OK : ACF_FALSE;
}

AAX_Result startup(void*)
{
    enter(Function::Startup);
    return ACF_OK;
}

AAX_Result shutdown(void*)
{
    enter(Function::Shutdown);
    return ACF_OK;
}

AAX_Result getSDKVersion(uint64_t* version)
{
    enter(Function::GetSDKVersion);
    if (version == nullptr)
        return ACF_E_INVALIDARG;
    *version = AAX_kStandInVersion;
    return ACF_OK;
}

void setFaultHookForTests(FaultHook hook)
{
    g_faultHook.store(hook, std::memory_order_release);
}

} // namespace AAXModule
