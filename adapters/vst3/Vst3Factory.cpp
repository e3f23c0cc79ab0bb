// The VST 3 module: its exported entry points, the class factory with one class per plug-in of the product
// description, and the ten create functions bound to the description's positions.
#include "adapters/vst3/Vst3Factory.h"

#include "adapters/PluginFactory.h"
#include "adapters/vst3/Norix_VST3.h"
#include "framework/CPluginDescriptorList.h"
#include "platform/vst3/CPluginFactory.h"

#include <cstring>
#include <mutex>
#include <new>

using namespace Steinberg;

namespace {

constexpr int kMaxClasses = 10;

PFactoryInfo g_factoryInfo;
bool g_factoryInfoFilled = false;
PClassInfo2 g_classInfos[kMaxClasses];
std::mutex g_factoryMutex;

// [main thread] A new wrapper for the index-th plug-in of the product, with its effect; null when it cannot be
// made. The caller holds the one reference.
FUnknown* createWrapper(int index)
{
    try {
        Norix::CPluginDescriptorList list;
        describePlugins(&list);
        const Norix::CPluginDescriptor* descriptor = list.get(index);
        if (descriptor == nullptr)
            return nullptr;
        auto* wrapper = new (std::nothrow) Norix_VST3(*descriptor, index);
        if (wrapper == nullptr)
            return nullptr;
        wrapper->createEffect(); // initialize tries again when this fails
        return static_cast<Vst::IAudioProcessor*>(wrapper);
    } catch (...) {
        return nullptr;
    }
}

template <int Index>
FUnknown* createInstance(void*)
{
    return createWrapper(Index);
}

const CreateFunc kCreateFunctions[kMaxClasses] = {
    &createInstance<0>, &createInstance<1>, &createInstance<2>, &createInstance<3>, &createInstance<4>,
    &createInstance<5>, &createInstance<6>, &createInstance<7>, &createInstance<8>, &createInstance<9>,
};

void fillFactoryInfo()
{
    if (g_factoryInfoFilled)
        return;
    std::memset(&g_factoryInfo, 0, sizeof g_factoryInfo);
    copyString8(kProductFactoryVendor, g_factoryInfo.vendor, PFactoryInfo::kNameSize);
    copyString8(kProductFactoryUrl, g_factoryInfo.url, PFactoryInfo::kURLSize);
    copyString8(kProductFactoryEmail, g_factoryInfo.email, PFactoryInfo::kEmailSize);
    g_factoryInfo.flags = PFactoryInfo::kUnicode;
    g_factoryInfoFilled = true;
}

} // namespace

void makeVst3ClassInfo(const Norix::CPluginDescriptor& descriptor, PClassInfo2& info)
{
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.cid, "duAdNVCGWRPR", 12);
    const uint32_t id = static_cast<uint32_t>(descriptor.uniqueId);
    info.cid[12] = static_cast<char>((id >> 24) & 0xFF);
    info.cid[13] = static_cast<char>((id >> 16) & 0xFF);
    info.cid[14] = static_cast<char>((id >> 8) & 0xFF);
    info.cid[15] = static_cast<char>(id & 0xFF);
    info.cardinality = PClassInfo::kManyInstances;
    copyString8("Audio Module Class", info.category, PClassInfo::kCategorySize);
    copyString8(descriptor.name, info.name, PClassInfo::kNameSize);
    info.classFlags = 0;
    copyString8(descriptor.pluginType == Norix::kPluginInstrument ? "Instrument" : kProductEffectSubCategories,
                info.subCategories, PClassInfo2::kSubCategoriesSize);
    copyString8(descriptor.vendorName, info.vendor, PClassInfo2::kVendorSize);
    copyString8(descriptor.versionText, info.version, PClassInfo2::kVersionSize);
    copyString8("VST 3.1.0", info.sdkVersion, PClassInfo2::kVersionSize);
}

// [main thread] The module's factory: the existing one with a reference added, or a new one.
extern "C" __attribute__((visibility("default"))) IPluginFactory* GetPluginFactory()
{
    std::lock_guard<std::mutex> lock(g_factoryMutex);
    if (gPluginFactory != nullptr) {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    try {
        Norix::CPluginDescriptorList list;
        describePlugins(&list);
        fillFactoryInfo();
        auto* factory = new (std::nothrow) CPluginFactory(g_factoryInfo);
        if (factory == nullptr)
            return nullptr;
        for (int j = 0; j < list.count() && j < kMaxClasses; ++j) {
            makeVst3ClassInfo(*list.get(j), g_classInfos[j]);
            factory->registerClass(&g_classInfos[j], kCreateFunctions[j], nullptr);
        }
        return factory;
    } catch (...) {
        return nullptr;
    }
}

// [main thread] Module entry points: the Linux ones and the ones of the original platform.
extern "C" __attribute__((visibility("default"))) bool ModuleEntry(void*)
{
    return true;
}

extern "C" __attribute__((visibility("default"))) bool ModuleExit()
{
    return true;
}

extern "C" __attribute__((visibility("default"))) bool InitDll()
{
    return true;
}

extern "C" __attribute__((visibility("default"))) bool ExitDll()
{
    return true;
}
