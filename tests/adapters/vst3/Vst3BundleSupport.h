// The built VST 3 bundle, loaded through the command-line host's VST 3 loader, for tests.
#pragma once

#include "host/effects/Vst3Loader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Vst3Test {

// <build>/plugin/OXRMultibandCompressor.vst3 beside the plug-in library.
inline std::string bundlePath()
{
    std::string path = NORIX_PLUGIN_PATH;
    path.resize(path.size() - 3); // ".so"
    return path + ".vst3";
}

// A running plug-in of the bundle with stereo buffers and parameter changes for one block.
struct BundlePlugin {
    std::unique_ptr<Host::Vst3Module> module;
    std::unique_ptr<Host::Vst3Plugin> plugin;
    std::vector<float> inL, inR, outL, outR;
    Host::Vst3ParameterChanges changes;
    Steinberg::Vst::ProcessContext context{};

    ~BundlePlugin() { plugin.reset(); } // before the module

    // Loads, creates, initializes, sets up and activates; false (with a test failure) when any step fails.
    bool open(double rate, int maxFrames)
    {
        std::string error;
        module = Host::Vst3Module::load(bundlePath(), error);
        if (module == nullptr) {
            ADD_FAILURE() << error;
            return false;
        }
        plugin = module->createPlugin(0, error);
        if (plugin == nullptr || !plugin->initialize(error) || !plugin->setupProcessing(rate, maxFrames, error)) {
            ADD_FAILURE() << error;
            return false;
        }
        plugin->setActive(true);
        plugin->setProcessing(true);
        for (auto* channel : {&inL, &inR, &outL, &outR})
            channel->assign(static_cast<size_t>(maxFrames), 0.0f);
        context.sampleRate = rate;
        context.tempo = 120.0;
        context.state = Steinberg::Vst::ProcessContext::kTempoValid;
        return true;
    }

    // One block of the fixture's buffers (the changes are sent and then cleared).
    Steinberg::tresult block(int frames, int numIns = 1, int numOuts = 1)
    {
        float* ins[2] = {inL.data(), inR.data()};
        float* outs[2] = {outL.data(), outR.data()};
        const Steinberg::tresult result =
            plugin->process(ins, numIns, outs, numOuts, frames, &changes, nullptr, &context);
        context.projectTimeSamples += frames;
        changes.clear();
        return result;
    }

    // The id of the parameter with this title; -1 when there is none.
    long findParameter(const char* title)
    {
        for (int i = 0; i < plugin->parameterCount(); ++i)
            if (plugin->parameterTitle(i) == title) {
                Steinberg::Vst::ParameterInfo info{};
                plugin->parameterInfo(i, info);
                return static_cast<long>(info.id);
            }
        return -1;
    }
};

inline bool allFinite(const std::vector<float>& samples, int frames)
{
    for (int i = 0; i < frames; ++i)
        if (!std::isfinite(samples[static_cast<size_t>(i)]))
            return false;
    return true;
}

} // namespace Vst3Test
