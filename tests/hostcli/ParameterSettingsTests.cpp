/*
 * Checks how textual KEY=VALUE settings become parameter changes on the in-process effect.
 * resolveSettings matches the keys and checks the values against the effect's own parameter list,
 * and applySettings then sets what was resolved. The split matters: a list with one bad entry is
 * refused before anything has changed.
 */
#include "host/CInProcessMBCEffect.h"
#include "host/ParameterSettings.h"

#include <gtest/gtest.h>

namespace {

using Host::ParameterAssignment;
using Host::ResolvedSetting;

class ParameterSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(effect.prepare(44100.0, 512, error)) << error;
    }

    // Asks the effect afresh on each call, so it sees values applied since the last one. An
    // unknown key marks the test failed and returns 0 instead of stopping it.
    float valueOf(const std::string& key)
    {
        Host::ParameterInfo info;
        for (int i = 0; i < effect.parameterCount(); ++i)
            if (effect.parameterInfo(i, info) && info.key == key)
                return info.value;
        ADD_FAILURE() << key;
        return 0.0f;
    }

    Host::CInProcessMBCEffect effect;
};

TEST_F(ParameterSettings, ResolvesKeysAndUniqueNamesWithinTheirRanges)
{
    // Mixes exact keys with a display name, values at the very end of their range (-48) and a
    // number padded with spaces.
    const std::vector<ParameterAssignment> assignments = {
        {"B1 Ratio", "4"},          {"B3 Treshold", "-48"},     {"B2 Boost", "3.981072"},
        {"Input Gain", "1.5"},      {"SPLTR BND CNT", "2"},     {"Master Limter", "1"},
        {"LHRESPONE", "0.5"},       {"B4 Mod Gain", "0.75"},    {"DryMix Modifier", " 0.5 "},
    };
    std::vector<ResolvedSetting> resolved;
    std::string error;
    ASSERT_TRUE(Host::resolveSettings(effect, assignments, resolved, error)) << error;
    ASSERT_EQ(resolved.size(), assignments.size());
    // Results keep the order of the assignments; the name "Input Gain" at index 3 comes back as
    // the parameter's key.
    EXPECT_EQ(resolved[3].key, "INPUT GAIN");
    Host::applySettings(effect, resolved);
    EXPECT_EQ(valueOf("B1 Ratio"), 4.0f);
    EXPECT_EQ(valueOf("B3 Treshold"), -48.0f);
    EXPECT_EQ(valueOf("B2 Boost"), 3.981072f);
    EXPECT_EQ(valueOf("INPUT GAIN"), 1.5f);
    EXPECT_EQ(valueOf("SPLTR BND CNT"), 2.0f);
    EXPECT_EQ(valueOf("LHRESPONE"), 0.5f);
    EXPECT_EQ(valueOf("DryMix Modifier"), 0.5f);
}

TEST_F(ParameterSettings, RefusesWhatTheEffectDoesNotHaveAndChangesNothing)
{
    // A name shared by several parameters, such as "Ratio", is refused with the keys to choose
    // from. Range cases sit just past a limit, such as 10.01 for 1 to 10.
    const struct {
        ParameterAssignment assignment;
        const char* inMessage;
    } cases[] = {
        {{"B5 Ratio", "2"}, "unknown parameter \"B5 Ratio\""},
        {{"b1 ratio", "2"}, "unknown parameter"},
        {{"B1 Threshold", "-10"}, "unknown parameter"}, // the key keeps its own spelling
        {{"Ratio", "2"}, "\"B1 Ratio\", \"B2 Ratio\", \"B3 Ratio\", \"B4 Ratio\""},
        {{"Enable Density VU", "1"}, "\"DENSVUIN\", \"DENSVUOUT\""},
        {{"B1 Ratio", "four"}, "is not a number"},
        {{"B1 Ratio", "4x"}, "is not a number"},
        {{"B1 Ratio", "nan"}, "is not a number"},
        {{"B1 Ratio", "inf"}, "is not a number"},
        {{"B1 Ratio", "0.5"}, "out of range (1 to 10)"},
        {{"B1 Ratio", "10.01"}, "out of range"},
        {{"B1 Treshold", "-48.5"}, "out of range (-48 to 0)"},
        {{"B2 Boost", "3.9811"}, "out of range"},
        {{"SPLTR BND CNT", "5"}, "out of range (1 to 4)"},
    };
    const float before = valueOf("B1 Ratio");
    for (const auto& c : cases) {
        std::vector<ResolvedSetting> resolved;
        std::string error;
        // The valid "B1 Ratio" = 7 comes first, so a resolver that set values as it went would
        // have changed the effect before meeting the bad entry. The comparison after the loop
        // would show it.
        EXPECT_FALSE(Host::resolveSettings(effect, {{"B1 Ratio", "7"}, c.assignment}, resolved, error))
            << c.assignment.key << "=" << c.assignment.value;
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
    }
    EXPECT_EQ(valueOf("B1 Ratio"), before);
}

} // namespace
