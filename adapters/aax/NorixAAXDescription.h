// The library's AAX description: what GetEffectDescriptions (the platform's registration entry) fills into the
// host's collection for every plug-in of the product description.
#pragma once

#include "platform/aax/AAX_HostInterfaces.h"

#include <cstdint>
#include <string>

namespace Norix {
struct CPluginDescriptor;
class CPluginDescriptorList;
} // namespace Norix

constexpr const char* kAAXManufacturerName = "dorvalyne Audio";
constexpr AAX_CTypeID kAAXManufacturerId = AAX_FourCC('d', 'A', 'u', 'd');
constexpr const char* kAAXDefaultPackageName = "Norix_AAX";
constexpr uint32_t kAAXPackageVersion = 1;

// [main thread] Describes every descriptor of list into collection: one effect each with its names, category,
// components and create procedures; then the manufacturer, package name and version. The result of the last
// effect registration (AAX_ERROR_NULL_OBJECT when the collection gave no effect descriptor, which ends the
// description, or when an effect got no component descriptor, which skips that effect); AAX_SUCCESS for an empty
// list.
AAX_Result describeEffects(AAX_ICollection* collection, const Norix::CPluginDescriptorList& list);

// [main thread] Declares the context fields and properties of one component of descriptor for a pair of stem
// formats, and for the three supported pairs (mono/mono, mono/stereo, stereo/stereo) its render procedure.
void describeAlgorithmComponent(AAX_IComponentDescriptor* component, const Norix::CPluginDescriptor& descriptor,
                                int32_t inputStem, int32_t outputStem);

// The effect id: "com." + vendor + "." + name, lower-cased, spaces as "_".
std::string makeEffectId(const Norix::CPluginDescriptor& descriptor);

// Auxiliary output stems of the component of descriptor with these stem formats: they belong to the first
// component described (mono/mono, or mono/stereo for instruments), outputs 2 to outputBusCount.
int auxOutputStemCount(const Norix::CPluginDescriptor& descriptor, int32_t inputStem, int32_t outputStem);
