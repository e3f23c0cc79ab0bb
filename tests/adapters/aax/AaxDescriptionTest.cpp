// The AAX description, recorded by the fake collection: the product's one effect as one table, descriptors of the
// tests' own (an instrument, three outputs, a side chain), and the paths where the host gives no descriptor.
#include "adapters/aax/NorixAAXDescription.h"
#include "adapters/aax/NorixAAXEntryPoints.h"
#include "adapters/aax/NorixAAXRender.h"
#include "adapters/aax/Norix_AAX_Editor_Wrapper.h"
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/CPluginDescriptorList.h"
#include "tests/adapters/aax/AaxFakeHost.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Properties = std::vector<std::pair<int32_t, int32_t>>;
using Fields = std::vector<std::string>;

// Base of the product's ids: the first test expects it unchanged as property 12 of all three
// components, and as property 13 with 0, 1 or 2 added, one value per stem pair.
constexpr int32_t kOXRB = 0x4F585242;
constexpr int32_t kMono = AAX_eStemFormat_Mono;
constexpr int32_t kStereo = AAX_eStemFormat_Stereo;

// The fields every component declares, with field 3 and field 6 as given, and the procedure when registered.
Fields standardFields(const std::string& field3, const std::string& field6, bool withProc = true)
{
    // The strings are the fake host's record of each declaration, and the tests compare the whole
    // list, so the order here has to be the order in which the description declares its fields.
    // Only field 3 and field 6 vary with the kind of plug-in, so the caller passes them in.
    Fields f = {"AudioIn 1", "AudioOut 2", field3, field6, "MIDINode 7 3 Transport 65535", "AudioBufferLength 4",
                "SampleRate 5", "DataInPort 0 4 1", "PrivateData 8 8 0"};
    if (withProc)
        f.push_back("ProcessProc");
    return f;
}

// Auxiliary output stems are expected ahead of the standard fields, so they are put in front and
// not appended. The main output is not among them: a descriptor with three outputs gets two names,
// ending in Out2 and Out3.
Fields withAux(Fields fields, const std::vector<std::string>& aux)
{
    Fields out;
    for (const auto& name : aux)
        out.push_back("AuxOutputStem 0 65538 " + name);
    out.insert(out.end(), fields.begin(), fields.end());
    return out;
}

// Pairs of property id and value in the order they are added, since the comparison is of whole
// vectors. The side chain's pair belongs between 60 and 51; moving it to the end would fail the
// side chain case. Property 12 is the same for all components of an effect, while property 13
// differs for each.
Properties properties(int32_t id, int32_t in, int32_t out, int32_t plugInId, bool sideChain = false)
{
    Properties p = {{11, 0x64417564 /* 'dAud' */}, {12, id}, {60, 1}};
    if (sideChain)
        p.push_back({116, 1});
    p.push_back({51, in});
    p.push_back({52, out});
    p.push_back({13, plugInId});
    return p;
}

// What one stem pair of an effect should leave in the fake: its declared fields, its property map
// and the processing function registered with it.
struct ExpectedComponent {
    Fields fields;
    Properties properties;
    AAX_CProcessProc proc;
};

void expectComponents(const AaxFake::Effect& effect, const std::vector<ExpectedComponent>& expected)
{
    // A wrong count ends this helper before the loop can index past the recorded components. It
    // returns only from the helper, so the calling test carries on with its other checks.
    ASSERT_EQ(effect.components.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("component " + std::to_string(i));
        EXPECT_EQ(effect.components[i].fields, expected[i].fields);
        EXPECT_EQ(effect.components[i].properties, expected[i].properties);
        EXPECT_EQ(effect.components[i].proc, expected[i].proc);
        EXPECT_TRUE(effect.components[i].procHadThatMap);
    }
}

// Builds a descriptor with a fixed suite name and version, so that a case names only what it
// varies. In the cases below type 1000 gives an effect and 1002 an instrument. The defaults are a
// single output bus and no side chain.
Norix::CPluginDescriptor descriptorOf(const char* name, const char* vendor, int32_t id, int32_t type,
                                      int32_t outputs = 1, bool sideChain = false)
{
    Norix::CPluginDescriptor d;
    d.uniqueId = id;
    d.name = name;
    d.vendorName = vendor;
    d.suiteName = "Suite";
    d.versionText = "1.0.0";
    d.pluginType = type;
    d.outputBusCount = outputs;
    d.hasSidechain = sideChain;
    return d;
}

TEST(AaxDescription, DescribesTheProductAsOneEffect)
{
    AaxFake::Collection collection;
    EXPECT_EQ(GetEffectDescriptions(&collection), AAX_SUCCESS);

    // Whole vectors are compared, here and below, so a second registration of the package name,
    // manufacturer or version would fail as well as a wrong one.
    EXPECT_EQ(collection.packages, Fields{"OXR Multiband Compressor"});
    EXPECT_EQ(collection.manufacturers, Fields{"dorvalyne Audio"});
    EXPECT_EQ(collection.versions, std::vector<uint32_t>{1});
    ASSERT_EQ(collection.effects.size(), 1u);
    EXPECT_EQ(collection.effects[0].first, "com.brackmoor.oxr_multiband_compressor");
    const AaxFake::Effect& effect = *collection.effects[0].second;
    // The names go from long to short: 30 characters, then 24 once the name's inner spaces and
    // four vowels are gone, then 21 without the remaining lower-case vowels and the space before
    // the bracket. Nothing more is dropped after that, so the last four entries are equal.
    EXPECT_EQ(effect.names, (Fields{"OXR Multiband Compressor (AAX)", "OXRMltbndCmpressor (AAX)",
                                     "OXRMltbndCmprssr(AAX)", "OXRMltbndCmprssr(AAX)", "OXRMltbndCmprssr(AAX)",
                                     "OXRMltbndCmprssr(AAX)"}));
    EXPECT_EQ(effect.categories, std::vector<uint32_t>{0});
    const Fields fields = standardFields("PrivateData 3 4 0", "PrivateData 6 4 0");
    expectComponents(effect, {
                                 {fields, properties(kOXRB, kMono, kMono, kOXRB), processAlgorithmMonoMono},
                                 {fields, properties(kOXRB, kMono, kStereo, kOXRB + 1), processAlgorithmMonoStereo},
                                 {fields, properties(kOXRB, kStereo, kStereo, kOXRB + 2), processAlgorithmStereoStereo},
                             });
    // Functions of different types are compared as plain addresses together with the role they
    // were registered for. The product is the first descriptor in its list, hence entry 0 of the
    // table of create functions.
    const std::vector<std::pair<void*, AAX_EProcPtrID>> procs = {
        {reinterpret_cast<void*>(kNorixAAXCreateEffectParameters[0]), AAX_eProcPtrID_Create_EffectParameters},
        {reinterpret_cast<void*>(&createEffectGUI), AAX_eProcPtrID_Create_EffectGUI},
    };
    EXPECT_EQ(effect.procs, procs);

    // The registration export leads to the same description.
    AaxFake::Collection viaExport;
    // A collection of its own keeps this run's records apart from those of the direct call above.
    EXPECT_EQ(ACFRegisterPlugin(&viaExport), AAX_SUCCESS);
    ASSERT_EQ(viaExport.effects.size(), 1u);
    EXPECT_EQ(viaExport.effects[0].second->names, effect.names);
    EXPECT_EQ(ACFRegisterPlugin(nullptr), AAX_ERROR_NULL_OBJECT);
}

TEST(AaxDescription, DescribesDescriptorsOfOtherKinds)
{
    // One descriptor and all that describing it should record: the effect id, the category and the
    // components in order.
    struct Case {
        const char* what;
        Norix::CPluginDescriptor descriptor;
        std::string effectId;
        uint32_t category;
        std::vector<ExpectedComponent> components;
    };
    const int32_t id = 0x54455354; // 'TEST'
    // Each kind differs from the plain effect in one field: an instrument has a MIDI node in field
    // 6 in place of private data, and a side chain takes field 3.
    const Fields plain = standardFields("PrivateData 3 4 0", "PrivateData 6 4 0");
    const Fields synth = standardFields("PrivateData 3 4 0", "MIDINode 6 0 Test SynthMidi In 65535");
    const Fields keyed = standardFields("SideChainIn 3", "PrivateData 6 4 0");
    // The auxiliary stems appear only on the first component of an effect. The instrument has no
    // mono to mono component, yet its ids still start at id + 1: the number added follows the stem
    // pair (mono to mono 0, mono to stereo 1, stereo to stereo 2), not the position in the list.
    const std::vector<Case> cases = {
        {"an instrument with three outputs", descriptorOf("Test Synth", "Test Vendor", id, 1002, 3),
         "com.test_vendor.test_synth", 2048,
         {
             {withAux(synth, {"Test Synth Out2", "Test Synth Out3"}), properties(id, kMono, kStereo, id + 1),
              processAlgorithmMonoStereo},
             {synth, properties(id, kStereo, kStereo, id + 2), processAlgorithmStereoStereo},
         }},
        {"an effect with three outputs", descriptorOf("Tri Out", "ACME", id, 1000, 3), "com.acme.tri_out", 0,
         {
             {withAux(plain, {"Tri Out Out2", "Tri Out Out3"}), properties(id, kMono, kMono, id),
              processAlgorithmMonoMono},
             {plain, properties(id, kMono, kStereo, id + 1), processAlgorithmMonoStereo},
             {plain, properties(id, kStereo, kStereo, id + 2), processAlgorithmStereoStereo},
         }},
        {"an effect with a side chain", descriptorOf("Key Comp", "My Vendor", id, 1000, 1, true),
         "com.my_vendor.key_comp", 0,
         {
             {keyed, properties(id, kMono, kMono, id, true), processAlgorithmMonoMono},
             {keyed, properties(id, kMono, kStereo, id + 1, true), processAlgorithmMonoStereo},
             {keyed, properties(id, kStereo, kStereo, id + 2, true), processAlgorithmStereoStereo},
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Norix::CPluginDescriptorList list;
        list.add(c.descriptor);
        AaxFake::Collection collection;
        EXPECT_EQ(describeEffects(&collection, list), AAX_SUCCESS);
        ASSERT_EQ(collection.effects.size(), 1u);
        EXPECT_EQ(collection.effects[0].first, c.effectId);
        // The package takes the descriptor's own name, not its suite name.
        EXPECT_EQ(collection.packages, Fields{c.descriptor.name});
        EXPECT_EQ(collection.effects[0].second->categories, std::vector<uint32_t>{c.category});
        expectComponents(*collection.effects[0].second, c.components);
        list.clear();
    }

    // Upper case and spaces; other characters stay as they are.
    EXPECT_EQ(makeEffectId(descriptorOf("Super Comp 3000!", "ACME Labs", id, 1000)), "com.acme_labs.super_comp_3000!");
}

TEST(AaxDescription, OtherStemPairsGetNoProcedure)
{
    // Stereo in and mono out is none of the three pairs that have a processing function. The
    // fields and the stem formats are still recorded, but ProcessProc, property 13 and the
    // function itself are absent.
    const Norix::CPluginDescriptor d = descriptorOf("Odd", "V", 0x4F444431, 1000);
    AaxFake::Component component;
    describeAlgorithmComponent(&component, d, kStereo, kMono);
    const AaxFake::ComponentRecord record = component.snapshot();
    EXPECT_EQ(record.fields, standardFields("PrivateData 3 4 0", "PrivateData 6 4 0", false));
    EXPECT_EQ(record.properties, (Properties{{11, 0x64417564}, {12, d.uniqueId}, {60, 1}, {51, kStereo}, {52, kMono}}));
    EXPECT_EQ(record.proc, nullptr);

    // A host that gives no property map: the fields only.
    AaxFake::Component bare;
    // Stereo to stereo would otherwise get a processing function, so the null one below comes from
    // the absent property map alone.
    bare.givePropertyMaps = false;
    describeAlgorithmComponent(&bare, d, kStereo, kStereo);
    EXPECT_TRUE(bare.snapshot().properties.empty());
    EXPECT_EQ(bare.snapshot().proc, nullptr);
}

TEST(AaxDescription, HostsThatGiveNoDescriptor)
{
    const Norix::CPluginDescriptor a = descriptorOf("First", "V", 0x41414141, 1000);
    const Norix::CPluginDescriptor b = descriptorOf("Second", "V", 0x42424242, 1000);
    // descriptorsToGive limits how many effect descriptors the fake hands out, with -1 for no
    // limit; withoutComponents lists by position the effects that get no component descriptor.
    struct Case {
        const char* what;
        int descriptorsToGive;
        std::vector<int> withoutComponents;
        AAX_Result result;
        Fields effects;
    };
    // A failure does not stop the loop over the descriptors, and the last one decides the result:
    // with no component for the first, the second is still added and the answer is success, while
    // the same failure on the last is returned as an error. An effect without components is not
    // added.
    const std::vector<Case> cases = {
        {"no effect descriptor at all", 0, {}, AAX_ERROR_NULL_OBJECT, {}},
        {"only one effect descriptor", 1, {}, AAX_ERROR_NULL_OBJECT, {"com.v.first"}},
        {"no component for the first", -1, {0}, AAX_SUCCESS, {"com.v.second"}},
        {"no component for the last", -1, {1}, AAX_ERROR_NULL_OBJECT, {"com.v.first"}},
        {"every descriptor given", -1, {}, AAX_SUCCESS, {"com.v.first", "com.v.second"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Norix::CPluginDescriptorList list;
        list.add(a);
        list.add(b);
        AaxFake::Collection collection;
        collection.descriptorsToGive = c.descriptorsToGive;
        collection.withoutComponents = c.withoutComponents;
        EXPECT_EQ(describeEffects(&collection, list), c.result);
        Fields added;
        for (const auto& e : collection.effects)
            added.push_back(e.first);
        EXPECT_EQ(added, c.effects);
        // Package, manufacturer and version are set in every case.
        EXPECT_EQ(collection.packages, Fields{"First"});
        // The manufacturer is a fixed text: these descriptors name their vendor V, which shows up
        // only in the effect ids.
        EXPECT_EQ(collection.manufacturers, Fields{"dorvalyne Audio"});
        EXPECT_EQ(collection.versions, std::vector<uint32_t>{1});
        // The second effect's create procedure is bound to the second position.
        for (const auto& e : collection.effects) {
            // This also holds in the case where the first effect is left out and the second is the
            // only one added, so the create function is chosen by position in the descriptor list,
            // not by the number of effects added so far.
            if (e.first == "com.v.second") {
                EXPECT_EQ(e.second->procs.at(0).first, reinterpret_cast<void*>(kNorixAAXCreateEffectParameters[1]));
            }
        }
        list.clear();
    }

    // An empty list: the default package name, success.
    Norix::CPluginDescriptorList empty;
    AaxFake::Collection collection;
    EXPECT_EQ(describeEffects(&collection, empty), AAX_SUCCESS);
    EXPECT_EQ(collection.packages, Fields{"Norix_AAX"});
    EXPECT_TRUE(collection.effects.empty());

    // The answer of the last registration is the result.
    Norix::CPluginDescriptorList one;
    one.add(a);
    AaxFake::Collection refusing;
    // The fake answers the registration of the effect with this code, which has to come back from
    // describeEffects unchanged.
    refusing.addEffectAnswer = -20099;
    EXPECT_EQ(describeEffects(&refusing, one), -20099);
    one.clear();
}

} // namespace
