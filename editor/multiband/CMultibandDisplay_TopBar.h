// The multiband display's top bar: five items on a background image.
//   0 the crossover preset of the effect's main splitter: a menu of presets 1 to 9;
//   1 the splitter type (parameter 12): a menu "Filter 12dB" .. "Simple 6dB";
//   2 the band count (parameter 0): a menu "1 Band" .. "4 Bands", which also applies the count's default crossover
//     preset to all three splitters of the effect;
//   3 the "Input FFT" switch (parameter 99);
//   4 the mute indicator: lit while some band is silenced; pressing it resets every mute and solo.
// Items 1 to 4 are buttons of a two-frame image (dark above, lit below); a pressed item brightens and a released
// one darkens by 15 per redraw, the bar keeping itself dirty until every fade has ended.
//
// A change of the band count (from the menu or from elsewhere) resets mute and solo and sends every band audible;
// a notification that keeps the count does not.
//
// Threads: a view of the UI thread. Parameter notifications from other threads reach it through its hand-over
// (CUiHandOver), which applies them on the UI thread at the next idle pass, so the reset (and
// CMBCPlugin::setAudibleBands) only ever runs there.
#pragma once

#include "framework/ParameterChangeListener.h"
#include "toolkit/views/CUiHandOver.h"
#include "toolkit/views/CView.h"

#include <cstdint>

class CMBCPlugin;
class CMultibandDisplay;
class CPngBitmap;

namespace Vesto {
class COptionMenu;
}

class CMultibandDisplay_TopBar : public Vesto::CView,
                                 public Norix::ParameterChangeListener,
                                 private Vesto::CUiHandOver::Client {
public:
    enum ItemIndex : int { kCrossoverItem = 0, kSplitterItem, kBandCountItem, kInputFftItem, kMuteItem, kItemCount };
    // Brightness steps per redraw.
    static constexpr int kFadeStep = 15;

    struct Item {
        CViewRect clickRect;  // where the item is hit and its text drawn (parent coordinates)
        CViewRect bitmapRect; // where its button image is drawn
        CPngBitmap* bitmap = nullptr; // one reference held
        int32_t brightness = 0;       // 0 .. 255
        bool pressed = false;
        const char* text = nullptr;   // null draws nothing
        Norix::CProperty* property = nullptr;
        bool fadeIn = false;          // item 4 only: false lights it at once
    };

    // [UI thread] On size for effect (may be null) inside owner; loads its images from the embedded archive and makes
    // its menu on frame (may be null: then the frame it is attached to).
    CMultibandDisplay_TopBar(const CViewRect& size, CFrame* frame, CMBCPlugin* effect, CMultibandDisplay* owner);
    // A copy with its own menu and references to the same images; it follows no parameter.
    CMultibandDisplay_TopBar(const CMultibandDisplay_TopBar& other);
    ~CMultibandDisplay_TopBar() override;

    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    int onMouseUp(const CViewPoint& where, const int32_t& buttons) override;
    bool hitTest(const CViewPoint& where, const int32_t& buttons) override;
    Vesto::CView* newCopy() const override;
    bool attached(Vesto::CView* parent) override;
    void applyMarkedChanges() override;
    // [any thread] The splitter type, the band count and the input switch (see Threads).
    void parameterChanged(Norix::CProperty* property) noexcept override;

    // The item whose click rect holds where (half-open), or -1.
    int itemAt(const CViewPoint& where) const;
    // [UI thread] Item 4's state, set by the strip when audibility changes.
    void setMuteIndicator(bool lit);
    // The top bar's texts: band count 1 .. 4 ("1 Band" ..), splitter type 0 .. 5 ("Filter 12dB" ..), "" outside.
    static const char* bandCountText(int count);
    static const char* splitterTypeText(int type);

    const Item& getItem(int index) const { return items[index]; }
    int getSplitterType() const { return splitterType; }
    int getBandCount() const { return bandCount; }
    int getPressedItem() const { return pressedItem; }
    Vesto::COptionMenu* getMenu() const { return menu; }
    void setOwner(CMultibandDisplay* display) { owner = display; }

private:
    // The hand-over's client.
    void applyHandedOver(Norix::CProperty* property) override;
    void applyAllHandedOver() override;
    void handOverMarked() noexcept override { markDirty(); }
    void refreshTexts();
    void openItemMenu(int item);
    void applyMenuChoice(int item, int index);
    // [UI thread] Crossover preset preset on the main splitter (all three with allSplitters), after the band count
    // count (none when below 1), with the split ranges held open meanwhile.
    void applyCrossoverPreset(int preset, int count, bool allSplitters);
    void resetOwnersMuteSolo();

    Item items[kItemCount];
    int32_t splitterType = 0;
    int32_t bandCount = 1;
    int32_t pressedItem = -1;
    Vesto::COptionMenu* menu = nullptr;
    CMBCPlugin* effect = nullptr;
    CMultibandDisplay* owner = nullptr;
    bool following = false; // registered with the items' properties (not a copy)
    Vesto::CUiHandOver handOver{*this};
};
