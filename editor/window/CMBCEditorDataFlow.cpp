// The editor's data flow: the mirrors of the effect's band switches and what follows from them, the page switch,
// and the two feeds the effect's process makes on the audio thread after each block.
//
// The feeds only copy into the editor's display frame (never a wait, no view touched); the UI thread's idle pass
// hands what waits there to the views, in the order it came, before the frame draws. There each view is marked only
// when its picture changes, and its area is queued with the frame at once (ViewMarks): the meters mark the stretch
// of segments that changed, a scope a history that moved, the main display (not the whole multiband panel) bars
// that moved or a spectrum still moving. Nothing moving, nothing is queued and the frame has nothing to draw. Both
// feeds try the meter lock and return at once when it is held; a build holds it while it sets the view pointers and
// empties the frame.
#include "editor/window/CMBCEditor.h"

#include "editor/bands/CAHRDisplay.h"
#include "editor/common/EditorIds.h"
#include "editor/common/ViewMarks.h"
#include "editor/meters/CDualLEDVU.h"
#include "editor/meters/Vesto_ClipLED.h"
#include "editor/meters/Vesto_SimpleLED_VU.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/multiband/CMultibandDisplay_MainDisplay.h"
#include "editor/scopes/Vesto_MultiScope.h"
#include "editor/system/CSysPageDisplay.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "toolkit/controls/Vesto_AnimKnob.h"
#include "toolkit/views/VestoClock.h"

#include <algorithm>

namespace {

// The zeros handed to a switched-off band's scope in pieces, for its two signals and its gain (a gain of 0 is no
// data: the gain history draws no reduction). The effect's own blocks are never written.
constexpr int kFlatBlock = 256;
const float g_zeros[kFlatBlock] = {};

// Which mirror a band parameter feeds: its offset within the band.
enum class Mirror { kNone, kBandOn, kCompOn, kLimiterOn, kDpcOn };

Mirror mirrorOf(int offset)
{
    switch (offset) {
    case MBCParam::kBandOn:
        return Mirror::kBandOn;
    case MBCParam::kCompOn:
        return Mirror::kCompOn;
    case MBCParam::kLimiterOn:
        return Mirror::kLimiterOn;
    case MBCParam::kDpcOn:
        return Mirror::kDpcOn;
    default:
        return Mirror::kNone;
    }
}

} // namespace

Norix::CProperty* CMBCEditor::effectParameter(int id) const
{
    return mbcEffect != nullptr ? mbcEffect->getParameter(id) : nullptr;
}

// ---- Mirrors ----

void CMBCEditor::parameterChanged(Norix::CProperty* property) noexcept
{
    if (property == nullptr)
        return;
    const int id = property->getId();
    if (id == MBCParam::kRatioSteps) {
        const bool stepped = property->getBoolValue();
        ratioStepped.store(stepped);
        // The dials belong to the UI thread: there they follow at once, from elsewhere at the next idle pass.
        ratioHandOver.parameterChanged(property);
        // Every listener sees the ratios again under the new stepping; the values stay.
        for (int b = 0; b < kBandCount; ++b)
            if (Norix::CProperty* ratio = effectParameter(MBCParam::bandId(b, MBCParam::kRatio)))
                ratio->setValue(ratio->getValue());
        return;
    }
    if (id == MBCParam::kBandCount) {
        const int count = property->getIntValue();
        bandCount.store(count);
        if (count >= 1 && count <= kBandCount)
            for (int b = 0; b < kBandCount; ++b)
                bandShown[b].store(b < count);
    } else if (id >= MBCParam::kFirstBand && id < MBCParam::kFirstBand + kBandCount * MBCParam::kBandStride) {
        const int band = (id - MBCParam::kFirstBand) / MBCParam::kBandStride;
        const bool on = property->getBoolValue();
        switch (mirrorOf((id - MBCParam::kFirstBand) % MBCParam::kBandStride)) {
        case Mirror::kBandOn:
            bandOn[band].store(on);
            break;
        case Mirror::kCompOn:
            compOn[band].store(on);
            break;
        case Mirror::kLimiterOn:
            limiterOn[band].store(on);
            break;
        case Mirror::kDpcOn:
            dpcOn[band].store(on);
            break;
        case Mirror::kNone:
            break;
        }
    }
    updateDpcStrengthSwitches();
}

void CMBCEditor::updateDpcStrengthSwitches() noexcept
{
    for (int b = 0; b < kBandCount; ++b) {
        const bool active = bandShown[b].load() && bandOn[b].load() && dpcOn[b].load();
        dpcStrengthSwitches[b].setValue(active ? 1.0f : 0.0f);
    }
}

void CMBCEditor::applyRatioStepping()
{
    const bool stepped = ratioStepped.load();
    for (Vesto::Vesto_AnimKnob* dial : ratioDials)
        if (dial != nullptr)
            dial->setStepped(stepped);
}

void CMBCEditor::idle()
{
    // A closed editor has no dials; what waits reaches them after the next build (which ends in an idle pass).
    if (getFrame() != nullptr)
        ratioHandOver.applyPending();
    showDisplayFrame();
    Vesto::CVestopiaEditor::idle();
}

// ---- The page switch ----

void CMBCEditor::valueChanged(Vesto::CControl* control)
{
    if (control == nullptr || control->getTag() != kSystemPageTag)
        return;
    systemPageShown = systemPageShown != 0 ? 0 : 1;
    if (systemPage != nullptr && multibandDisplay != nullptr) {
        systemPage->setVisible(systemPageShown != 0);
        multibandDisplay->setVisible(systemPageShown == 0);
    }
}

// ---- Rate and folders ----

void CMBCEditor::setSampleRate(float rate)
{
    sampleRate = rate;
}

void CMBCEditor::setPresetFolders()
{
    pointPresetManagers();
}

// ---- The feeds [audio thread] ----

void CMBCEditor::updateMeters(int frames, float rate) noexcept
{
    // "Has a frame" as the audio thread may ask it: the open flag is atomic, the frame pointer is the UI's.
    if (!isOpen() || mbcEffect == nullptr || !meterLock.tryEnter())
        return;
    meterCounter += std::max(frames, 0);
    if (static_cast<float>(meterCounter) <= kMeterIntervalMs * rate * 0.001f) {
        meterLock.leave();
        return;
    }
    meterCounter = 0;

    const int count = bandCount.load();
    CDisplayFrame::Meters reading;
    reading.tick = getTickCountMs();
    mbcEffect->takeMeterSnapshot(reading.snapshot);
    for (int b = 0; b < kBandCount; ++b)
        reading.dpcPlaying[b] = bandOn[b].load() && dpcOn[b].load() && b < count;
    displayFrame.pushMeters(reading);
    meterLock.leave();
}

void CMBCEditor::feedDisplays() noexcept
{
    if (mbcEffect == nullptr || !meterLock.tryEnter())
        return;
    if (isOpen()) {
        CDisplayFrame::BlockSource source;
        source.tick = getTickCountMs();
        source.frames = std::max(0, mbcEffect->getLastBlockFrames());
        for (int b = 0; b < kBandCount; ++b) {
            const CMBCBand& band = mbcEffect->getBand(b);
            CDisplayFrame::BlockSource::Band& to = source.bands[b];
            to.length = std::min(source.frames, band.getBlockFrames());
            to.off = band.isBandOff();
            to.a = band.getInputScope().data();
            to.b = band.getOutputScope().data();
            to.gain = band.getGainDisplay().data();
        }
        source.input = &mbcEffect->getInputDisplay();
        source.output = &mbcEffect->getOutputDisplay();
        displayFrame.push(source);
    }
    meterLock.leave();
}

// ---- The display frame [UI thread] ----

void CMBCEditor::showBlock(const CDisplayFrame::Block& block)
{
    // The views take the block at the time it was fed (meter holds and falls count from there).
    const TickScope fedAt(block.tick);
    for (int b = 0; b < kBandCount; ++b) {
        Vesto_MultiScope* scope = bandScopes[b];
        if (scope == nullptr)
            continue;
        const int length = block.length[b];
        bool envelopes = false, gains = false;
        if (block.off[b]) {
            // A switched-off band: flat signals and no gain reduction.
            for (int done = 0; done < length; done += kFlatBlock) {
                const int n = std::min(kFlatBlock, length - done);
                envelopes = scope->pushSignals(g_zeros, g_zeros, n) || envelopes;
                gains = scope->pushGain(g_zeros, n) || gains;
            }
        } else {
            envelopes = scope->pushSignals(block.a[b], block.b[b], length);
            gains = scope->pushGain(block.gain[b], length);
        }
        if (scope->showsChange(envelopes, gains))
            ViewMarks::markShown(scope);
    }
    if (inputMeter != nullptr)
        inputMeter->pushSamples(block.input, block.frames);
    if (multibandDisplay != nullptr)
        multibandDisplay->feedSpectra(block.input, block.output, block.frames);
    if (outputMeter != nullptr)
        outputMeter->pushSamples(block.output, block.frames);
}

void CMBCEditor::showMeters(const CDisplayFrame::Meters& reading)
{
    const TickScope readAt(reading.tick);
    const CMBCPlugin::MeterSnapshot& meters = reading.snapshot;
    float levels[kBandCount] = {};
    for (int b = 0; b < kBandCount; ++b) {
        float lr[2] = {meters.levelLeft[b], meters.levelRight[b]};
        levels[b] = std::max(lr[0], lr[1]);
        if (bandLevelMeters[b] != nullptr)
            bandLevelMeters[b]->setValues(lr, 2);
        if (bandClipLights[b] != nullptr)
            bandClipLights[b]->setLevels(lr[0], lr[1]);
        if (bandCompMeters[b] != nullptr)
            bandCompMeters[b]->setValues(&meters.compressorGain[b], 1);
        if (bandLimiterMeters[b] != nullptr)
            bandLimiterMeters[b]->setValues(&meters.limiterGain[b], 1);
    }

    if (systemPage != nullptr) {
        systemPage->setOutputPeak(meters.outputPeak);
        systemPage->setLimiterGain(meters.masterLimiterGain);
    }

    // A shown pattern editor follows the play position and moves its handles a step at each draw: it is drawn at
    // every reading.
    for (int b = 0; b < kBandCount; ++b) {
        if (dpcEditors[b] == nullptr)
            continue;
        dpcEditors[b]->setPlayPosition(reading.dpcPlaying[b] ? meters.dpcPosition[b] : 0.0f);
        ViewMarks::markShown(dpcEditors[b]);
    }

    if (multibandDisplay != nullptr) {
        multibandDisplay->setBandLevels(levels);
        multibandDisplay->setBandPeaks(meters.peak);
        mainDisplayFed = true;
    }
}

void CMBCEditor::showDisplayFrame()
{
    displayFrame.take([this](const CDisplayFrame::Block& block) { showBlock(block); },
                      [this](const CDisplayFrame::Meters& reading) { showMeters(reading); });
    // The main display (not the whole multiband panel) is drawn after a meter reading, as long as that changes it: its
    // spectra move one step per pass, and only what they and the level bars show is compared; it queues the areas
    // that change.
    if (mainDisplayFed && multibandDisplay != nullptr) {
        CMultibandDisplay_MainDisplay* main = multibandDisplay->getMainDisplay();
        if (main != nullptr && main->feedsChangePicture())
            main->markChangedAreas();
    }
    mainDisplayFed = false;
}
