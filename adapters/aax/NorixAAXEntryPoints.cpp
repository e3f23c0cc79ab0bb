// The library's seven ACF exports: each forwards to the platform's module function of the same role. No
// exception leaves the library: one that reaches an export becomes ACF_E_UNEXPECTED, and the library stays usable.
#include "adapters/aax/NorixAAXEntryPoints.h"

#define NORIX_ACF_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

template <typename Call>
AAX_Result guarded(Call call) noexcept
{
    try {
        return call();
    } catch (...) {
        return ACF_E_UNEXPECTED;
    }
}

} // namespace

NORIX_ACF_EXPORT AAX_Result ACFRegisterPlugin(AAX_ICollection* collection)
{
    return guarded([&] { return AAXModule::registerPlugin(collection); });
}

NORIX_ACF_EXPORT AAX_Result ACFRegisterComponent(AAX_ICollection* collection, uint32_t index, void** component)
{
    return guarded([&] { return AAXModule::registerComponent(collection, index, component); });
}

NORIX_ACF_EXPORT AAX_Result ACFGetClassFactory(const AAX_SClassID* classId, void** object)
{
    return guarded([&] { return AAXModule::getClassFactory(classId, object); });
}

NORIX_ACF_EXPORT AAX_Result ACFCanUnloadNow()
{
    return guarded([] { return AAXModule::canUnloadNow(); });
}

NORIX_ACF_EXPORT AAX_Result ACFStartup(void* host)
{
    return guarded([&] { return AAXModule::startup(host); });
}

NORIX_ACF_EXPORT AAX_Result ACFShutdown(void* host)
{
    return guarded([&] { return AAXModule::shutdown(host); });
}

NORIX_ACF_EXPORT AAX_Result ACFGetSDKVersion(uint64_t* version)
{
    return guarded([&] { return AAXModule::getSDKVersion(version); });
}
