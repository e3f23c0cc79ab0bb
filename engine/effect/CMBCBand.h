// One frequency band of the effect: its signal buffers, compressor, limiter, DPC pattern, smoothers and delays,
// and the switches the parameter reactions set. The effect owns four and works on their members directly; everyone
// else reads them through the const getters below and writes through the effect's named calls (its band
// properties, the DPC steps and speed), never into a band itself.
//
// Threads: the audio thread owns the buffers, delay lines and smoothers' running state. Parameter reactions (any
// thread) store the switches and values below (atomics) and smoother targets; the effect's resume posts
// requestRestart, which the audio thread takes at the start of its next block.
#pragma once

#include "dsp/CGainSmoother.h"
#include "dsp/CMixSmoother.h"
#include "dsp/CSimpleMonoDelay.h"
#include "engine/dynamics/CBandCompressor.h"
#include "engine/dynamics/CDpcPattern.h"
#include "engine/dynamics/CPeakLimiter.h"
#include "engine/effect/CPresetNameProperty.h"
#include "framework/CProperty.h"
#include "framework/CRequest.h"
#include "framework/CStereoBuffer.h"

#include <atomic>
#include <span>

class CMBCPlugin;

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
    // [any thread] The band starts afresh at the next block, as a new band with its present settings: compressor
    // and limiter restart and the DPC pattern forgets its position (they post it themselves); delays, buffers and
    // scopes are cleared by the audio thread at its next block (takeResetRequest).
    void requestRestart() noexcept;
    // [audio thread] Clears what requestRestart asked for; true when something was pending.
    bool takeResetRequest() noexcept;
    // [audio thread] Zeroes delays, buffers and scopes now.
    void clearRunningState() noexcept;

    // ---- Readers ----
    // Block size the buffers were made for (0 when none).
    int getBlockFrames() const noexcept { return blockFrames_; }
    // [audio thread] Display views of the last block, blockFrames samples each, valid until the next block-size
    // change: (L+R)/2 of the split signal delayed to the output (inputScope), of the band's output (outputScope),
    // and the compressor's gain per sample.
    std::span<const float> getInputScope() const noexcept { return view(inputScope); }
    std::span<const float> getOutputScope() const noexcept { return view(outputScope); }
    std::span<const float> getGainDisplay() const noexcept { return view(compressor.getGainDisplay()); }
    // [audio thread] Largest sample squares since the last meter read.
    float getInPeakLeft() const noexcept { return inPeakLeft; }
    float getInPeakRight() const noexcept { return inPeakRight; }
    float getOutPeakLeft() const noexcept { return outPeakLeft; }
    float getOutPeakRight() const noexcept { return outPeakRight; }
    // [any thread] The switches and values the parameter reactions set.
    bool isAudible() const noexcept { return audible.load(std::memory_order_relaxed); }
    bool isBandOff() const noexcept { return bandOff.load(std::memory_order_relaxed); }
    float getDpcStrength() const noexcept { return dpcStrength.load(std::memory_order_relaxed); }
    float getDpcMultiplier() const noexcept { return dpcMultiplier.load(std::memory_order_relaxed); }

    // [main thread] The band's processors and smoothers, for their settings and targets (their running state
    // belongs to the audio thread).
    const DSP::CBandCompressor& getCompressor() const noexcept { return compressor; }
    const DSP::CPeakLimiter& getLimiter() const noexcept { return limiter; }
    const DSP::CDpcPattern& getDpc() const noexcept { return dpc; }
    const DSP::DELAY::CSimpleMonoDelay& getDpcDelay() const noexcept { return dpcDelay; }
    const DSP::DELAY::CSimpleMonoDelay& getMeterDelay() const noexcept { return meterDelay; }
    const DSP::CGainSmoother& getGain() const noexcept { return gain; }
    const DSP::CGainSmoother& getAudibility() const noexcept { return audibility; }
    const DSP::CMixSmoother& getMix() const noexcept { return mix; }

    // [UI thread] Preset names (kNameLength bytes, terminated).
    const char* getCompPresetName() const noexcept { return compPresetName; }
    const char* getDpcPresetName() const noexcept { return dpcPresetName; }

    // [any thread] The band's own properties: "dpcSPD" and the two preset-name properties the editor's text
    // fields show (the effect hands them out for writing: getBandDpcSpeedProperty and the like).
    const Norix::CProperty& getDpcSpeedProperty() const noexcept { return dpcSpeedProperty; }
    const Norix::CProperty& getCompPresetNameProperty() const noexcept { return compPresetNameProperty; }
    const Norix::CProperty& getDpcPresetNameProperty() const noexcept { return dpcPresetNameProperty; }
    // [UI thread] The DPC pattern as the DPC editor draws its steps (the effect's setDpcStep sets them).
    const DSP::CDpcPattern& getDpcPattern() const noexcept { return dpc; }

private:
    // The effect processes the band in place.
    friend class CMBCPlugin;

    std::span<const float> view(const float* data) const noexcept
    {
        return data != nullptr ? std::span<const float>(data, static_cast<size_t>(blockFrames_))
                               : std::span<const float>();
    }
    void freeBlockBuffers() noexcept;
    // [audio thread] Meter peaks (sample squares) as a block would leave them (CMBCPlugin::setBandMeterPeaksForTest).
    void setMeterPeaksForTest(float inLeft, float inRight, float outLeft, float outRight) noexcept;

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
    CPresetNameProperty compPresetNameProperty;
    CPresetNameProperty dpcPresetNameProperty;

    int blockFrames_ = 0;
    // Requests to the audio thread.
    Norix::CRequest resetRequest_;
};
