/*
 * Registers the product's plug-ins with an AAX host. GetEffectDescriptions fills a local list
 * through describePlugins and passes it to describeEffects, which makes one effect per descriptor
 * and has describeAlgorithmComponent declare each stem layout. The field numbers come from
 * NorixAAXContext, and the render procedures read contexts laid out that way, so declarations and
 * struct must change together. One component descriptor serves all layouts of an effect: it is
 * filled, added, cleared and filled again.
 */
#include "adapters/aax/NorixAAXDescription.h"

#include "core/CoreStrings.h"
#include "adapters/PluginFactory.h"
#include "adapters/aax/NorixAAXRender.h"
#include "adapters/aax/Norix_AAX_Editor_Wrapper.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/CPluginDescriptorList.h"
#include "platform/aax/AAX_Module.h"

#include <algorithm>

namespace {

// A std::string must not be built from a null pointer, so absent text becomes empty.
const char* textOf(const char* text)
{
    return text != nullptr ? text : "";
}

bool isMidiDriven(const Norix::CPluginDescriptor& d)
{
    return d.pluginType == Norix::kPluginMidiEffect || d.pluginType == Norix::kPluginInstrument;
}

struct LayoutEntry {
    int32_t inputStem;
    int32_t outputStem;
    AAX_CProcessProc proc;
    int32_t plugInIdOffset; // added to the descriptor's unique id
};

// Each pair gets its own native id: with uniqueId 1000, mono/mono is 1000, mono/stereo 1001 and
// stereo/stereo 1002. The offsets must stay distinct, and two descriptors in one list need ids at
// least 3 apart.
constexpr LayoutEntry kLayouts[] = {
    {AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, processAlgorithmStereoStereo, 2},
    {AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo, processAlgorithmMonoStereo, 1},
    {AAX_eStemFormat_Mono, AAX_eStemFormat_Mono, processAlgorithmMonoMono, 0},
};

} // namespace

// Vendor "Some Audio" and name "My Comp" give "com.some_audio.my_comp". Changing either text
// registers the effect under another id.
std::string makeEffectId(const Norix::CPluginDescriptor& descriptor)
{
    std::string id = std::string("com.") + textOf(descriptor.vendorName) + "." + textOf(descriptor.name);
    Core::toLowerCase(id);
    Core::replaceAll(id, " ", "_");
    return id;
}

// The stem pair tested must be the one describeEffects adds first, because the renderer works out
// its output channels from this count. With 4 output buses the first component has 3 auxiliary
// stems and the others none; max keeps a bus count of 0 from giving -1.
int auxOutputStemCount(const Norix::CPluginDescriptor& descriptor, int32_t inputStem, int32_t outputStem)
{
    const bool first = descriptor.pluginType == Norix::kPluginInstrument
                           ? inputStem == AAX_eStemFormat_Mono && outputStem == AAX_eStemFormat_Stereo
                           : inputStem == AAX_eStemFormat_Mono && outputStem == AAX_eStemFormat_Mono;
    return first ? std::max(descriptor.outputBusCount - 1, 0) : 0;
}

void describeAlgorithmComponent(AAX_IComponentDescriptor* component, const Norix::CPluginDescriptor& descriptor,
                                int32_t inputStem, int32_t outputStem)
{
    if (component == nullptr)
        return;
    component->AddAudioIn(NorixAAXContext::kInputs);
    component->AddAudioOut(NorixAAXContext::kOutputs);
    // Both branches declare the same field, so the context keeps its member at this index with or
    // without a side chain.
    if (descriptor.hasSidechain)
        component->AddSideChainIn(NorixAAXContext::kSideChain);
    else
        component->AddPrivateData(NorixAAXContext::kSideChain, 4, AAX_ePrivateDataOptions_DefaultOptions);
    if (isMidiDriven(descriptor)) {
        const std::string name = std::string(textOf(descriptor.name)) + "Midi In";
        component->AddMIDINode(NorixAAXContext::kMidiIn, AAX_eMIDINodeType_LocalInput, name.c_str(), 0xffff);
    } else {
        component->AddPrivateData(NorixAAXContext::kMidiIn, 4, AAX_ePrivateDataOptions_DefaultOptions);
    }
    component->AddMIDINode(NorixAAXContext::kTransport, AAX_eMIDINodeType_Transport, "Transport", 0xffff);
    component->AddAudioBufferLength(NorixAAXContext::kBufferLength);
    component->AddSampleRate(NorixAAXContext::kSampleRate);
    component->AddDataInPort(NorixAAXContext::kBypassPort, 4, AAX_eDataInPortType_Unbuffered);
    // Eight bytes hold one wrapper pointer on a 64-bit system; the renderer skips an instance
    // while that pointer is null.
    component->AddPrivateData(NorixAAXContext::kWrapper, 8, AAX_ePrivateDataOptions_DefaultOptions);

    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (properties == nullptr)
        return;
    properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<AAX_CPropertyValue>(kAAXManufacturerId));
    // The product id is shared by all layouts; the native id set below tells them apart.
    properties->AddProperty(AAX_eProperty_ProductID, descriptor.uniqueId);
    properties->AddProperty(AAX_eProperty_CanBypass, 1);
    if (descriptor.hasSidechain)
        properties->AddProperty(AAX_eProperty_SupportsSideChainInput, 1);
    properties->AddProperty(AAX_eProperty_InputStemFormat, inputStem);
    properties->AddProperty(AAX_eProperty_OutputStemFormat, outputStem);
    // A pair missing from the table matches nothing and gets neither a native id nor a render
    // procedure.
    for (const LayoutEntry& layout : kLayouts) {
        if (layout.inputStem != inputStem || layout.outputStem != outputStem)
            continue;
        properties->AddProperty(AAX_eProperty_PlugInID_Native, descriptor.uniqueId + layout.plugInIdOffset);
        component->AddProcessProc_Native(layout.proc, properties, nullptr, nullptr, nullptr);
    }
}

AAX_Result describeEffects(AAX_ICollection* collection, const Norix::CPluginDescriptorList& list)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    std::string package = kAAXDefaultPackageName;
    AAX_Result result = AAX_SUCCESS;
    for (int i = 0; i < list.count(); ++i) {
        const Norix::CPluginDescriptor& d = *list.get(i);
        if (i == 0)
            package = textOf(d.name);
        const std::string effectId = makeEffectId(d);

        AAX_IEffectDescriptor* effect = collection->NewDescriptor();
        if (effect == nullptr) {
            result = AAX_ERROR_NULL_OBJECT;
            break;
        }
        AAX_IComponentDescriptor* component = effect->NewComponentDescriptor();
        if (component == nullptr) {
            result = AAX_ERROR_NULL_OBJECT;
            continue;
        }

        // The name, then shortened versions of it for displays of 24, 16, 12, 8 and 4 characters.
        std::string name = std::string(textOf(d.name)) + " (AAX)";
        effect->AddName(name.c_str());
        // Each pass shortens the result of the one before, so the limits must go down; the full
        // name is not restored between passes.
        for (int limit : {24, 16, 12, 8, 4}) {
            Core::shortenString(name, limit);
            effect->AddName(name.c_str());
        }
        effect->AddCategory(d.pluginType == Norix::kPluginInstrument ? AAX_ePlugInCategory_SWGenerators
                                                                      : AAX_ePlugInCategory_None);
        // Auxiliary outputs belong to the first component added.
        for (int k = 2; k <= d.outputBusCount; ++k)
            component->AddAuxOutputStem(0, AAX_eStemFormat_Stereo, Core::formatString("%s Out%i", textOf(d.name), k).c_str());
        // Instruments get no mono/mono component, so for them mono/stereo is added first and
        // carries the auxiliary stems declared above.
        if (d.pluginType != Norix::kPluginInstrument) {
            describeAlgorithmComponent(component, d, AAX_eStemFormat_Mono, AAX_eStemFormat_Mono);
            effect->AddComponent(component);
            component->Clear();
        }
        describeAlgorithmComponent(component, d, AAX_eStemFormat_Mono, AAX_eStemFormat_Stereo);
        effect->AddComponent(component);
        component->Clear();
        describeAlgorithmComponent(component, d, AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo);
        effect->AddComponent(component);

        // Caps the table index at 9: the effect at index 12, for example, uses entry 9.
        const int position = std::min(i, 9);
        effect->AddProcPtr(reinterpret_cast<void*>(kNorixAAXCreateEffectParameters[position]),
                           AAX_eProcPtrID_Create_EffectParameters);
        effect->AddProcPtr(reinterpret_cast<void*>(&createEffectGUI), AAX_eProcPtrID_Create_EffectGUI);
        result = collection->AddEffect(effectId.c_str(), effect);
    }
    // Also reached after the break above, so the package is named even when an effect descriptor
    // could not be had.
    collection->SetManufacturerName(kAAXManufacturerName);
    collection->AddPackageName(package.c_str());
    collection->SetPackageVersion(kAAXPackageVersion);
    return result;
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    if (collection == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    Norix::CPluginDescriptorList list;
    describePlugins(&list);
    const AAX_Result result = describeEffects(collection, list);
    list.clear();
    return result;
}
