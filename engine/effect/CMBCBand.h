// One frequency band of the effect: its signal buffers, compressor, limiter, DPC pattern, smoothers and delays,
// and the switches the parameter reactions set. The effect owns four; the editor reads their members.
//
// Threads: the audio thread owns the buffers, delay lines and smoothers' running state. Parameter reactions (any
// thread) store the switches and values below (atomics) and smoother targets; a reaction that must clear the
// band's running state posts requestReset, which the audio thread takes at the start of its next block.
#pragma once

#include "dsp/CGainSmoother.h"
#include "dsp/CMixSmoother.h"
#include "dsp/CSimpleMonoDelay.h"
#include "engine/dynamics/CBandCompressor.h"
#include "engine/dynamics/CDpcPattern.h"
#include "engine/dynamics/CPeakLimiter.h"
#include "framework/CProperty.h"
#include "framework/CRequest.h"
#include "framework/CStereoBuffer.h"

#include <atomic>

class CMBCBand {
public:
    static constexpr int kNameLength = 40; // name fields, terminator included

    CMBCBand();
    ~CMBCBand();
    CMBCBand(const CMBCBand&) = delete;
    CMBCBand& operator=(const CMBCBand&) = delete;

    // [main thread, processing stopped] Every block buffer for blocks of frames samples (zeroed). False when
    // memory ran out; the band then keeps no buffers and the effect refuses the size.
    bool allocateBlockBuffers(int frames);
    // [any thread] Compressor and limiter reset at once (they post it themselves); delays, buffers and scopes
    // are cleared by the audio thread at its next block (takeResetRequest).
    void requestReset() noexcept;
    // [audio thread] Clears what requestReset asked for; true when something was pending.
    bool takeResetRequest() noexcept;
    // [audio thread] Zeroes delays, buffers and scopes now.
    void clearRunningState() noexcept;

    // Signal (audio thread).
    Norix::CStereoBuffer buffer;      // the band's signal: split, processed in place, summed into the output
    Norix::CStereoBuffer dry;         // copy taken before the compressor, delayed together with buffer
    DSP::CBandCompressor compressor;
    float inPeakLeft = 0.0f;          // largest sample squares since the last meter read
    float inPeakRight = 0.0f;
    float outPeakLeft = 0.0f;
    float outPeakRight = 0.0f;
    DSP::CPeakLimiter limiter;
    DSP::DELAY::CSimpleMonoDelay meterDelay; // aligns inputScope with the processed signal
    DSP::DELAY::CSimpleMonoDelay dpcDelay;   // aligns the DPC curve with the point where it is applied
    DSP::CGainSmoother volume;        // band volume, applied first
    DSP::CGainSmoother gain;          // band gain after the limiter: audible x gainValue
    std::atomic<float> gainValue{1.0f};
    DSP::CGainSmoother audibility;    // 1 audible, 0 muted; applied to dry
    DSP::CMixSmoother mix;            // wet amount of the band's dry/wet mix
    std::atomic<float> mixValue{1.0f};
    float* inputScope = nullptr;      // (L+R)/2 of the split signal, delayed, for the editor
    float* outputScope = nullptr;     // (L+R)/2 of the band's output
    std::atomic<bool> audible{true};  // mute/solo result set by the editor
    std::atomic<bool> limiterOff{false};
    DSP::CDpcPattern dpc;
    float* dpcGain = nullptr;         // the DPC gain curve of the current block
    std::atomic<float> dpcStrength{0.0f};
    std::atomic<bool> dpcOn{false};
    std::atomic<bool> dpcFlip{false};
    std::atomic<bool> dpcPreLimiter{false};
    std::atomic<float> dpcMultiplier{1.0f};
    std::atomic<bool> bandOff{false};
    Norix::CProperty dpcSpeedProperty; // "dpcSPD": 0 "1/16", 1 "1/8", 2 "1/4"
    char compPresetName[kNameLength] = {};
    char dpcPresetName[kNameLength] = {};
    Norix::CProperty compPresetNameProperty;
    Norix::CProperty dpcPresetNameProperty;

    int getBlockFrames() const noexcept { return blockFrames_; }

private:
    void freeBlockBuffers() noexcept;

    int blockFrames_ = 0;
    // Requests to the audio thread.
    Norix::CRequest resetRequest_;
};
