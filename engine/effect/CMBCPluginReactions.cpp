// What each parameter change does to the signal path. Reactions run on the thread that changed the property and
// only store settings and post requests; the audio thread takes them at its next block.
#include "engine/effect/CMBCPlugin.h"

#include "engine/effect/MBCParamTable.h"
#include "framework/CPropertyManager.h"

#include <cmath>

namespace {
constexpr int32_t kDpcSpeedFirst = ('d' << 24) | ('p' << 16) | ('S' << 8) | '1';
// Stereo splitter slope of splitter types 0 to 4, in dB per octave.
constexpr int32_t kSlopes[5] = {12, 24, 36, 48, 96};
} // namespace

void CMBCPlugin::onParameterChanged(Norix::CProperty* property) noexcept
{
    if (property == nullptr)
        return;
    const int id = property->getId();
    if (id >= kDpcSpeedFirst && id < kDpcSpeedFirst + kBandCount) {
        bands[id - kDpcSpeedFirst].dpc.setNoteLength(property->getIntValue());
        return;
    }
    if (id >= MBCParam::kFirstBand && id < MBCParam::kFirstBand + kBandCount * MBCParam::kBandStride) {
        const int offset = id - MBCParam::kFirstBand;
        onBandParameterChanged(offset / MBCParam::kBandStride, offset % MBCParam::kBandStride, property);
        return;
    }
    const float value = property->getValue();
    switch (id) {
    case MBCParam::kBandCount: {
        const int count = property->getIntValue();
        bandCount.store(count, std::memory_order_relaxed);
        setSplitterBandCounts(count);
        // The bands keep running: the audio thread fades the output around the moment the new split reaches
        // it, so what is still on its way plays out and the new split comes in from silence.
        for (CMBCBand& band : bands)
            band.compressor.clearGainDisplay();
        break;
    }
    case MBCParam::kLowSplit:
    case MBCParam::kMidSplit:
    case MBCParam::kHighSplit:
        splitterLeft.setFrequency(id - MBCParam::kLowSplit, value);
        splitterRight.setFrequency(id - MBCParam::kLowSplit, value);
        smoothSplitter.setFrequency(id - MBCParam::kLowSplit, value);
        splitterLeft.updateFrequencyLimits();
        break;
    case MBCParam::kBand1Volume:
    case MBCParam::kBand1Volume + 1:
    case MBCParam::kBand1Volume + 2:
    case MBCParam::kBand1Volume + 3:
        bands[id - MBCParam::kBand1Volume].volume.setTarget(value);
        break;
    case MBCParam::kMasterDryMix:
        masterDryTarget.store(1.0f - property->getNormalizedValue(), std::memory_order_relaxed);
        break;
    case MBCParam::kAbsoluteGain:
        absoluteGain.setTargetDb(value);
        break;
    case MBCParam::kAutoGain:
        for (CMBCBand& band : bands) {
            band.compressor.setAutoGain(property->getBoolValue());
            band.compressor.updateMakeupGain();
        }
        break;
    case MBCParam::kLookahead:
        setLookahead(value, false);
        break;
    case MBCParam::kSplitterType: {
        const int type = property->getIntValue();
        splitterType.store(type, std::memory_order_relaxed);
        setSplitterBandCounts(bandCount.load(std::memory_order_relaxed));
        smoothSplitter.reset();
        splitterLeft.reset();
        splitterRight.reset();
        if (type >= 0 && type <= 4)
            smoothSplitter.setSlope(kSlopes[type]);
        break;
    }
    case MBCParam::kMasterLimiter:
        masterLimiter.setBypass(!property->getBoolValue());
        setLookahead(lookaheadMs.load(std::memory_order_relaxed), true);
        break;
    case MBCParam::kMasterLimiterRelease:
        masterLimiter.setParameter(DSP::CPeakLimiter::kRelease, value);
        break;
    case MBCParam::kInputGain:
        inputStage.setTarget(value);
        break;
    case MBCParam::kInputPan:
        inputStage.setBalance(value);
        break;
    case MBCParam::kOutputGain:
        outputStage.setTarget(value);
        break;
    case MBCParam::kOutputPan:
        outputStage.setBalance(value);
        break;
    case MBCParam::kMasterDpcStrength:
        if (!loading.load(std::memory_order_relaxed) && propertyManager != nullptr) {
            for (int b = 0; b < kBandCount; ++b) {
                if (Norix::CProperty* strength =
                        propertyManager->findPropertyById(MBCParam::bandId(b, MBCParam::kDpcStrength)))
                    strength->setValue(value);
            }
        }
        break;
    case MBCParam::kBypass:
        setBypass(property->getBoolValue());
        break;
    default:
        break; // display settings of the editor
    }
}

void CMBCPlugin::setSplitterBandCounts(int count) noexcept
{
    smoothSplitter.setBandCount(count);
    // A state being loaded brings its own split values, parked (or set since) when it was saved: they stand, so
    // that the state loaded is the state saved.
    if (loading.load(std::memory_order_relaxed)) {
        splitterLeft.setBandCountKeepingSplits(count);
        splitterRight.setBandCountKeepingSplits(count);
    } else {
        splitterLeft.setBandCount(count);
        splitterRight.setBandCount(count);
    }
}

void CMBCPlugin::onBandParameterChanged(int b, int row, Norix::CProperty* property) noexcept
{
    CMBCBand& band = bands[b];
    const float value = property->getValue();
    const bool on = property->getBoolValue();
    switch (row) {
    case MBCParam::kBandOn:
        band.bandOff = !on;
        if (!on)
            band.compressor.clearGainDisplay();
        band.mix.setTarget(on ? band.mixValue.load(std::memory_order_relaxed) : 0.0f);
        break;
    case MBCParam::kCompOn:
        // The compressor crossfades to and from its bypass while everything keeps running: nothing to reset.
        band.compressor.setParameter(DSP::CBandCompressor::kBypass, on ? 0.0f : 1.0f);
        break;
    case MBCParam::kThreshold:
        band.compressor.setParameter(DSP::CBandCompressor::kThreshold, std::pow(10.0f, 0.05f * value));
        break;
    case MBCParam::kRatio:
        band.compressor.setParameter(DSP::CBandCompressor::kRatio, value);
        break;
    case MBCParam::kAttack:
        band.compressor.setParameter(DSP::CBandCompressor::kAttack, value);
        break;
    case MBCParam::kRelease:
        band.compressor.setParameter(DSP::CBandCompressor::kRelease, value);
        break;
    case MBCParam::kBoost:
        band.compressor.setParameter(DSP::CBandCompressor::kBoost, value);
        break;
    case MBCParam::kLimiterOn:
        band.limiter.setParameter(DSP::CPeakLimiter::kBypass, 1.0f - value);
        band.limiterOff = !on;
        break;
    case MBCParam::kLimiterRelease:
        band.limiter.setParameter(DSP::CPeakLimiter::kRelease, value);
        break;
    case MBCParam::kGain: {
        band.gainValue = value;
        const bool audible = band.audible.load(std::memory_order_relaxed);
        band.gain.setTarget(audible ? value : 0.0f);
        band.audibility.setTarget(audible ? 1.0f : 0.0f);
        break;
    }
    case MBCParam::kSoftKnee:
        band.compressor.setSoftKnee(value >= 0.5f);
        break;
    case MBCParam::kDryWet:
        band.mixValue = value;
        band.mix.setTarget(band.bandOff.load(std::memory_order_relaxed) ? 0.0f : value);
        break;
    case MBCParam::kDpcOn:
        band.dpcOn = on;
        break;
    case MBCParam::kDpcStrength:
        band.dpcStrength = value;
        break;
    case MBCParam::kDpcDouble:
        band.dpcMultiplier = on ? 2.0f : 1.0f;
        break;
    case MBCParam::kDpcPreLimiter:
        band.dpcPreLimiter = on;
        setDpcDelay(band);
        break;
    case MBCParam::kDpcFlip:
        band.dpcFlip = on;
        break;
    default:
        break; // the scope's zoom and display type
    }
}
