// The effect's state and preset chunks: host round trip, partial presets, names, and refused chunks.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CPresetChunk.h"
#include "framework/CPropertyManager.h"
#include "tests/engine/EffectTestSupport.h"
#include "tests/engine/HeldAt.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using EffectTest::hostState;
using EffectTest::param;
using EffectTest::presetChunk;
using EffectTest::rebuild;
using EffectTest::Entries;
using EffectTest::setParam;
using EffectTest::valueBits;

namespace {

// Every parameter at a random value (through the host's normalized range), names, patterns and the crossover
// preset index changed. The split frequencies are set once more at the end, as a host sets them whatever the
// band count: a split the count leaves unused keeps what it is given.
void randomise(CMBCPlugin& effect, uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int id = 0; id < effect.getParameterCount(); ++id)
        effect.getParameter(id)->setNormalizedValue(unit(random));
    for (int id = MBCParam::kLowSplit; id <= MBCParam::kHighSplit; ++id)
        effect.getParameter(id)->setNormalizedValue(unit(random));
    effect.setPresetName("My Preset");
    for (int b = 0; b < 4; ++b) {
        effect.setBandCompPresetName(b, ("Comp " + std::to_string(b)).c_str());
        effect.setBandDpcPresetName(b, ("Dpc " + std::to_string(b)).c_str());
        for (int s = 0; s < 4; ++s)
            effect.setDpcStep(b, s, unit(random) * 2 - 1, unit(random) - 0.5f, unit(random));
        effect.getBandDpcSpeedProperty(b)->setValue(static_cast<float>(random() % 3));
    }
    effect.setCrossoverPresetIndex(static_cast<int>(random() % 10));
}

std::vector<std::string> subChunkNames(const std::vector<uint8_t>& chunkBytes)
{
    Norix::CPresetChunk in;
    in.setIdent("OXR-MBC-Preset");
    std::vector<std::string> names;
    if (in.load(chunkBytes.data(), static_cast<int>(chunkBytes.size())) == Norix::CPresetChunk::kLoadOk)
        for (int i = 0; i < in.getEntryCount(); ++i)
            names.push_back(in.getEntry(i)->name);
    return names;
}

void apply(CMBCPlugin& effect, const std::vector<uint8_t>& bytes)
{
    effect.setChunk(bytes.data(), static_cast<int>(bytes.size()));
}

// The payload of the sub-chunk name of a state or preset chunk (empty when it holds none).
std::vector<uint8_t> subChunk(const std::vector<uint8_t>& chunkBytes, const std::string& name)
{
    Norix::CPresetChunk in;
    in.setIdent("OXR-MBC-Preset");
    void* data = nullptr;
    if (in.load(chunkBytes.data(), static_cast<int>(chunkBytes.size())) != Norix::CPresetChunk::kLoadOk)
        return {};
    const int size = in.findChunk(name.c_str(), &data);
    return data != nullptr && size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(data),
                                                              static_cast<uint8_t*>(data) + size)
                                       : std::vector<uint8_t>();
}

bool holdsSubChunk(const std::vector<uint8_t>& chunkBytes, const std::string& name)
{
    const std::vector<std::string> names = subChunkNames(chunkBytes);
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A host's value of split i (0..2), as it sends it, and the three splits as they stand.
void hostSplit(CMBCPlugin& effect, int i, float hz)
{
    Norix::CProperty* split = effect.getParameter(MBCParam::kLowSplit + i);
    split->setNormalizedValue(static_cast<float>(split->toNormalized(hz)));
}
std::vector<float> splitsOf(CMBCPlugin& effect)
{
    return {param(effect, MBCParam::kLowSplit), param(effect, MBCParam::kMidSplit),
            param(effect, MBCParam::kHighSplit)};
}

} // namespace

// A host state written and read back restores every parameter but "RatioSTEPS", every name, the crossover preset
// index, the patterns and what the splits remember (the host gave them one by one); the restored effect writes the
// same bytes again.
TEST(EffectState, HostStateRoundTripIsByteIdentical)
{
    for (uint32_t seed : {1u, 2u, 3u}) {
        auto source = std::make_unique<CMBCPlugin>(nullptr);
        randomise(*source, seed);
        const std::vector<uint8_t> state = hostState(*source);
        ASSERT_FALSE(state.empty());
        EXPECT_EQ(subChunkNames(state),
                  (std::vector<std::string>{"COMP1NAME", "COMP2NAME", "COMP3NAME", "COMP4NAME", "DPC1NAME",
                                            "DPC2NAME", "DPC3NAME", "DPC4NAME", "Multiband", "SystemData",
                                            "AddComp1", "AddComp2", "AddComp3", "AddComp4", "MultibandPreset",
                                            "SplitWishes", "Comp1", "Comp2", "Comp3", "Comp4", "DPC1Patt",
                                            "DPC2Patt", "DPC3Patt", "DPC4Patt", "DPC1", "DPC2", "DPC3", "DPC4",
                                            "Bypass", "PresetName"}));

        auto target = std::make_unique<CMBCPlugin>(nullptr);
        randomise(*target, seed + 100);
        const float ratioSteps = param(*target, MBCParam::kRatioSteps);
        apply(*target, state);
        std::vector<uint32_t> expected = valueBits(*source);
        std::vector<uint32_t> restored = valueBits(*target);
        for (int id = 0; id < 104; ++id) {
            if (id == MBCParam::kRatioSteps || id == MBCParam::kBypass)
                continue; // not stored; the switch is stored as on or off

            EXPECT_EQ(restored[static_cast<size_t>(id)], expected[static_cast<size_t>(id)]) << "id " << id;
        }
        EXPECT_EQ(param(*target, MBCParam::kRatioSteps), ratioSteps); // not stored
        EXPECT_STREQ(target->getPresetName(), "My Preset");
        for (int b = 0; b < 4; ++b) {
            EXPECT_STREQ(target->getBand(b).getCompPresetName(), source->getBand(b).getCompPresetName());
            EXPECT_STREQ(target->getBand(b).getDpcPresetName(), source->getBand(b).getDpcPresetName());
            EXPECT_EQ(target->getBand(b).getDpcSpeedProperty().getValue(),
                      source->getBand(b).getDpcSpeedProperty().getValue());
            for (int s = 0; s < 4; ++s) {
                EXPECT_EQ(target->getBand(b).getDpc().getStep(s).level, source->getBand(b).getDpc().getStep(s).level);
                EXPECT_EQ(target->getBand(b).getDpc().getStep(s).end, source->getBand(b).getDpc().getStep(s).end);
            }
        }
        EXPECT_EQ(target->getSplitterLeft().getPresetIndex(), source->getSplitterLeft().getPresetIndex());
        EXPECT_EQ(target->getParameter(MBCParam::kBypass)->getBoolValue(),
                  source->getParameter(MBCParam::kBypass)->getBoolValue());
        EXPECT_EQ(target->getBypass(), source->getBypass());
        target->getParameter(MBCParam::kRatioSteps)->setValue(param(*source, MBCParam::kRatioSteps));
        EXPECT_EQ(hostState(*target), state) << "seed " << seed;
    }
}

// Chunks that must change nothing: the effect's state stays byte for byte.
TEST(EffectState, RefusedChunksChangeNothing)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    randomise(*source, 7);
    const std::vector<uint8_t> good = hostState(*source);

    auto withDamagedGroup = rebuild(good, [](Entries& e) {
        for (auto& [name, data] : e)
            if (name == "Comp3")
                data[data.size() / 2] ^= 0x5A; // inside the packed records
    });
    auto withEmptyCrossoverPreset = rebuild(good, [](Entries& e) {
        for (auto& [name, data] : e)
            if (name == "MultibandPreset")
                data.clear();
    });
    ASSERT_TRUE(holdsSubChunk(good, "SplitWishes")); // the splits were given one by one
    auto withWishes = [&](const std::function<void(std::vector<uint8_t>&)>& damage) {
        return rebuild(good, [damage](Entries& e) {
            for (auto& [name, data] : e)
                if (name == "SplitWishes")
                    damage(data);
        });
    };
    auto putFloat = [](std::vector<uint8_t>& data, size_t at, float value) { std::memcpy(&data[at], &value, 4); };
    // The low split's record starts at byte 1: where it stands, its wish, rank, number of places, places.
    auto withBypass = [&](std::vector<uint8_t> payload) {
        return rebuild(good, [payload](Entries& e) {
            for (auto& [name, data] : e)
                if (name == "Bypass")
                    data = payload;
        });
    };
    std::vector<uint8_t> wrongIdent = good;
    wrongIdent[3] ^= 0x20;
    std::vector<uint8_t> newerVersion = good;
    newerVersion[28] = 0x01; // version field beyond 4096
    newerVersion[29] = 0x20;
    std::vector<uint8_t> damagedBody = good;
    damagedBody[good.size() - 7] ^= 0xFF;
    const std::vector<uint8_t> cases[] = {
        wrongIdent,
        newerVersion,
        damagedBody,
        std::vector<uint8_t>(good.begin(), good.begin() + 43),
        std::vector<uint8_t>(good.begin(), good.end() - 10),
        withDamagedGroup,
        withEmptyCrossoverPreset,
        withBypass({}),
        withBypass({1, 0}),
        withBypass({2}),
        withWishes([](std::vector<uint8_t>& d) { d.pop_back(); }),
        withWishes([](std::vector<uint8_t>& d) { d.push_back(0); }),
        withWishes([&](std::vector<uint8_t>& d) { putFloat(d, 1, std::nanf("")); }),
        withWishes([&](std::vector<uint8_t>& d) { putFloat(d, 5, 5.0f); }),
        withWishes([&](std::vector<uint8_t>& d) { putFloat(d, 5, 30000.0f); }),
        withWishes([](std::vector<uint8_t>& d) { d[9] = 4; }),
        withWishes([](std::vector<uint8_t>& d) { d[10] = 9; }),
        withWishes([&](std::vector<uint8_t>& d) {
            d[10] = 1;
            putFloat(d, 11, std::numeric_limits<float>::infinity());
        }),
        {},
    };
    int index = 0;
    for (const std::vector<uint8_t>& bad : cases) {
        auto target = std::make_unique<CMBCPlugin>(nullptr);
        randomise(*target, 8);
        const std::vector<uint8_t> before = hostState(*target);
        const std::vector<uint32_t> values = valueBits(*target);
        target->setChunk(bad.empty() ? nullptr : bad.data(), static_cast<int>(bad.size()));
        EXPECT_EQ(valueBits(*target), values) << "case " << index;
        EXPECT_EQ(hostState(*target), before) << "case " << index;
        EXPECT_FALSE(target->setChunkFor(2, bad.data(), static_cast<int>(bad.size()))) << "case " << index;
        EXPECT_EQ(hostState(*target), before) << "case " << index;
        ++index;
    }
}

// The bypass switch travels in the hosts' whole state only; every reader takes from a state what it knows.
TEST(EffectState, BypassTravelsInTheHostsStateOnly)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    randomise(*source, 31);
    // Every value but the switch (and "RatioSTEPS", which no chunk carries).
    auto allBut = [](const std::vector<uint32_t>& bits) {
        std::vector<uint32_t> rest = bits;
        rest.erase(rest.begin() + MBCParam::kRatioSteps, rest.begin() + MBCParam::kBypass + 1);
        return rest;
    };
    for (const float on : {1.0f, 0.0f}) {
        setParam(*source, MBCParam::kBypass, on);
        const std::vector<uint8_t> state = hostState(*source);
        const std::vector<uint32_t> expected = valueBits(*source);

        // New into new: the switch comes back, and the effect follows it.
        auto target = std::make_unique<CMBCPlugin>(nullptr);
        setParam(*target, MBCParam::kBypass, 1.0f - on);
        apply(*target, state);
        EXPECT_EQ(allBut(valueBits(*target)), allBut(expected));
        EXPECT_EQ(param(*target, MBCParam::kBypass), on);
        EXPECT_EQ(target->getBypass(), on == 1.0f);

        // Old into new: a state written without the switch restores the rest and leaves the switch alone.
        const std::vector<uint8_t> old = rebuild(state, [](Entries& e) {
            std::erase_if(e, [](const auto& entry) { return entry.first == "Bypass"; });
        });
        auto keeps = std::make_unique<CMBCPlugin>(nullptr);
        setParam(*keeps, MBCParam::kBypass, 1.0f - on);
        apply(*keeps, old);
        EXPECT_EQ(param(*keeps, MBCParam::kBypass), 1.0f - on);
        EXPECT_EQ(keeps->getBypass(), on != 1.0f);
        EXPECT_EQ(allBut(valueBits(*keeps)), allBut(expected));

        // New into old: a reader that does not know the sub-chunk skips it, as it skips every name it does not
        // know; here the switch travels under a name this reader does not know.
        const std::vector<uint8_t> unknown = rebuild(state, [](Entries& e) {
            for (auto& entry : e)
                if (entry.first == "Bypass")
                    entry.first = "BypassNext";
        });
        auto older = std::make_unique<CMBCPlugin>(nullptr);
        setParam(*older, MBCParam::kBypass, 1.0f - on);
        apply(*older, unknown);
        EXPECT_EQ(param(*older, MBCParam::kBypass), 1.0f - on);
        EXPECT_EQ(allBut(valueBits(*older)), allBut(expected));
    }

    // Presets and the init preset never carry it, and loading them leaves it as it is.
    setParam(*source, MBCParam::kBypass, 1.0f);
    const std::vector<uint8_t> preset = presetChunk(*source, CMBCPlugin::kChunkWholePreset, -1);
    for (const std::string& name : subChunkNames(preset))
        EXPECT_NE(name, "Bypass");
    auto target = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*target, MBCParam::kBypass, 1.0f);
    ASSERT_TRUE(target->setChunkFor(-1, preset.data(), static_cast<int>(preset.size())));
    ASSERT_TRUE(target->loadInitPreset());
    EXPECT_EQ(param(*target, MBCParam::kBypass), 1.0f);
    EXPECT_TRUE(target->getBypass());
}

// A state or a whole preset saved while a split stands pushed aside by a neighbour holds what the effect remembers
// of the splits: the effect that loads it stands where the saved one stood, writes the same state again, and brings
// the pushed split back to its own value when the neighbour makes room, as the saved one does; so does the effect
// that saved it, loading it back after it moved on. A chunk without that record (written before it existed) loads
// as it always did: the values are the splits' own, and the pushed split stays where it stood. An effect whose splits
// were all given at once (a fresh one, a loaded preset) writes no record: its state is the same as before.
TEST(EffectState, AChunkSavedWhileASplitStandsPushedAsideKeepsItsOwnValue)
{
    auto fresh = std::make_unique<CMBCPlugin>(nullptr);
    EXPECT_FALSE(holdsSubChunk(hostState(*fresh), "SplitWishes"));
    EXPECT_FALSE(holdsSubChunk(presetChunk(*fresh, CMBCPlugin::kChunkWholePreset, -1), "SplitWishes"));

    for (const int mode : {CMBCPlugin::kChunkWholeState, CMBCPlugin::kChunkWholePreset}) {
        SCOPED_TRACE(mode == CMBCPlugin::kChunkWholeState ? "a host's state" : "a whole preset");
        auto source = std::make_unique<CMBCPlugin>(nullptr);
        hostSplit(*source, 0, 230.0f);
        hostSplit(*source, 1, 500.0f);
        hostSplit(*source, 0, 1847.0f); // pushes Mid up to 4/3 of it
        const std::vector<float> pushed = splitsOf(*source);
        ASSERT_NEAR(pushed[1], 1847.0f * 4.0f / 3.0f, 0.01f);
        const std::vector<uint8_t> chunk = presetChunk(*source, mode, -1);
        ASSERT_TRUE(holdsSubChunk(chunk, "SplitWishes"));

        auto target = std::make_unique<CMBCPlugin>(nullptr);
        randomise(*target, 5);
        ASSERT_TRUE(target->setChunkFor(-1, chunk.data(), static_cast<int>(chunk.size())));
        EXPECT_EQ(splitsOf(*target), pushed);
        if (mode == CMBCPlugin::kChunkWholeState) {
            EXPECT_EQ(hostState(*target), chunk);
        }

        const std::vector<uint8_t> withoutRecord = rebuild(chunk, [](Entries& e) {
            std::erase_if(e, [](const auto& entry) { return entry.first == "SplitWishes"; });
        });
        auto old = std::make_unique<CMBCPlugin>(nullptr);
        apply(*old, withoutRecord);
        EXPECT_EQ(splitsOf(*old), pushed);
        // A record of a later layout is skipped as a sub-chunk this reader does not know.
        const std::vector<uint8_t> laterLayout = rebuild(chunk, [](Entries& e) {
            for (auto& [name, data] : e)
                if (name == "SplitWishes")
                    data = {2, 1, 2, 3};
        });
        auto later = std::make_unique<CMBCPlugin>(nullptr);
        apply(*later, laterLayout);
        EXPECT_EQ(splitsOf(*later), pushed);

        for (CMBCPlugin* effect : {source.get(), target.get(), old.get(), later.get()})
            hostSplit(*effect, 0, 1000.0f);
        EXPECT_EQ(splitsOf(*target), splitsOf(*source));
        EXPECT_NEAR(splitsOf(*source)[1], 1000.0f * 4.0f / 3.0f, 0.01f);
        for (CMBCPlugin* effect : {source.get(), target.get(), old.get(), later.get()})
            hostSplit(*effect, 0, 230.0f);
        EXPECT_EQ(splitsOf(*target), splitsOf(*source));
        EXPECT_EQ(splitsOf(*source)[1], 500.0f);
        EXPECT_EQ(splitsOf(*old)[1], pushed[1]);
        EXPECT_EQ(splitsOf(*later)[1], pushed[1]);

        // The saved effect, moved on, takes its chunk back and answers as it did when it saved it.
        ASSERT_TRUE(source->setChunkFor(-1, chunk.data(), static_cast<int>(chunk.size())));
        EXPECT_EQ(splitsOf(*source), pushed);
        hostSplit(*source, 0, 230.0f);
        EXPECT_EQ(splitsOf(*source)[1], 500.0f);
    }
}

// A state of values alone (written by an earlier version, or an effect whose splits were given all at once) loaded
// after one saved while Mid stood pushed aside: the second load's values are the splits' own, nothing of the first
// record stays. Low moved down afterwards leaves Mid where the plain state put it, not at the 500 Hz the first
// state gave it.
TEST(EffectState, AStateWithoutTheRecordLoadedAfterOneWithItKeepsNoneOfItsWishes)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    hostSplit(*source, 0, 230.0f);
    hostSplit(*source, 1, 500.0f);
    hostSplit(*source, 0, 1847.0f); // pushes Mid up
    const std::vector<uint8_t> pushed = hostState(*source);
    ASSERT_TRUE(holdsSubChunk(pushed, "SplitWishes"));

    const std::vector<float> given = {1000.0f, 3000.0f, 6000.0f};
    auto plainSource = std::make_unique<CMBCPlugin>(nullptr);
    plainSource->beginLoad();
    for (int i = 0; i < 3; ++i)
        setParam(*plainSource, MBCParam::kLowSplit + i, given[static_cast<size_t>(i)]);
    plainSource->endLoad();
    const std::vector<uint8_t> plain = hostState(*plainSource);
    ASSERT_FALSE(holdsSubChunk(plain, "SplitWishes"));

    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    apply(*effect, pushed);
    apply(*effect, plain);
    EXPECT_EQ(splitsOf(*effect), given);
    hostSplit(*effect, 0, 300.0f);
    EXPECT_EQ(splitsOf(*effect), (std::vector<float>{300.0f, 3000.0f, 6000.0f}));
}

// A state saved after the host gave Mid and then Low (Low's value the later one) reopened in a fresh instance: a
// value the host gives after the reopen is later than every restored one, so Mid set to 1 kHz stands and pushes Low
// down, as it would in the saved instance.
TEST(EffectState, AValueGivenAfterAReopenStandsAboveTheRestoredOnes)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    hostSplit(*source, 1, 3000.0f);
    hostSplit(*source, 0, 2000.0f);
    const std::vector<uint8_t> state = hostState(*source);
    ASSERT_TRUE(holdsSubChunk(state, "SplitWishes"));

    auto reopened = std::make_unique<CMBCPlugin>(nullptr);
    apply(*reopened, state);
    ASSERT_EQ(splitsOf(*reopened), splitsOf(*source));
    for (CMBCPlugin* effect : {source.get(), reopened.get()})
        hostSplit(*effect, 1, 1000.0f);
    EXPECT_EQ(splitsOf(*reopened), splitsOf(*source));
    EXPECT_NEAR(splitsOf(*reopened)[1], 1000.0f, 0.01f);
    EXPECT_NEAR(splitsOf(*reopened)[0], 750.0f, 0.01f);
}

// Random damage: never a crash or a read outside the chunk (AddressSanitizer), and the effect ends either as it
// was or as the undamaged chunk would leave it.
TEST(EffectState, MutatedChunksLeaveTheOldStateOrTheIntendedOne)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    randomise(*source, 11);
    const std::vector<uint8_t> good = hostState(*source);
    auto target = std::make_unique<CMBCPlugin>(nullptr);
    randomise(*target, 12);
    const std::vector<uint8_t> before = hostState(*target);
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    randomise(*reference, 12);
    apply(*reference, good);
    const std::vector<uint8_t> intended = hostState(*reference);

    TestSupport::Mutator mutator(1234);
    for (int i = 0; i < 300; ++i) {
        const std::vector<uint8_t> bad = mutator.mutate(good, 44);
        apply(*target, bad);
        const std::vector<uint8_t> now = hostState(*target);
        ASSERT_TRUE(now == before || now == intended) << "mutation " << i;
        if (now != before)
            apply(*target, before);
    }
}

// A host save running while the editor saves a band preset still stores the whole state.
TEST(ConcurrentEffectState, HostSaveDuringEditorPresetSaveStoresTheWholeState)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    std::atomic<bool> go{false};
    std::thread editor([&] {
        while (!go.load()) {
        }
        for (int i = 0; i < 100; ++i) {
            EXPECT_FALSE(presetChunk(*effect, CMBCPlugin::kChunkBandComp, 2).empty());
            EXPECT_FALSE(presetChunk(*effect, CMBCPlugin::kChunkBandDpc, 3).empty());
        }
    });
    go = true;
    for (int i = 0; i < 100; ++i) {
        const std::vector<std::string> names = subChunkNames(hostState(*effect));
        EXPECT_EQ(names.size(), 29u) << "save " << i;
        EXPECT_TRUE(names.size() > 9 && names[9] == "SystemData") << "save " << i;
    }
    editor.join();
}

// A host saves its session while another thread (its automation, the editor) gives a new value to a parameter that
// the state keeps in two records: the master section's (in "Multiband" and "SystemData") or a band's row (in
// "SystemData" and the band's own record), the new value given while the save is held just before the second of
// them. Every record holds the one value the save read before it wrote any: the effect that loads the state takes
// it, and writes the same bytes again.
TEST(ConcurrentEffectState, AValueKeptInTwoRecordsIsReadOnceForBoth)
{
    struct Case {
        const char* what;
        int id;
        float value;        // given while the save is held
        const char* record; // the second record that holds it
    };
    const Case cases[] = {
        {"Input Gain", MBCParam::kInputGain, 2.5f, "SystemData"},
        {"Input Pan", MBCParam::kInputPan, -0.6f, "SystemData"},
        {"Output Gain", MBCParam::kOutputGain, 0.3f, "SystemData"},
        {"Output Pan", MBCParam::kOutputPan, 0.75f, "SystemData"},
        {"the splitter type", MBCParam::kSplitterType, 6.0f, "SystemData"},
        {"the master limiter", MBCParam::kMasterLimiter, 1.0f, "SystemData"},
        {"band 2's threshold", MBCParam::bandId(1, MBCParam::kThreshold), -20.0f, "Comp2"},
        {"band 3's DPC strength", MBCParam::bandId(2, MBCParam::kDpcStrength), 0.6f, "DPC3"},
        {"band 4's display time", MBCParam::bandId(3, MBCParam::kDisplayTime), 9000.0f, "AddComp4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        const float read = param(*effect, c.id);
        std::vector<uint8_t> state;
        {
            EffectTest::HeldAtRecord held(*effect, c.record);
            held.run([&] { state = hostState(*effect); }, [&] { setParam(*effect, c.id, c.value); });
        }
        ASSERT_FALSE(state.empty());
        ASSERT_NE(param(*effect, c.id), read) << "the value moved while the state was saved";

        auto loaded = std::make_unique<CMBCPlugin>(nullptr);
        loaded->setChunk(state.data(), static_cast<int>(state.size()));
        EXPECT_EQ(param(*loaded, c.id), read);
        EXPECT_EQ(hostState(*loaded), state) << "saved again";
    }
}

TEST(EffectState, ChunkWithoutANameDoesNotKeepAStaleName)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    effect->setPresetName("Earlier");
    const std::vector<uint8_t> named = hostState(*effect); // the container now holds "Earlier"
    apply(*effect, named);
    EXPECT_STREQ(effect->getPresetName(), "Earlier");
    const std::vector<uint8_t> nameless = rebuild(named, [](Entries&) {});
    apply(*effect, nameless);
    EXPECT_STREQ(effect->getPresetName(), " - Select -");

    // Band presets too: a nameless band compressor preset does not take the name of an earlier one.
    effect->setBandCompPresetName(1, "Punchy");
    const std::vector<uint8_t> bandPreset = presetChunk(*effect, CMBCPlugin::kChunkBandComp, 2);
    ASSERT_TRUE(effect->setChunkFor(3, bandPreset.data(), static_cast<int>(bandPreset.size())));
    EXPECT_STREQ(effect->getBand(2).getCompPresetName(), "Punchy");
    const std::vector<uint8_t> namelessBand = rebuild(bandPreset, [](Entries&) {});
    ASSERT_TRUE(effect->setChunkFor(4, namelessBand.data(), static_cast<int>(namelessBand.size())));
    EXPECT_STREQ(effect->getBand(3).getCompPresetName(), " - Select -");
}

TEST(EffectState, LongNamesAreCut)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    const std::string longName(100, 'x');
    effect->setPresetName(longName.c_str());
    EXPECT_EQ(strlen(effect->getPresetName()), 39u);
    effect->setBandDpcPresetName(7, "ignored"); // outside 0..3: nothing happens
    effect->setPresetName(nullptr);               // keeps the text
    EXPECT_EQ(strlen(effect->getPresetName()), 39u);
}

// Preset names from outside are cleaned where they come in (a state's or a band preset's stored names, the setters,
// a text set through a name property), so that none can lead a preset file out of its folder; names that need no
// cleaning come through byte for byte, in a state's round trip too.
TEST(EffectState, NamesFromOutsideAreCleanedWhereTheyComeIn)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    const auto text = [](const char* t) { return std::vector<uint8_t>(t, t + strlen(t) + 1); };
    const std::vector<uint8_t> hostile = rebuild(hostState(*effect), [&](Entries& entries) {
        for (auto& [name, data] : entries) {
            if (name == "COMP2NAME")
                data = text("..\\..\\..\\..\\Comp");
            if (name == "DPC3NAME")
                data = text("/etc/.dpc\n");
        }
        entries.push_back({"PresetName", text("../../../../x")});
    });
    apply(*effect, hostile);
    EXPECT_STREQ(effect->getPresetName(), "x");
    EXPECT_STREQ(effect->getBand(1).getCompPresetName(), "Comp");
    EXPECT_STREQ(effect->getBand(2).getDpcPresetName(), "etc-.dpc");

    effect->setBandDpcPresetName(0, "Pump");
    const std::vector<uint8_t> band =
        rebuild(presetChunk(*effect, CMBCPlugin::kChunkBandDpc, 1),
                [&](Entries& entries) { entries.push_back({"PresetName", text("..\\.hidden\\..")}); });
    ASSERT_TRUE(effect->setChunkFor(4, band.data(), static_cast<int>(band.size())));
    EXPECT_STREQ(effect->getBand(3).getDpcPresetName(), "hidden");

    effect->setBandCompPresetName(0, "a/../../b");
    EXPECT_STREQ(effect->getBand(0).getCompPresetName(), "a-b");
    effect->getPresetNameProperty().setValueFromText("../Typed\t");
    EXPECT_STREQ(effect->getPresetName(), "Typed");
    // A long text is cleaned whole before it is cut to the field.
    effect->getBandCompPresetNameProperty(3)->setValueFromText((std::string(60, '/') + "Long").c_str());
    EXPECT_STREQ(effect->getBand(3).getCompPresetName(), "Long");

    const char* valid[] = {"Rock & Roll - Joe's v1.2", "Wait...Drop.", "Gr\xC3\xB6\xC3\x9F" "e 100% %s"};
    effect->setPresetName(valid[0]);
    effect->setBandCompPresetName(2, valid[1]);
    effect->getBandDpcPresetNameProperty(1)->setValueFromText(valid[2]);
    auto restored = std::make_unique<CMBCPlugin>(nullptr);
    const std::vector<uint8_t> state = hostState(*effect);
    apply(*restored, state);
    EXPECT_STREQ(restored->getPresetName(), valid[0]);
    EXPECT_STREQ(restored->getBand(2).getCompPresetName(), valid[1]);
    EXPECT_STREQ(restored->getBand(1).getDpcPresetName(), valid[2]);
    EXPECT_EQ(hostState(*restored), state);
}

// A name is cut to its 39 bytes before a character that does not fit whole, wherever names are cut (the setters, a
// text set through a name property, a state's and a band preset's stored names); a name from outside keeps no C1
// control, and one that is not UTF-8 is read in the Windows code page. Well-formed names keep their bytes through a
// state's round trip.
TEST(EffectState, NamesAreCutWholeAndKeptWellFormed)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    const auto text = [](const std::string& t) { return std::vector<uint8_t>(t.c_str(), t.c_str() + t.size() + 1); };
    const std::string a38(38, 'a');
    const std::string eAcute = "\xC3\xA9";
    const std::string euro = "\xE2\x82\xAC";

    effect->setPresetName((a38 + eAcute).c_str());
    EXPECT_EQ(std::string(effect->getPresetName()), a38);
    effect->setBandCompPresetName(0, (std::string(37, 'c') + euro).c_str());
    EXPECT_EQ(std::string(effect->getBand(0).getCompPresetName()), std::string(37, 'c'));
    effect->getBandDpcPresetNameProperty(1)->setValueFromText((a38 + eAcute + "tail").c_str());
    EXPECT_EQ(std::string(effect->getBand(1).getDpcPresetName()), a38);

    const std::vector<uint8_t> stored = rebuild(hostState(*effect), [&](Entries& entries) {
        for (auto& [name, data] : entries) {
            if (name == "COMP2NAME")
                data = text(std::string(36, 'c') + "\xF0\x9F\x8E\xB5");
            if (name == "DPC3NAME")
                data = text("\xFF\xFE\xC0\xAF" "Dpc");
            if (name == "COMP4NAME")
                data = text("Caf\xE9 \xC2\x85" "Bar");
        }
        entries.push_back({"PresetName", text("\xC2\x9B" "31m")});
    });
    apply(*effect, stored);
    EXPECT_STREQ(effect->getPresetName(), "31m");
    EXPECT_EQ(std::string(effect->getBand(1).getCompPresetName()), std::string(36, 'c'));
    EXPECT_STREQ(effect->getBand(2).getDpcPresetName(), "\xC3\xBF\xC3\xBE\xC3\x80\xC2\xAF" "Dpc");
    EXPECT_STREQ(effect->getBand(3).getCompPresetName(), "Caf\xC3\xA9 \xC3\x82\xE2\x80\xA6" "Bar");

    // A stored name of 40 bytes whose last character is cut, in a whole state and in a band preset.
    const std::vector<uint8_t> cutState = rebuild(hostState(*effect), [&](Entries& entries) {
        entries.push_back({"PresetName", text(a38 + eAcute)});
    });
    apply(*effect, cutState);
    EXPECT_EQ(std::string(effect->getPresetName()), a38);
    const std::vector<uint8_t> band =
        rebuild(presetChunk(*effect, CMBCPlugin::kChunkBandComp, 1),
                [&](Entries& entries) { entries.push_back({"PresetName", text(std::string(37, 'b') + euro)}); });
    ASSERT_TRUE(effect->setChunkFor(2, band.data(), static_cast<int>(band.size())));
    EXPECT_EQ(std::string(effect->getBand(1).getCompPresetName()), std::string(37, 'b'));

    // Names of whole characters up to 39 bytes, and beyond the Basic Multilingual Plane, come back byte for byte.
    std::string eAcutes;
    for (int i = 0; i < 19; ++i)
        eAcutes += eAcute;
    const std::string valid[] = {eAcutes + "x", "\xF0\x9F\x8E\xB5 Beat \xE2\x82\xAC" "5", "\xC2\xA0No\xC2\xA9"};
    effect->setPresetName(valid[0].c_str());
    effect->getBandCompPresetNameProperty(2)->setValueFromText(valid[1].c_str());
    effect->setBandDpcPresetName(3, valid[2].c_str());
    auto restored = std::make_unique<CMBCPlugin>(nullptr);
    const std::vector<uint8_t> state = hostState(*effect);
    apply(*restored, state);
    EXPECT_EQ(std::string(restored->getPresetName()), valid[0]);
    EXPECT_EQ(std::string(restored->getBand(2).getCompPresetName()), valid[1]);
    EXPECT_EQ(std::string(restored->getBand(3).getDpcPresetName()), valid[2]);
    EXPECT_EQ(hostState(*restored), state);
}

// A name stored in the Windows code page (by the Windows systems the format comes from) keeps its letters wherever
// a name comes in from outside: a state's preset name and band names, a band preset's name, the setters (a preset
// file's name). What the code page makes of it is cut to the field on whole characters and cleaned as every name.
TEST(EffectState, NamesInTheWindowsCodePageKeepTheirLetters)
{
    const auto text = [](const std::string& t) { return std::vector<uint8_t>(t.c_str(), t.c_str() + t.size() + 1); };
    const std::string eAcute = "\xC3\xA9";
    std::string stored39;
    std::string cut;
    for (int i = 0; i < 39; ++i)
        stored39 += "\xE9";
    for (int i = 0; i < 19; ++i)
        cut += eAcute;
    const std::pair<std::string, std::string> cases[] = {
        {"Gr\xF6\xDF" "e", "Gr\xC3\xB6\xC3\x9F" "e"},
        {"Caf\xE9 \x80" "5", "Caf" + eAcute + " \xE2\x82\xAC" "5"},
        {"..\\Caf\xE9\x81\t/\x9D", "Caf" + eAcute},
        {stored39, cut},
    };
    for (const auto& [in, expected] : cases) {
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        const std::vector<uint8_t> state = rebuild(hostState(*effect), [&](Entries& entries) {
            for (auto& [name, data] : entries)
                if (name == "COMP2NAME" || name == "DPC3NAME")
                    data = text(in);
            entries.push_back({"PresetName", text(in)});
        });
        apply(*effect, state);
        EXPECT_EQ(std::string(effect->getPresetName()), expected) << in;
        EXPECT_EQ(std::string(effect->getBand(1).getCompPresetName()), expected) << in;
        EXPECT_EQ(std::string(effect->getBand(2).getDpcPresetName()), expected) << in;

        const std::vector<uint8_t> band =
            rebuild(presetChunk(*effect, CMBCPlugin::kChunkBandDpc, 1),
                    [&](Entries& entries) { entries.push_back({"PresetName", text(in)}); });
        ASSERT_TRUE(effect->setChunkFor(4, band.data(), static_cast<int>(band.size())));
        EXPECT_EQ(std::string(effect->getBand(3).getDpcPresetName()), expected) << in;

        effect->setBandCompPresetName(0, in.c_str());
        EXPECT_EQ(std::string(effect->getBand(0).getCompPresetName()), expected) << in;

        // What was read is UTF-8 from then on: it comes back byte for byte.
        auto restored = std::make_unique<CMBCPlugin>(nullptr);
        const std::vector<uint8_t> saved = hostState(*effect);
        apply(*restored, saved);
        EXPECT_EQ(std::string(restored->getPresetName()), expected) << in;
        EXPECT_EQ(hostState(*restored), saved) << in;
    }
}

// A typed name "Category/Name" keeps its '/' in the name property (the name field's text, which "Save Preset" reads);
// every other way a name comes in cleans it whole: the setters, and a state saved meanwhile, which loads back as
// "Category-Name". A cut that leaves the category without its name leaves no '/'.
TEST(EffectState, OnlyATypedNameKeepsItsCategory)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    effect->getPresetNameProperty().setValueFromText("Live/Set1");
    EXPECT_STREQ(effect->getPresetName(), "Live/Set1");
    auto restored = std::make_unique<CMBCPlugin>(nullptr);
    const std::vector<uint8_t> state = hostState(*effect);
    apply(*restored, state);
    EXPECT_STREQ(restored->getPresetName(), "Live-Set1");
    effect->getBandCompPresetNameProperty(1)->setValueFromText("Soft/Glue");
    EXPECT_STREQ(effect->getBand(1).getCompPresetName(), "Soft/Glue");
    effect->setPresetName("Live/Set1");
    EXPECT_STREQ(effect->getPresetName(), "Live-Set1");
    effect->getPresetNameProperty().setValueFromText((std::string(38, 'c') + "/Name").c_str());
    EXPECT_EQ(std::string(effect->getPresetName()), std::string(38, 'c'));
}

// A band compressor preset saved from band 2 loads into band 3 only.
TEST(EffectState, BandCompressorPresetMovesBetweenBands)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*effect, MBCParam::bandId(1, MBCParam::kThreshold), -20.0f);
    setParam(*effect, MBCParam::bandId(1, MBCParam::kRatio), 3.0f);
    setParam(*effect, MBCParam::bandId(1, MBCParam::kDryWet), 0.25f);
    effect->setBandCompPresetName(1, "Glue");
    const std::vector<uint8_t> preset = presetChunk(*effect, CMBCPlugin::kChunkBandComp, 2);
    EXPECT_EQ(subChunkNames(preset), (std::vector<std::string>{"Comp2", "PresetName"}));
    setParam(*effect, MBCParam::bandId(1, MBCParam::kThreshold), -5.0f);
    const std::vector<uint32_t> before = valueBits(*effect);

    ASSERT_TRUE(effect->setChunkFor(3, preset.data(), static_cast<int>(preset.size())));
    EXPECT_EQ(param(*effect, MBCParam::bandId(2, MBCParam::kThreshold)), -20.0f);
    EXPECT_EQ(param(*effect, MBCParam::bandId(2, MBCParam::kRatio)), 3.0f);
    EXPECT_EQ(param(*effect, MBCParam::bandId(2, MBCParam::kDryWet)), 0.25f);
    EXPECT_STREQ(effect->getBand(2).getCompPresetName(), "Glue");
    const std::vector<uint32_t> after = valueBits(*effect);
    for (int id = 0; id < 104; ++id)
        if (id < MBCParam::bandId(2, 0) || id > MBCParam::bandId(2, MBCParam::kDryWet)) {
            EXPECT_EQ(after[static_cast<size_t>(id)], before[static_cast<size_t>(id)]) << "id " << id;
        }
}

TEST(EffectState, BandDpcPresetCarriesRowsPatternAndSpeed)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    source->setDpcStep(0, 2, 0.75f, 0.1f, -0.5f);
    source->getBandDpcSpeedProperty(0)->setValue(2.0f);
    setParam(*source, MBCParam::bandId(0, MBCParam::kDpcStrength), 0.6f);
    source->setBandDpcPresetName(0, "Pump");
    const std::vector<uint8_t> preset = presetChunk(*source, CMBCPlugin::kChunkBandDpc, 1);
    EXPECT_EQ(subChunkNames(preset), (std::vector<std::string>{"DPC1Patt", "DPC1", "PresetName"}));

    auto target = std::make_unique<CMBCPlugin>(nullptr);
    ASSERT_TRUE(target->setChunkFor(4, preset.data(), static_cast<int>(preset.size())));
    EXPECT_EQ(target->getBand(3).getDpc().getStep(2).level, 0.75f);
    EXPECT_EQ(target->getBand(3).getDpcSpeedProperty().getValue(), 2.0f);
    EXPECT_EQ(target->getBand(3).getDpc().getNoteLength(), 2);
    EXPECT_FLOAT_EQ(param(*target, MBCParam::bandId(3, MBCParam::kDpcStrength)), 0.6f);
    EXPECT_STREQ(target->getBand(3).getDpcPresetName(), "Pump");
    EXPECT_EQ(target->getBand(0).getDpc().getStep(2).level, 0.0f);
}

// Low at 3000 Hz pushes Mid and High up to 4000 and 5333 Hz; band 1's compressor preset, its DPC preset or both are
// picked in the editor; Low back to 150 Hz: Mid and High go back to their own 744 and 4027 Hz, as in a twin that
// picked no band preset. The band presets set band 1 alone, and the splits' state is the twin's.
TEST(EffectState, ABandsPresetLeavesWhatTheSplitsRemember)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    setParam(*source, MBCParam::bandId(0, MBCParam::kThreshold), -28.0f);
    setParam(*source, MBCParam::bandId(0, MBCParam::kDpcStrength), 0.6f);
    const std::vector<uint8_t> comp = presetChunk(*source, CMBCPlugin::kChunkBandComp, 1);
    const std::vector<uint8_t> dpc = presetChunk(*source, CMBCPlugin::kChunkBandDpc, 1);
    struct Case {
        const char* what;
        std::vector<const std::vector<uint8_t>*> presets;
    };
    const Case cases[] = {
        {"the compressor preset", {&comp}},
        {"the DPC preset", {&dpc}},
        {"both", {&comp, &dpc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto effect = std::make_unique<CMBCPlugin>(nullptr);
        auto twin = std::make_unique<CMBCPlugin>(nullptr);
        for (CMBCPlugin* e : {effect.get(), twin.get()})
            hostSplit(*e, 0, 3000.0f);
        EXPECT_NEAR(param(*effect, MBCParam::kMidSplit), 4000.0f, 0.01f);
        EXPECT_NEAR(param(*effect, MBCParam::kHighSplit), 16000.0f / 3.0f, 0.01f);
        for (const std::vector<uint8_t>* preset : c.presets)
            ASSERT_TRUE(effect->setChunkFor(1, preset->data(), static_cast<int>(preset->size())));
        EXPECT_EQ(splitsOf(*effect), splitsOf(*twin)) << "the band's preset moved a split";
        EXPECT_EQ(subChunk(hostState(*effect), "SplitWishes"), subChunk(hostState(*twin), "SplitWishes"))
            << "the band's preset changed what the splits remember";
        EXPECT_NE(valueBits(*effect), valueBits(*twin)) << "the band's preset set nothing";
        for (CMBCPlugin* e : {effect.get(), twin.get()})
            hostSplit(*e, 0, 150.0f);
        EXPECT_EQ(splitsOf(*effect), (std::vector<float>{150.0f, 744.0f, 4027.0f}));
        EXPECT_EQ(splitsOf(*effect), splitsOf(*twin));
    }
}

// A whole preset (no system data) leaves the master DPC strength, the display options and the scope rows.
TEST(EffectState, WholePresetLeavesSystemDataAlone)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    randomise(*source, 21);
    const std::vector<uint8_t> preset = presetChunk(*source, CMBCPlugin::kChunkWholePreset, -1);
    auto target = std::make_unique<CMBCPlugin>(nullptr);
    randomise(*target, 22);
    const std::vector<uint32_t> before = valueBits(*target);
    ASSERT_TRUE(target->setChunkFor(-1, preset.data(), static_cast<int>(preset.size())));
    const std::vector<uint32_t> after = valueBits(*target);
    std::vector<int> kept = {MBCParam::kMasterDpcStrength};
    for (int id = 96; id <= 103; ++id)
        kept.push_back(id);
    for (int b = 0; b < 4; ++b) {
        kept.push_back(MBCParam::bandId(b, MBCParam::kDisplayTime));
        kept.push_back(MBCParam::bandId(b, MBCParam::kDisplayType));
    }
    for (int id : kept)
        EXPECT_EQ(after[static_cast<size_t>(id)], before[static_cast<size_t>(id)]) << "id " << id;
    EXPECT_EQ(param(*target, MBCParam::kInputGain), param(*source, MBCParam::kInputGain));
}

// A whole load of a chunk with only "Multiband": every band and band compressor on, crossover preset index 0.
TEST(EffectState, MissingGroupsTurnBandsOnAndResetTheCrossoverPreset)
{
    auto source = std::make_unique<CMBCPlugin>(nullptr);
    const std::vector<uint8_t> onlyMultiband = rebuild(hostState(*source), [](Entries& e) {
        Entries kept;
        for (auto& entry : e)
            if (entry.first == "Multiband")
                kept.push_back(entry);
        e = kept;
    });
    auto target = std::make_unique<CMBCPlugin>(nullptr);
    for (int b = 0; b < 4; ++b) {
        setParam(*target, MBCParam::bandId(b, MBCParam::kBandOn), 0.0f);
        setParam(*target, MBCParam::bandId(b, MBCParam::kCompOn), 0.0f);
    }
    target->setCrossoverPresetIndex(5);
    apply(*target, onlyMultiband);
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(param(*target, MBCParam::bandId(b, MBCParam::kBandOn)), 1.0f);
        EXPECT_EQ(param(*target, MBCParam::bandId(b, MBCParam::kCompOn)), 1.0f);
        EXPECT_FALSE(target->getBand(b).isBandOff());
    }
    EXPECT_EQ(target->getSplitterLeft().getPresetIndex(), 0);

    // A crossover preset byte outside 0..9 leaves the index as it was.
    target->setCrossoverPresetIndex(5);
    const std::vector<uint8_t> outOfRange = rebuild(hostState(*source), [](Entries& e) {
        for (auto& [name, data] : e)
            if (name == "MultibandPreset")
                data[0] = 0xF0;
    });
    apply(*target, outOfRange);
    EXPECT_EQ(target->getSplitterLeft().getPresetIndex(), 5);
}

TEST(EffectState, OtherModesAndBandsGiveTheirGroups)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    // All four bands' groups, under the container name of its previous use (none yet).
    EXPECT_EQ(subChunkNames(presetChunk(*effect, CMBCPlugin::kChunkBandComp, -1)),
              (std::vector<std::string>{"Comp1", "Comp2", "Comp3", "Comp4"}));
    EXPECT_EQ(subChunkNames(presetChunk(*effect, CMBCPlugin::kChunkWholePreset, 2)),
              (std::vector<std::string>{"COMP1NAME", "COMP2NAME", "COMP3NAME", "COMP4NAME", "DPC1NAME", "DPC2NAME",
                                        "DPC3NAME", "DPC4NAME", "Multiband", "MultibandPreset", "Comp2", "DPC2Patt",
                                        "DPC2", "PresetName"}));
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(effect->getChunkFor(9, -1, &data), static_cast<int>(presetChunk(*effect, 9, -1).size()));
    EXPECT_EQ(effect->getChunkFor(2, 5, &data), 0); // no such band
    EXPECT_EQ(data, nullptr);
}

// A block handed to the host stays valid (and unchanged) while chunks are loaded, until the host asks again.
TEST(EffectState, HandedOutBlockSurvivesLoads)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    const std::vector<uint8_t> other = hostState(*effect);
    void* block = nullptr;
    const int size = effect->getChunk(&block);
    ASSERT_GT(size, 0);
    const std::vector<uint8_t> copy(static_cast<uint8_t*>(block), static_cast<uint8_t*>(block) + size);
    void* editorBlock = nullptr;
    const int editorSize = effect->getChunkFor(CMBCPlugin::kChunkBandComp, 1, &editorBlock);
    const std::vector<uint8_t> editorCopy(static_cast<uint8_t*>(editorBlock),
                                          static_cast<uint8_t*>(editorBlock) + editorSize);
    ASSERT_TRUE(effect->setChunkFor(-1, other.data(), static_cast<int>(other.size())));
    effect->setChunk(other.data(), static_cast<int>(other.size()));
    EXPECT_EQ(memcmp(block, copy.data(), copy.size()), 0);
    EXPECT_EQ(memcmp(editorBlock, editorCopy.data(), editorCopy.size()), 0);
}
