// The AAX effect-parameters object with the fake host: initialisation for the product and for the test plug-in,
// host updates and the effect's edits (with the host handing every value request straight back), the chunk list,
// the 'dAUD' chunk and the refusals that keep the effect's state, the host services, and an effect that cannot be
// made.
#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "engine/effect/CMBCPlugin.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"
#include "tests/adapters/aax/AaxFakeHost.h"
#include "tests/testhost/TestPlugin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using AaxFake::Instance;

constexpr AAX_CTypeID kElck = AAX_FourCC('e', 'l', 'c', 'k');
constexpr AAX_CTypeID kDAUD = AAX_FourCC('d', 'A', 'U', 'D');

std::vector<std::string> strings(std::initializer_list<const char*> list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

std::string displayOf(const AAX_IParameter* parameter, double normalized)
{
    std::string text;
    EXPECT_TRUE(parameter->GetNormalizedValueString(normalized, &text));
    return text;
}

TEST(AaxWrapper, PublishesTheProductsParameters)
{
    Instance instance(48000.0f);
    ASSERT_EQ(instance.initResult(), AAX_SUCCESS);
    Norix_AAX_Wrapper& w = *instance.wrapper();
    Norix::NorixOS& effect = *instance.plugin();

    int32_t count = 0;
    ASSERT_EQ(w.GetNumberOfParameters(&count), AAX_SUCCESS);
    EXPECT_EQ(count, 84); // no "Master Bypass" of the wrapper's own
    EXPECT_EQ(w.GetParameter("MasterBypassID"), nullptr);
    std::string bypassId;
    EXPECT_EQ(w.GetMasterBypassParameter(&bypassId), AAX_SUCCESS);
    EXPECT_EQ(bypassId, "kBypass");
    for (int i = 0; i < 84; ++i) {
        Norix::CProperty* property = effect.getHostParameter(i);
        const AAX_IParameter* p = w.GetParameterAt(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->Identifier(), property->getKey());
        EXPECT_STREQ(p->Name(), property->getKey());
        EXPECT_STREQ(w.getParameterId(i), property->getKey());
        EXPECT_DOUBLE_EQ(p->GetNormalizedDefaultValue(), property->getNormalizedValue());
        EXPECT_TRUE(p->Automatable());
        EXPECT_EQ(p->GetNumberOfSteps(), 128u);
        EXPECT_EQ(p->GetType(), AAX_eParameterType_Continuous);
        EXPECT_TRUE(w.IsFilteredOnSave(property->getKey()));
    }
    EXPECT_EQ(displayOf(w.GetParameterAt(0), 0.5), "0.50");
    EXPECT_EQ(w.GetParameterAt(83)->Identifier(), std::string("kBypass"));

    // Chunks: the platform's controls chunk (holding none of the effect's parameters), then 'dAUD'.
    int32_t chunks = 0;
    EXPECT_EQ(w.GetNumberOfChunks(&chunks), AAX_SUCCESS);
    EXPECT_EQ(chunks, 2);
    AAX_CTypeID id = 1;
    EXPECT_EQ(w.GetChunkIDFromIndex(0, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kElck);
    EXPECT_EQ(w.GetChunkIDFromIndex(1, &id), AAX_SUCCESS);
    EXPECT_EQ(id, kDAUD);
    EXPECT_EQ(w.GetChunkIDFromIndex(2, &id), AAX_ERROR_INVALID_CHUNK_INDEX);
    EXPECT_EQ(id, 0u);
    uint32_t controlsSize = 0;
    EXPECT_EQ(w.GetChunkSize(kElck, &controlsSize), AAX_SUCCESS);
    EXPECT_EQ(controlsSize, 4u); // a count of 0

    // The effect knows its host and told it its latency at the host's rate.
    EXPECT_STREQ(effect.getHostInterfaceName(), "AAX");
    ASSERT_FALSE(instance.controller.latencies().empty());
    EXPECT_EQ(instance.controller.latencies().back(), 600);
    EXPECT_EQ(effect.getSampleRate(), 48000.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    // The master bypass value goes to field 0 as a packet.
    EXPECT_EQ(instance.controller.packets(0).size(), 1u);
}

TEST(AaxWrapper, HostUpdatesSetTheEffectsProperties)
{
    Instance instance;
    Norix_AAX_Wrapper& w = *instance.wrapper();
    Norix::CProperty* bypass = instance.plugin()->getParameterByKey("kBypass");
    ASSERT_NE(bypass, nullptr);
    ASSERT_EQ(bypass->getNormalizedValue(), 0.0f);

    EXPECT_EQ(w.UpdateParameterNormalizedValue("kBypass", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    EXPECT_EQ(bypass->getNormalizedValue(), 1.0f);
    EXPECT_EQ(w.GetParameter("kBypass")->GetNormalizedValue(), 1.0);
    EXPECT_EQ(instance.controller.packets(0).size(), 2u);

    // A value restored from a chunk is not applied: the effect's parameters come back with 'dAUD'.
    EXPECT_EQ(w.UpdateParameterNormalizedValue("kBypass", 0.0, AAX_eUpdateSource_Chunk), AAX_SUCCESS);
    EXPECT_EQ(bypass->getNormalizedValue(), 1.0f);

    // An id that is neither a key nor the default master bypass changes nothing in the effect.
    std::vector<char> before = instance.saveChunk();
    EXPECT_EQ(w.UpdateParameterNormalizedValue("noSuchKey", 0.3, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(w.UpdateParameterNormalizedValue("MasterBypassID", 0.0, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    EXPECT_EQ(instance.saveChunk(), before);
    EXPECT_EQ(bypass->getNormalizedValue(), 1.0f);

    // The host's project is marked changed on every question.
    int32_t changes = 0;
    for (int expected = 1; expected <= 3; ++expected) {
        EXPECT_EQ(w.GetNumberOfChanges(&changes), AAX_SUCCESS);
        EXPECT_EQ(changes, expected);
    }
}

// A host's value of a split frequency names one frequency on a fixed span, whatever the other splits hold: three
// values that keep the splits apart, sent one by one in any order, end as sent, and a value sent again moves
// nothing.
TEST(AaxWrapper, SplitFrequenciesTakeTheHostsFrequenciesInAnyOrder)
{
    const char* const keys[3] = {"LPF_FREQ", "MPF_FREQ", "HPF_FREQ"};
    const float wanted[3] = {2000.0f, 4000.0f, 8000.0f};
    int order[3] = {0, 1, 2};
    do {
        Instance instance;
        Norix_AAX_Wrapper& w = *instance.wrapper();
        Norix::NorixOS& effect = *instance.plugin();
        double sent[3];
        for (int i : order) {
            Norix::CProperty* split = effect.getParameterByKey(keys[i]);
            sent[i] = split->toNormalized(wanted[i]);
            EXPECT_EQ(w.UpdateParameterNormalizedValue(keys[i], sent[i], AAX_eUpdateSource_Parameter), AAX_SUCCESS);
        }
        for (int i : {2, 0, 1})
            w.UpdateParameterNormalizedValue(keys[i], sent[i], AAX_eUpdateSource_Parameter);
        SCOPED_TRACE(testing::Message() << "order " << order[0] << order[1] << order[2]);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(effect.getParameterByKey(keys[i])->getValue(), wanted[i], 1e-5 * wanted[i]) << keys[i];
    } while (std::next_permutation(order, order + 3));
}

TEST(AaxWrapper, EditsBecomeTouchSetAndReleaseWithoutEcho)
{
    AaxFake::FactoryScope factory(AaxFake::FactoryScope::Make::TestPlugin);
    Instance instance(AaxFake::testDescriptor());
    ASSERT_EQ(instance.initResult(), AAX_SUCCESS);
    Norix_AAX_Wrapper& w = *instance.wrapper();
    auto& plugin = static_cast<TestHost::TestPlugin&>(*instance.plugin());
    Norix::CProperty* mix = plugin.getParameterByKey("mix");
    Norix::CProperty* gain = plugin.getParameterByKey("gain");
    instance.controller.automation.clear();

    // The editor's gesture: begin, value (set on the property first, then reported), end. The host hands the value
    // straight back; the property is not set (nor its listeners told) a second time.
    w.beginEdit(2);
    mix->setNormalizedValue(0.25f);
    const int notifications = plugin.notifications.load();
    w.setParameterAutomated(2, 0.25f);
    EXPECT_EQ(plugin.notifications.load(), notifications);
    w.endEdit(2);
    EXPECT_EQ(instance.controller.automation.log(), strings({"touch mix", "set mix 0.250", "release mix"}));
    EXPECT_DOUBLE_EQ(w.GetParameter("mix")->GetNormalizedValue(), 0.25); // the platform keeps the host's value

    // Another parameter the host sets while the value request runs still reaches the effect.
    instance.controller.automation.duringRequest = [&] {
        w.UpdateParameterNormalizedValue("gain", 0.75, AAX_eUpdateSource_Parameter);
    };
    w.setParameterAutomated(2, 0.5f);
    instance.controller.automation.duringRequest = nullptr;
    EXPECT_FLOAT_EQ(gain->getNormalizedValue(), 0.75f);
    // After the request, the same parameter is the host's again.
    w.UpdateParameterNormalizedValue("mix", 0.125, AAX_eUpdateSource_Parameter);
    EXPECT_FLOAT_EQ(mix->getNormalizedValue(), 0.125f);

    // Host indices outside [0, count) are ignored.
    instance.controller.automation.clear();
    for (int index : {-1, 3, 1000}) {
        w.beginEdit(index);
        w.setParameterAutomated(index, 0.5f);
        w.endEdit(index);
    }
    EXPECT_TRUE(instance.controller.automation.log().empty());
}

TEST(AaxWrapper, AnEffectWithoutBypassPropertyGetsTheMasterBypass)
{
    AaxFake::FactoryScope factory(AaxFake::FactoryScope::Make::TestPlugin);
    Instance instance(AaxFake::testDescriptor());
    Norix_AAX_Wrapper& w = *instance.wrapper();
    int32_t count = 0;
    w.GetNumberOfParameters(&count);
    EXPECT_EQ(count, 4); // gain, mute, mix and the master bypass
    AAX_IParameter* bypass = w.GetParameter("MasterBypassID");
    ASSERT_NE(bypass, nullptr);
    EXPECT_STREQ(bypass->Name(), "Master Bypass");
    EXPECT_EQ(bypass->GetNormalizedDefaultValue(), 0.0);
    EXPECT_EQ(bypass->GetNumberOfSteps(), 2u);
    EXPECT_EQ(bypass->GetType(), AAX_eParameterType_Discrete);
    EXPECT_TRUE(bypass->Automatable());
    EXPECT_EQ(displayOf(bypass, 0.0), "bypass");
    EXPECT_EQ(displayOf(bypass, 1.0), "on");
    std::string id;
    w.GetMasterBypassParameter(&id);
    EXPECT_EQ(id, "MasterBypassID");
    EXPECT_FALSE(w.IsFilteredOnSave("MasterBypassID"));
    EXPECT_TRUE(w.IsFilteredOnSave("gain"));

    EXPECT_EQ(w.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Parameter), AAX_SUCCESS);
    EXPECT_TRUE(instance.plugin()->getBypass());
    EXPECT_EQ(instance.controller.packets(0), (std::vector<int32_t>{0, 1}));
    w.UpdateParameterNormalizedValue("MasterBypassID", 0.0, AAX_eUpdateSource_Parameter);
    EXPECT_FALSE(instance.plugin()->getBypass());
    w.UpdateParameterNormalizedValue("MasterBypassID", 1.0, AAX_eUpdateSource_Chunk);
    EXPECT_FALSE(instance.plugin()->getBypass());

    // The controls chunk holds the master bypass only: count, then id length, id and value.
    uint32_t size = 0;
    EXPECT_EQ(w.GetChunkSize(kElck, &size), AAX_SUCCESS);
    EXPECT_EQ(size, 4u + 1u + 14u + 8u);
    // A plug-in that yields no chunk: size 0, and no chunk to give.
    EXPECT_EQ(w.GetChunkSize(kDAUD, &size), AAX_SUCCESS);
    EXPECT_EQ(size, 0u);
    AaxFake::ChunkRecord record(64);
    EXPECT_EQ(w.GetChunk(kDAUD, record.chunk(), record.size()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
}

TEST(AaxWrapper, ChunkRoundTripsWithItsHeader)
{
    Instance a;
    Norix::NorixOS& effectA = *a.plugin();
    effectA.getParameterByKey("kBypass")->setNormalizedValue(1.0f); // the bypass travels in the state too
    for (int i = 0; i < 20; ++i)
        effectA.getHostParameter(i)->setNormalizedValue(0.05f * static_cast<float>(i));

    uint32_t size = 0;
    ASSERT_EQ(a.wrapper()->GetChunkSize(kDAUD, &size), AAX_SUCCESS);
    ASSERT_GT(size, 0u);
    AaxFake::ChunkRecord record(static_cast<int32_t>(size));
    std::memset(record.bytes.data() + 8, 0x5A, 16); // the host's ids stay as the host wrote them
    ASSERT_EQ(a.wrapper()->GetChunk(kDAUD, record.chunk(), record.size()), AAX_SUCCESS);
    const AAX_SPlugInChunk& c = *record.chunk();
    EXPECT_EQ(c.fSize, static_cast<int32_t>(size));
    EXPECT_EQ(c.fVersion, 1);
    EXPECT_EQ(c.fManID, 0x5A5A5A5Au);
    EXPECT_EQ(c.fChunkID, 0x5A5A5A5Au);
    char name[32] = "NorixOSChunk";
    EXPECT_EQ(std::memcmp(c.fName, name, sizeof name), 0);
    void* data = nullptr;
    const int bytes = effectA.getChunk(&data);
    ASSERT_EQ(bytes, static_cast<int>(size));
    EXPECT_EQ(std::memcmp(record.bytes.data() + 56, data, size), 0);

    Instance b;
    EXPECT_EQ(b.loadChunk(record.data()), AAX_SUCCESS);
    EXPECT_EQ(b.saveChunk(), record.data());
    for (int i = 0; i < 84; ++i) {
        const float value = effectA.getHostParameter(i)->getNormalizedValue();
        EXPECT_EQ(b.plugin()->getHostParameter(i)->getNormalizedValue(), value) << i;
        EXPECT_FLOAT_EQ(static_cast<float>(b.wrapper()->GetParameterAt(i)->GetNormalizedValue()), value) << i;
    }
}

TEST(AaxWrapper, RefusedChunksKeepTheState)
{
    Instance instance;
    Norix_AAX_Wrapper& w = *instance.wrapper();
    const std::vector<char> state = instance.saveChunk();
    ASSERT_FALSE(state.empty());
    Instance other;
    other.plugin()->getHostParameter(5)->setNormalizedValue(0.9f);
    const std::vector<char> foreign = other.saveChunk();

    struct Case {
        const char* what;
        int32_t sizeField;   // the record's size field
        int32_t recordBytes; // what the host says the record holds
        std::vector<char> data;
        AAX_Result answer;
    };
    std::vector<char> garbage(foreign.size(), 0x33);
    std::vector<char> cut(foreign.begin(), foreign.begin() + static_cast<long>(foreign.size() / 2));
    const int32_t full = AAX_kChunkHeaderSize + static_cast<int32_t>(foreign.size());
    const std::vector<Case> cases = {
        {"negative size", -4, full, foreign, AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"size beyond the record", static_cast<int32_t>(foreign.size()) + 1, full, foreign,
         AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"record shorter than a header", 0, AAX_kChunkHeaderSize - 1, {}, AAX_ERROR_INCORRECT_CHUNK_SIZE},
        {"empty chunk", 0, full, foreign, AAX_ERROR_CHUNK_REFUSED},
        {"garbage", static_cast<int32_t>(garbage.size()), full, garbage, AAX_ERROR_CHUNK_REFUSED},
        {"cut short", static_cast<int32_t>(cut.size()), full, cut, AAX_ERROR_CHUNK_REFUSED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AaxFake::ChunkRecord record(static_cast<int32_t>(foreign.size()));
        record.chunk()->fSize = c.sizeField;
        if (!c.data.empty())
            std::memcpy(record.chunk()->fData, c.data.data(), c.data.size());
        const std::vector<char> sent = record.bytes;
        EXPECT_EQ(w.SetChunk(kDAUD, record.chunk(), c.recordBytes), c.answer);
        EXPECT_EQ(record.bytes, sent); // the host's record is never written
        EXPECT_EQ(instance.saveChunk(), state);
    }
    EXPECT_EQ(w.SetChunk(kDAUD, nullptr, 100), AAX_ERROR_NULL_OBJECT);
    // The foreign state itself loads.
    EXPECT_EQ(instance.loadChunk(foreign), AAX_SUCCESS);
    EXPECT_EQ(instance.saveChunk(), foreign);
}

TEST(AaxWrapper, GetChunkWritesTheCopyTheSizeRequestTook)
{
    Instance instance;
    Norix_AAX_Wrapper& w = *instance.wrapper();
    AaxFake::ChunkRecord early(1 << 16);
    EXPECT_EQ(w.GetChunk(kDAUD, early.chunk(), early.size()), AAX_ERROR_INCORRECT_CHUNK_SIZE); // no size asked

    uint32_t size = 0;
    ASSERT_EQ(w.GetChunkSize(kDAUD, &size), AAX_SUCCESS);
    void* data = nullptr;
    const int bytes = instance.plugin()->getChunk(&data);
    const std::vector<char> taken(static_cast<char*>(data), static_cast<char*>(data) + bytes);

    // The editor saves a band preset and the user turns a knob before the host fetches the chunk.
    auto* effect = dynamic_cast<CMBCPlugin*>(instance.plugin());
    ASSERT_NE(effect, nullptr);
    void* preset = nullptr;
    EXPECT_GT(effect->getChunkFor(CMBCPlugin::kChunkBandComp, 1, &preset), 0);
    effect->getHostParameter(7)->setNormalizedValue(0.77f);

    AaxFake::ChunkRecord tooSmall(static_cast<int32_t>(size) - 1);
    const std::vector<char> untouched = tooSmall.bytes;
    EXPECT_EQ(w.GetChunk(kDAUD, tooSmall.chunk(), tooSmall.size()), AAX_ERROR_INCORRECT_CHUNK_SIZE);
    EXPECT_EQ(tooSmall.bytes, untouched);
    AaxFake::ChunkRecord record(static_cast<int32_t>(size));
    ASSERT_EQ(w.GetChunk(kDAUD, record.chunk(), record.size()), AAX_SUCCESS);
    EXPECT_EQ(record.data(), taken);
    EXPECT_EQ(w.GetChunk(kDAUD, nullptr, 0), AAX_ERROR_NULL_OBJECT);
}

TEST(AaxWrapper, WithoutAnEffectEveryOperationChecks)
{
    AaxFake::FactoryScope factory(AaxFake::FactoryScope::Make::Nothing);
    Instance instance;
    EXPECT_EQ(instance.initResult(), AAX_ERROR_NULL_OBJECT);
    Norix_AAX_Wrapper& w = *instance.wrapper();
    EXPECT_EQ(w.getPlugin(), nullptr);

    uint32_t size = 7;
    EXPECT_EQ(w.GetChunkSize(kDAUD, &size), AAX_ERROR_NULL_OBJECT);
    AaxFake::ChunkRecord record(16);
    EXPECT_EQ(w.GetChunk(kDAUD, record.chunk(), record.size()), AAX_ERROR_NULL_OBJECT);
    record.chunk()->fSize = 16;
    EXPECT_EQ(w.SetChunk(kDAUD, record.chunk(), record.size()), AAX_ERROR_NULL_OBJECT);
    EXPECT_EQ(w.UpdateParameterNormalizedValue("kBypass", 1.0, AAX_eUpdateSource_Parameter),
              AAX_ERROR_INVALID_PARAMETER_ID);
    w.beginEdit(0);
    w.setParameterAutomated(0, 0.5f);
    w.endEdit(0);
    EXPECT_TRUE(instance.controller.automation.log().empty());

    // Rendering leaves the host's outputs alone.
    std::vector<float> in(64, 0.5f), left(64, 7.0f), right(64, 7.0f);
    float* ins[2] = {in.data(), in.data()};
    float* outs[2] = {left.data(), right.data()};
    instance.render(NorixAAXLayout::StereoStereo, ins, outs, 64);
    EXPECT_EQ(left, std::vector<float>(64, 7.0f));
}

TEST(AaxWrapper, ServesTheEffectsHostServices)
{
    Instance instance;
    Norix_AAX_Wrapper& w = *instance.wrapper();

    // The host's name, cut to 63 characters.
    instance.controller.hostName = std::string(100, 'h');
    char text[80];
    std::memset(text, 0x7E, sizeof text);
    EXPECT_TRUE(w.getHostProductString(text));
    EXPECT_EQ(std::string(text), std::string(63, 'h'));
    EXPECT_EQ(text[64], 0x7E);
    instance.controller.hostName = "Pro Host";
    EXPECT_TRUE(w.getHostProductString(text));
    EXPECT_STREQ(text, "Pro Host");

    EXPECT_EQ(w.setLatency(777), 1);
    EXPECT_EQ(instance.controller.latencies().back(), 777);
    EXPECT_EQ(w.getHostInterface(), 5);
    instance.controller.transport.tempo = 98.5;
    EXPECT_EQ(w.getTempo(), 98.5f);
    instance.controller.transport.answers = false;
    EXPECT_EQ(w.getTempo(), 10.0f);

    // Field 8 carries the wrapper's address; other private data is zeroed as the platform does.
    unsigned char block[8];
    std::memset(block, 0xFF, sizeof block);
    EXPECT_EQ(w.ResetFieldData(NorixAAXContext::kWrapper, block, sizeof block), AAX_SUCCESS);
    Norix_AAX_Wrapper* address = nullptr;
    std::memcpy(&address, block, sizeof address);
    EXPECT_EQ(address, &w);
    EXPECT_EQ(w.ResetFieldData(NorixAAXContext::kWrapper, block, 4), AAX_ERROR_INVALID_ARGUMENT);
    std::memset(block, 0xFF, sizeof block);
    EXPECT_EQ(w.ResetFieldData(NorixAAXContext::kSideChain, block, 4), AAX_SUCCESS);
    EXPECT_EQ(block[0] | block[1] | block[2] | block[3], 0);
    EXPECT_EQ(block[4], 0xFF);
}

} // namespace
