// A host's set of a split under way on its audio thread while a load into the effect ends on another thread (the
// editor's pick of a whole preset, or the host's own chunk), through the VST 2.4 wrapper in process over the effect:
// the set has placed its split and pushed a neighbour aside, and the load ends before the set reports what it moved.
// The meeting is made certain: the effect's host services reach the wrapper through a forwarding host here, which
// starts the set as the load ends (just before the wrapper hears of it) and holds the set after its placing (at the
// splitter's last step) until the load has returned. The host's copy of every value ends at the effect's.
#include "adapters/PluginFactory.h"
#include "adapters/vst2/NorixVST.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/NorixCallback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);

namespace {

// The host's copy of every value: what it set, then what the plug-in reports (from either thread).
struct CopyingHost {
    std::mutex mutex;
    std::map<int, float> copy;
};
CopyingHost* g_host = nullptr;

intptr_t copyingCallback(AEffect*, int32_t opcode, int32_t index, intptr_t, void*, float opt)
{
    if (opcode == audioMasterVersion)
        return 2400;
    if (opcode == audioMasterAutomate && g_host != nullptr) {
        std::lock_guard<std::mutex> lock(g_host->mutex);
        g_host->copy[index] = opt;
    }
    return 0;
}

// The wrapper's host services, passed on as they come; what valuesLoaded is to do first can be set.
class ForwardingHost : public Norix::NorixCallback {
public:
    Norix::NorixCallback* to = nullptr;
    std::function<void()> beforeValuesLoaded;

    void masterIdle() override { to->masterIdle(); }
    bool getHostVendorString(char* text) override { return to->getHostVendorString(text); }
    bool getHostProductString(char* text) override { return to->getHostProductString(text); }
    int getHostVendorVersion() override { return to->getHostVendorVersion(); }
    bool updateDisplay() override { return to->updateDisplay(); }
    bool ioChanged() override { return to->ioChanged(); }
    bool setNumInputs(int busses) override { return to->setNumInputs(busses); }
    bool setNumOutputs(int busses) override { return to->setNumOutputs(busses); }
    int setLatency(int samples) override { return to->setLatency(samples); }
    bool beginEdit(int hostIndex) override { return to->beginEdit(hostIndex); }
    bool endEdit(int hostIndex) override { return to->endEdit(hostIndex); }
    void setParameterAutomated(int hostIndex, float normalized) override
    {
        to->setParameterAutomated(hostIndex, normalized);
    }
    float getTempo() override { return to->getTempo(); }
    int getHostInterface() override { return to->getHostInterface(); }
    void parametersChanged() override { to->parametersChanged(); }
    void valuesLoaded() override
    {
        if (beforeValuesLoaded)
            std::exchange(beforeValuesLoaded, nullptr)();
        to->valuesLoaded();
    }
    void beginEditorLoad() override { to->beginEditorLoad(); }
    void endEditorLoad() override { to->endEditorLoad(); }
};
ForwardingHost g_forward;

Norix::NorixOS* makeEffect(Norix::NorixCallback* host, int32_t)
{
    g_forward.to = host;
    return new CMBCPlugin(&g_forward);
}

// Holds the thread given at the splitter's last step of its placing (it placed its split and moved the others),
// once, until released.
class HeldAfterPlacing {
public:
    explicit HeldAfterPlacing(DSP::CBandSplitter& splitter) : splitter_(splitter)
    {
        splitter_.setStepHook(&HeldAfterPlacing::reached, this);
    }
    ~HeldAfterPlacing() { splitter_.setStepHook(nullptr, nullptr); }

    // Runs set() on a thread of its own and returns once that thread is held (false: it never got there).
    bool start(const std::function<void()>& set)
    {
        thread_ = std::thread([this, set] {
            holder_.store(std::this_thread::get_id());
            set();
            finished_.store(true);
        });
        while (!held_.load() && !finished_.load())
            std::this_thread::yield();
        return held_.load();
    }
    void release()
    {
        released_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

private:
    static void reached(void* context, DSP::CBandSplitter::PlacingStep step) noexcept
    {
        auto* self = static_cast<HeldAfterPlacing*>(context);
        if (step != DSP::CBandSplitter::PlacingStep::kLettingGo || std::this_thread::get_id() != self->holder_.load() ||
            self->held_.exchange(true))
            return;
        while (!self->released_.load())
            std::this_thread::yield();
    }

    DSP::CBandSplitter& splitter_;
    std::thread thread_;
    std::atomic<std::thread::id> holder_{};
    std::atomic<bool> held_{false}, released_{false}, finished_{false};
};

// A whole preset of a fresh effect whose splits are low and mid (Hz), given at once, and whose band 1 threshold is
// another than a fresh effect's.
std::vector<uint8_t> wholePreset(float low, float mid)
{
    auto effect = std::make_unique<CMBCPlugin>(nullptr);
    effect->beginLoad();
    effect->getParameterById(MBCParam::kLowSplit)->setValue(low);
    effect->getParameterById(MBCParam::kMidSplit)->setValue(mid);
    effect->getParameterById(MBCParam::bandId(0, MBCParam::kThreshold))->setValue(-26.0f);
    effect->endLoad();
    void* data = nullptr;
    const int size = effect->getChunkFor(CMBCPlugin::kChunkWholePreset, -1, &data);
    return size > 0 ? std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size)
                    : std::vector<uint8_t>();
}

enum class LoadBy { Editor, Host };

void PrintTo(LoadBy by, std::ostream* os)
{
    *os << (by == LoadBy::Editor ? "the editor's preset" : "the host's chunk");
}

class ConcurrentVst2LoadAroundASet : public ::testing::TestWithParam<LoadBy> {
protected:
    void SetUp() override
    {
        g_host = &host;
        setPluginFactoryHookForTests(&makeEffect);
        effect = VSTPluginMain(&copyingCallback);
        ASSERT_NE(effect, nullptr);
        dispatch(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        dispatch(effSetBlockSize, 0, 256);
        dispatch(effMainsChanged, 0, 1);
        fx = static_cast<CMBCPlugin*>(static_cast<NorixVST*>(effect->object)->getEffect());
        for (int i = 0; i < 3; ++i)
            split[i] = fx->getParameterById(MBCParam::kLowSplit + i);
        readEveryValue();
    }
    void TearDown() override
    {
        if (effect != nullptr)
            dispatch(effClose);
        setPluginFactoryHookForTests(nullptr);
        g_host = nullptr;
        g_forward.beforeValuesLoaded = nullptr;
    }
    intptr_t dispatch(int32_t opcode, int32_t index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }
    // The host sets split i to hz, as its automation does.
    void sets(int i, float hz)
    {
        const float normalized = static_cast<float>(split[i]->toNormalized(hz));
        {
            std::lock_guard<std::mutex> lock(host.mutex);
            host.copy[split[i]->getHostIndex()] = normalized;
        }
        effect->setParameter(effect, split[i]->getHostIndex(), normalized);
    }
    void readEveryValue()
    {
        std::lock_guard<std::mutex> lock(host.mutex);
        for (int j = 0; j < effect->numParams; ++j)
            host.copy[j] = effect->getParameter(effect, j);
    }

    CopyingHost host;
    AEffect* effect = nullptr;
    CMBCPlugin* fx = nullptr;
    Norix::CProperty* split[3] = {};
};

// Low and Mid set to 230 and 500 Hz; a whole preset of the same splits (and another threshold) loads, and as it
// ends the host's automation sets Low to 1847 Hz on its audio thread, which pushes Mid up to 2462.67 Hz; the load
// returns before that set reports the move. The effect stands at 1847 / 2462.67 Hz and the host's copy of every value
// is the effect's.
TEST_P(ConcurrentVst2LoadAroundASet, ASetUnderWayWhenALoadEndsIsReported)
{
    sets(0, 230.0f);
    sets(1, 500.0f);
    const std::vector<uint8_t> preset = wholePreset(230.0f, 500.0f);
    ASSERT_FALSE(preset.empty());

    HeldAfterPlacing held(fx->getSplitterLeft());
    bool setHeld = false;
    g_forward.beforeValuesLoaded = [&] { setHeld = held.start([&] { sets(0, 1847.0f); }); };
    if (GetParam() == LoadBy::Editor) {
        EXPECT_TRUE(fx->setChunkFor(-1, preset.data(), static_cast<int>(preset.size())));
    } else {
        std::vector<uint8_t> chunk = preset;
        EXPECT_EQ(dispatch(effSetChunk, 1, static_cast<intptr_t>(chunk.size()), chunk.data()),
                  static_cast<intptr_t>(chunk.size()));
    }
    held.release();
    ASSERT_TRUE(setHeld) << "the set was not held after its placing";
    if (GetParam() == LoadBy::Host)
        readEveryValue(); // the plug-in asked for its display to be updated

    EXPECT_NEAR(split[0]->getValue(), 1847.0f, 0.01f);
    EXPECT_NEAR(split[1]->getValue(), 1847.0f * 4.0f / 3.0f, 0.01f);
    std::lock_guard<std::mutex> lock(host.mutex);
    for (int j = 0; j < effect->numParams; ++j)
        EXPECT_EQ(host.copy[j], effect->getParameter(effect, j))
            << "parameter " << j << ": the host's copy is not the effect's value";
}

INSTANTIATE_TEST_SUITE_P(Loads, ConcurrentVst2LoadAroundASet, ::testing::Values(LoadBy::Editor, LoadBy::Host),
                         [](const ::testing::TestParamInfo<LoadBy>& info) {
                             return std::string(info.param == LoadBy::Editor ? "TheEditorsPreset"
                                                                             : "TheHostsChunk");
                         });

} // namespace
