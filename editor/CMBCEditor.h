// The effect's own editor: the toolkit editor that CMBCPlugin creates in its constructor (through the factory the
// plug-in library registers) and keeps for its whole life. It owns what must outlive an open window: the bitmaps
// shared by every editor of the library, the editor's own GUI-state properties (the hint readout and the per-band
// switches of some controls), nine preset managers, the mirrors of band switches of the effect, and the meter lock
// that the audio thread tries before it feeds any view. Its frame, CMBCFrame, puts the hints of the control under
// the mouse into the "READOUT" property.
//
// None of the editor's properties ('DRpp', 'C1'..'C4', 'B1'..'B4', 'D1'..'D4') is registered with the effect's
// property manager: none is part of the effect's state or of any preset.
//
// Threads: construction, destruction, open, close and the preset work run on the UI thread (the constructor on the
// thread that creates the effect). The audio thread calls feedDisplays and updateMeters; both only try the meter
// lock and return at once when it is held. close holds that lock while it drops every view pointer and releases the
// frame, so no feed can reach a view that is being destroyed. parameterChanged runs on whatever thread changes one
// of the eighteen effect parameters the editor listens to.
//
// Shared bitmaps: one table for all editors of the process, loaded by the first editor constructed and freed by
// the last one destroyed. Hosts may create and destroy instances on several threads, so the table and its count
// are guarded by a lock.
#pragma once

#include "CORE/CoreThreads.h"
#include "editor/CPresetManager.h"
#include "editor/IEditorUpdateNotifier.h"
#include "engine/IMBCEditor.h"
#include "framework/CProperty.h"
#include "framework/ParameterChangeListener.h"
#include "toolkit/CControl.h"
#include "toolkit/CVestopiaEditor.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CMBCPlugin;
class CPngBitmap;

class CMBCEditor : public Vesto::CVestopiaEditor,
                   public Norix::ParameterChangeListener,
                   public CControlListener,
                   public IMBCEditor {
public:
    static constexpr int kBandCount = 4;
    static constexpr int kWidth = 838;
    static constexpr int kHeight = 727;
    static constexpr int kReadoutTextSize = 104;
    // The meter update runs once this many milliseconds of audio have passed.
    static constexpr float kMeterIntervalMs = 25.0f;

    // The shared bitmaps, in loading order.
    enum SharedBitmap : int {
        kBackgroundBitmap,
        kSmallDialBitmap,
        kPowerButtonBitmap,
        kThresholdHandleBitmap,
        kScopeButtonsBitmap,
        kClipBitmap,
        kScopeBitmap,
        kMixDialBitmap,
        kZoomDialBitmap,
        kVerticalDipBitmap,
        kHorizontalDipBitmap,
        kSystemButtonBitmap,
        kMemoryButtonBitmap,
        kGainDialBitmap,
        kPanDialBitmap,
        kLeftVuBitmap,
        kRightVuBitmap,
        kLevelMeterBitmap,
        kCompMeterBitmap,
        kLimiterMeterBitmap,
        kDpcBackBitmap,
        kDpcButtonBitmap,
        kEnvelopeHandleBitmap,
        kArrowLeftBitmap,
        kArrowRightBitmap,
        kArrowDownBitmap,
        kArrowLeftBigBitmap,
        kArrowRightBigBitmap,
        kArrowDownBigBitmap,
        kSharedBitmapCount,
    };

    // [main] Builds everything below for effect (may be null: no listener registrations, no preset folders).
    explicit CMBCEditor(CMBCPlugin* effect);
    // [main] Closes an open editor, gives up the shared bitmaps (the last editor frees them) and leaves the
    // effect's parameters.
    ~CMBCEditor() override;

    // ---- Editor base ----
    // [UI] Under the meter lock: every view pointer cleared, then the base's close (frame and views released).
    void close() override;
    // [UI] A CMBCFrame on size, pointed at the readout property.
    CFrame* newFrame(const CViewRect& size, void* systemWindow, Vesto::CVestopiaEditor* editor) override;
    // [UI] The views of the window: the readout text emptied and the background set; then the effect's rate
    // taken and the frame marked dirty.
    void buildGUI(CFrame* frame) override;

    // ---- The effect's calls (IMBCEditor) ----
    Norix::IPluginEditor* getPluginEditor() override { return this; }
    // [main] Stores the rate for the displays.
    void setSampleRate(float rate) override;
    // [UI] Points the nine preset managers at the content root again and lets them rescan.
    void setPresetFolders() override;
    // [audio] Try the meter lock and return (the views these feed come with the editor's views).
    void feedDisplays() noexcept override;
    void updateMeters(int frames, float sampleRate) noexcept override;

    // ---- Listeners ----
    // [any] One of the eighteen effect parameters changed (the mirrors belong to the editor's data flow).
    void parameterChanged(Norix::CProperty* property) noexcept override;
    // [UI] A control built with the editor as its listener changed its value.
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
    // The update notifier (null when the plug-in library registered none) and the view that ticks it (null while
    // the editor is closed).
    IEditorUpdateNotifier* getUpdateNotifier() const { return updateNotifier.get(); }
    Vesto::CView* getUpdateNotification() const { return updateNotification; }

    // The update notifier's settings: mode 1 (installer to the desktop), product name, web id and version.
    static constexpr int kUpdateMode = 1;
    static constexpr const char* kUpdateProductName = "OXR MB COMPRESSOR";
    static constexpr const char* kUpdateWebId = "COMPRESSOR";
    static constexpr int kUpdateVersion = 0x10206;

    // [any] A shared bitmap (null while no editor exists or out of range). The bitmap stays while an editor lives.
    static CPngBitmap* getSharedBitmap(int index);
    // The archive entry of a shared bitmap (null out of range).
    static const char* getSharedBitmapName(int index);
    // [any] Number of editors alive and whether the table is loaded.
    static int getInstanceCount();
    static bool sharedBitmapsLoaded();
    // [any] How many times the table has been loaded since the library was loaded.
    static int getSharedBitmapLoads();

private:
    // Effect parameters the editor listens to, by index.
    static const int kListenedParameters[18];

    void pointPresetManagers();
    // [UI] The update notifier's views (row 22 of the build, above every other view): the notification, kept in
    // updateNotification.
    void buildUpdateNotification(CFrame* frame);

    // Views fed by the meter update and the display feed (owned by the frame; null while closed).
    Vesto::CView* bandLevelMeters[kBandCount] = {};
    Vesto::CView* bandCompMeters[kBandCount] = {};
    Vesto::CView* bandLimiterMeters[kBandCount] = {};
    Norix::CProperty readoutParameter;
    char readoutText[kReadoutTextSize] = {};
    CMBCPlugin* mbcEffect = nullptr;
    Vesto::CView* bandScopes[kBandCount] = {};
    CPresetManager presetManager;
    CPresetManager bandCompPresetManagers[kBandCount];
    CPresetManager bandDpcPresetManagers[kBandCount];
    Vesto::CView* dpcEditors[kBandCount] = {};
    Vesto::CView* bandClipLights[kBandCount] = {};
    Norix::CProperty dpcStrengthSwitches[kBandCount];
    Norix::CProperty bandMixSwitches[kBandCount];
    Norix::CProperty bandPresetSwitches[kBandCount];
    // Mirrors of the effect's band switches (written by the data flow on the changing thread).
    std::atomic<bool> bandShown[kBandCount];
    std::atomic<bool> compOn[kBandCount];
    std::atomic<bool> limiterOn[kBandCount];
    std::atomic<bool> bandOn[kBandCount];
    std::atomic<bool> dpcOn[kBandCount];
    std::atomic<int> bandCount{4};
    Vesto::CView* ratioDials[kBandCount] = {};
    std::atomic<float> sampleRate{44100.0f};
    Vesto::CView* inputMeter = nullptr;
    Vesto::CView* outputMeter = nullptr;
    Vesto::CView* multibandDisplay = nullptr;
    Vesto::CView* systemPage = nullptr;
    int meterCounter = 32000; // audio thread, under the meter lock
    int systemPageShown = 0;
    Core::Threads::CriticalSection meterLock;
    // Made by the registered factory in the constructor, destroyed (waiting for its threads) in the destructor.
    std::unique_ptr<IEditorUpdateNotifier> updateNotifier;
    // Owned by the frame; null while the editor is closed.
    Vesto::CView* updateNotification = nullptr;
};

// The editor factory the plug-in library registers (setMBCEditorFactory): a new editor for effect.
IMBCEditor* createMBCEditor(CMBCPlugin* effect);
