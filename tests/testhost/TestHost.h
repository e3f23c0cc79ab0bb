// A small in-process host for tests: owns the channel buffers, keeps a transport, and drives a plug-in through
// Norix::NorixOS the way a host-format adapter does for each host block, with the framework's block runner:
//
//   events -> processEvents, scheduleQueuedChanges, then per sub-block processQueuedChanges, process and the
//   advance of views and transport, then clearQueuedChanges.
//
// Blocks may have any size from 0 frames up to the capacity given at construction. Processing a block allocates
// nothing (logs and event lists are reserved up front), so allocation tests can run through it.
//
//     TestHost::RecordingCallback callback;
//     MyPlugin plugin(&callback);
//     TestHost::Driver host(plugin, 48000.0, 4096);
//     host.fillInput(0, 0.5f);
//     host.queueChange(plugin.getParameter(0), 0.25f, 100);
//     host.processBlock(512);
#pragma once

#include "framework/CBlockRunner.h"
#include "framework/CMidiEvent.h"
#include "framework/CTransportInfo.h"

#include <cstddef>
#include <vector>

namespace Norix {
class CProperty;
class NorixOS;
} // namespace Norix

namespace TestHost {

class Driver : private Norix::IBlockSlices {
public:
    // How often the change queue runs: for every sub-block (as a VST 3 adapter does), or only while the
    // quantise mode is on (as a VST 2.4 adapter does, which applies changes itself otherwise).
    enum class QueuePolicy { EverySubBlock, OnlyWhenQuantizing };

    // Tells the plug-in the sample rate and block size; stereo busses each way.
    Driver(Norix::NorixOS& plugin, double sampleRate, int maxFrames, int inputBusses = 1, int outputBusses = 1);

    Norix::NorixOS& plugin() { return plugin_; }

    // Host settings.
    void setTempo(double bpm) { transport_.tempo = static_cast<float>(bpm); }
    void setPlaying(bool playing) { transport_.playing = playing; }
    void setPosition(double samplePos);           // also sets ppqPos from the tempo
    void setHostSubBlockSize(int frames) { hostSubBlock_ = frames; } // 0: no host limit
    void setQueuePolicy(QueuePolicy policy) { policy_ = policy; }
    const Norix::CTransportInfo& transport() const { return transport_; }

    // Channels: input channel c is bus c / 2, left for even c.
    float* input(int channel);
    float* output(int channel);
    int inputChannels() const { return static_cast<int>(inputs_.size()); }
    int outputChannels() const { return static_cast<int>(outputs_.size()); }
    int maxFrames() const { return maxFrames_; }
    void fillInput(int channel, float value);
    void fillInputs(float value);
    void clearOutputs(float value = 0.0f);

    // Before a block: a parameter change as a host sends it (returns queueParameterChange's answer), and MIDI.
    bool queueChange(Norix::CProperty* property, float normalized, int sampleOffset);
    void addEvent(const Norix::CMidiEvent& event);

    // [audio thread] One host block of frames frames (cut to the capacity); returns the frames processed.
    int processBlock(int frames);

    // The sub-block sizes of the last block, and the number of process calls so far.
    const std::vector<int>& lastSubBlocks() const { return subBlocks_; }
    long processCalls() const { return processCalls_; }

private:
    void beginSlice(int offset, int frames, Norix::CSliceChannels& channels) noexcept override;
    void applyQueuedChanges(Norix::NorixOS& effect, int* frames) noexcept override;
    void subBlockDone(int frames) noexcept override;

    Norix::NorixOS& plugin_;
    Norix::CBlockRunner runner_{Norix::CBlockRunner::Guard::Off}; // tests see what the plug-in wrote
    double sampleRate_;
    int maxFrames_;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float*> inputPointers_;
    std::vector<float*> outputPointers_;
    std::vector<Norix::CMidiEvent> events_;
    std::vector<int> subBlocks_;
    Norix::CTransportInfo transport_;
    int hostSubBlock_ = 0;
    QueuePolicy policy_ = QueuePolicy::EverySubBlock;
    long processCalls_ = 0;
};

} // namespace TestHost
