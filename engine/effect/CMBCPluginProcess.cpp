// The audio process of the effect.
#include "engine/effect/CMBCPlugin.h"

#include "dspvector/DspVector.h"
#include "engine/effect/IMBCEditor.h"
#include "framework/IPluginEditor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#define MBC_HAVE_MXCSR 1
#endif

namespace {

// Flush-to-zero and denormals-are-zero for the duration of a process call; the caller's mode is restored.
class DenormalGuard {
public:
    DenormalGuard() noexcept
    {
#ifdef MBC_HAVE_MXCSR
        saved_ = _mm_getcsr();
        _mm_setcsr(saved_ | 0x8040u);
#endif
    }
    ~DenormalGuard()
    {
#ifdef MBC_HAVE_MXCSR
        _mm_setcsr(saved_);
#endif
    }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned saved_ = 0;
};

void multiply(float* x, const float* gain, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        x[i] *= gain[i];
}

void average(float* out, const float* a, const float* b, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] = (a[i] + b[i]) * 0.5f;
}

void add(float* out, const float* a, int count) noexcept
{
    for (int i = 0; i < count; ++i)
        out[i] += a[i];
}

float largestSquare(float start, const float* x, int count) noexcept
{
    float m = start;
    for (int i = 0; i < count; ++i)
        m = std::max(m, x[i] * x[i]);
    return m;
}

void copyOrZero(float* out, const float* in, int count) noexcept
{
    if (in != nullptr)
        DSP::copySamples(out, in, count);
    else
        memset(out, 0, sizeof(float) * static_cast<size_t>(count));
}

} // namespace

void CMBCPlugin::process(Norix::CProcessContext* context) noexcept
{
    NORIX_EXPECT_AUDIO_THREAD(blockThread());
    if (context == nullptr || context->frames <= 0 || context->numOutputs < 1)
        return;
    Norix::CStereoBuffer& output = context->outputs[0];
    if (output.left() == nullptr || output.right() == nullptr)
        return;
    DenormalGuard denormals;
    takeRequests();

    // A block longer than the block buffers runs as sub-blocks: nothing is allocated here.
    const int capacity = Norix::NorixOS::getBlockSize();
    const int frames = context->frames;
    if (capacity < 1) {
        memset(output.left(), 0, sizeof(float) * static_cast<size_t>(frames));
        memset(output.right(), 0, sizeof(float) * static_cast<size_t>(frames));
        return;
    }
    for (int offset = 0; offset < frames; offset += capacity)
        processSubBlock(context, offset, std::min(capacity, frames - offset));
}

void CMBCPlugin::takeRequests() noexcept
{
    if (clearRequest_.take()) {
        displayDelay.reset();
        compensationDelay.reset();
        latencyDelay.reset();
        inputDisplay.clear(0);
        outputDisplay.clear(0);
        // A cleared effect starts afresh: nothing is on its way to be faded, every length applies at once.
        running_ = false;
        structureFade_.clear();
        if (compensationSwitchAt_ >= 0) {
            compensationDelay.setDelaySamples(compensationSwitchTo_);
            compensationInUse_ = compensationSwitchTo_;
            compensationSwitchAt_ = -1;
        }
        settleAtTargets();
    }
    for (CMBCBand& band : bands)
        band.takeResetRequest();
    takeLayout();
}

float CMBCPlugin::bandGainTarget(const CMBCBand& band) noexcept
{
    // The band gain acts only while the limiter is on; the mute ramp acts either way, also on the way back (with
    // the limiter off the gain ramps toward unity, never jumps).
    if (!band.audible.load(std::memory_order_relaxed))
        return 0.0f;
    return band.limiterOff.load(std::memory_order_relaxed) ? 1.0f : band.gainValue.load(std::memory_order_relaxed);
}

void CMBCPlugin::settleAtTargets() noexcept
{
    // The stream starts afresh (a new effect, one its host resumed, or one whose running state a load or a reset
    // cleared): what was set before this block is in effect from its first sample, instead of gliding in from the
    // settings the effect had before. The switches' crossfades settle with the processors' own reset, the split
    // frequencies with the splitters' cleared state.
    inputStage.settle();
    outputStage.settle();
    absoluteGain.settle();
    masterDryCurrent = masterDryTarget.load(std::memory_order_relaxed);
    bypassMix_ = bypass_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
    for (CMBCBand& band : bands) {
        band.volume.settle();
        band.gain.setTarget(bandGainTarget(band));
        band.gain.settle();
        band.audibility.settle();
        band.mix.settle();
        band.compressor.settleSettings();
    }
}

void CMBCPlugin::takeLayout() noexcept
{
    if (compensationSwitchAt_ >= 0)
        return; // the last lookahead is still on its way to the output: one change at a time
    if (!layoutRequest_.take())
        return;
    const int before = bands[0].compressor.getActiveLookaheadSamples();
    for (CMBCBand& band : bands) {
        band.compressor.takeLookahead();
        setDpcDelay(band);
    }
    const int after = bands[0].compressor.getActiveLookaheadSamples();
    const int compensation = compensationSamples_.load(std::memory_order_relaxed);
    if (!running_ || after == before) {
        compensationDelay.setDelaySamples(compensation);
        compensationInUse_ = compensation;
        return;
    }
    // From this block on the compressors read their history at the new length. The output meets that change
    // once it has passed the limiters and the compensation still in use: the compensation switches right then,
    // so the total delay stays the latency. A shorter lookahead makes the compressors skip what the compensation
    // must repeat; the output is silent over the repeat and fades out before and in after.
    const int64_t at = streamPosition_ + bands[0].limiter.getLatencySamples() + masterLimiter.getLatencySamples() +
                       compensationInUse_;
    compensationSwitchAt_ = at;
    compensationSwitchTo_ = compensation;
    structureFade_.schedule(at, at + std::max(0, before - after));
}

void CMBCPlugin::noteSplitChanges(int type) noexcept
{
    const uint32_t version = type <= 4 ? smoothSplitter.getStructureVersion()
                                       : splitterLeft.getStructureVersion() + splitterRight.getStructureVersion();
    if (running_ && (type != splitType_ || version != splitVersion_)) {
        // The split changed at the start of this block: the output meets it one latency later.
        const int64_t at = streamPosition_ + latencyForRate(Norix::NorixOS::getSampleRate());
        structureFade_.schedule(at, at);
    }
    splitType_ = type;
    splitVersion_ = version;
}

void CMBCPlugin::compensate(Norix::CStereoBuffer& out, int frames) noexcept
{
    const int64_t end = streamPosition_ + frames;
    if (compensationSwitchAt_ < 0 || compensationSwitchAt_ >= end) {
        compensationDelay.processInPlace(out, static_cast<unsigned>(frames));
        return;
    }
    // The switch falls in this block: the samples before it at the old length, the rest at the new one.
    const int head = static_cast<int>(std::max<int64_t>(0, compensationSwitchAt_ - streamPosition_));
    if (head > 0) {
        Norix::CStereoBuffer part;
        part.borrow(out.left(), out.right(), head);
        compensationDelay.processInPlace(part, static_cast<unsigned>(head));
    }
    compensationDelay.setDelaySamples(compensationSwitchTo_);
    compensationInUse_ = compensationSwitchTo_;
    compensationSwitchAt_ = -1;
    Norix::CStereoBuffer part;
    part.borrow(out.left() + head, out.right() + head, frames - head);
    compensationDelay.processInPlace(part, static_cast<unsigned>(frames - head));
}

void CMBCPlugin::processSubBlock(Norix::CProcessContext* context, int offset, int frames) noexcept
{
    const float rate = Norix::NorixOS::getSampleRate();
    const unsigned count = static_cast<unsigned>(frames);
    float* outL = context->outputs[0].left() + offset;
    float* outR = context->outputs[0].right() + offset;
    const bool haveInput = context->numInputs >= 1 && context->inputs[0].left() != nullptr &&
                           context->inputs[0].right() != nullptr;
    const float* inL = haveInput ? context->inputs[0].left() + offset : nullptr;
    const float* inR = haveInput ? context->inputs[0].right() + offset : nullptr;

    // The input is copied first (the host's output may share its memory): once for processing, once delayed by
    // the latency for the bypass path, which always runs so that switching bypass never starts from silence.
    copyOrZero(work_.left(), inL, frames);
    copyOrZero(work_.right(), inR, frames);
    copyOrZero(bypassSignal_.left(), inL, frames);
    copyOrZero(bypassSignal_.right(), inR, frames);
    latencyDelay.processInPlace(bypassSignal_, count);

    // Transport of this sub-block.
    const Norix::CTransportInfo& transport = context->transport;
    transportPlaying = transport.playing;
    const double samplePos = transport.samplePos + offset;
    const double ppqPos = transport.ppqPos + offset * static_cast<double>(transport.tempo) / 60.0 / rate;
    processDpc(frames, samplePos, ppqPos, transport.tempo);

    // Input stage, then the split into the four band buffers.
    inputStage.process(work_, frames);
    for (CMBCBand& band : bands)
        band.buffer.clear(frames);
    const int type = splitterType.load(std::memory_order_relaxed);
    if (type <= 4) {
        const float* in[2] = {work_.left(), work_.right()};
        float* pairs[2 * kBandCount];
        for (int k = 0; k < kBandCount; ++k) {
            pairs[2 * k] = bandLeft[k];
            pairs[2 * k + 1] = bandRight[k];
        }
        smoothSplitter.processStereo(in, pairs, frames);
    } else {
        splitterLeft.process(work_.left(), bandLeft, frames);
        splitterRight.process(work_.right(), bandRight, frames);
    }
    noteSplitChanges(type);

    // Input display: the audible bands' split signals, aligned with the output.
    if (isEditorOpen()) {
        inputDisplay.clear(frames);
        for (CMBCBand& band : bands) {
            if (band.audible.load(std::memory_order_relaxed)) {
                average(band.inputScope, band.buffer.left(), band.buffer.right(), frames);
                band.meterDelay.processInPlace(band.inputScope, count);
                add(inputDisplay.left(), band.buffer.left(), frames);
                add(inputDisplay.right(), band.buffer.right(), frames);
            } else {
                memset(band.inputScope, 0, sizeof(float) * count);
            }
        }
        displayDelay.processInPlace(inputDisplay, count);
    }

    processBands(frames, isEditorOpen());
    finishOutput(outL, outR, frames);

    streamPosition_ += frames;
    running_ = true;
    lastBlockFrames.store(frames, std::memory_order_relaxed);
    if (isEditorOpen()) {
        if (bypass_.load(std::memory_order_relaxed)) {
            // Bypassed, both displays show what passes: the input (here as delayed as the output).
            for (Norix::CStereoBuffer* display : {&inputDisplay, &outputDisplay}) {
                memcpy(display->left(), bypassSignal_.left(), sizeof(float) * count);
                memcpy(display->right(), bypassSignal_.right(), sizeof(float) * count);
            }
        }
        editor->feedDisplays();
        editor->updateMeters(frames, rate);
    }
}

void CMBCPlugin::processDpc(int frames, double samplePos, double ppqPos, float tempo) noexcept
{
    for (CMBCBand& band : bands) {
        if (transportPlaying) {
            band.dpc.setMultiplier(band.dpcMultiplier.load(std::memory_order_relaxed));
            band.dpc.setStrength(band.dpcStrength.load(std::memory_order_relaxed));
            band.dpc.setFlip(band.dpcFlip.load(std::memory_order_relaxed));
            band.dpc.setTempo(tempo);
            band.dpc.process(band.dpcGain, frames, samplePos, ppqPos);
        } else {
            // Stopped, the pattern rests at unity and takes its place from the host's position when it starts.
            band.dpc.resetPosition();
            std::fill(band.dpcGain, band.dpcGain + frames, 1.0f);
        }
        // The curve goes through its delay whether the transport plays or not, so that the delay holds the gains
        // of exactly the audio on its way to where they apply: a start or a stop meets the sample it falls on,
        // and neither leaves the audio before it with gains of another time.
        band.dpcDelay.processInPlace(band.dpcGain, static_cast<unsigned>(frames));
    }
}

void CMBCPlugin::processBands(int frames, bool displaysOpen) noexcept
{
    const unsigned count = static_cast<unsigned>(frames);
    const size_t bytes = sizeof(float) * count;
    // Stage by stage across the bands: the four compressors run side by side, then the four limiters, so that
    // their per-sample recurrences overlap; each band's signal goes through the same steps as on its own.
    DSP::CBandCompressor* compressors[kBandCount];
    DSP::CPeakLimiter* limiters[kBandCount];
    float* wetL[kBandCount];
    float* wetR[kBandCount];
    float* dryLeft[kBandCount];
    float* dryRight[kBandCount];
    bool dpcOn[kBandCount];
    bool preLimiter[kBandCount];
    for (int b = 0; b < kBandCount; ++b) {
        CMBCBand& band = bands[b];
        compressors[b] = &band.compressor;
        limiters[b] = &band.limiter;
        wetL[b] = band.buffer.left();
        wetR[b] = band.buffer.right();
        dryLeft[b] = band.dry.left();
        dryRight[b] = band.dry.right();
        band.volume.processStereo(band.buffer, count); // the compressors fill the dry pairs from it
        dpcOn[b] = band.dpcOn.load(std::memory_order_relaxed);
        preLimiter[b] = band.dpcPreLimiter.load(std::memory_order_relaxed);
    }
    DSP::CBandCompressor::processGroup(compressors, wetL, wetR, dryLeft, dryRight, kBandCount, frames);
    // DPC before or after the limiter.
    for (int b = 0; b < kBandCount; ++b) {
        if (dpcOn[b] && preLimiter[b]) {
            multiply(wetL[b], bands[b].dpcGain, frames);
            multiply(wetR[b], bands[b].dpcGain, frames);
        }
    }
    DSP::CPeakLimiter::processGroup(limiters, wetL, wetR, dryLeft, dryRight, kBandCount, frames);
    for (int b = 0; b < kBandCount; ++b) {
        CMBCBand& band = bands[b];
        float* left = wetL[b];
        float* right = wetR[b];
        float* dryL = dryLeft[b];
        float* dryR = dryRight[b];
        if (dpcOn[b] && !preLimiter[b]) {
            multiply(left, band.dpcGain, frames);
            multiply(right, band.dpcGain, frames);
        }

        const float gainTarget = bandGainTarget(band);
        if (band.gain.getTarget() != gainTarget)
            band.gain.setTarget(gainTarget);
        if (gainTarget != 1.0f || band.gain.isMoving())
            band.gain.processStereo(band.buffer, count);
        if (band.audibility.isMoving())
            band.audibility.processStereo(band.dry, count);
        else if (band.audibility.getTarget() == 0.0f)
            band.dry.clear(frames);
        band.mix.mix(band.buffer, band.dry, count);

        if (displaysOpen) {
            if (band.audible.load(std::memory_order_relaxed))
                average(band.outputScope, left, right, frames);
            else
                memset(band.outputScope, 0, bytes);
            band.outPeakLeft = largestSquare(band.outPeakLeft, left, frames);
            band.outPeakRight = largestSquare(band.outPeakRight, right, frames);
            band.inPeakLeft = largestSquare(band.inPeakLeft, dryL, frames);
            band.inPeakRight = largestSquare(band.inPeakRight, dryR, frames);
        } else {
            band.outPeakLeft = 0.0f;
            band.outPeakRight = 0.0f;
        }
    }
}

void CMBCPlugin::finishOutput(float* outL, float* outR, int frames) noexcept
{
    const unsigned count = static_cast<unsigned>(frames);
    // Sum of the bands.
    for (int i = 0; i < frames; ++i) {
        outL[i] = bandLeft[0][i] + bandLeft[1][i] + bandLeft[2][i] + bandLeft[3][i];
        outR[i] = bandRight[0][i] + bandRight[1][i] + bandRight[2][i] + bandRight[3][i];
    }

    // Master dry/wet against the sum of the aligned dry band signals.
    const float dryTarget = masterDryTarget.load(std::memory_order_relaxed);
    const float* dl[kBandCount] = {bands[0].dry.left(), bands[1].dry.left(), bands[2].dry.left(), bands[3].dry.left()};
    const float* dr[kBandCount] = {bands[0].dry.right(), bands[1].dry.right(), bands[2].dry.right(),
                                   bands[3].dry.right()};
    if (std::fabs(masterDryCurrent - dryTarget) > 1e-4f) {
        // Tested sample by sample: the amount lands on its target at the first sample that finds it settled, so
        // that where the blocks are cut changes nothing.
        for (int i = 0; i < frames; ++i) {
            masterDryCurrent = std::fabs(masterDryCurrent - dryTarget) > 1e-4f
                                   ? static_cast<float>(masterDryCurrent + 1e-19 +
                                                        (static_cast<double>(dryTarget) - masterDryCurrent) * 0.005)
                                   : dryTarget;
            const float a = masterDryCurrent;
            outL[i] = (dl[0][i] + dl[1][i] + dl[2][i] + dl[3][i]) * a + outL[i] * (1.0f - a);
            outR[i] = (dr[0][i] + dr[1][i] + dr[2][i] + dr[3][i]) * a + outR[i] * (1.0f - a);
        }
    } else if (dryTarget != 0.0f) {
        const float a = dryTarget;
        for (int i = 0; i < frames; ++i) {
            outL[i] = (dl[0][i] + dl[1][i] + dl[2][i] + dl[3][i]) * a + outL[i] * (1.0f - a);
            outR[i] = (dr[0][i] + dr[1][i] + dr[2][i] + dr[3][i]) * a + outR[i] * (1.0f - a);
        }
    }

    Norix::CStereoBuffer out;
    out.borrow(outL, outR, frames);
    outputStage.process(out, frames);
    masterLimiter.process(outL, outR, nullptr, nullptr, frames);
    if (isEditorOpen()) {
        memcpy(outputDisplay.left(), outL, sizeof(float) * count);
        memcpy(outputDisplay.right(), outR, sizeof(float) * count);
    }
    absoluteGain.processStereoMetered(out, count);
    compensate(out, frames);
    structureFade_.process(outL, outR, frames, streamPosition_);

    // Bypass: a short linear crossfade toward the input delayed by the same latency.
    const float target = bypass_.load(std::memory_order_relaxed) ? 1.0f : 0.0f;
    const float* byL = bypassSignal_.left();
    const float* byR = bypassSignal_.right();
    if (bypassMix_ == target) {
        if (target == 1.0f) {
            memcpy(outL, byL, sizeof(float) * count);
            memcpy(outR, byR, sizeof(float) * count);
        }
        return;
    }
    const float step = 1.0f / std::max(1.0f, kBypassFadeMs * 0.001f * Norix::NorixOS::getSampleRate());
    for (int i = 0; i < frames; ++i) {
        if (bypassMix_ < target)
            bypassMix_ = std::min(target, bypassMix_ + step);
        else if (bypassMix_ > target)
            bypassMix_ = std::max(target, bypassMix_ - step);
        outL[i] = outL[i] * (1.0f - bypassMix_) + byL[i] * bypassMix_;
        outR[i] = outR[i] * (1.0f - bypassMix_) + byR[i] * bypassMix_;
    }
}

bool CMBCPlugin::isEditorOpen() const noexcept
{
    const Norix::IPluginEditor* view = editor != nullptr ? getEditor() : nullptr;
    return view != nullptr && view->isOpen();
}
