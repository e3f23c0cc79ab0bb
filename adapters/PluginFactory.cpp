#include "adapters/PluginFactory.h"

#include "framework/CPluginDescriptorList.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"

#if __has_include("engine/CMBCPlugin.h")
#include "engine/CMBCPlugin.h"
#include "engine/MBCParamTitle.h"
#define NORIX_HAVE_EFFECT 1
#endif

#include <atomic>
#include <new>

namespace {

std::atomic<PluginFactoryHook> g_factoryHook{nullptr};

} // namespace

Norix::CPluginDescriptorList* describePlugins(Norix::CPluginDescriptorList* list)
{
    Norix::getPresetFormatFXP()->setPluginId(kProductUniqueId);
    if (list == nullptr)
        return nullptr;
    list->clear();

    Norix::CPluginDescriptor d;
    d.uniqueId = kProductUniqueId;
    d.name = kProductName;
    d.suiteName = kProductSuiteName;
    d.vendorName = kProductVendorName;
    d.inputBusCount = 1;
    d.outputBusCount = 1;
    d.programCount = 1;
    d.versionText = kProductVersionText;
    d.pluginType = Norix::kPluginEffect;
    d.hasSidechain = false;
    d.versionNumber = kProductVersionNumber;
    d.midiChannelCount = 1;
    if (!list->add(d))
        list->clear();
    return list;
}

Norix::NorixOS* createPluginInstance(Norix::NorixCallback* host, int32_t pluginId)
{
    if (PluginFactoryHook hook = g_factoryHook.load(std::memory_order_acquire))
        return hook(host, pluginId);
#ifdef NORIX_HAVE_EFFECT
    return new (std::nothrow) CMBCPlugin(host);
#else
    return nullptr;
#endif
}

bool loadEffectState(Norix::NorixOS* effect, const void* data, int size, bool isPreset)
{
    if (effect == nullptr || data == nullptr || size <= 0)
        return false;
#ifdef NORIX_HAVE_EFFECT
    // The product's effect keeps one state for program and bank, and tells whether it took the chunk.
    if (auto* product = dynamic_cast<CMBCPlugin*>(effect))
        return product->setChunkFor(-1, data, size);
#endif
    if (isPreset)
        effect->setChunk(data, size);
    else
        effect->setBankChunk(data, size);
    return true;
}

void copyHostParameterTitle(Norix::NorixOS* effect, Norix::CProperty* property, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    out[0] = '\0';
    if (property == nullptr)
        return;
#ifdef NORIX_HAVE_EFFECT
    static_assert(kMBCTitleLength <= kHostTitleLength);
    if (dynamic_cast<CMBCPlugin*>(effect) != nullptr) {
        copyMBCParameterTitle(property->getId(), out, capacity);
        return;
    }
#else
    (void)effect;
#endif
    property->copyName(out, capacity);
}

void setPluginFactoryHookForTests(PluginFactoryHook hook)
{
    g_factoryHook.store(hook, std::memory_order_release);
}
