/*
 * Sets up the effect and serves its host and editor: parameters, sample rate, block size,
 * restarts, state loads and meters. The latency is a fixed time turned into whole samples for each
 * rate; compressor lookahead, band limiter, master limiter and compensation delay are fitted to
 * add up to it, so a new rate passes through configureLimiters, then setLookahead, then
 * updateDelayLayout. Values for the audio thread go into atomics and smoother targets, and larger
 * changes are announced by requests it takes later. Loads are bracketed by a begin and an end call
 * that hold notifications back until the values are in place.
 */
#include "engine/effect/CMBCPlugin.h"

#include "core/CorePath.h"
#include "engine/crossover/CrossoverPresetTable.h"
#include "engine/effect/IMBCEditor.h"
#include "engine/effect/MBCParamTitle.h"
#include "engine/effect/MBCPluginFactory.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CPropertyManager.h"
#include "framework/IPluginEditor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Packs four characters into one number, the first in the highest byte, so that 'P', 'N', 'A', 'M'
// gives 0x504E414D. The step through uint8_t keeps a char with its top bit set from being
// sign-extended over the bytes above it.
constexpr int32_t fourCC(char a, char b, char c, char d)
{
    return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16) |
                                (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8) |
                                static_cast<uint32_t>(static_cast<uint8_t>(d)));
}

constexpr int32_t kPresetNameId = fourCC('P', 'N', 'A', 'M');
// Adding a band index of 0 to 3 changes only the last character, '1' to '4', so the speed ids, and
// likewise the pattern tags below, stay distinct between bands.
constexpr int32_t kDpcSpeedId = fourCC('d', 'p', 'S', '1');   // + band index
constexpr uint32_t kPatternTag = static_cast<uint32_t>(fourCC('P', 'A', 'T', '1')); // + band index
constexpr const char* kNoPresetName = " - Select -";
// Crossover preset applied at construction: "4 Band Default".
constexpr int kDefaultCrossoverPreset = 6;
// Longest delays the lines reserve memory for (at every rate).
constexpr float kMaxAlignmentMs = 15.0f;
constexpr float kMaxCompensationMs = 10.0f;

// Properties that show release times ("Auto" up to 1 ms).
constexpr int kReleaseIds[] = {14, 25, 44, 63, 82, 28, 47, 66, 85};

// The property works on the caller's array itself: setNameField later writes the array and merely
// notifies. The array therefore has to live as long as the property, and capacity is its full size
// with the terminator.
void setupNameProperty(Norix::CProperty& property, char* field, size_t capacity, std::recursive_mutex* lock)
{
    // Hosts load state on threads of their own while an editor shows the name: readers copy it under the lock
    // the state calls hold.
    property.setTextLock(lock);
    property.setKey("PRESETNAME");
    property.setId(kPresetNameId);
    property.setType(Norix::CProperty::kTypeText);
    property.setUserData(field, capacity);
}

// The compressor's lookahead in samples for ms at rate (its own rounding).
int compressorSamplesFor(float ms, float rate)
{
    // The product is formed in single precision and truncated at the end: 5 ms at 44100 Hz is
    // 220.5 and gives 220 samples. configureLimiters needs the same count as the compressor
    // arrives at; another rounding would put the stages a sample off the latency.
    return static_cast<int>(static_cast<double>(rate * ms) * 0.001);
}

} // namespace

void releaseValueText(float value, char* text, size_t capacity, bool withUnit)
{
    if (text == nullptr || capacity == 0)
        return;
    // Exactly 1 ms already reads "Auto", and so does a NaN, for which the comparison fails. 2.5
    // reads "2.50 ms" with the unit.
    if (value > 1.0f)
        snprintf(text, capacity, "%.2f%s", static_cast<double>(value), withUnit ? " ms" : "");
    else
        snprintf(text, capacity, "%s", "Auto");
}

void dpcSpeedValueText(float value, char* text, size_t capacity, bool)
{
    if (text == nullptr || capacity == 0)
        return;
    static const char* const kTexts[] = {"1/16", "1/8", "1/4"};
    // The added 0.1 lets a value slightly under a whole number still count as that number: 0.95
    // becomes 1.05 and reads "1/8". The range is tested on the double before the cast to int, so a
    // NaN or a huge value gives an empty text instead of a bad index.
    const double i = std::floor(static_cast<double>(value) + 0.1);
    snprintf(text, capacity, "%s", i >= 0.0 && i <= 2.0 ? kTexts[static_cast<int>(i)] : "");
}

Norix::NorixOS* createMBCPlugin(Norix::NorixCallback* host)
{
    // Null when there is no memory for the object, so the caller has to test the result.
    return new (std::nothrow) CMBCPlugin(host);
}

void CMBCPlugin::copyHostParameterTitle(Norix::CProperty* property, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    // Emptied first, so that a null property leaves an empty title and not what the buffer held
    // before.
    out[0] = '\0';
    if (property != nullptr)
        copyMBCParameterTitle(property->getId(), out, capacity);
}

// Builds from the parts upwards: bands, then the parameter objects and their links to the
// splitters, then block buffers, editor and sample rate. The crossover preset and the initial
// preset come after these because they act on parameters, which have to exist and be linked by
// then.
CMBCPlugin::CMBCPlugin(Norix::NorixCallback* host) : Norix::NorixOS(host)
{
    // Memory of the alignment delays, for their longest lengths at any rate.
    compensationDelay.setMaxDelayMs(kMaxCompensationMs);
    displayDelay.setMaxDelayMs(kMaxAlignmentMs);
    latencyDelay.setMaxDelayMs(kMaxAlignmentMs);

    presetChunk.setIdent("OXR-MBC-Preset");
    editorChunk_.setIdent("OXR-MBC-Preset");
    setupNameProperty(presetNameProperty, presetName, sizeof(presetName), &stateLock_);
    snprintf(presetName, sizeof(presetName), "%s", kNoPresetName);

    for (int i = 0; i < kBandCount; ++i) {
        CMBCBand& band = bands[i];
        snprintf(band.compPresetName, sizeof(band.compPresetName), "%s", kNoPresetName);
        snprintf(band.dpcPresetName, sizeof(band.dpcPresetName), "%s", kNoPresetName);
        setupNameProperty(band.compPresetNameProperty, band.compPresetName, sizeof(band.compPresetName), &stateLock_);
        setupNameProperty(band.dpcPresetNameProperty, band.dpcPresetName, sizeof(band.dpcPresetName), &stateLock_);
        band.limiterOff = false;
        band.meterDelay.setMaxDelayMs(kMaxAlignmentMs);
        band.dpcDelay.setMaxDelayMs(kMaxAlignmentMs);
        band.meterDelay.setSampleRate(44100.0f);
        band.dpcDelay.setSampleRate(44100.0f);
        band.dpcDelay.setDelayMs(kLookaheadBudgetMs);
        band.dpc.setTag(kPatternTag + static_cast<uint32_t>(i));
        band.limiter.setLookahead(kLimiterLookaheadMs);
        band.compressor.setLookaheadHeld(true); // the audio thread switches all four in the same block
        band.compressor.setDryFromInput(true);  // the dry pair is the band's input, delayed along

        band.dpcSpeedProperty.setKey("dpcSPD");
        band.dpcSpeedProperty.setName("DPC Pattern Speed");
        band.dpcSpeedProperty.setId(kDpcSpeedId + i);
        band.dpcSpeedProperty.setMax(2.0f);
        band.dpcSpeedProperty.setFormatter(dpcSpeedValueText);
        band.dpcSpeedProperty.addListener(this, true);

        band.audible = true;
        band.gainValue = 1.0f;
        band.mixValue = 1.0f;
        band.gain.setTarget(1.0f);
        band.audibility.setTarget(1.0f);
    }
    // Uses the rate the base class holds at this point; setSampleRate further down repeats the
    // calculation for 44100 Hz.
    configureLimiters();

    propertyManager = new Norix::CPropertyManager();
    for (int id = 0; id < kMBCParamCount; ++id) {
        Norix::CProperty* property = propertyManager->createProperty(MBCParamTable[id]);
        // A table row that yields no property is skipped, so code that fetches a parameter by its
        // id has to expect null.
        if (property == nullptr)
            continue;
        // The three splitters are linked to the same property objects for the ids up to the fourth
        // band's volume. These settings therefore exist once, and a write through one splitter's
        // link changes what the other two are linked to.
        if (id <= MBCParam::kBand1Volume + 3) {
            splitterLeft.setLinkedProperty(id, property);
            splitterRight.setLinkedProperty(id, property);
            smoothSplitter.setLinkedProperty(id, property);
        }
        property->addListener(this, true);
    }
    // Hosts keep and send the split frequencies as values of their own: the main splitter takes them, each one
    // naming a frequency on a fixed span.
    splitterLeft.takeHostSplitValues();
    for (int id : kReleaseIds) {
        if (Norix::CProperty* property = propertyManager->getProperty(id))
            property->setFormatter(releaseValueText);
    }

    setBlockSize(kDefaultBlockSize);

    // With no factory, or one that returns null, the effect runs without an editor, which is why
    // setSampleRate tests the pointer.
    if (MBCEditorFactory factory = getMBCEditorFactory()) {
        editor = factory(this);
        if (editor != nullptr)
            setEditor(editor->getPluginEditor());
    }

    // Follows the creation of the editor so that the same call hands the editor its rate.
    setSampleRate(44100.0f);
    setAudibleBands(true, true, true, true);
    splitterLeft.applyPreset(kDefaultCrossoverPreset);
    applyInitPreset(LoadBy::Host);
    // A new effect starts as a resumed one does: whatever is set before its first block is in effect from the
    // first sample.
    CMBCPlugin::resume();
}

CMBCPlugin::~CMBCPlugin()
{
    // Cleared before the deletion, so that a call arriving while the editor is being taken down
    // finds no editor here.
    editor = nullptr;
    setEditor(nullptr); // deletes the editor before anything it may read goes
    delete propertyManager;
    propertyManager = nullptr;
}

// ---- Plug-in base ----

void CMBCPlugin::parameterChanged(Norix::CProperty* property) noexcept
{
    onParameterChanged(property);
}

// This lookup and the five after it ask the property manager alone. The preset names and the DPC
// speeds are members of the effect and its bands, not created through the manager, and have
// getters of their own. Without a manager the lookups give null and the counts zero.
Norix::CProperty* CMBCPlugin::getParameterByKey(const char* key)
{
    return propertyManager != nullptr && key != nullptr ? propertyManager->findPropertyByKey(key) : nullptr;
}

Norix::CProperty* CMBCPlugin::getParameter(int index)
{
    return propertyManager != nullptr ? propertyManager->getProperty(index) : nullptr;
}

Norix::CProperty* CMBCPlugin::getParameterById(int id)
{
    return propertyManager != nullptr ? propertyManager->findPropertyById(id) : nullptr;
}

Norix::CProperty* CMBCPlugin::getHostParameter(int index)
{
    return propertyManager != nullptr ? propertyManager->getHostProperty(index) : nullptr;
}

int CMBCPlugin::getParameterCount()
{
    return propertyManager != nullptr ? propertyManager->getPropertyCount() : 0;
}

int CMBCPlugin::getHostParameterCount()
{
    return propertyManager != nullptr ? propertyManager->getHostPropertyCount() : 0;
}

// Truncates to whole samples. The other stages are fitted to this integer, so the latency has to
// be taken from here and not worked out again with another rounding.
int CMBCPlugin::latencyForRate(float rate) noexcept
{
    return static_cast<int>(static_cast<double>(rate) * kLatencyMs / 1000.0);
}

void CMBCPlugin::setSampleRate(float rate)
{
    NORIX_EXPECT_OFF_AUDIO_THREAD();
    // A zero, negative, infinite or NaN rate is refused before anything changes: configureLimiters
    // divides by the rate, and sample counts are cast from it to int.
    if (!std::isfinite(rate) || rate <= 0.0f)
        return;
    const int latency = latencyForRate(rate);
    setInitialDelay(latency);
    // The base class must hold the new rate before configureLimiters and updateDelayLayout run,
    // because both read it back from there.
    Norix::NorixOS::setSampleRate(rate);

    splitterLeft.setSampleRate(rate);
    splitterRight.setSampleRate(rate);
    smoothSplitter.setSampleRate(rate);
    for (CMBCBand& band : bands) {
        band.compressor.setSampleRate(rate);
        band.limiter.setSampleRate(rate);
        band.meterDelay.setSampleRate(rate);
        band.dpcDelay.setSampleRate(rate);
        band.dpc.setSampleRate(rate);
    }
    masterLimiter.setSampleRate(rate);
    displayDelay.setSampleRate(rate);
    compensationDelay.setSampleRate(rate);
    latencyDelay.setSampleRate(rate);
    // This line delays by the whole latency, the same number setInitialDelay was given above, and
    // so does not depend on how the stages share it.
    latencyDelay.setDelaySamples(latency);

    // Every stage of the latency budget follows the rate.
    configureLimiters();
    // A negative stored value means there is no lookahead to carry over, and the call is skipped.
    // Otherwise it has to be forced: the milliseconds are unchanged, and setLookahead would return
    // early although their count in samples follows the rate.
    const float lookahead = lookaheadMs.load(std::memory_order_relaxed);
    if (lookahead >= 0.0f)
        setLookahead(lookahead, true);
    // The fade-out before a changed signal path fits within the limiters' lookahead, which is all the warning
    // the output gets of a new compressor lookahead.
    const int limiters = bands[0].limiter.getLatencySamples() + masterLimiter.getLatencySamples();
    // The limiter latencies are read after configureLimiters has fitted them to the new rate. Only
    // the fade-out is capped by them; the fade-in keeps its full length.
    structureFade_.setLengths(
        std::min(static_cast<int>(kStructureFadeOutMs * 0.001 * static_cast<double>(rate)), limiters),
        static_cast<int>(kStructureFadeInMs * 0.001 * static_cast<double>(rate)));
    if (editor != nullptr)
        editor->setSampleRate(rate);
}

void CMBCPlugin::configureLimiters()
{
    const float rate = Norix::NorixOS::getSampleRate();
    for (CMBCBand& band : bands)
        band.limiter.setLookahead(kLimiterLookaheadMs);
    // The master limiter takes what the budget leaves at the longest compressor lookahead (about 2.5 ms), so
    // that the compressors, both limiters and the compensation delay add up to the latency in whole samples.
    const int bandLimiter = bands[0].limiter.getLatencySamples();
    // If the latency were 441 samples at 44100 Hz, with 220 for the longest compressor lookahead
    // and 111 for the band limiter, 110 would remain. The call below then asks for 109.5 samples,
    // about 2.483 ms, and the limiter's int(109.5 + 1) gives 110 again.
    int master = latencyForRate(rate) - compressorSamplesFor(kLookaheadBudgetMs, rate) - bandLimiter;
    // At least one sample, so that the lookahead passed on stays positive: 0.5 samples, which the
    // limiter turns into 1.
    if (master < 1)
        master = 1;
    // The limiter takes int(ms x rate / 1000 + 1) samples: half a sample below the target rounds to it.
    masterLimiter.setLookahead(static_cast<float>((master - 0.5) * 1000.0 / rate));
}

void CMBCPlugin::setLookahead(float ms, bool force)
{
    // An unchanged value returns here without a new layout request, unless the caller forces it
    // because the rate has changed.
    if (!force && ms == lookaheadMs.load(std::memory_order_relaxed))
        return;
    lookaheadMs.store(ms, std::memory_order_relaxed);
    compensationMs.store(kLookaheadBudgetMs - ms, std::memory_order_relaxed);
    // Only the first band converts milliseconds. The others take its sample count, so the four
    // compressors cannot differ by a rounding, which would shift the bands against each other when
    // they are summed.
    bands[0].compressor.setLookaheadMs(ms);
    const int samples = bands[0].compressor.getLookaheadSamples();
    for (int i = 1; i < kBandCount; ++i)
        bands[i].compressor.setLookaheadSamples(samples);
    updateDelayLayout();
}

void CMBCPlugin::updateDelayLayout()
{
    const int compressor = bands[0].compressor.getLookaheadSamples();
    const int bandLimiter = bands[0].limiter.getLatencySamples();
    const int master = masterLimiter.getLatencySamples();
    // What the other stages leave of the latency. With a latency of 441, a band limiter of 111 and
    // a master limiter of 110 samples, a lookahead of 100 leaves 120 and one of 220 leaves 0, so
    // the sum stays 441 whatever the lookahead. It can fall below zero where configureLimiters
    // raised the master limiter to its minimum, or for a lookahead above the budget.
    int compensation = latencyForRate(Norix::NorixOS::getSampleRate()) - compressor - bandLimiter - master;
    if (compensation < 0)
        compensation = 0;
    // Stored before the request at the end is posted, so that the value is in place when the
    // request announces it.
    compensationSamples_.store(compensation, std::memory_order_relaxed);
    // The input scope is compared with the band's signal behind its limiter, so it waits for the
    // compressor and that limiter only.
    for (CMBCBand& band : bands)
        band.meterDelay.setDelaySamples(compressor + bandLimiter);
    // One stage further than the scopes: the master limiter is counted as well, the compensation
    // delay is not.
    displayDelay.setDelaySamples(compressor + bandLimiter + master);
    // The compressors, the DPC curves' delays and the compensation follow on the audio thread (takeLayout).
    layoutRequest_.post();
}

void CMBCPlugin::setDpcDelay(CMBCBand& band)
{
    // The curve is delayed by exactly the processing before the point where it is applied.
    int samples = band.compressor.getLookaheadSamples();
    // With a lookahead of 100 and a limiter of 111 samples, a curve applied before the limiter
    // waits 100 samples and one applied after it 211. The delay is worked out once per call, so a
    // change of the lookahead, the limiter or this switch needs another call.
    if (!band.dpcPreLimiter.load(std::memory_order_relaxed))
        samples += band.limiter.getLatencySamples();
    band.dpcDelay.setDelaySamples(samples);
}

bool CMBCPlugin::setBlockBuffers(int frames)
{
    inputDisplay.allocate(frames);
    outputDisplay.allocate(frames);
    work_.allocate(frames);
    bypassSignal_.allocate(frames);
    // The buffers are judged by the size they report after allocating; a buffer that could not
    // grow shows another size here.
    bool ok = inputDisplay.frames() == frames && outputDisplay.frames() == frames && work_.frames() == frames &&
              bypassSignal_.frames() == frames && masterLimiter.resizeBuffers(frames);
    for (int i = 0; i < kBandCount; ++i) {
        // The allocation stands before ok in the expression: the other way round, one failure
        // would skip the remaining bands and leave their buffers at another size.
        ok = bands[i].allocateBlockBuffers(frames) && ok;
        // Allocating may move the samples, so the cached channel pointers are fetched anew each
        // time.
        bandLeft[i] = bands[i].buffer.left();
        bandRight[i] = bands[i].buffer.right();
    }
    return ok;
}

void CMBCPlugin::setBlockSize(int frames)
{
    NORIX_EXPECT_OFF_AUDIO_THREAD();
    // The present size returns early, which leaves the buffers and what they hold untouched.
    if (frames < 1 || frames == Norix::NorixOS::getBlockSize())
        return;
    // The base class learns the new size only once the buffers for it exist.
    if (setBlockBuffers(frames)) {
        Norix::NorixOS::setBlockSize(frames);
        return;
    }
    // Out of memory: back to the size that worked (or nothing, which the process treats as silence).
    const int previous = Norix::NorixOS::getBlockSize();
    // When the previous size can be allocated again, the base class still holds it and needs no
    // call. Size 0 is left for the case that there was no previous size or that it fails too.
    if (previous < 1 || !setBlockBuffers(previous))
        Norix::NorixOS::setBlockSize(0);
}

void CMBCPlugin::resume()
{
    restartStream();
}

// Both ends of a pause restart the stream, so a host that calls just one of the two still gets a
// fresh start.
void CMBCPlugin::suspend()
{
    restartStream();
}

// The bands' delays and buffers are not cleared here, since they belong to the audio thread: the
// posted requests leave that work to it.
void CMBCPlugin::restartStream() noexcept
{
    // Every stage starts as a new one with its present settings: nothing of the audio before reaches the audio
    // after, which is what a host's resume means (a new render, a new playback, a state it set).
    for (CMBCBand& band : bands)
        band.requestRestart();
    splitterLeft.restart();
    splitterRight.restart();
    smoothSplitter.restart();
    masterLimiter.restart();
    clearRequest_.post();
}

// Has to be paired with endLoad. The loading mark is a flag and not a count, so loads do not nest:
// an inner endLoad would end the outer load as well.
void CMBCPlugin::beginLoad()
{
    loading = true;
    if (propertyManager != nullptr)
        propertyManager->suspendNotifications();
    presetNameProperty.setNotify(false);
    for (CMBCBand& band : bands) {
        band.dpcSpeedProperty.setNotify(false);
        band.compPresetNameProperty.setNotify(false);
        band.dpcPresetNameProperty.setNotify(false);
    }
    // Opened so that loaded split frequencies are not held against neighbours that still have
    // their old values; endLoad closes the limits when all have arrived.
    splitterLeft.openFrequencyLimits();
}

// Notifies whether or not a value changed, so that the listeners catch up with whatever was set in
// silence. The loading flag falls last, so the reactions to these notifications still see a load
// in progress.
void CMBCPlugin::endLoad()
{
    for (CMBCBand& band : bands) {
        Norix::CProperty* const properties[] = {&band.dpcSpeedProperty, &band.compPresetNameProperty,
                                                &band.dpcPresetNameProperty};
        for (Norix::CProperty* property : properties) {
            property->setNotify(true);
            property->notifyListeners(nullptr);
        }
    }
    if (propertyManager != nullptr)
        propertyManager->resumeNotifications();
    presetNameProperty.setNotify(true);
    presetNameProperty.notifyListeners(nullptr);
    splitterLeft.closeFrequencyLimits();
    loading = false;
}

// Lists the band's table rows first and its three own properties in the last places. A row is null
// where the manager has no such property, which both callers test. The band index is not checked
// here and must be 0 to 3.
CMBCPlugin::BandLoadProperties CMBCPlugin::bandLoadProperties(int band)
{
    BandLoadProperties list{};
    for (int row = 0; row < MBCParam::kBandRowCount; ++row)
        list[static_cast<size_t>(row)] =
            propertyManager != nullptr ? propertyManager->getProperty(MBCParam::bandId(band, row)) : nullptr;
    CMBCBand& b = bands[band];
    list[MBCParam::kBandRowCount] = &b.dpcSpeedProperty;
    list[MBCParam::kBandRowCount + 1] = &b.compPresetNameProperty;
    list[MBCParam::kBandRowCount + 2] = &b.dpcPresetNameProperty;
    return list;
}

// Silences this band's properties alone: the other bands keep notifying, and the splitter's
// frequency limits stay closed, unlike in beginLoad.
void CMBCPlugin::beginBandLoad(int band)
{
    loading = true;
    for (Norix::CProperty* property : bandLoadProperties(band))
        if (property != nullptr)
            property->setNotify(false);
}

void CMBCPlugin::endBandLoad(int band)
{
    // Each property is switched on and notified before the next, so a reaction that sets a later
    // property of the band does so while that one is still silent; its own turn then reports the
    // final value.
    for (Norix::CProperty* property : bandLoadProperties(band))
        if (property != nullptr) {
            property->setNotify(true);
            property->notifyListeners(nullptr);
        }
    loading = false;
}

void CMBCPlugin::setBypass(bool on)
{
    // Relaxed order is enough because no other data is published with the flag.
    bypass_.store(on, std::memory_order_relaxed);
}

bool CMBCPlugin::getBypass()
{
    return bypass_.load(std::memory_order_relaxed);
}

// ---- Calls of the editor ----

void CMBCPlugin::setAudibleBands(bool b1, bool b2, bool b3, bool b4)
{
    const bool audible[kBandCount] = {b1, b2, b3, b4};
    for (int i = 0; i < kBandCount; ++i)
        bands[i].audible = audible[i];
    for (CMBCBand& band : bands) {
        const bool on = band.audible.load(std::memory_order_relaxed);
        // gainValue itself is kept while a band is muted, so the set gain returns afterwards: with
        // 0.5 the target goes to 0 and back to 0.5. Audibility does the same for the dry signal,
        // which the band gain does not reach. Both are smoother targets, so the change is gradual.
        band.gain.setTarget(on ? band.gainValue.load(std::memory_order_relaxed) : 0.0f);
        band.audibility.setTarget(on ? 1.0f : 0.0f);
    }
}

// Only records the flags; what is heard changes through setAudibleBands. Each array must hold
// kBandCount entries.
void CMBCPlugin::setMuteSoloFlags(const bool mute[kBandCount], const bool userMute[kBandCount],
                                  const bool solo[kBandCount])
{
    std::copy(mute, mute + kBandCount, muteFlags);
    std::copy(userMute, userMute + kBandCount, userMuteFlags);
    std::copy(solo, solo + kBandCount, soloFlags);
}

void CMBCPlugin::applyCrossoverPreset(int preset, int count, bool allSplitters)
{
    DSP::CBandSplitter* splitters[3] = {&splitterLeft, &splitterRight, &smoothSplitter};
    for (DSP::CBandSplitter* s : splitters)
        s->openFrequencyLimits();
    // The count goes in before the preset and through the shared property, so it holds for all
    // three splitters even when only the main one takes the preset. Zero or less keeps the present
    // count.
    if (count > 0)
        if (Norix::CProperty* p = splitterLeft.getLinkedProperty(0))
            p->setValue(static_cast<float>(count));
    for (int i = 0; i < (allSplitters ? 3 : 1); ++i)
        splitters[i]->applyPreset(preset);
    // The main splitter limits the properties all three share, once.
    splitterRight.releaseFrequencyLimits();
    smoothSplitter.releaseFrequencyLimits();
    splitterLeft.closeFrequencyLimits();
}

bool CMBCPlugin::setDpcStep(int band, int step, float level, float curve, float end) noexcept
{
    // The band is tested before it is used as an index; a step the pattern refuses gives false in
    // the same way.
    return band >= 0 && band < kBandCount && bands[band].dpc.setStep(step, level, curve, end);
}

Norix::CProperty* CMBCPlugin::getBandGainProperty(int band) noexcept
{
    // The band volumes are linked under the ids from 4 on, so band 2 has id 6. The result can be
    // null for a valid band too, if its property was not created.
    return band >= 0 && band < kBandCount ? splitterLeft.getLinkedProperty(band + 4) : nullptr;
}

Norix::CProperty* CMBCPlugin::getBandDpcSpeedProperty(int band) noexcept
{
    return band >= 0 && band < kBandCount ? &bands[band].dpcSpeedProperty : nullptr;
}

Norix::CProperty* CMBCPlugin::getBandCompPresetNameProperty(int band) noexcept
{
    return band >= 0 && band < kBandCount ? &bands[band].compPresetNameProperty : nullptr;
}

Norix::CProperty* CMBCPlugin::getBandDpcPresetNameProperty(int band) noexcept
{
    return band >= 0 && band < kBandCount ? &bands[band].dpcPresetNameProperty : nullptr;
}

// ---- Set-up outside the editor ----

bool CMBCPlugin::setDpcNoteLength(int band, int length)
{
    // The pattern is asked first: if it refuses the length, the property keeps its value and the
    // two still agree.
    if (band < 0 || band >= kBandCount || !bands[band].dpc.setNoteLength(length))
        return false;
    // During a load the property keeps its notification until endLoad, whose reaction sets the same length again.
    bands[band].dpcSpeedProperty.setValue(static_cast<float>(length));
    return true;
}

bool CMBCPlugin::setCrossoverPreset(int preset)
{
    // An unknown preset is refused before the splitter is touched. Only the main splitter applies
    // it, and without opening the limits as applyCrossoverPreset does.
    if (DSP::getCrossoverPreset(preset) == nullptr)
        return false;
    splitterLeft.applyPreset(preset);
    return true;
}

bool CMBCPlugin::setCrossoverPresetIndex(int preset)
{
    // Tested while still signed: cast to uint32_t, -1 would become 4294967295. Only the index is
    // passed on here; the preset is not applied.
    if (preset < 0 || preset >= DSP::kCrossoverPresetCount)
        return false;
    splitterLeft.setPresetIndex(static_cast<uint32_t>(preset));
    return true;
}

void CMBCPlugin::setBandMeterPeaksForTest(int band, float inLeft, float inRight, float outLeft,
                                          float outRight) noexcept
{
    // The values are squares of samples, so 0.25 is later read as a level of 0.5.
    if (band >= 0 && band < kBandCount)
        bands[band].setMeterPeaksForTest(inLeft, inRight, outLeft, outRight);
}

void CMBCPlugin::setNameField(char* field, Norix::CProperty& property, const char* name)
{
    {
        // The lock covers the copy alone and is released before the listeners run. It is
        // recursive, so a thread that already holds it for a state call may set names too. The
        // field must have room for kNameLength bytes, and a null name leaves it as it is.
        std::lock_guard<std::recursive_mutex> lock(stateLock_);
        if (name != nullptr) // read as a name from outside, cut to the field on whole characters and cleaned
            Core::copyOutsideName(field, kNameLength, name, strlen(name));
    }
    // During a load the property is silent, and the end of the load notifies instead.
    if (property.getNotify())
        property.notifyListeners(nullptr);
}

void CMBCPlugin::setPresetName(const char* name)
{
    setNameField(presetName, presetNameProperty, name);
}

void CMBCPlugin::setBandCompPresetName(int band, const char* name)
{
    if (band >= 0 && band < kBandCount)
        setNameField(bands[band].compPresetName, bands[band].compPresetNameProperty, name);
}

void CMBCPlugin::setBandDpcPresetName(int band, const char* name)
{
    if (band >= 0 && band < kBandCount)
        setNameField(bands[band].dpcPresetName, bands[band].dpcPresetNameProperty, name);
}

// Reads and clears in one step, on the audio thread that also writes these plain floats. The band
// index must be valid. A muted or switched-off band reports zero, and its stored peaks stay as
// they are.
void CMBCPlugin::getBandMeterLevels(int band, float* left, float* right) noexcept
{
    CMBCBand& b = bands[band];
    if (b.audible.load(std::memory_order_relaxed) && !b.bandOff.load(std::memory_order_relaxed)) {
        *left = std::sqrt(b.inPeakLeft);
        *right = std::sqrt(b.inPeakRight);
        // A new measuring interval starts here, so a second reader would see only the peaks since
        // this read.
        b.inPeakLeft = 0.0f;
        b.inPeakRight = 0.0f;
    } else {
        *left = 0.0f;
        *right = 0.0f;
    }
}

float CMBCPlugin::getBandMeterPeak(int band) noexcept
{
    CMBCBand& b = bands[band];
    if (!b.audible.load(std::memory_order_relaxed) || b.bandOff.load(std::memory_order_relaxed))
        return 0.0f;
    // The stored values are squares: 0.25 on the left and 0.09 on the right give 0.5 and 0.3,
    // hence 0.5.
    const float peak = std::max(std::sqrt(b.outPeakLeft), std::sqrt(b.outPeakRight));
    b.outPeakLeft = 0.0f;
    b.outPeakRight = 0.0f;
    return peak;
}

float CMBCPlugin::getBandCompressorGain(int band) noexcept
{
    CMBCBand& b = bands[band];
    // A gain of 1 stands for no reduction, so a band that is not heard shows none.
    if (!b.audible.load(std::memory_order_relaxed) || b.bandOff.load(std::memory_order_relaxed))
        return 1.0f;
    return b.compressor.getCurrentGain();
}

float CMBCPlugin::getBandLimiterGain(int band) noexcept
{
    CMBCBand& b = bands[band];
    if (!b.audible.load(std::memory_order_relaxed) || b.bandOff.load(std::memory_order_relaxed))
        return 1.0f;
    return b.limiter.getCurrentGain();
}

// Gathers the meters for one display step. Taking it restarts the peak measurement, so two takers
// would split the peaks between them.
void CMBCPlugin::takeMeterSnapshot(MeterSnapshot& out) noexcept
{
    for (int b = 0; b < kBandCount; ++b) {
        getBandMeterLevels(b, &out.levelLeft[b], &out.levelRight[b]);
        out.peak[b] = getBandMeterPeak(b);
        out.compressorGain[b] = getBandCompressorGain(b);
        out.limiterGain[b] = getBandLimiterGain(b);
        // Unlike the levels and gains, the position is reported for muted and switched-off bands
        // too.
        out.dpcPosition[b] = bands[b].dpc.getPosition();
    }
    out.outputPeak = 0.0f;
    absoluteGain.getPeak(&out.outputPeak);
    absoluteGain.resetPeak();
    out.masterLimiterGain = masterLimiter.getCurrentGain();
}

CMBCPlugin::BenchmarkStages CMBCPlugin::getBenchmarkStages() noexcept
{
    // The list below names the four bands one by one; another band count has to stop the build
    // here.
    static_assert(kBandCount == 4);
    const auto band = [this](int b) {
        CMBCBand& x = bands[b];
        return BenchmarkBand{x.compressor, x.limiter, x.dpc, x.dpcDelay, x};
    };
    return {smoothSplitter, splitterLeft, splitterRight, masterLimiter, getSplitterType(),
            {band(0), band(1), band(2), band(3)}};
}
