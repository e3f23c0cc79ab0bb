// The test plug-in behind the VST 3 wrapper in tests: the framework's test plug-in with a state chunk, optionally
// a "kBypass" property and programs that set the gain, hooks that run inside a state load and inside a resume, and
// a factory hook that makes it.
#pragma once

#include "framework/CProperty.h"
#include "tests/testhost/TestPlugin.h"

#include <atomic>
#include <cstring>
#include <functional>
#include <vector>

namespace Vst3Test {

class StateTestPlugin : public TestHost::TestPlugin {
public:
    StateTestPlugin(Norix::NorixCallback* host, bool withBypass, bool programsSetGain = false)
        : TestHost::TestPlugin(host), withBypass_(withBypass), programsSetGain_(programsSetGain)
    {
        bypass_.setKey("kBypass");
        bypass_.setName("Bypass");
        bypass_.setShortName("Byp");
        bypass_.setType(Norix::CProperty::kTypeOnOff);
        bypass_.setHostIndex(TestPlugin::getHostParameterCount());
    }

    Norix::CProperty* getHostParameter(int index) override
    {
        if (withBypass_ && index == TestPlugin::getHostParameterCount())
            return &bypass_;
        return TestPlugin::getHostParameter(index);
    }
    int getHostParameterCount() override { return TestPlugin::getHostParameterCount() + (withBypass_ ? 1 : 0); }

    void resume() override
    {
        TestHost::TestPlugin::resume();
        if (duringResume)
            duringResume(); // while the activation holds the effect: what the host does meanwhile
    }

    // With programsSetGain, program n sets the gain to 0.25 + 0.5 n.
    void setProgram(int index) override
    {
        TestPlugin::setProgram(index);
        if (programsSetGain_)
            getParameter(kGain)->setValue(0.25f + 0.5f * static_cast<float>(index));
    }

    // The chunk: "TSTC" and the values of gain, mute and mix.
    int getChunk(void** data) override
    {
        chunk_.assign(16, 0);
        std::memcpy(chunk_.data(), "TSTC", 4);
        for (int i = 0; i < 3; ++i) {
            const float v = getParameter(i)->getValue();
            std::memcpy(chunk_.data() + 4 + 4 * i, &v, 4);
        }
        *data = chunk_.data();
        return static_cast<int>(chunk_.size());
    }
    void setChunk(const void* data, int size) override
    {
        ++setChunkCalls;
        if (duringSetChunk)
            duringSetChunk(); // while the load holds the effect: what the host does meanwhile
        if (data == nullptr || size != 16 || std::memcmp(data, "TSTC", 4) != 0)
            return;
        for (int i = 0; i < 3; ++i) {
            float v = 0.0f;
            std::memcpy(&v, static_cast<const char*>(data) + 4 + 4 * i, 4);
            getParameter(i)->setValue(v);
        }
    }

    std::atomic<int> setChunkCalls{0};
    std::function<void()> duringSetChunk;
    std::function<void()> duringResume;

private:
    bool withBypass_;
    bool programsSetGain_;
    Norix::CProperty bypass_;
    std::vector<char> chunk_;
};

// The factory hook's settings and its last effect.
inline bool g_withBypass = false;
inline bool g_programsSetGain = false;
inline StateTestPlugin* g_lastEffect = nullptr;

inline Norix::NorixOS* makeTestEffect(Norix::NorixCallback* host, int32_t)
{
    g_lastEffect = new StateTestPlugin(host, g_withBypass, g_programsSetGain);
    return g_lastEffect;
}

} // namespace Vst3Test
