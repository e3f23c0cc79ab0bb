#include "host/effects/CInProcessMBCEffect.h"
#include "host/parameters/ParameterSettings.h"
#include "host/parameters/ParameterValues.h"
#include "host/parameters/ProductParameters.h"

#include "framework/CProperty.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Host::ParameterAssignment;
using Host::ParameterInfo;
using Host::ResolvedSetting;

// Matches the exact key only, not a display name, and throws on a miss, so a mistyped key in a
// test ends that test with an exception.
const ParameterInfo& row(const std::string& key)
{
    for (const ParameterInfo& info : Host::productParameters())
        if (info.key == key)
            return info;
    throw std::runtime_error("no row " + key);
}

// GoogleTest builds a new fixture object for each test, so every test starts with its own freshly
// prepared effect and no settings carry over.
class ParameterSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        // A fatal failure here keeps GoogleTest from running the test body, so no test works on an
        // unprepared effect.
        ASSERT_TRUE(effect.prepare(44100.0, 512, error)) << error;
    }

    // Span of a parameter in plain units, used to scale the comparison tolerance: for B1 Ratio, 1
    // to 10, it is 9, which allows an error of 9e-6. An unknown key gives 0 and so leaves no
    // tolerance.
    float width(const std::string& key)
    {
        ParameterInfo info;
        for (int i = 0; i < effect.parameterCount(); ++i)
            if (effect.parameterInfo(i, info) && info.key == key)
                return info.max - info.min;
        return 0.0f;
    }

    // Reads the effect's current plain value by asking for its rows anew on each call. A missing
    // key is recorded as a nonfatal failure, so the test goes on with 0.
    float valueOf(const std::string& key)
    {
        ParameterInfo info;
        for (int i = 0; i < effect.parameterCount(); ++i)
            if (effect.parameterInfo(i, info) && info.key == key)
                return info.value;
        ADD_FAILURE() << key;
        return 0.0f;
    }

    Host::CInProcessMBCEffect effect;
};

// The effect of a host format, as far as settings go: the product's rows, only the host-visible ones settable.
class HostFormatStandIn : public Host::IHostedEffect {
public:
    bool prepare(double, int, std::string&) override { return true; }
    int latencySamples() override { return 0; }
    // This name is quoted in the refusal message that HostFormatSettings looks for.
    const char* interfaceName() const override { return "VST 2.4"; }
    int parameterCount() override { return static_cast<int>(Host::productParameters().size()); }
    bool parameterInfo(int index, ParameterInfo& info) override
    {
        // Copies the table row, so the value reported is the table's and not a live one. An index
        // outside the table throws from at().
        info = Host::productParameters().at(static_cast<size_t>(index));
        return true;
    }
    // Refuses every write, so this class can serve tests of resolving but not of applying.
    bool setParameter(int, float) override { return false; }
    bool loadPreset(const std::string&, std::string&) override { return false; }
    void reset() override {}
    void process(float* const*, float* const*, int, const Host::HostTransport&) noexcept override {}
    int bandCount() noexcept override { return 0; }
    Host::BandGains bandGains(int) noexcept override { return {}; }
};

TEST_F(ParameterSettings, ResolvesKeysAndUniqueNamesWithValuesInTheirUnits)
{
    // The middle column is the key the assignment must resolve to, which differs from the typed
    // text when a display name is used: "Input Gain" gives "INPUT GAIN". Gains are stored as
    // linear factors, so "-3.5 dB" becomes 10^(-0.175), about 0.668, and "-inf dB" becomes 0.
    // Percentages become fractions, and blanks around the value are ignored.
    const struct {
        ParameterAssignment assignment;
        const char* key;
        double expected; // the plain value meant
    } cases[] = {
        {{"B1 Ratio", "4"}, "B1 Ratio", 4.0},
        {{"B3 Treshold", "-48"}, "B3 Treshold", -48.0},
        {{"B3 Treshold", "-12.5 dB"}, "B3 Treshold", -12.5},
        {{"MPF_FREQ", "1000"}, "MPF_FREQ", 1000.0},
        {{"B2 Boost", "3.981072"}, "B2 Boost", 3.981072},
        {{"B2 Boost", "+12dB"}, "B2 Boost", std::pow(10.0, 12.0 / 20.0)},
        {{"B1 Boost", "+6dB"}, "B1 Boost", std::pow(10.0, 6.0 / 20.0)},
        {{"B1 Gain", "-3.5 dB"}, "B1 Gain", std::pow(10.0, -3.5 / 20.0)},
        {{"B4 Gain", "-inf dB"}, "B4 Gain", 0.0},
        {{"Input Gain", "1.5"}, "INPUT GAIN", 1.5},
        {{"SPLTR BND CNT", "2"}, "SPLTR BND CNT", 2.0},
        {{"Master Limter", "on"}, "Master Limter", 1.0},
        {{"B2 SoftKnee", "OFF"}, "B2 SoftKnee", 0.0},
        {{"LHRESPONE", "0.5ms"}, "LHRESPONE", 0.5},
        {{"LPF_FREQ", "120 Hz"}, "LPF_FREQ", 120.0},
        {{"B4 Mod Gain", "75%"}, "B4 Mod Gain", 0.75},
        {{"DryMix Modifier", " 0.5 "}, "DryMix Modifier", 0.5},
        {{"Master Dry / Wet Mix", "25 %"}, "DryMix Modifier", 0.25},
    };
    for (const auto& c : cases) {
        std::vector<ResolvedSetting> resolved;
        std::string error;
        ASSERT_TRUE(Host::resolveSettings(effect, {c.assignment}, resolved, error))
            << c.assignment.key << "=" << c.assignment.value << ": " << error;
        ASSERT_EQ(resolved.size(), 1u);
        EXPECT_EQ(resolved[0].key, c.key);
        // Only this call changes the effect; valueOf then reads back what the effect really holds,
        // not what was resolved.
        ASSERT_TRUE(Host::applySettings(effect, resolved, error)) << error;
        // A parameter hosts see takes the value a host reaches: the one meant, or one rounding step of the
        // normalized scale from it; the others take the value as typed.
        if (row(c.key).hostIndex >= 0)
            EXPECT_NEAR(valueOf(c.key), c.expected, 1e-6 * width(c.key)) << c.key;
        else
            EXPECT_EQ(valueOf(c.key), static_cast<float>(c.expected)) << c.key;
    }
}

TEST_F(ParameterSettings, RefusesWhatTheEffectDoesNotHaveAndChangesNothing)
{
    // Each message is matched as a substring. The rows cover names with no match or several, text
    // that is no number or carries the wrong unit, and numbers just past a limit, such as 3.9811
    // against 3.98107. A bare "50" for a fraction is not taken as 50 %, so it is out of range.
    const struct {
        ParameterAssignment assignment;
        const char* inMessage;
    } cases[] = {
        {{"B5 Ratio", "2"}, "unknown parameter \"B5 Ratio\"; did you mean \"B1 Ratio\", \"B2 Ratio\" or \"B3 Ratio\"?"},
        {{"b1 ratio", "2"}, "did you mean \"B1 Ratio\""},
        {{"B1 Threshold", "-10"}, "did you mean \"B1 Treshold\""}, // the key keeps its own spelling
        {{"Master Limiter", "1"}, "did you mean \"Master Limter\""},
        {{"loudness", "1"}, "unknown parameter \"loudness\" (keys are case-sensitive; --list-parameters"},
        {{"Ratio", "2"}, "\"B1 Ratio\", \"B2 Ratio\", \"B3 Ratio\", \"B4 Ratio\""},
        {{"Enable Density VU", "1"}, "\"DENSVUIN\", \"DENSVUOUT\""},
        {{"B1 Ratio", "four"}, "not a value of this parameter: it takes a value from 1 (1:1) to 10 (1:inf)"},
        {{"B1 Ratio", "4x"}, "not a value"},
        {{"B1 Ratio", "nan"}, "not a value"},
        {{"B1 Ratio", "inf"}, "not a value"},
        {{"B1 Ratio", "4dB"}, "not a value"},
        {{"B1 Ratio", "0.5"}, "out of range: it takes a value from 1 (1:1) to 10 (1:inf)"},
        {{"B1 Ratio", "10.01"}, "out of range"},
        {{"B1 Treshold", "-48.5"}, "out of range: it takes a value from -48 to 0 dB"},
        {{"B1 Treshold", "-10 ms"}, "not a value"},
        {{"B2 Boost", "3.9811"}, "out of range: it takes a linear gain factor from 0 to 3.98107 (-inf dB to "
                                 "+12.0 dB); write dB values as \"+6dB\""},
        {{"B2 Boost", "+12.1dB"}, "out of range"},
        {{"B2 Boost", "-1"}, "out of range"},
        {{"B2 Boost", "loud dB"}, "not a value"},
        {{"B1 DryMix", "101%"}, "out of range: it takes a fraction from 0 to 1 (0 % to 100 %)"},
        {{"B1 DryMix", "50"}, "out of range"},
        {{"B1 SoftKnee", "yes"}, "a switch: 0 or \"off\", 1 or \"on\""},
        {{"SPLTR BND CNT", "5"}, "out of range: it takes a whole number from 1 to 4"},
    };
    const float before = valueOf("B1 Ratio");
    for (const auto& c : cases) {
        std::vector<ResolvedSetting> resolved;
        std::string error;
        // The valid "B1 Ratio" assignment comes first in every list. If resolving wrote values as
        // it went, the ratio would already be 7 when the second entry failed, and the comparison
        // after the loop would catch it.
        EXPECT_FALSE(Host::resolveSettings(effect, {{"B1 Ratio", "7"}, c.assignment}, resolved, error))
            << c.assignment.key << "=" << c.assignment.value;
        EXPECT_NE(error.find(c.inMessage), std::string::npos) << error;
    }
    EXPECT_EQ(valueOf("B1 Ratio"), before);
}

TEST_F(ParameterSettings, SplitFrequenciesTakeAnyFrequencyOfTheSpanAndTheOneSetLastStands)
{
    // A split ends on the frequency given, as near as a host's normalized value reaches it.
    const auto given = [](const char* key, float hz) {
        // Sends the frequency to a normalized value and back, which yields the exact float a host
        // could reach. That lets the checks below compare with equality instead of a tolerance.
        return Host::plainFromNormalized(row(key), Host::hostNormalized(row(key), hz));
    };
    // Any frequency from 10 to 22050 Hz is taken; the effect keeps the splits apart, each at least 4/3 of the one
    // below (1.333333 as it computes it), so the low split set last pushes the mid split up...
    std::vector<ResolvedSetting> resolved;
    std::string error;
    // The order matters: the mid split is set to 1000 first, then the low split to 800. Since 800
    // * 1.333333 is about 1066.67, the mid split can't stay at 1000.
    ASSERT_TRUE(Host::resolveSettings(effect, {{"MPF_FREQ", "1000"}, {"LPF_FREQ", "800"}}, resolved, error)) << error;
    ASSERT_TRUE(Host::applySettings(effect, resolved, error)) << error;
    EXPECT_EQ(valueOf("LPF_FREQ"), given("LPF_FREQ", 800.0f));
    EXPECT_NEAR(valueOf("MPF_FREQ"), 800.0 * 1.333333, 1e-3);
    // ... and back to where it was set once there is room again.
    ASSERT_TRUE(Host::resolveSettings(effect, {{"LPF_FREQ", "700"}}, resolved, error)) << error;
    ASSERT_TRUE(Host::applySettings(effect, resolved, error)) << error;
    EXPECT_EQ(valueOf("LPF_FREQ"), given("LPF_FREQ", 700.0f));
    // 700 * 1.333333 is about 933.3, below 1000, so the mid split's own setting fits again. It
    // returns without being set a second time, which means the effect must remember the requested
    // value apart from the pushed one.
    EXPECT_EQ(valueOf("MPF_FREQ"), given("MPF_FREQ", 1000.0f));

    // Beyond the span is refused before anything is set.
    for (const ParameterAssignment& beyond : std::vector<ParameterAssignment>{
             {"LPF_FREQ", "9.99"}, {"MPF_FREQ", "22050.01"}, {"Split Freq. High", "0 Hz"}}) {
        // The values lie just outside either end, or at zero, and the last one goes by display
        // name, so the range check has to hold for names as well as keys.
        EXPECT_FALSE(Host::resolveSettings(effect, {beyond}, resolved, error)) << beyond.key;
        EXPECT_NE(error.find("out of range: it takes a value from 10 to 22050 Hz"), std::string::npos) << error;
    }
    EXPECT_EQ(valueOf("LPF_FREQ"), given("LPF_FREQ", 700.0f));
    EXPECT_EQ(valueOf("MPF_FREQ"), given("MPF_FREQ", 1000.0f));
}

TEST(HostFormatSettings, RefuseWhatHostsDoNotSeeAndNameTheFormatThatReachesIt)
{
    HostFormatStandIn effect;
    std::vector<ResolvedSetting> resolved;
    std::string error;
    ASSERT_TRUE(Host::resolveSettings(effect, {{"B1 Ratio", "4"}, {"kBypass", "off"}, {"OUTPUT GAIN", "+3dB"}},
                                      resolved, error))
        << error;
    // "kBypass" was the second assignment, so this also pins that results keep the order of the
    // assignments.
    EXPECT_EQ(resolved[1].index, 103);
    for (const char* key :
         {"Master Limter", "Use Master Limiter", "LHRESPONE", "B2 DisplayTime", "SPLTR BND CNT", "Scope Eco Mode"}) {
        // Master Limter, LHRESPONE and SPLTR BND CNT resolve against the in-process effect in the
        // fixture tests, so the refusal here depends on the effect passed in, not on the key being
        // unknown.
        EXPECT_FALSE(Host::resolveSettings(effect, {{key, "1"}}, resolved, error)) << key;
        EXPECT_NE(error.find("is not published to hosts, so the VST 2.4 interface cannot set it; --format inproc "
                             "reaches it"),
                  std::string::npos)
            << error;
    }
    // The split frequencies name frequencies on their span here too.
    EXPECT_TRUE(Host::resolveSettings(effect, {{"LPF_FREQ", "10"}, {"Split Freq. High", "22050"}}, resolved, error))
        << error;
    // Ambiguous names stay ambiguous.
    EXPECT_FALSE(Host::resolveSettings(effect, {{"Gain", "1"}}, resolved, error));
    // The message has to list every candidate, so the user can pick a full key.
    EXPECT_NE(error.find("\"B1 Gain\", \"B2 Gain\", \"B3 Gain\", \"B4 Gain\""), std::string::npos) << error;
}

// What a host sends lands where the framework's own property puts it: on the value itself where a normalized value
// reaches it (always at the range ends and a switch's "on"), else within a rounding step of it.
TEST(HostNormalized, LandsOnTheValueThroughTheFrameworksMapping)
{
    for (const ParameterInfo& info : Host::productParameters()) {
        // A negative hostIndex marks a row that hosts don't see, so there is no normalized value
        // to check for it.
        if (info.hostIndex < 0)
            continue;
        Norix::CProperty property;
        Norix::CPropertyDescriptor descriptor;
        descriptor.min = info.min;
        descriptor.max = info.max;
        descriptor.curve = info.curve;
        descriptor.initialValue = info.defaultValue;
        property.initFromDescriptor(descriptor);
        if (info.fixedSpan)
            property.setNormalizedSpan(info.min, info.max);
        // Makes the full trip for one value: plain to normalized by the host code, then back to
        // plain by the framework's property. The property is reused, and each call overwrites its
        // value.
        const auto reach = [&](float plain) {
            property.setNormalizedValue(Host::hostNormalized(info, plain));
            return property.getValue();
        };
        // 21 evenly spaced points including both ends; for a span of 10 to 22050, k = 10 gives
        // 11030.
        for (int k = 0; k <= 20; ++k) {
            const float plain = info.min + (info.max - info.min) * static_cast<float>(k) / 20.0f;
            const float reached = reach(plain);
            // The tolerance is relative for magnitudes above 1 and an absolute 1e-6 below, so
            // values near zero don't demand an impossible precision. At 11030 it allows about
            // 0.011.
            EXPECT_NEAR(reached, plain, 1e-6f * std::max(1.0f, std::fabs(plain))) << info.key;
            EXPECT_GE(reached, info.min);
            EXPECT_LE(reached, info.max);
        }
        // The ends must be hit exactly, which is stricter than the loop's tolerance.
        EXPECT_EQ(reach(info.min), info.min) << info.key;
        EXPECT_EQ(reach(info.max), info.max) << info.key;
        if (info.displayType == Norix::CProperty::kTypeOnOff) {
            EXPECT_EQ(reach(1.0f), 1.0f) << info.key;
        }
    }
}

} // namespace
