// The product description and the plug-in factory that every host interface shares.
#include "adapters/PluginFactory.h"
#include "framework/CPluginDescriptorList.h"
#include "framework/CPresetFormatFXP.h"
#include "framework/CProperty.h"
#include "framework/NorixOS.h"

#include <gtest/gtest.h>

#include <tuple>

#include <cstring>
#include <memory>
#include <vector>

namespace {

TEST(PluginFactory, DescribesTheOneProduct)
{
    Norix::CPluginDescriptorList first, second;
    // The preset format object is shared, so its id is zeroed first; the check after the call then
    // passes only if describePlugins itself sets the id.
    Norix::getPresetFormatFXP()->setPluginId(0);
    ASSERT_EQ(describePlugins(&first), &first);
    EXPECT_EQ(Norix::getPresetFormatFXP()->getPluginId(), 0x4F585242);
    describePlugins(&second);
    ASSERT_EQ(first.count(), 1);
    ASSERT_EQ(second.count(), 1);
    // The same record every time (field by field: the record has padding bytes, which carry no value).
    auto fields = [](const Norix::CPluginDescriptor& r) {
        // The text members go into the tuple as pointers, so equality here means that both records
        // point at the same strings; the characters are checked further down.
        return std::make_tuple(r.uniqueId, r.name, r.suiteName, r.vendorName, r.inputBusCount, r.outputBusCount,
                               r.programCount, r.versionText, r.pluginType, r.hasSidechain, r.versionNumber,
                               r.midiChannelCount);
    };
    EXPECT_EQ(fields(*first.get(0)), fields(*second.get(0)));

    const Norix::CPluginDescriptor& d = *first.get(0);
    // The four letters pack high byte first: 0x4F, 0x58, 0x52, 0x42 give 0x4F585242, the same id
    // the preset format received above.
    EXPECT_EQ(d.uniqueId, ('O' << 24) | ('X' << 16) | ('R' << 8) | 'B');
    EXPECT_STREQ(d.name, "OXR Multiband Compressor");
    EXPECT_STREQ(d.suiteName, "Brackmoor Mastering Suite");
    EXPECT_STREQ(d.vendorName, "Brackmoor");
    EXPECT_STREQ(d.versionText, "1.2.6");
    // One byte for each part of the version text: 1 * 65536 + 2 * 256 + 6 = 66054, so the two must
    // change together.
    EXPECT_EQ(d.versionNumber, 66054);
    EXPECT_EQ(d.inputBusCount, 1);
    EXPECT_EQ(d.outputBusCount, 1);
    EXPECT_EQ(d.programCount, 1);
    EXPECT_EQ(d.pluginType, Norix::kPluginEffect);
    EXPECT_FALSE(d.hasSidechain);
    EXPECT_EQ(d.midiChannelCount, 1);

    // A list that held something before holds the product's one record afterwards.
    describePlugins(&first);
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(describePlugins(nullptr), nullptr);
}

TEST(PluginFactory, MakesAnIndependentEffectForAnyId)
{
    // The caller owns each instance. Neither 0 nor 0x12345678 is the product's id, yet both must
    // still yield an effect.
    std::unique_ptr<Norix::NorixOS> a(createPluginInstance(nullptr, 0x4F585242));
    std::unique_ptr<Norix::NorixOS> b(createPluginInstance(nullptr, 0));
    std::unique_ptr<Norix::NorixOS> c(createPluginInstance(nullptr, 0x12345678));
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->getHostParameterCount(), 84);
    EXPECT_EQ(c->getHostParameterCount(), 84);
    // Writing to one instance must not show in another; this relies on parameter 10 not starting
    // at 0.9.
    a->getHostParameter(10)->setNormalizedValue(0.9f);
    EXPECT_NE(b->getHostParameter(10)->getNormalizedValue(), 0.9f);
}

TEST(PluginFactory, StateLoadsTellWhetherTheEffectTookTheChunk)
{
    std::unique_ptr<Norix::NorixOS> effect(createPluginInstance(nullptr, 0x4F585242));
    ASSERT_TRUE(effect);
    void* data = nullptr;
    const int size = effect->getChunk(&data);
    ASSERT_GT(size, 0);
    // A copy is taken before any load, so the input does not depend on memory reached through the
    // effect's pointer.
    const std::vector<uint8_t> good(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    EXPECT_TRUE(loadEffectState(effect.get(), good.data(), size, true));
    EXPECT_TRUE(loadEffectState(effect.get(), good.data(), size, false));
    // The first half of a valid chunk has a good start but is cut short, and the load must report
    // failure.
    std::vector<uint8_t> bad(good.begin(), good.begin() + size / 2);
    EXPECT_FALSE(loadEffectState(effect.get(), bad.data(), static_cast<int>(bad.size()), true));
    EXPECT_FALSE(loadEffectState(effect.get(), nullptr, size, true));
    EXPECT_FALSE(loadEffectState(nullptr, good.data(), size, true));
}

} // namespace
