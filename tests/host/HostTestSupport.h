// Helpers of the host tests: effects behind the host's interface and a way to run oxr-render in-process.
#pragma once

#include "host/HostApp.h"
#include "host/effects/CInProcessEffect.h"
#include "host/effects/EffectLoader.h"
#include "tests/host/DelayingPlugin.h"
#include "tests/testhost/TestPlugin.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace HostTests {

constexpr int32_t kTestPluginId = 0x54455354; // 'TEST'

// The framework's test plug-in (output = input x "gain") behind the host's interface.
inline std::unique_ptr<Host::IHostedEffect> makeTestEffect()
{
    Host::InProcessTraits traits;
    traits.uniqueId = kTestPluginId;
    return std::make_unique<Host::CInProcessEffect>(
        [](Norix::NorixCallback* callback) { return std::make_unique<TestHost::TestPlugin>(callback); }, traits);
}

inline std::unique_ptr<Host::IHostedEffect> makeDelayingEffect(int delay, int reported)
{
    return std::make_unique<Host::CInProcessEffect>(
        [delay, reported](Norix::NorixCallback* callback) {
            return std::make_unique<DelayingPlugin>(callback, delay, reported);
        },
        Host::InProcessTraits{});
}

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs oxr-render with the arguments (without the program name) and the effect the loader makes.
inline RunResult runRender(std::vector<std::string> args, const Host::EffectLoader& loader)
{
    std::vector<const char*> argv{"oxr-render"};
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    RunResult result;
    result.status = Host::runHost(static_cast<int>(argv.size()), argv.data(), out, err, loader);
    result.out = out.str();
    result.err = err.str();
    return result;
}

inline Host::EffectLoader testLoader()
{
    return [](Host::EffectFormat, const std::string&, std::string&) { return makeTestEffect(); };
}

} // namespace HostTests
