// The built VST 3 bundle under a host that sends absurd set-ups, damaged states and values outside every range:
// nothing crashes, memory stays bounded, and nothing is answered as success that was not done.
#include "engine/effect/CMBCPlugin.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"
#include "tests/support/HeapUsage.h"
#include "tests/support/Mutator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;
using Vst3Test::BundlePlugin;

namespace {

// Each test opens its own plug-in instance at 44.1 kHz and checks both the result code and what is
// left behind: latency, heap size, saved state or converted values. Parameter changes are queued
// first and reach the effect with the next block, so a block has to run before a state is saved.
// Where no fixed answer exists, as with randomly damaged chunks, an effect built in the test
// process gives the expected one. Loops over parameters take the ids to run from 0 to one below
// this count.
constexpr int kHostParameters = 84;

TEST(Vst3HostileHost, AbsurdSetupsAreRefusedAndMemoryStaysBounded)
{
    BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    // VST 3 allows setupProcessing only while the component is inactive, so processing stops
    // first, then the component is deactivated.
    p.plugin->setProcessing(false);
    p.plugin->setActive(false);
    const size_t before = TestSupport::heapBytesInUse();
    // NaN needs its own case: it compares false with both limits, so a check written as below
    // minimum or above maximum would let it through.
    for (double rate : {1e12, 1e9, 768001.0, 7999.0, 0.0, -44100.0, std::numeric_limits<double>::infinity(),
                        std::numeric_limits<double>::quiet_NaN()}) {
        ProcessSetup setup{kRealtime, kSample32, 512, rate};
        EXPECT_EQ(p.plugin->processor()->setupProcessing(setup), kResultFalse) << rate;
    }
    // The latency matches 12.5 ms: 551.25 frames at 44.1 kHz, cut to 551. Had a refused rate been
    // kept, this number would move with it.
    EXPECT_EQ(p.plugin->processor()->getLatencySamples(), 551u); // still 44.1 kHz
    // A maximum block size far beyond any buffer: taken, but the buffers stay bounded.
    ProcessSetup huge{kRealtime, kSample32, 1 << 30, 44100.0};
    // Buffers sized to this request would take 4 GiB for one channel of floats, far above the 16
    // MiB allowed below.
    EXPECT_EQ(p.plugin->processor()->setupProcessing(huge), kResultOk);
    const size_t after = TestSupport::heapBytesInUse();
    EXPECT_LT(after, before + 16 * 1024 * 1024) << "the plug-in grew by " << (after - before) << " bytes";
    // Converted to signed before subtracting, since the heap may also have shrunk and an unsigned
    // difference would wrap.
    RecordProperty("heap_growth_bytes", std::to_string(static_cast<long long>(after) - static_cast<long long>(before)));
}

TEST(Vst3HostileHost, BlocksLongerThanTheBuffersRunInPiecesWithTheReportedLatency)
{
    constexpr int kFrames = 40000;
    BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 1 << 20));
    for (auto* channel : {&p.inL, &p.inR, &p.outL, &p.outR})
        channel->assign(kFrames, 0.0f);
    p.inL[0] = p.inR[0] = 0.5f;
    p.inL[30000] = p.inR[30000] = 0.5f; // in a later piece of the block
    // Measured after the test's own channels have grown to 40000 frames, so that only growth
    // during the block counts.
    const size_t before = TestSupport::heapBytesInUse();
    ASSERT_EQ(p.block(kFrames), kResultOk);
    EXPECT_LT(TestSupport::heapBytesInUse(), before + 1024 * 1024);
    ASSERT_TRUE(Vst3Test::allFinite(p.outL, kFrames));
    // Index of the first sample at or after the given one that is louder than 1e-5, or -1 if there
    // is none.
    auto firstSound = [&](int from) {
        for (int i = from; i < kFrames; ++i)
            if (std::fabs(p.outL[static_cast<size_t>(i)]) > 1e-5f)
                return i;
        return -1;
    };
    EXPECT_EQ(firstSound(0), 551);
    // The search starts at 20000 to pass over the response to the first pulse. The second went in
    // at 30000, so it must appear at 30000 + 551; a delay lost or added between pieces would shift
    // it.
    EXPECT_EQ(firstSound(20000), 30551);
}

// The state stream of a chunk: size, program 0, then the chunk.
std::vector<uint8_t> stream(const std::vector<uint8_t>& chunk)
{
    // Zero-filled, so bytes 4 to 7 already hold program 0 and only the size is written. A chunk of
    // 20 bytes gives 28 bytes starting with the number 20; an empty chunk gives eight zero bytes.
    std::vector<uint8_t> bytes(8 + chunk.size(), 0);
    const int32_t size = static_cast<int32_t>(chunk.size());
    std::memcpy(bytes.data(), &size, 4);
    std::copy(chunk.begin(), chunk.end(), bytes.begin() + 8);
    return bytes;
}

TEST(Vst3HostileHost, StatesTheEffectRefusesAreAnsweredFalseAndChangeNothing)
{
    BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    p.changes.add(5, 0, 0.3);
    ASSERT_EQ(p.block(512), kResultOk);
    std::vector<uint8_t> good;
    ASSERT_TRUE(p.plugin->getState(good));
    // Drops the eight bytes of size and program, which stream() puts back with a size that fits
    // the damaged chunk.
    const std::vector<uint8_t> chunk(good.begin() + 8, good.end());

    // Streams whose sizes agree with their content, but whose chunk the effect does not take.
    std::vector<std::vector<uint8_t>> refused;
    for (size_t cut : {size_t{1}, size_t{20}, size_t{44}, chunk.size() / 2, chunk.size() - 1})
        refused.push_back(stream(std::vector<uint8_t>(chunk.begin(), chunk.begin() + static_cast<long>(cut))));
    std::vector<uint8_t> flipped = chunk;
    // Inverts every bit of the middle byte and leaves the length alone, so the damage cannot be
    // noticed by size.
    flipped[flipped.size() / 2] ^= 0xFF;
    refused.push_back(stream(flipped));
    std::vector<uint8_t> foreign = chunk;
    foreign[0] ^= 0x20;
    refused.push_back(stream(foreign));
    refused.push_back(stream({}));
    for (size_t k = 0; k < refused.size(); ++k) {
        EXPECT_EQ(p.plugin->setState(refused[k]), kResultFalse) << "case " << k;
        std::vector<uint8_t> now;
        ASSERT_TRUE(p.plugin->getState(now));
        EXPECT_EQ(now, good) << "case " << k;
    }
    EXPECT_EQ(p.plugin->component()->setState(nullptr), kResultFalse);

    // Random damage: the answer is kResultOk exactly when the effect takes the chunk (as the effect built in this
    // process tells), and a refused chunk changes nothing.
    auto reference = std::make_unique<CMBCPlugin>(nullptr);
    TestSupport::Mutator mutator(2024);
    int taken = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> damaged = mutator.mutate(chunk, 44);
        if (damaged.empty())
            continue;
        // The reference is not put back after a chunk it takes, so this comparison relies on its
        // answer depending on the bytes alone.
        const bool takes = reference->setChunkFor(-1, damaged.data(), static_cast<int>(damaged.size()));
        const tresult answer = p.plugin->setState(stream(damaged));
        ASSERT_EQ(answer, takes ? kResultOk : kResultFalse) << "mutation " << i;
        if (takes) {
            ++taken;
            // A taken chunk may have changed values; loading the good state again lets the
            // comparison below hold for both outcomes and starts the next round from the same
            // state.
            ASSERT_EQ(p.plugin->setState(good), kResultOk);
        }
        std::vector<uint8_t> now;
        ASSERT_TRUE(p.plugin->getState(now));
        ASSERT_EQ(now, good) << "mutation " << i;
    }
    // At least one round must end without a taken chunk, or the refusing branch was never tried.
    // Rounds skipped for an empty result also count as not taken.
    EXPECT_LT(taken, 200);
}

TEST(Vst3HostileHost, ConversionsStayInRangeAndUnitsAnswerResultCodes)
{
    BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    IEditController* controller = p.plugin->controller();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (ParamID id = 0; id < static_cast<ParamID>(kHostParameters); ++id) {
        // The plain values at both ends serve as the expected results for input beyond them: 1.5
        // must give the same as 1.0, and NaN the same as 0.0.
        const double low = controller->normalizedParamToPlain(id, 0.0);
        const double high = controller->normalizedParamToPlain(id, 1.0);
        ASSERT_TRUE(std::isfinite(low) && std::isfinite(high)) << id;
        EXPECT_EQ(controller->normalizedParamToPlain(id, 1e300), high) << id;
        EXPECT_EQ(controller->normalizedParamToPlain(id, 1.5), high) << id;
        EXPECT_EQ(controller->normalizedParamToPlain(id, -1e300), low) << id;
        EXPECT_EQ(controller->normalizedParamToPlain(id, nan), low) << id;
        for (double plain : {1e300, -1e300, nan, low, high}) {
            const double normalized = controller->plainParamToNormalized(id, plain);
            // Written as two comparisons that must both hold, so a NaN result fails too.
            EXPECT_TRUE(normalized >= 0.0 && normalized <= 1.0) << id << " " << plain;
        }
    }

    void* obj = nullptr;
    ASSERT_EQ(controller->queryInterface(IUnitInfo::iid.data, &obj), kResultOk);
    auto* units = static_cast<IUnitInfo*>(obj);
    EXPECT_EQ(units->selectUnit(kRootUnitId), kResultOk);
    EXPECT_EQ(units->selectUnit(7), kResultFalse);
    EXPECT_EQ(units->selectUnit(-5), kResultFalse);
    EXPECT_EQ(units->getSelectedUnit(), kRootUnitId);
    // Gives back the reference that queryInterface added. The checks since then are EXPECTs, which
    // do not return early, so this line is reached even when one fails.
    units->release();
}

// Every text the plug-in shows for a value reads back as that value: getParamValueByString of the text of
// getParamStringByValue gives a value that shows the same text.
TEST(Vst3HostileHost, EveryShownTextReadsBack)
{
    BundlePlugin p;
    ASSERT_TRUE(p.open(44100.0, 512));
    IEditController* controller = p.plugin->controller();
    for (ParamID id = 0; id < static_cast<ParamID>(kHostParameters); ++id) {
        // 0.125 is exact in binary, so nine steps land on 0.0 through 1.0 precisely; a step such
        // as 0.1 would accumulate rounding and could miss the upper end.
        for (double normalized = 0.0; normalized <= 1.0; normalized += 0.125) {
            String128 shown{};
            ASSERT_EQ(controller->getParamStringByValue(id, normalized, shown), kResultOk);
            // Starts outside the normalized range, so a call that reports success without writing
            // a value does not leave a plausible one behind.
            ParamValue read = -1.0;
            ASSERT_EQ(controller->getParamValueByString(id, shown, read), kResultOk)
                << p.plugin->parameterTitle(static_cast<int>(id)) << ": \"" << Host::vst3String(shown) << "\"";
            String128 again{};
            ASSERT_EQ(controller->getParamStringByValue(id, read, again), kResultOk);
            // The texts are compared, not the numbers, because a text may show fewer digits than
            // the value has and then reads back slightly off.
            EXPECT_EQ(Host::vst3String(again), Host::vst3String(shown))
                << p.plugin->parameterTitle(static_cast<int>(id)) << " at " << normalized;
        }
    }
}

} // namespace
