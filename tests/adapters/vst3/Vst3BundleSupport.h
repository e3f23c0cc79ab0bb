// The built VST 3 bundle, loaded through the command-line host's VST 3 loader, for tests; and a host's lock that
// its component handler takes again, as some hosts have.
#pragma once

#include "host/effects/Vst3Loader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Vst3Test {

// The last point of each queue of a block's parameter changes (what a host takes from the plug-in's output
// parameter changes): id and value, in the order of the queues.
inline std::vector<std::pair<Steinberg::Vst::ParamID, double>> lastPoints(Steinberg::Vst::IParameterChanges& changes)
{
    std::vector<std::pair<Steinberg::Vst::ParamID, double>> points;
    for (Steinberg::int32 q = 0; q < changes.getParameterCount(); ++q) {
        Steinberg::Vst::IParamValueQueue* queue = changes.getParameterData(q);
        Steinberg::int32 offset = 0;
        double value = 0.0;
        if (queue != nullptr && queue->getPointCount() > 0 &&
            queue->getPoint(queue->getPointCount() - 1, offset, value) == Steinberg::kResultOk)
            points.push_back({queue->getParameterId(), value});
    }
    return points;
}

// A lock of the host's own that is not recursive, as Ardour 7 holds one around its calls that load a state or a
// program or set a value (setState, setComponentState, setParamNormalized), and takes it again in its component
// handler. Asked again by the thread that holds it, it would wait for ever: instead it records what asked and
// answers false at once, so that the test fails rather than hangs. [any thread]
class HostLock {
public:
    // Waits until no other thread holds the lock, then holds it; false (what recorded, nothing held) when the
    // calling thread holds it already.
    bool lock(const std::string& what)
    {
        if (owner_.load() == std::this_thread::get_id()) {
            std::lock_guard<std::mutex> guard(recordLock_);
            deadlocks_.push_back(what);
            return false;
        }
        mutex_.lock();
        owner_.store(std::this_thread::get_id());
        return true;
    }
    void unlock()
    {
        owner_.store(std::thread::id());
        mutex_.unlock();
    }
    // What asked for the lock while its own thread held it: each would have stopped the host for good.
    std::vector<std::string> deadlocks() const
    {
        std::lock_guard<std::mutex> guard(recordLock_);
        return deadlocks_;
    }

    // The host around one of its calls into the plug-in.
    class Held {
    public:
        explicit Held(HostLock& lock) : lock_(lock) { held_ = lock_.lock("the host"); }
        ~Held()
        {
            if (held_)
                lock_.unlock();
        }
        Held(const Held&) = delete;
        Held& operator=(const Held&) = delete;

    private:
        HostLock& lock_;
        bool held_ = false;
    };

private:
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_{};
    mutable std::mutex recordLock_;
    std::vector<std::string> deadlocks_;
};

// The host's component handler that takes the host's lock for every call the plug-in makes to it, and records
// the call (restart flags, edits, unit notifications) when it got the lock. [any thread]
class LockingComponentHandler : public Host::Vst3ComponentHandler {
public:
    explicit LockingComponentHandler(HostLock& lock) : lock_(lock) {}

    Steinberg::tresult beginEdit(Steinberg::Vst::ParamID id) override
    {
        return locked("beginEdit", id, [&] { return Vst3ComponentHandler::beginEdit(id); });
    }
    Steinberg::tresult performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        return locked("performEdit", id, [&] { return Vst3ComponentHandler::performEdit(id, value); });
    }
    Steinberg::tresult endEdit(Steinberg::Vst::ParamID id) override
    {
        return locked("endEdit", id, [&] { return Vst3ComponentHandler::endEdit(id); });
    }
    Steinberg::tresult restartComponent(Steinberg::int32 flags) override
    {
        return locked("restartComponent", flags, [&] { return Vst3ComponentHandler::restartComponent(flags); });
    }
    Steinberg::tresult notifyUnitSelection(Steinberg::Vst::UnitID unitId) override
    {
        return locked("notifyUnitSelection", unitId, [&] { return Vst3ComponentHandler::notifyUnitSelection(unitId); });
    }
    Steinberg::tresult notifyProgramListChange(Steinberg::Vst::ProgramListID listId,
                                               Steinberg::int32 programIndex) override
    {
        return locked("notifyProgramListChange", listId,
                      [&] { return Vst3ComponentHandler::notifyProgramListChange(listId, programIndex); });
    }

private:
    template <class Call>
    Steinberg::tresult locked(const char* what, long argument, Call call)
    {
        if (!lock_.lock(std::string(what) + "(" + std::to_string(argument) + ")"))
            return Steinberg::kResultFalse;
        const Steinberg::tresult result = call();
        lock_.unlock();
        return result;
    }

    HostLock& lock_;
};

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
    // The host's lock, and its component handler that takes it (in use after useLockingHandler).
    HostLock hostLock;
    LockingComponentHandler lockingHandler{hostLock};

    ~BundlePlugin() { plugin.reset(); } // before the module, the handler and the lock

    // The plug-in's component handler becomes lockingHandler.
    void useLockingHandler() { plugin->controller()->setComponentHandler(&lockingHandler); }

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
