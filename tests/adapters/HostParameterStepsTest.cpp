// The steps hosts are offered, read through both built binaries: every switch is stepped (a VST 3 step count of
// 1, VST 2.4's switch flag), so that hosts step their automation instead of gliding across it, and every other
// parameter stays continuous with the conversions it always had. A switch's text, plain and normalized values
// agree with its two steps both ways.
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "host/effects/Vst2Loader.h"
#include "platform/vst3/vst3_string.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

constexpr int kHostParameters = 84;

TEST(HostParameterSteps, SwitchesAreSteppedInBothInterfacesAndTheRestStaysContinuous)
{
    std::string error;
    auto vst2 = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
    ASSERT_TRUE(vst2) << error;
    Vst3Test::BundlePlugin vst3;
    ASSERT_TRUE(vst3.open(44100.0, 512));
    IEditController* controller = vst3.plugin->controller();
    // The effect as built in this process: the parameters' types, ranges and curves.
    auto reference = std::make_unique<CMBCPlugin>(nullptr);

    int switches = 0;
    int onOffTitles = 0;
    for (int j = 0; j < kHostParameters; ++j) {
        Norix::CProperty* property = reference->getHostParameter(j);
        ASSERT_NE(property, nullptr);
        const bool isSwitch = property->getType() == Norix::CProperty::kTypeOnOff;
        const bool isBypass = property->getId() == MBCParam::kBypass;
        ParameterInfo info{};
        ASSERT_TRUE(vst3.plugin->parameterInfo(j, info));
        SCOPED_TRACE(Host::vst3String(info.title));
        EXPECT_EQ(info.id, static_cast<ParamID>(j));
        EXPECT_EQ(info.stepCount, isSwitch ? 1 : 0);
        EXPECT_EQ(info.flags, ParameterInfo::kCanAutomate | (isBypass ? ParameterInfo::kIsBypass : 0));
        EXPECT_EQ(info.defaultNormalizedValue, isBypass ? 0.0 : property->getDefaultNormalized());
        VstParameterProperties properties{};
        ASSERT_EQ(vst2->dispatch(effGetParameterProperties, j, 0, &properties), 1);
        EXPECT_EQ(properties.flags, isSwitch ? kVstParameterIsSwitch : 0);
        EXPECT_EQ(properties.stepFloat, 0.0f);

        if (!isSwitch) {
            // Continuous: the conversions of the property's range and curve, as before.
            for (const double normalized : {0.0, 0.37, 1.0}) {
                const double plain = controller->normalizedParamToPlain(info.id, normalized);
                EXPECT_EQ(plain, static_cast<float>(property->toPlain(normalized))) << normalized;
                EXPECT_NEAR(controller->plainParamToNormalized(info.id, plain), normalized, 1e-5) << normalized;
            }
            continue;
        }
        ++switches;
        if (Host::vst3String(info.title).find("On/Off") != std::string::npos)
            ++onOffTitles;
        // Both ways: a normalized value gives the step it sets, as plain value and as text; a plain value lies
        // where its step does; the texts read back as their steps.
        for (const double normalized : {0.0, 0.31, 0.49, 0.5, 0.69, 1.0}) {
            const double step = normalized >= 0.5 ? 1.0 : 0.0;
            EXPECT_EQ(controller->normalizedParamToPlain(info.id, normalized), step) << normalized;
            String128 text{};
            ASSERT_EQ(controller->getParamStringByValue(info.id, normalized, text), kResultOk);
            EXPECT_EQ(Host::vst3String(text), step == 1.0 ? "On" : "Off") << normalized;
        }
        for (const double plain : {0.0, 0.3, 0.7, 1.0})
            EXPECT_EQ(controller->plainParamToNormalized(info.id, plain), plain >= 0.5 ? 1.0 : 0.0) << plain;
        for (const char* word : {"Off", "On"}) {
            String128 text{};
            utf8ToString16(word, 4, text, 128);
            ParamValue normalized = -1.0;
            ASSERT_EQ(controller->getParamValueByString(info.id, text, normalized), kResultOk);
            EXPECT_EQ(normalized, word[1] == 'n' ? 1.0 : 0.0) << word;
        }
    }
    EXPECT_EQ(switches, 33);   // eight in each band and the bypass
    EXPECT_EQ(onOffTitles, 16); // each band's "On/Off" switches
}

} // namespace
