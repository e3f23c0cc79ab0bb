/*
 * Describes the library's single product and builds its effect for the host wrappers.
 * describePlugins fills the record that wrappers read, and createPluginInstance makes the effect
 * that the state and title calls then take. The only state kept here is an atomic hook that, when
 * set, is called in place of the product's own create function.
 */
#include "adapters/PluginFactory.h"

#include "framework/CPluginDescriptorList.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"

#include "engine/effect/MBCParamTitle.h"
#include "engine/effect/MBCPluginFactory.h"

#include <atomic>

namespace {

std::atomic<PluginFactoryHook> g_factoryHook{nullptr};

} // namespace

Norix::CPluginDescriptorList* describePlugins(Norix::CPluginDescriptorList* list)
{
    // Done before the null test, so a call without a list still sets the id.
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
    // Loaded once, so the pointer tested is the pointer called even if another thread changes the
    // hook.
    if (PluginFactoryHook hook = g_factoryHook.load(std::memory_order_acquire))
        return hook(host, pluginId);
    return createMBCPlugin(host);
}

bool loadEffectState(Norix::NorixOS* effect, const void* data, int size, bool isPreset)
{
    if (effect == nullptr || data == nullptr || size <= 0)
        return false;
    return effect->loadState(data, size, isPreset);
}

void copyHostParameterTitle(Norix::NorixOS* effect, Norix::CProperty* property, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    // Terminated first, so a null property yields an empty title.
    out[0] = '\0';
    if (property == nullptr)
        return;
    // Stops the build if the product's title limit outgrows the length promised to the wrappers.
    static_assert(kMBCTitleLength <= kHostTitleLength);
    if (effect != nullptr)
        effect->copyHostParameterTitle(property, out, capacity);
    else
        property->copyName(out, capacity);
}

void setPluginFactoryHookForTests(PluginFactoryHook hook)
{
    g_factoryHook.store(hook, std::memory_order_release);
}
