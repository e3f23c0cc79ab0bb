// The effect: a four-band mastering compressor on the plug-in base. It owns the whole signal path (input stage,
// band splitters, four band blocks, master dry/wet, output stage, master limiter, absolute gain, latency and
// alignment delays), the 104 parameters built from MBCParamTable, the state chunk container and its editor.
//
// Latency: the host is told int(rate x 12.5 / 1000) samples at every rate. The band compressors' lookahead, the
// band limiters' and the master limiter's lookahead and the compensation delay are laid out in whole samples so
// that their sum is exactly that figure at every lookahead; while bypassed the input is delayed by the same figure.
//
// Switches while audio runs: "Comp On/Off" and the limiters' switches crossfade inside their processors; a
// setting that keeps a delay's length keeps its contents. Changes of the signal path itself (band count, splitter
// type, lookahead) cannot be made seamless; the output fades out over a few milliseconds to silence at the very
// samples where the change arrives and fades back in (see CStructureFade). A new lookahead is taken up by the
// audio thread: the compressors switch at a block start, and the compensation delay switches when the output
// reaches that point, so that the total delay never changes.
//
// A stream starts in its settings: a new effect, and one that is resumed or reset (its running state cleared),
// takes every value given before its first block (or at its first sample) from the first sample on: the
// smoothers, the compressors' smoothed settings, the crossovers and the crossfades start at their targets. Changes
// while the stream runs glide as ever. A resumed or reset effect renders as a new one given the same settings:
// nothing of the audio before reaches the audio after (compressor and limiter envelopes, detector windows, safety
// followers and release times, crossovers and their glide grid, delays, the DPC patterns' positions). Inside a
// running stream the narrower clears stay: a band count or splitter type clears the crossovers only, a new
// lookahead keeps the delays' history.
//
// Threads: process runs on the audio thread and takes no lock. Parameter reactions run on whatever thread sets a
// property: they store atomics and smoother targets and post requests (band resets, delay clears) that the audio
// thread takes at the start of its next block; lengths of delay lines change only within memory reserved when
// the sample rate is set. Sample rate and block size are set by hosts while processing is stopped; a host block
// longer than the block size is processed in sub-blocks, so the audio thread never allocates. State calls
// (getChunk, setChunk and the editor's preset chunks) are serialised by a lock of their own (never taken by the
// audio thread).
//
// Members are the effect's own. Others read them through const getters; the editor takes its meter values in one
// snapshot on the audio thread and reads the display buffers through views. Nothing outside writes into a band or
// a splitter: writes go through properties, the calls of the editor and of set-up below, and the benchmarks' own
// way in, each saying whom it is for.
#pragma once

#include "dsp/CGainBalanceSmoother.h"
#include "dsp/CGainSmoother.h"
#include "dsp/CSimpleStereoDelay.h"
#include "engine/crossover/CBandSplitter.h"
#include "engine/effect/CMBCBand.h"
#include "engine/effect/CPresetNameProperty.h"
#include "engine/dynamics/CPeakLimiter.h"
#include "engine/crossover/CSmoothBandSplitter.h"
#include "engine/effect/CStructureFade.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CPresetChunk.h"
#include "framework/CPropertyManager.h"
#include "framework/CRequest.h"
#include "framework/CProperty.h"
#include "framework/CStereoBuffer.h"
#include "framework/NorixOS.h"

#include <array>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace Norix {
class NorixCallback;
} // namespace Norix

class IMBCEditor;

// Value texts installed on properties: release times ("Auto" up to 1 ms) and the DPC pattern speed.
void releaseValueText(float value, char* text, size_t capacity, bool withUnit);
void dpcSpeedValueText(float value, char* text, size_t capacity, bool withUnit);

class CMBCPlugin : public Norix::NorixOS {
public:
    static constexpr int kBandCount = 4;
    static constexpr int kNameLength = 40;         // preset-name fields, terminator included
    static constexpr float kLookaheadBudgetMs = 7.5f;
    static constexpr float kLatencyMs = 12.5f;
    static constexpr float kLimiterLookaheadMs = 2.5f;
    static constexpr int kDefaultBlockSize = 512;
    static constexpr float kBypassFadeMs = 10.0f;  // crossfade of the bypass switch
    // Fade-out and fade-in around a change of the signal path.
    static constexpr float kStructureFadeOutMs = 5.0f;
    static constexpr float kStructureFadeInMs = 10.0f;

    // What getChunkFor writes.
    enum ChunkMode : int {
        kChunkWholeState = 0,  // everything the host stores
        kChunkWholePreset = 1, // whole preset without the system data
        kChunkBandComp = 2,    // one band's compressor settings
        kChunkBandDpc = 3,     // one band's DPC settings
    };

    // [main thread] Builds the effect (parameters, DSP, editor when a factory is registered) and applies the
    // built-in init preset.
    explicit CMBCPlugin(Norix::NorixCallback* host);
    ~CMBCPlugin() override;

    // ---- Plug-in base ----
    void parameterChanged(Norix::CProperty* property) noexcept override; // [any thread]
    Norix::CProperty* getParameterByKey(const char* key) override;       // [any thread]
    Norix::CProperty* getParameter(int index) override;                  // [any thread]
    Norix::CProperty* getParameterById(int id) override;                 // [any thread]
    Norix::CProperty* getHostParameter(int index) override;              // [any thread]
    int getParameterCount() override;                                    // [any thread] 104
    int getHostParameterCount() override;                                // [any thread] 84
    // [audio thread] One block from the first input bus to the first output bus.
    void process(Norix::CProcessContext* context) noexcept override;
    // [main thread, processing stopped] New rate: latency reported again, every stage and delay laid out anew.
    void setSampleRate(float rate) override;
    // [main thread, processing stopped] Block buffers for blocks of frames samples; sizes below 1 are refused.
    void setBlockSize(int frames) override;
    // [main thread] The whole state, whatever any editor call is doing. *data belongs to the effect until the
    // next getChunk.
    int getChunk(void** data) override;
    // [main thread] Restores the whole effect from a state or whole-preset chunk; a chunk that does not load
    // changes nothing.
    void setChunk(const void* data, int size) override;
    // [main thread] Program and bank chunks load alike (one state); false when the chunk does not load, the
    // state then unchanged.
    bool loadState(const void* data, int size, bool isPreset) override;
    // [any thread] Band rows name their band, so no two host titles are the same (kMBCTitleLength at most).
    void copyHostParameterTitle(Norix::CProperty* property, char* out, size_t capacity) override;
    // [main thread, and the audio thread for a reset inside a block] The stream starts afresh at the next block:
    // every stage runs as a new effect's with the present settings (delays, buffers, splitters, compressors,
    // limiters and the DPC patterns cleared), and that block starts with every smoother and glide at its target.
    // Both post requests only; a resume while audio runs takes effect at a block start.
    void resume() override;
    void suspend() override;
    // [main thread] Bracket a state load: notifications are held back and given once at endLoad.
    void beginLoad() override;
    void endLoad() override;
    // [any thread] Bypass crossfades within kBypassFadeMs between the processed output and the input delayed by
    // the latency; the band chain keeps running, so neither direction leaves a gap.
    void setBypass(bool on) override;
    bool getBypass() override;

    // [any thread] The parameter reactions.
    virtual void onParameterChanged(Norix::CProperty* property) noexcept;

    // ---- Calls of the editor ----
    // [UI thread] Mute/solo result per band.
    void setAudibleBands(bool b1, bool b2, bool b3, bool b4);
    // [UI thread] The multiband display's mute, user mute and solo flags, kBandCount each (see getMuteFlags).
    void setMuteSoloFlags(const bool mute[kBandCount], const bool userMute[kBandCount], const bool solo[kBandCount]);
    // [UI thread] A crossover row from the crossover display: every splitter holds its split ranges open while the
    // band count (when count > 0) and the row of preset go in (on the main splitter, or on all three), so that no
    // split is clamped against the splits it replaces; the main splitter limits them once at the end.
    void applyCrossoverPreset(int preset, int count, bool allSplitters);
    // [any thread] Step 0..3 of band 0..3's DPC pattern, as the DPC editor sets it and set-up outside the editor
    // (preset building, tests) does (each value an atomic the audio thread reads); false (nothing changed) for a bad
    // band or step or a value that is not finite.
    bool setDpcStep(int band, int step, float level, float curve, float end) noexcept;
    // [any thread] The output gain property of band 0..3 (linked to the main splitter); null outside.
    Norix::CProperty* getBandGainProperty(int band) noexcept;
    // [any thread] Band 0..3's own properties, null outside: "dpcSPD" (the DPC pattern speed) and the compressor's
    // and the DPC's preset names that the editor's text fields show and edit.
    Norix::CProperty* getBandDpcSpeedProperty(int band) noexcept;
    Norix::CProperty* getBandCompPresetNameProperty(int band) noexcept;
    Norix::CProperty* getBandDpcPresetNameProperty(int band) noexcept;
    // [UI thread] Preset names (null keeps the text but still notifies); read as every preset name from outside
    // (Core::copyOutsideName: a name in the Windows code page becomes UTF-8), cut to the 40-byte fields (never
    // inside a character) and cleaned, as the names a chunk brings are.
    void setPresetName(const char* name);
    void setBandCompPresetName(int band, const char* name); // band 0..3
    void setBandDpcPresetName(int band, const char* name);  // band 0..3
    // [audio thread] Meter getters for band 0..3 (the caller keeps to that range).
    void getBandMeterLevels(int band, float* left, float* right) noexcept;
    float getBandMeterPeak(int band) noexcept;
    float getBandCompressorGain(int band) noexcept;
    float getBandLimiterGain(int band) noexcept;
    // [UI thread] Preset chunks of the editor's preset managers: mode (ChunkMode) and band (-1 all bands, 1 to 4
    // one band) are arguments, never shared state, so a host save running at the same time still stores the
    // whole state. *data belongs to the effect until the next getChunkFor.
    int getChunkFor(int mode, int band, void** data);
    // [UI thread] The editor's load: applies a chunk to band 1..4 (that band's values alone), or to the whole effect
    // for -1. The host hears of the values it changes as of the editor's own edits. False (nothing changed) when the
    // chunk does not load.
    bool setChunkFor(int band, const void* data, int size);
    // [UI thread] The content root of the preset browser, found on the first call and cached: the folder chosen on
    // the system page, else the default, searched for again (a default remembered earlier is no choice).
    const char* getPresetFolder();
    // [main thread] The content root an effect created now would take, '\\'-separated with a final '\\', without
    // remembering it for the user as getPresetFolder does.
    static std::string findPresetFolder();
    // [any thread] True when a file's name is a preset's, as the preset browser lists files and the search for a
    // content root that holds presets counts them: ".fxp" in any letter case anywhere in it ("x.fxp.bak" too).
    static bool isPresetFileName(const char* name);
    // [UI thread] New content root, remembered in the registry; the editor's preset managers follow it.
    void setPresetFolder(const char* folder);
    // [UI thread] The editor's load of the built-in init preset (see setChunkFor); false (nothing changed) when the
    // library carries none.
    bool loadInitPreset();
    // [UI thread] Writes the support file (settings, system and host) to the desktop and confirms it in a message
    // box; a failed write is reported in the box instead and gives false. An empty desktop path gives false and
    // no box.
    bool writeSupportFile();

    // [any thread] The lookahead of the band compressors in ms (0.5 to 7.5); with force the layout is recomputed
    // even for an unchanged value. Only lengths within reserved memory change; the audio thread takes them up at
    // its next block.
    void setLookahead(float ms, bool force);
    // [any thread] The latency for a rate: int(rate x 12.5 / 1000).
    static int latencyForRate(float rate) noexcept;
    // [any thread] Samples of the compensation delay for the lookahead set last (the audio thread switches to
    // them when the output reaches the new lookahead).
    int getCompensationSamples() const noexcept { return compensationSamples_.load(std::memory_order_relaxed); }
    // [audio thread] Fade-out and fade-in lengths, in samples, around a change of the signal path.
    int getStructureFadeOutSamples() const noexcept { return structureFade_.getFadeOutLength(); }
    int getStructureFadeInSamples() const noexcept { return structureFade_.getFadeInLength(); }
    float getLookaheadMs() const noexcept { return lookaheadMs.load(std::memory_order_relaxed); }
    IMBCEditor* getMBCEditor() const noexcept { return editor; }
    // [any thread] An editor exists and its window is open.
    bool isEditorOpen() const noexcept;

    // ---- Readers ----
    // [any thread] Settings as the reactions left them.
    float getCompensationMs() const noexcept { return compensationMs.load(std::memory_order_relaxed); }
    int getSplitterType() const noexcept { return splitterType.load(std::memory_order_relaxed); }
    float getMasterDryTarget() const noexcept { return masterDryTarget.load(std::memory_order_relaxed); }
    // [any thread] A state load is under way (between beginLoad and endLoad).
    bool isLoading() const noexcept { return loading.load(std::memory_order_relaxed); }
    // [any thread] Frames of the last block processed (the length of the display views).
    int getLastBlockFrames() const noexcept { return lastBlockFrames.load(std::memory_order_relaxed); }
    // [any thread] The effect's properties.
    Norix::CPropertyManager* getPropertyManager() const noexcept { return propertyManager; }
    // [UI thread] The whole preset's name (kNameLength bytes, terminated) and its property "PRESETNAME".
    const char* getPresetName() const noexcept { return presetName; }
    Norix::CProperty& getPresetNameProperty() noexcept { return presetNameProperty; }
    const Norix::CProperty& getPresetNameProperty() const noexcept { return presetNameProperty; }
    // Band 0..3 (the caller keeps to that range); see CMBCBand for what may be read from which thread.
    const CMBCBand& getBand(int band) const noexcept { return bands[band]; }
    // [main thread] The signal path's processors, for their settings (their running state belongs to the audio
    // thread).
    const DSP::CPeakLimiter& getMasterLimiter() const noexcept { return masterLimiter; }
    const DSP::CSmoothBandSplitter& getSmoothSplitter() const noexcept { return smoothSplitter; }
    const DSP::CBandSplitter& getSplitterLeft() const noexcept { return splitterLeft; }
    // [main thread, before other threads use it] The main splitter, to hold its placings at set points in tests.
    DSP::CBandSplitter& getSplitterLeft() noexcept { return splitterLeft; }
    const DSP::CBandSplitter& getSplitterRight() const noexcept { return splitterRight; }
    const DSP::DELAY::CSimpleStereoDelay& getDisplayDelay() const noexcept { return displayDelay; }
    // A point where a test may hold the thread that builds a state or preset chunk: called with the name of each
    // parameter record just before the record is written, after every value the chunk holds has been read.
    using RecordHook = void (*)(void* context, const char* record) noexcept;
    // [main thread, before other threads use it] Null: none (as in the effect).
    void setRecordHook(RecordHook hook, void* context)
    {
        recordHook_ = hook;
        recordHookContext_ = context;
    }

    // ---- Set-up outside the editor (preset building, benchmarks, tests) ----
    // [main thread] Band 0..3's DPC pattern speed (0 "1/16", 1 "1/8", 2 "1/4") into its pattern and its property
    // "dpcSPD", as a state load leaves them; false (nothing changed) for a bad band or speed.
    bool setDpcNoteLength(int band, int length);
    // [main thread] Row 0..9 of the crossover presets on the main splitter, as a preset applies it: its band count
    // and splits go in through their properties and the row is remembered (the state stores it). False (nothing
    // changed) for another row.
    bool setCrossoverPreset(int preset);
    // [main thread] Remembers row 0..9 of the crossover presets without applying it; false (nothing changed) for
    // another row.
    bool setCrossoverPresetIndex(int preset);
    // [audio thread] Band 0..3's meter peaks (sample squares) as a block would leave them, for tests of the meter
    // getters; nothing for another band.
    void setBandMeterPeaksForTest(int band, float inLeft, float inRight, float outLeft, float outRight) noexcept;

    // [UI thread] The multiband display's mute and solo state, kBandCount flags each, kept here so that it
    // outlives the editor (written by setMuteSoloFlags). False at construction; the effect itself neither reads nor
    // writes them (the display turns them into setAudibleBands).
    const bool* getSoloFlags() const noexcept { return soloFlags; }
    const bool* getMuteFlags() const noexcept { return muteFlags; }
    const bool* getUserMuteFlags() const noexcept { return userMuteFlags; }

    // ---- The editor's feeds (audio thread, under the editor's meter try-lock) ----
    // What the meters show, taken at once: reading it resets the peaks it reports, as the meter getters do.
    struct MeterSnapshot {
        float levelLeft[kBandCount];      // band input levels (getBandMeterLevels)
        float levelRight[kBandCount];
        float peak[kBandCount];           // band output peaks (getBandMeterPeak)
        float compressorGain[kBandCount]; // getBandCompressorGain
        float limiterGain[kBandCount];    // getBandLimiterGain
        float dpcPosition[kBandCount];    // play position of each band's DPC pattern
        float outputPeak;                 // largest output magnitude after the absolute gain
        float masterLimiterGain;
    };
    // [audio thread] Fills out (fixed size, nothing allocated) and resets the peaks it read.
    void takeMeterSnapshot(MeterSnapshot& out) noexcept;
    // [audio thread] The input (aligned with the output) and the output of the last block for the displays,
    // getLastBlockFrames samples; the views stay valid until the next block-size change.
    const Norix::CStereoBuffer& getInputDisplay() const noexcept { return inputDisplay; }
    const Norix::CStereoBuffer& getOutputDisplay() const noexcept { return outputDisplay; }

    // ---- For benchmarks only ----
    // [main thread, processing stopped] The effect's own stages, so that a benchmark can time them one by one on
    // the effect's settings. Never to be driven while the effect processes.
    struct BenchmarkBand {
        DSP::CBandCompressor& compressor;
        DSP::CPeakLimiter& limiter;
        DSP::CDpcPattern& dpc;
        DSP::DELAY::CSimpleMonoDelay& dpcDelay;
        CMBCBand& band; // for requestRestart
    };
    struct BenchmarkStages {
        DSP::CSmoothBandSplitter& smoothSplitter;
        DSP::CBandSplitter& splitterLeft;
        DSP::CBandSplitter& splitterRight;
        DSP::CPeakLimiter& masterLimiter;
        int splitterType;
        BenchmarkBand bands[kBandCount];
    };
    BenchmarkStages getBenchmarkStages() noexcept;

private:
    // Settings and signal path.
    std::atomic<float> compensationMs{0.0f};  // 7.5 minus lookaheadMs
    std::atomic<float> lookaheadMs{-1.0f};    // -1 until the first setLookahead
    DSP::DELAY::CSimpleStereoDelay compensationDelay;
    bool transportPlaying = false;            // audio thread
    Norix::CPropertyManager* propertyManager = nullptr;
    Norix::CStereoBuffer inputDisplay;        // input for the displays, aligned with the output
    Norix::CStereoBuffer outputDisplay;       // output for the displays
    DSP::CPeakLimiter masterLimiter;
    std::atomic<int> bandCount{4};
    float* bandLeft[kBandCount] = {};         // views of each band's buffer
    float* bandRight[kBandCount] = {};
    DSP::CSmoothBandSplitter smoothSplitter;  // splitter types 0 to 4
    DSP::CBandSplitter splitterLeft;          // splitter types 5 and 6, one per channel
    DSP::CBandSplitter splitterRight;
    std::atomic<int> splitterType{0};
    IMBCEditor* editor = nullptr;             // the base owns it (as its plug-in editor)
    std::atomic<int> lastBlockFrames{0};
    std::atomic<float> masterDryTarget{0.0f};
    float masterDryCurrent = 0.0f;            // audio thread
    DSP::DELAY::CSimpleStereoDelay displayDelay;
    DSP::DELAY::CSimpleStereoDelay latencyDelay;
    DSP::CGainSmoother absoluteGain;
    DSP::CGainBalanceSmoother inputStage;
    DSP::CGainBalanceSmoother outputStage;
    Norix::CPresetChunk presetChunk;          // the host's state chunk
    CPresetNameProperty presetNameProperty;   // "PRESETNAME"
    char presetName[kNameLength] = {};
    std::atomic<bool> loading{false};
    std::string contentRoot;
    CMBCBand bands[kBandCount];
    // The multiband display's mute and solo state per band, kept here so that it outlives the editor. False at
    // construction; the effect itself neither reads nor writes them (the display turns them into
    // setAudibleBands). [UI thread]
    bool soloFlags[kBandCount] = {};
    bool muteFlags[kBandCount] = {};
    bool userMuteFlags[kBandCount] = {};

    // Processing.
    void restartStream() noexcept;
    void processSubBlock(Norix::CProcessContext* context, int offset, int frames) noexcept;
    void takeRequests() noexcept;
    void settleAtTargets() noexcept;
    static float bandGainTarget(const CMBCBand& band) noexcept;
    void processDpc(int frames, double samplePos, double ppqPos, float tempo) noexcept;
    void processBands(int frames, bool displaysOpen) noexcept;
    void finishOutput(float* outL, float* outR, int frames) noexcept;
    void takeLayout() noexcept;
    void compensate(Norix::CStereoBuffer& out, int frames) noexcept;
    void noteSplitChanges(int type) noexcept;

    // Layout of the lookahead budget.
    void configureLimiters();
    void updateDelayLayout();
    void setDpcDelay(CMBCBand& band);

    // Reactions.
    void onBandParameterChanged(int band, int row, Norix::CProperty* property) noexcept;
    void setSplitterBandCounts(int count) noexcept;

    // State.
    int buildChunk(Norix::CPresetChunk& chunk, int mode, int band, void** data);
    // Who loads a chunk: the host (or the effect itself as it is made), or the editor, whose loads reach the host as
    // its own edits do (Norix::NorixCallback::beginEditorLoad).
    enum class LoadBy { Host, Editor };
    bool applyChunk(Norix::CPresetChunk& owner, int band, const void* data, int size, LoadBy by);
    bool applyInitPreset(LoadBy by);
    // Bracket the load of band 0..3's preset: only that band's values are held back and given at the end, so what
    // the rest of the effect remembers (the splits' own values above all) stays as it was.
    void beginBandLoad(int band);
    void endBandLoad(int band);
    // Band 0..3's properties a band's preset sets: its rows, its DPC pattern speed and its two preset names.
    using BandLoadProperties = std::array<Norix::CProperty*, MBCParam::kBandRowCount + 3>;
    BandLoadProperties bandLoadProperties(int band);
    void applyWholeChunk(Norix::CPresetChunk& chunk, const char* loadedName);
    void applyBandChunk(Norix::CPresetChunk& chunk, int band, const char* loadedName);
    void loadPattern(Norix::CPresetChunk& chunk, int bandIndex, const char* subChunk, int bandNumber);
    // The value and range of every parameter, read once for a chunk before any of its records is written (a value
    // that two records hold is the same in both), with the main splitter's wishes: the splits' values and ranges
    // are those of the reading the wishes come from.
    std::vector<Norix::CPropertyManager::Reading> readParameters(DSP::SplitWishes& wishes) const;
    // The group of parameters firstId..lastId, written from readings.
    void addParameterChunk(Norix::CPresetChunk& chunk, const char* name, int firstId, int lastId,
                           const std::vector<Norix::CPropertyManager::Reading>& readings);
    // The main splitter's wishes, when they say more than the split values do.
    void addSplitWishes(Norix::CPresetChunk& chunk, const DSP::SplitWishes& wishes);
    void loadParameterChunk(Norix::CPresetChunk& chunk, const char* name, int band);
    void setNameField(char* field, Norix::CProperty& property, const char* name);
    bool setBlockBuffers(int frames);

    // The editor's own chunk container (the host's is presetChunk) and the lock of every state call.
    Norix::CPresetChunk editorChunk_;
    std::recursive_mutex stateLock_;
    // Where a test holds the thread that builds a chunk (setRecordHook).
    RecordHook recordHook_ = nullptr;
    void* recordHookContext_ = nullptr;

    // Settings laid out from the rate and the lookahead.
    std::atomic<int> compensationSamples_{0};
    std::atomic<bool> bypass_{false};

    // Working buffers (block size): the input after the input stage, and the input delayed for bypass.
    Norix::CStereoBuffer work_;
    Norix::CStereoBuffer bypassSignal_;

    // Requests to the audio thread: clear the effect's delays and displays; take up a new lookahead layout.
    Norix::CRequest clearRequest_;
    Norix::CRequest layoutRequest_;

    // Running state (audio thread).
    float bypassMix_ = 0.0f;        // 0 processed, 1 bypassed
    int64_t streamPosition_ = 0;    // output samples since construction
    bool running_ = false;          // a block has run since the last clear: changes are faded, not cut
    CStructureFade structureFade_;
    int splitType_ = -1;            // splitter type of the last block
    uint32_t splitVersion_ = 0;     // the splitters' structure version after the last block
    int compensationInUse_ = 0;     // length of the compensation delay now
    int64_t compensationSwitchAt_ = -1; // stream position of a pending switch of the compensation delay
    int compensationSwitchTo_ = 0;
};
