// The built plug-in as a VST 2.4 host and a VST 3 host drive it, for tests that render through either interface
// alike: one instance of the library (VST 2.4) or of the bundle (VST 3), set up at a rate and a largest block,
// given values or a preset, suspended and resumed, and fed blocks of any length with the transport the host
// reports for each of them.
#pragma once

#include "host/effects/Vst2Loader.h"
#include "tests/adapters/vst3/Vst3BundleSupport.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace PluginTest {

enum class Format { Vst2, Vst3 };

inline const char* name(Format f)
{
    return f == Format::Vst3 ? "VST 3" : "VST 2.4";
}

// A value as a host gives it: the normalized value at a host index (VST 3: the parameter id).
struct HostValue {
    int index;
    float normalized;
};

// What a host gives: values, or a whole preset as the host stores it (the program chunk, the state's chunk).
struct Settings {
    std::vector<HostValue> values;
    std::vector<uint8_t> preset;
};

// The transport a host reports with a block, at the block's first frame: none at all (given false: VST 2.4 hosts
// answer the time info request with nothing, VST 3 hosts give no process context), or stopped, or playing at a
// position in samples (the musical position follows from the tempo; negative during a pre-roll).
struct Transport {
    bool given = true;
    bool playing = false;
    double samplePos = 0.0;
    double tempo = 120.0;
};

// One instance of the built plug-in through one interface.
class Instance {
public:
    virtual ~Instance() = default;
    // Values given now reach the effect before its next block (VST 3: at its first sample).
    virtual void give(const Settings& settings) = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
    // One block of left and right input into out (left, then right, appended), with the host's transport.
    virtual void process(const float* left, const float* right, int frames, std::vector<float> out[2],
                         const Transport& transport = Transport()) = 0;
    virtual int latency() = 0;
};

class Vst2Instance : public Instance {
public:
    Vst2Instance(double rate, int maxFrames) : rate_(rate)
    {
        std::string error;
        plugin_ = Host::Vst2Plugin::load(NORIX_PLUGIN_PATH, error);
        if (plugin_ == nullptr) {
            ADD_FAILURE() << error;
            return;
        }
        plugin_->timeInfo().flags = kVstTempoValid; // not playing
        plugin_->setSampleRate(static_cast<float>(rate));
        plugin_->setBlockSize(maxFrames);
        plugin_->resume();
    }
    bool ok() const { return plugin_ != nullptr; }
    void give(const Settings& settings) override
    {
        for (const HostValue& v : settings.values)
            plugin_->setParameter(v.index, v.normalized);
        if (!settings.preset.empty()) {
            EXPECT_EQ(plugin_->setChunk(settings.preset, true), static_cast<intptr_t>(settings.preset.size()));
        }
    }
    void suspend() override { plugin_->suspend(); }
    void resume() override { plugin_->resume(); }
    void process(const float* left, const float* right, int frames, std::vector<float> out[2],
                 const Transport& transport) override
    {
        VstTimeInfo& time = plugin_->timeInfo();
        time.samplePos = transport.samplePos;
        time.sampleRate = rate_;
        time.tempo = transport.tempo;
        time.ppqPos = transport.samplePos * transport.tempo / (60.0 * rate_);
        time.flags = kVstTempoValid | kVstPpqPosValid | (transport.playing ? kVstTransportPlaying : 0) |
                     (transport.playing != playing_ ? kVstTransportChanged : 0);
        playing_ = transport.playing;
        plugin_->setTimeInfoAvailable(transport.given);

        std::vector<float> in[2] = {{left, left + frames}, {right, right + frames}};
        std::vector<float> result[2] = {std::vector<float>(static_cast<size_t>(frames)),
                                        std::vector<float>(static_cast<size_t>(frames))};
        float* inputs[2] = {in[0].data(), in[1].data()};
        float* outputs[2] = {result[0].data(), result[1].data()};
        plugin_->process(inputs, outputs, frames);
        for (int c = 0; c < 2; ++c)
            out[c].insert(out[c].end(), result[c].begin(), result[c].end());
    }
    int latency() override { return plugin_->latency(); }

private:
    std::unique_ptr<Host::Vst2Plugin> plugin_;
    double rate_;
    bool playing_ = false;
};

class Vst3Instance : public Instance {
public:
    Vst3Instance(double rate, int maxFrames) { ok_ = bundle_.open(rate, maxFrames); }
    bool ok() const { return ok_; }
    void give(const Settings& settings) override
    {
        for (const HostValue& v : settings.values)
            bundle_.changes.add(static_cast<Steinberg::Vst::ParamID>(v.index), 0, v.normalized);
        if (!settings.preset.empty()) {
            // The state stream: chunk size and program (in the machine's byte order), then the chunk.
            std::vector<uint8_t> state(8 + settings.preset.size());
            const int32_t header[2] = {static_cast<int32_t>(settings.preset.size()), 0};
            std::memcpy(state.data(), header, sizeof header);
            std::memcpy(state.data() + 8, settings.preset.data(), settings.preset.size());
            EXPECT_EQ(bundle_.plugin->setState(state), Steinberg::kResultOk);
        }
    }
    void suspend() override
    {
        bundle_.plugin->setProcessing(false);
        bundle_.plugin->setActive(false);
    }
    void resume() override
    {
        bundle_.plugin->setActive(true);
        bundle_.plugin->setProcessing(true);
    }
    void process(const float* left, const float* right, int frames, std::vector<float> out[2],
                 const Transport& transport) override
    {
        using Steinberg::Vst::ProcessContext;
        std::memcpy(bundle_.inL.data(), left, sizeof(float) * static_cast<size_t>(frames));
        std::memcpy(bundle_.inR.data(), right, sizeof(float) * static_cast<size_t>(frames));
        ProcessContext& context = bundle_.context;
        context.state = ProcessContext::kTempoValid | ProcessContext::kProjectTimeMusicValid |
                        (transport.playing ? static_cast<uint32_t>(ProcessContext::kPlaying) : 0u);
        context.tempo = transport.tempo;
        context.projectTimeSamples = static_cast<Steinberg::Vst::TSamples>(transport.samplePos);
        context.projectTimeMusic = transport.samplePos * transport.tempo / (60.0 * context.sampleRate);
        float* ins[2] = {bundle_.inL.data(), bundle_.inR.data()};
        float* outs[2] = {bundle_.outL.data(), bundle_.outR.data()};
        EXPECT_EQ(bundle_.plugin->process(ins, 1, outs, 1, frames, &bundle_.changes, nullptr,
                                          transport.given ? &context : nullptr),
                  Steinberg::kResultOk);
        bundle_.changes.clear();
        out[0].insert(out[0].end(), bundle_.outL.begin(), bundle_.outL.begin() + frames);
        out[1].insert(out[1].end(), bundle_.outR.begin(), bundle_.outR.begin() + frames);
    }
    int latency() override { return static_cast<int>(bundle_.plugin->processor()->getLatencySamples()); }

private:
    Vst3Test::BundlePlugin bundle_;
    bool ok_ = false;
};

// The built library and the bundle's copy of it held loaded while it lives, so that each instance made meanwhile
// loads only itself, not the whole library again.
class LoadedLibraries {
public:
    LoadedLibraries()
    {
        for (const std::string& path :
             {std::string(NORIX_PLUGIN_PATH), Host::Vst3Module::bundleLibraryPath(Vst3Test::bundlePath())}) {
            void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
            EXPECT_NE(library, nullptr) << dlerror();
            if (library != nullptr)
                libraries_.push_back(library);
        }
    }
    ~LoadedLibraries()
    {
        for (void* library : libraries_)
            dlclose(library);
    }
    LoadedLibraries(const LoadedLibraries&) = delete;
    LoadedLibraries& operator=(const LoadedLibraries&) = delete;

private:
    std::vector<void*> libraries_;
};

// A new instance set up at rate for blocks of up to maxFrames; null (with a test failure) when it cannot be made.
inline std::unique_ptr<Instance> open(Format f, double rate, int maxFrames)
{
    if (f == Format::Vst2) {
        auto instance = std::make_unique<Vst2Instance>(rate, maxFrames);
        return instance->ok() ? std::move(instance) : nullptr;
    }
    auto instance = std::make_unique<Vst3Instance>(rate, maxFrames);
    return instance->ok() ? std::move(instance) : nullptr;
}

} // namespace PluginTest
