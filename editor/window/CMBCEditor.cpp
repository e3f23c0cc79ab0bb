/*
 * Sets up and takes down the parts of the editor that outlast its window, and keeps one counted
 * table of bitmaps for all editors. The constructor fills the mirrors, switches and preset
 * managers before it registers for parameter changes, since a change may arrive from then on. The
 * destructor closes the window first, then gives up the bitmaps, the listeners, the notifier and
 * the lock. close and clearWindow both clear the view pointers under the meter lock before the
 * views themselves go.
 */
#include "editor/window/CMBCEditor.h"

#include "editor/common/CMBCFrame.h"
#include "editor/common/EditorIds.h"
#include "editor/common/EditorLayout.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/ProductIdentity.h"
#include "framework/ResourceStore.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <cstring>
#include <mutex>

namespace {

// The archive entries of the shared bitmaps, in the order of CMBCEditor::SharedBitmap.
const char* const kSharedBitmapNames[CMBCEditor::kSharedBitmapCount] = {
    EditorLayout::kBackgroundImage.name,     EditorLayout::kSmallDialImage.name,
    EditorLayout::kPowerButtonImage.name,    EditorLayout::kThresholdHandleImage.name,
    EditorLayout::kScopeButtonsImage.name,   EditorLayout::kClipImage.name,
    EditorLayout::kScopeImage.name,          EditorLayout::kMixDialImage.name,
    EditorLayout::kZoomDialImage.name,       EditorLayout::kVerticalDipImage.name,
    EditorLayout::kHorizontalDipImage.name,  EditorLayout::kSystemButtonImage.name,
    EditorLayout::kMemoryButtonImage.name,   EditorLayout::kGainDialImage.name,
    EditorLayout::kPanDialImage.name,        EditorLayout::kLeftVuImage.name,
    EditorLayout::kRightVuImage.name,        EditorLayout::kLevelMeterImage.name,
    EditorLayout::kCompMeterImage.name,      EditorLayout::kLimiterMeterImage.name,
    EditorLayout::kDpcBackImage.name,        EditorLayout::kDpcButtonImage.name,
    EditorLayout::kEnvelopeHandleImage.name, EditorLayout::kArrowLeftImage.name,
    EditorLayout::kArrowRightImage.name,     EditorLayout::kArrowDownImage.name,
    EditorLayout::kArrowLeftBigImage.name,   EditorLayout::kArrowRightBigImage.name,
    EditorLayout::kArrowDownBigImage.name,
};

// The table shared by every editor of the library, its count, and the lock that guards both.
std::mutex g_sharedLock;
// A null background slot stands for an empty table, because the slots are filled and emptied
// together under the lock.
CPngBitmap* g_sharedBitmaps[CMBCEditor::kSharedBitmapCount] = {};
int g_instanceCount = 0;
// Never counted down: when the last editor goes and another is made, this rises from 1 to 2.
int g_loads = 0;

// [under g_sharedLock]
void loadSharedBitmaps()
{
    // The table must be empty on entry. Filling it a second time would overwrite the pointers and
    // lose the references that releaseSharedBitmaps gives up.
    Norix::openEmbeddedResourceArchive();
    for (int i = 0; i < CMBCEditor::kSharedBitmapCount; ++i)
        g_sharedBitmaps[i] = new CPngBitmap(kSharedBitmapNames[i], false);
    Norix::closeResourceArchive();
    ++g_loads;
}

// [under g_sharedLock] Each bitmap lives on while a view still holds a reference of its own.
void releaseSharedBitmaps()
{
    // Taken by reference so that the slot itself becomes null, which tells the next constructor to
    // load again.
    for (CPngBitmap*& bitmap : g_sharedBitmaps) {
        if (bitmap != nullptr)
            bitmap->forget();
        bitmap = nullptr;
    }
}

} // namespace

// "B1 Band On/Off".."B4 Band On/Off", "B1 Comp On/Off"..., "B1 Limiter"..., "B1 DPC ON"..., "SPLTR BND CNT",
// "RatioSTEPS".
const int CMBCEditor::kListenedParameters[18] = {
    MBCParam::bandId(0, MBCParam::kBandOn),    MBCParam::bandId(1, MBCParam::kBandOn),
    MBCParam::bandId(2, MBCParam::kBandOn),    MBCParam::bandId(3, MBCParam::kBandOn),
    MBCParam::bandId(0, MBCParam::kCompOn),    MBCParam::bandId(1, MBCParam::kCompOn),
    MBCParam::bandId(2, MBCParam::kCompOn),    MBCParam::bandId(3, MBCParam::kCompOn),
    MBCParam::bandId(0, MBCParam::kLimiterOn), MBCParam::bandId(1, MBCParam::kLimiterOn),
    MBCParam::bandId(2, MBCParam::kLimiterOn), MBCParam::bandId(3, MBCParam::kLimiterOn),
    MBCParam::bandId(0, MBCParam::kDpcOn),     MBCParam::bandId(1, MBCParam::kDpcOn),
    MBCParam::bandId(2, MBCParam::kDpcOn),     MBCParam::bandId(3, MBCParam::kDpcOn),
    MBCParam::kBandCount,                      MBCParam::kRatioSteps,
};

CMBCEditor::CMBCEditor(CMBCPlugin* effect) : Vesto::CVestopiaEditor(effect)
{
    // Created before anything can enter it, and destroyed as the destructor's last step because
    // close still needs it.
    meterLock.create();
    // Without a registered factory updateNotifier stays null, so its users must check for that.
    if (EditorUpdateNotifierFactory factory = getEditorUpdateNotifierFactory()) {
        EditorUpdateSettings settings;
        settings.mode = kUpdateMode;
        settings.productName = kProductUpdateName;
        settings.webId = kProductUpdateWebId;
        settings.version = kProductVersionNumber;
        settings.interfaceName =
            effect != nullptr ? static_cast<Norix::NorixOS*>(effect)->getHostInterfaceName() : nullptr;
        updateNotifier.reset(factory(settings));
    }
    // Starting values only. They are set before the listeners are registered, or they could
    // overwrite what parameterChanged has just stored.
    for (int i = 0; i < kBandCount; ++i) {
        bandShown[i] = true;
        bandOn[i] = true;
        dpcOn[i] = true;
        compOn[i] = false;
        limiterOn[i] = false;
    }
    setEditorSize(kWidth, kHeight);

    {
        // Counting and loading share one hold of the lock. If one editor goes while another comes,
        // the count either runs 1, 2, 1 and the table stays, or 1, 0, 1 and it is freed and loaded
        // again.
        std::lock_guard<std::mutex> lock(g_sharedLock);
        ++g_instanceCount;
        if (g_sharedBitmaps[kBackgroundBitmap] == nullptr)
            loadSharedBitmaps();
    }

    for (int i = 0; i < kBandCount; ++i) {
        bandPresetSwitches[i].setId(bandSwitchId('C', i));
        bandMixSwitches[i].setId(bandSwitchId('B', i));
        dpcStrengthSwitches[i].setId(bandSwitchId('D', i));
        bandPresetSwitches[i].setValue(1.0f);
        bandMixSwitches[i].setValue(1.0f);
        dpcStrengthSwitches[i].setValue(1.0f);
    }
    // Must be set before pointPresetManagers, which hands this member on to each manager.
    mbcEffect = effect;

    // The property is given the address of the member buffer, so what is later written into
    // readoutText is what it points to.
    readoutParameter.setUserData(readoutText);
    readoutParameter.setId(kReadoutId);
    readoutParameter.setKey("READOUT");
    readoutParameter.setType(Norix::CProperty::kTypeText);

    pointPresetManagers();
    bandCount = 4;

    // Registration comes last because parameterChanged may run on another thread as soon as the
    // first listener is added. An index for which the effect has no parameter is passed over.
    if (effect != nullptr)
        for (int index : kListenedParameters)
            if (Norix::CProperty* p = effect->getParameter(index))
                p->addListener(this, true);
}

CMBCEditor::~CMBCEditor()
{
    // The base's destructor cannot reach this class's close any more.
    if (getFrame() != nullptr || isOpen())
        close();
    {
        std::lock_guard<std::mutex> lock(g_sharedLock);
        if (g_instanceCount > 0)
            --g_instanceCount;
        // The table is freed only when the count has reached 0 and something was loaded, so each
        // reference is given up once.
        if (g_instanceCount == 0 && g_sharedBitmaps[kBackgroundBitmap] != nullptr)
            releaseSharedBitmaps();
    }
    // Walks the same list as the constructor. The effect and its parameters must still exist at
    // this point, otherwise the lookups would reach freed memory.
    if (mbcEffect != nullptr)
        for (int index : kListenedParameters)
            if (Norix::CProperty* p = mbcEffect->getParameter(index))
                p->removeListener(this);
    // Its views went with the frame; it waits for its check and download threads.
    updateNotifier.reset();
    meterLock.destroy();
}

// The managers count bands from 1 while the arrays count from 0, so index 0 is given band 1 and
// index 3 band 4.
void CMBCEditor::pointPresetManagers()
{
    presetManager.setEffect(mbcEffect);
    presetManager.setFolder("Presets/");
    for (int b = 0; b < kBandCount; ++b) {
        bandCompPresetManagers[b].setEffect(mbcEffect);
        bandCompPresetManagers[b].setFolder("comps/");
        bandCompPresetManagers[b].setBand(b + 1);
        bandDpcPresetManagers[b].setEffect(mbcEffect);
        bandDpcPresetManagers[b].setFolder("dpc/");
        bandDpcPresetManagers[b].setBand(b + 1);
    }
}

// ---- Editor base ----

void CMBCEditor::dropViewPointers()
{
    // Only forgets the views and deletes none, as the frame owns them. A newly kept view pointer
    // has to be added both here and in viewPointersCleared.
    for (int i = 0; i < kBandCount; ++i) {
        bandLevelMeters[i] = nullptr;
        bandCompMeters[i] = nullptr;
        bandLimiterMeters[i] = nullptr;
        ratioDials[i] = nullptr;
        bandScopes[i] = nullptr;
        dpcEditors[i] = nullptr;
        bandClipLights[i] = nullptr;
    }
    multibandDisplay = nullptr;
    systemPage = nullptr;
    inputMeter = nullptr;
    outputMeter = nullptr;
    updateNotification = nullptr;
}

void CMBCEditor::close()
{
    // Entering waits for a feed that is inside the lock. While it is held the feeds fail their try
    // and skip, so the pointers can be cleared and the views released without the audio thread
    // seeing a half-closed window.
    meterLock.enter();
    dropViewPointers();
    Vesto::CVestopiaEditor::close();
    // The readout's text pointed into the frame's hint buffer, which went with the frame.
    readoutText[0] = '\0';
    readoutParameter.setUserData(readoutText);
    meterLock.leave();
}

void CMBCEditor::clearWindow()
{
    // The same order as in close, but the frame itself stays open. Without a frame only the
    // pointers and the readout are reset.
    meterLock.enter();
    dropViewPointers();
    if (CFrame* f = getFrame())
        f->removeAll(true);
    readoutText[0] = '\0';
    readoutParameter.setUserData(readoutText);
    meterLock.leave();
}

CFrame* CMBCEditor::newFrame(const CViewRect& size, void* systemWindow, Vesto::CVestopiaEditor* editor)
{
    // The frame is given the address of a member of this editor, so it must be gone before the
    // editor is; the destructor's call to close sees to that.
    return new CMBCFrame(size, systemWindow, editor, &readoutParameter);
}

bool CMBCEditor::viewPointersCleared() const
{
    // Tests the same pointers that dropViewPointers clears. One missing here would let this return
    // true while a view is still held.
    for (int i = 0; i < kBandCount; ++i)
        if (bandLevelMeters[i] != nullptr || bandCompMeters[i] != nullptr || bandLimiterMeters[i] != nullptr ||
            ratioDials[i] != nullptr || bandScopes[i] != nullptr || dpcEditors[i] != nullptr ||
            bandClipLights[i] != nullptr)
            return false;
    return multibandDisplay == nullptr && systemPage == nullptr && inputMeter == nullptr && outputMeter == nullptr &&
           updateNotification == nullptr;
}

// ---- Accessors ----

CPresetManager* CMBCEditor::getBandCompPresetManager(int band)
{
    // A band of -1 or 4 gives null. The result points into the editor's own array, so the caller
    // must not delete it or keep it longer than the editor.
    return band >= 0 && band < kBandCount ? &bandCompPresetManagers[band] : nullptr;
}

CPresetManager* CMBCEditor::getBandDpcPresetManager(int band)
{
    return band >= 0 && band < kBandCount ? &bandDpcPresetManagers[band] : nullptr;
}

Norix::CProperty* CMBCEditor::getDpcStrengthSwitch(int band)
{
    return band >= 0 && band < kBandCount ? &dpcStrengthSwitches[band] : nullptr;
}

Norix::CProperty* CMBCEditor::getBandMixSwitch(int band)
{
    return band >= 0 && band < kBandCount ? &bandMixSwitches[band] : nullptr;
}

Norix::CProperty* CMBCEditor::getBandPresetSwitch(int band)
{
    return band >= 0 && band < kBandCount ? &bandPresetSwitches[band] : nullptr;
}

CPngBitmap* CMBCEditor::getSharedBitmap(int index)
{
    // The lock covers the lookup only, and no reference is added. A caller that needs the bitmap
    // beyond the last editor must take its own.
    std::lock_guard<std::mutex> lock(g_sharedLock);
    return index >= 0 && index < kSharedBitmapCount ? g_sharedBitmaps[index] : nullptr;
}

const char* CMBCEditor::getSharedBitmapName(int index)
{
    // Needs no lock, as the names are constant, and works with no editor alive.
    return index >= 0 && index < kSharedBitmapCount ? kSharedBitmapNames[index] : nullptr;
}

int CMBCEditor::getInstanceCount()
{
    std::lock_guard<std::mutex> lock(g_sharedLock);
    return g_instanceCount;
}

bool CMBCEditor::sharedBitmapsLoaded()
{
    std::lock_guard<std::mutex> lock(g_sharedLock);
    return g_sharedBitmaps[kBackgroundBitmap] != nullptr;
}

int CMBCEditor::getSharedBitmapLoads()
{
    std::lock_guard<std::mutex> lock(g_sharedLock);
    return g_loads;
}

IMBCEditor* createMBCEditor(CMBCPlugin* effect)
{
    // The caller owns the new editor. A null effect is accepted: the constructor then registers no
    // listeners.
    return new CMBCEditor(effect);
}
