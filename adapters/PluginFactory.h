// What the library's host interfaces share: the product description and the one plug-in factory. Every wrapper
// reads the description, creates the effect through the factory and then drives it only as a Norix::NorixOS.
#pragma once

#include "framework/ProductIdentity.h"

#include <cstddef>
#include <cstdint>

namespace Norix {
class CPluginDescriptorList;
class CProperty;
class NorixCallback;
class NorixOS;
} // namespace Norix

// [any thread] Sets the program-file format's plug-in id to the product's id, then empties list and appends the
// product's one descriptor. Returns list (null for a null list). When the record cannot be appended the list is
// left empty.
Norix::CPluginDescriptorList* describePlugins(Norix::CPluginDescriptorList* list);

// [any thread] A new effect on host for the descriptor with uniqueId pluginId (with one product in the library
// the id is not looked at). The caller owns it and deletes it through its virtual destructor; host must outlive
// it. Null when it cannot be made.
Norix::NorixOS* createPluginInstance(Norix::NorixCallback* host, int32_t pluginId);

// [main thread] Loads a program (isPreset) or bank chunk into an effect that createPluginInstance made. True when
// the effect took it; false when it refused it (a foreign or corrupt chunk), its state then unchanged. Effects
// that cannot tell take every chunk.
bool loadEffectState(Norix::NorixOS* effect, const void* data, int size, bool isPreset);

// [any thread] The title hosts show for a host-visible property of an effect that createPluginInstance made, into
// out (cut to capacity - 1 bytes, terminated): a title no other parameter of the effect shares (the product's band
// rows name their band), else the property's name. Never longer than kHostTitleLength characters for the product.
constexpr size_t kHostTitleLength = 31;
void copyHostParameterTitle(Norix::NorixOS* effect, Norix::CProperty* property, char* out, size_t capacity);

// For tests only: makes createPluginInstance build its effects with hook (null restores the product's effect).
using PluginFactoryHook = Norix::NorixOS* (*)(Norix::NorixCallback* host, int32_t pluginId);
void setPluginFactoryHookForTests(PluginFactoryHook hook);
