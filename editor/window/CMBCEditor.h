// The effect's own editor: the toolkit editor that CMBCPlugin creates in its constructor (through the factory the
// plug-in library registers) and keeps for its whole life. It owns what must outlive an open window: the bitmaps
// shared by every editor of the library, the editor's own GUI-state properties (the hint readout and the per-band
// switches of some controls), nine preset managers, the mirrors of band switches of the effect, the display frame
// the audio thread feeds and the meter lock it tries first. Its frame, CMBCFrame, puts the hints of the control under
// the mouse into the "READOUT" property.
//
// None of the editor's properties ('DRpp', 'C1'..'C4', 'B1'..'B4', 'D1'..'D4') is registered with the effect's
// property manager: none is part of the effect's state or of any preset.
//
// Threads: construction, destruction, open, close and the preset work run on the UI thread (the constructor on the
// thread that creates the effect). The audio thread calls feedDisplays and updateMeters; both only try the meter
// lock, return at once when it is held, and touch no view: they copy into the display frame (CDisplayFrame, wait-free
// for them), which the idle pass hands to the views on the UI thread, where each view queues what changed. A build
// holds the lock while it sets the view pointers and empties the frame. parameterChanged runs on whatever thread
// changes one of the eighteen effect parameters the editor listens to.
//
// Shared bitmaps: one table for all editors of the process, loaded by the first editor constructed and freed by
// the last one destroyed. Hosts may create and destroy instances on several threads, so the table and its count
// are guarded by a lock.
#pragma once

#include "core/CoreThreads.h"
#include "editor/common/EditorBuildPieces.h"
#include "editor/common/EditorLayout.h"
#include "editor/common/SharedBitmaps.h"
#include "editor/presets/CPresetBrowser.h"
#include "editor/presets/CPresetManager.h"
#include "editor/window/CDisplayFrame.h"
#include "editor/window/IEditorUpdateNotifier.h"
#include "engine/effect/IMBCEditor.h"
#include "framework/CProperty.h"
#include "framework/ParameterChangeListener.h"
#include "toolkit/controls/CControl.h"
#include "toolkit/views/CUiHandOver.h"
#include "toolkit/views/CVestopiaEditor.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CAHRDisplay;
class CDualLEDVU;
class CMBCPlugin;
class CMultibandDisplay;
class CPngBitmap;
class CSysPageDisplay;
class Vesto_ClipLED;
class Vesto_MultiScope;
class Vesto_SimpleLED_VU;

namespace Vesto {
class CViewContainer;
class Vesto_AnimKnob;
} // namespace Vesto

class CMBCEditor : public Vesto::CVestopiaEditor,
                   public Norix::ParameterChangeListener,
                   public CControlListener,
                   public IMBCEditor,
                   private Vesto::CUiHandOver::Client {
public:
    static constexpr int kBandCount = 4;
    static constexpr int kWidth = 838;
    static constexpr int kHeight = 727;
    static constexpr int kReadoutTextSize = 104;
    // The meter update runs once this many milliseconds of audio have passed.
    static constexpr float kMeterIntervalMs = 25.0f;
    // The meter counter after a build: beyond any interval, so the first block updates the meters.
    static constexpr int kMeterCounterStart = 32000;

    // The shared bitmaps, in loading order (EditorBitmaps::SharedBitmap), as members of the editor.
    using SharedBitmap = EditorBitmaps::SharedBitmap;
    using enum EditorBitmaps::SharedBitmap;

    // [main thread] Builds everything below for effect (may be null: no listener registrations, no preset folders).
    explicit CMBCEditor(CMBCPlugin* effect);
    // [main thread] Closes an open editor, gives up the shared bitmaps (the last editor frees them) and leaves the
    // effect's parameters.
    ~CMBCEditor() override;

    // ---- Editor base ----
    // [UI thread] Under the meter lock: every view pointer cleared, then the base's close (frame and views released).
    void close() override;
    // [UI thread] A CMBCFrame on size, pointed at the readout property.
    CFrame* newFrame(const CViewRect& size, void* systemWindow, Vesto::CVestopiaEditor* editor) override;
    // [UI thread] Every view of the 838 x 727 window, in drawing order: the readout emptied, the background, the
    // multiband display and the hidden system page in the middle, the system button, the readout line, the input
    // and output sections, the master Dry/Wet dial, the preset name, browser and menu button, and the four band
    // panels; then the effect's rate is taken and the frame marked dirty.
    void buildGUI(CFrame* frame) override;
    // [UI thread] A "RatioSTEPS" change made on another thread reaches the ratio dials first, then what waits in the
    // display frame reaches the views (in the order the feeds wrote it); then the base's pass, which draws.
    void idle() override;
    // [UI thread] The idle pass's first step alone: what waits in the display frame to the views, which queue what
    // changed with the frame (nothing is drawn). The idle pass then finds the frame empty; a benchmark or test calls
    // it first to see what the tick will draw.
    void showDisplayFrame();
    // [UI thread] Empties the open window: the kept view pointers cleared under the meter lock, then every view removed
    // and released (the frame and its background stay). For tests that build scenes of their own on the frame.
    void clearWindow();

    // ---- Pieces of the build [UI thread] ----
    // One band panel (built in editor/bands/BandPanel.cpp): band 0..3 at column x (209 x band) with the band's
    // parameters at the band-1 id plus parameterOffset (19 x band). The views the feeds reach are kept.
    void buildBandPanel(CFrame* frame, int x, int parameterOffset, int band);
    // A 128-frame large dial at (x, y): the zoom dial strip (no readout) or the mix dial strip with its value to
    // the right.
    Vesto::Vesto_AnimKnob* addLargeDial(Vesto::CViewContainer* container, int x, int y, Norix::CProperty* parameter,
                                        Norix::CProperty* watchedParameter, bool detent, float detentValue,
                                        bool zoomStyle, Norix::CProperty* activeParameter);
    // A 24 x 23 power button at (x, y) bound to parameter, in container or (null) on the frame.
    Vesto::CControl* addPowerButton(CFrame* frame, Vesto::CViewContainer* container, int x, int y,
                                    Norix::CProperty* parameter);

    // ---- The effect's calls (IMBCEditor) ----
    Norix::IPluginEditor* getPluginEditor() override { return this; }
    // [main thread] Stores the rate for the displays.
    void setSampleRate(float rate) override;
    // [UI thread] Points the nine preset managers at the content root again and lets them rescan. The band mirrors stay
    // as they are.
    void setPresetFolders() override;
    // [audio thread] After each block, while the window is open: the block's samples for the band scopes, the LED
    // meters and the spectra copied into the display frame, under a try of the meter lock (skipped when it is held).
    // The next idle pass hands them to the views.
    void feedDisplays() noexcept override;
    // [audio thread] After each block, at most every 25 ms of audio: the meter reading (band meters, clip lights, the
    // system page's meters, DPC play positions, the multiband display's band levels) copied into the display frame,
    // under a try of the meter lock. The next idle pass hands it to the views.
    void updateMeters(int frames, float sampleRate) noexcept override;

    // ---- Listeners ----
    // [any thread] One of the eighteen effect parameters changed: the band mirrors (atomics), the band count, the DPC
    // strength switches ('D1'..'D4', whose dials follow them by the toolkit's rule for other threads), and
    // "RatioSTEPS" (the ratio dials' stepping, applied on the UI thread, and the four ratios re-notified).
    void parameterChanged(Norix::CProperty* property) noexcept override;
    // [UI thread] The system button ('SYSP') switches between the multiband display and the system page.
    void valueChanged(Vesto::CControl* control) override;

    // ---- What the views and tests read ----
    CMBCPlugin* getMBCPlugin() const { return mbcEffect; }
    Norix::CProperty* getReadoutParameter() { return &readoutParameter; }
    CPresetManager* getPresetManager() { return &presetManager; }
    // band 0..3; null outside.
    CPresetManager* getBandCompPresetManager(int band);
    CPresetManager* getBandDpcPresetManager(int band);
    Norix::CProperty* getDpcStrengthSwitch(int band);
    Norix::CProperty* getBandMixSwitch(int band);
    Norix::CProperty* getBandPresetSwitch(int band);
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    // True when no view pointer is held (as after close).
    bool viewPointersCleared() const;
    Core::Threads::CriticalSection& getMeterLock() { return meterLock; }
    // The display frame: the feeds push into it on the audio thread (under a try of the meter lock), the idle pass
    // takes from it on the UI thread (see CDisplayFrame for each call's thread).
    CDisplayFrame& getDisplayFrame() { return displayFrame; }
    // The update notifier (null when the plug-in library registered none) and the view that ticks it (null while
    // the editor is closed).
    IEditorUpdateNotifier* getUpdateNotifier() const { return updateNotifier.get(); }
    Vesto::CView* getUpdateNotification() const { return updateNotification; }

    // The update notifier's mode: 1, the installer to the desktop (its product name, web id and version are the
    // product's, framework/ProductIdentity.h).
    static constexpr int kUpdateMode = 1;
    // The mirrors (band 0..3).
    bool isBandShown(int band) const { return validBand(band) && bandShown[band].load(); }
    bool isBandOn(int band) const { return validBand(band) && bandOn[band].load(); }
    bool isCompOn(int band) const { return validBand(band) && compOn[band].load(); }
    bool isLimiterOn(int band) const { return validBand(band) && limiterOn[band].load(); }
    bool isDpcOn(int band) const { return validBand(band) && dpcOn[band].load(); }
    int getBandCount() const { return bandCount.load(); }
    bool isSystemPageShown() const { return systemPageShown != 0; }
    int getMeterCounter() const { return meterCounter; }
    // [UI thread] The kept views (null while closed).
    CSysPageDisplay* getSystemPage() const { return systemPage; }
    CMultibandDisplay* getMultibandDisplay() const { return multibandDisplay; }
    CDualLEDVU* getInputMeter() const { return inputMeter; }
    CDualLEDVU* getOutputMeter() const { return outputMeter; }
    Vesto_SimpleLED_VU* getBandLevelMeter(int band) const { return validBand(band) ? bandLevelMeters[band] : nullptr; }
    Vesto_SimpleLED_VU* getBandCompMeter(int band) const { return validBand(band) ? bandCompMeters[band] : nullptr; }
    Vesto_SimpleLED_VU* getBandLimiterMeter(int band) const
    {
        return validBand(band) ? bandLimiterMeters[band] : nullptr;
    }
    Vesto_MultiScope* getBandScope(int band) const { return validBand(band) ? bandScopes[band] : nullptr; }
    CAHRDisplay* getDpcEditor(int band) const { return validBand(band) ? dpcEditors[band] : nullptr; }
    Vesto_ClipLED* getBandClipLight(int band) const { return validBand(band) ? bandClipLights[band] : nullptr; }
    Vesto::Vesto_AnimKnob* getRatioDial(int band) const { return validBand(band) ? ratioDials[band] : nullptr; }

    // [any thread] A shared bitmap (null while no editor exists or out of range). The bitmap stays while an editor
    // lives.
    static CPngBitmap* getSharedBitmap(int index);
    // The archive entry of a shared bitmap (null out of range).
    static const char* getSharedBitmapName(int index);
    // [any thread] Number of editors alive and whether the table is loaded.
    static int getInstanceCount();
    static bool sharedBitmapsLoaded();
    // [any thread] How many times the table has been loaded since the library was loaded.
    static int getSharedBitmapLoads();

private:
    // Effect parameters the editor listens to, by index.
    static const int kListenedParameters[18];

    static bool validBand(int band) { return band >= 0 && band < kBandCount; }
    void pointPresetManagers();
    // [UI thread, under the meter lock] Every kept view pointer := null.
    void dropViewPointers();
    // The effect's parameter of id (null without an effect).
    Norix::CProperty* effectParameter(int id) const;
    // [any thread] Each band's 'Dn' := band shown, on and its DPC on.
    void updateDpcStrengthSwitches() noexcept;
    // [UI thread] The ratio dials take the stepping "RatioSTEPS" asked for last.
    void applyRatioStepping();
    // [UI thread] One block or meter reading to the views.
    void showBlock(const CDisplayFrame::Block& block);
    void showMeters(const CDisplayFrame::Meters& reading);
    // The ratio stepping's hand-over: the dials take "RatioSTEPS" on the UI thread (the idle pass polls it).
    void applyHandedOver(Norix::CProperty*) override { applyRatioStepping(); }
    void applyAllHandedOver() override { applyRatioStepping(); }
    void handOverMarked() noexcept override {}
    // [UI thread] What the builds make their views with: this editor and the shared bitmaps.
    EditorBuild::Kit buildKit();
    // [UI thread] The views of the window outside the band panels.
    void buildMainWindow(CFrame* frame);
    // [UI thread] Row 22 of the build, above every other view: the update notifier's views, their notification kept in
    // updateNotification.
    void buildUpdateNotification(CFrame* frame);

    // Views fed by the meter update and the display feed (owned by the frame; null while closed). Written on the
    // UI thread while it holds the meter lock (build, close); read by the feeds under it.
    Vesto_SimpleLED_VU* bandLevelMeters[kBandCount] = {};
    Vesto_SimpleLED_VU* bandCompMeters[kBandCount] = {};
    Vesto_SimpleLED_VU* bandLimiterMeters[kBandCount] = {};
    Norix::CProperty readoutParameter;
    char readoutText[kReadoutTextSize] = {};
    CMBCPlugin* mbcEffect = nullptr;
    Vesto_MultiScope* bandScopes[kBandCount] = {};
    CPresetManager presetManager;
    CPresetManager bandCompPresetManagers[kBandCount];
    CPresetManager bandDpcPresetManagers[kBandCount];
    CAHRDisplay* dpcEditors[kBandCount] = {};
    Vesto_ClipLED* bandClipLights[kBandCount] = {};
    Norix::CProperty dpcStrengthSwitches[kBandCount];
    Norix::CProperty bandMixSwitches[kBandCount];
    Norix::CProperty bandPresetSwitches[kBandCount];
    // Mirrors of the effect's band switches (written by parameterChanged on the changing thread).
    std::atomic<bool> bandShown[kBandCount];
    std::atomic<bool> compOn[kBandCount];
    std::atomic<bool> limiterOn[kBandCount];
    std::atomic<bool> bandOn[kBandCount];
    std::atomic<bool> dpcOn[kBandCount];
    std::atomic<int> bandCount{4};
    Vesto::Vesto_AnimKnob* ratioDials[kBandCount] = {};
    // "RatioSTEPS" as last notified; its hand-over belongs to the UI the window opens in (buildGUI).
    std::atomic<bool> ratioStepped{false};
    Vesto::CUiHandOver ratioHandOver{*this};
    std::atomic<float> sampleRate{44100.0f};
    CDualLEDVU* inputMeter = nullptr;
    CDualLEDVU* outputMeter = nullptr;
    CMultibandDisplay* multibandDisplay = nullptr;
    bool mainDisplayFed = false; // [UI thread] a meter reading reached the main display in this idle pass
    CSysPageDisplay* systemPage = nullptr;
    int meterCounter = kMeterCounterStart; // audio thread, under the meter lock
    int systemPageShown = 0;  // UI thread
    Core::Threads::CriticalSection meterLock;
    // What the feeds hand to the views (written by the audio thread, taken by the idle pass).
    CDisplayFrame displayFrame;
    // Made by the registered factory in the constructor, destroyed (waiting for its threads) in the destructor.
    std::unique_ptr<IEditorUpdateNotifier> updateNotifier;
    // Owned by the frame; null while the editor is closed.
    Vesto::CView* updateNotification = nullptr;
};

// The editor factory the plug-in library registers (setMBCEditorFactory): a new editor for effect.
IMBCEditor* createMBCEditor(CMBCPlugin* effect);
