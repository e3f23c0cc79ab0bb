// The Mute/Solo strip under the multiband display: per shown band a coloured field with a Mute and a Solo box.
// The state lives in the effect's three flag arrays (mute M, user mute U, solo S), so it outlives the editor; the
// strip shows them when it is built and after every change. The rules (setMuteSolo):
//   mute band m:    M[m] := U[m] := true, S[m] := false.
//   unmute band m:  M[m] := U[m] := false; while any band is soloed, m joins the soloed group (S[m] := true) and
//                   every band that is not soloed stays silenced.
//   solo band s:    S[s] := true, M[s] := false, every band that is not soloed silenced.
//   unsolo band s:  S[s] := false; when it was the only solo, the user's own mutes return (M := U); otherwise band
//                   s falls silent (M[s] := true).
//   audible k = not (M[k] and not S[k]), handed to CMBCPlugin::setAudibleBands; a band is never both muted and
//   soloed.
// A change of the band count (the top bar's) resets everything: every flag cleared, every band audible.
//
// Threads: a view of the UI thread; the band count's notifications from other threads reach it through its
// hand-over (CUiHandOver), which applies them there at the next idle pass.
#pragma once

#include "framework/ParameterChangeListener.h"
#include "toolkit/base/CRgba.h"
#include "toolkit/views/CUiHandOver.h"
#include "toolkit/views/CView.h"

#include <cstdint>

class CMBCPlugin;
class CMultibandDisplay;

class CMultibandDisplay_MuteSolo : public Vesto::CView,
                                   public Norix::ParameterChangeListener,
                                   private Vesto::CUiHandOver::Client {
public:
    static constexpr int kBandCount = 4;

    struct Band {
        CViewRect bandRect;
        CViewRect muteBox; // pixel-centred: left and top at .5, right and bottom at .5 below the integer
        CViewRect soloBox;
        CRgba colour{255, 255, 255, 255};
        bool muteLit = false;
        bool soloLit = false;
    };

    // [UI thread] On size for effect (may be null: the strip keeps flags of its own) inside owner; shows the flags the
    // effect keeps.
    CMultibandDisplay_MuteSolo(const CViewRect& size, CMBCPlugin* effect, CMultibandDisplay* owner);
    // A copy on the same flags; it follows no parameter.
    CMultibandDisplay_MuteSolo(const CMultibandDisplay_MuteSolo& other);
    ~CMultibandDisplay_MuteSolo() override;

    void draw(CPaintContext* context) override;
    int onMouseDown(const CViewPoint& where, const int32_t& buttons) override;
    Vesto::CView* newCopy() const override;
    bool attached(Vesto::CView* parent) override;
    void applyMarkedChanges() override;
    // [any thread] The band count (see Threads).
    void parameterChanged(Norix::CProperty* property) noexcept override;

    // [UI thread] The combination rule above; a negative band leaves that half out.
    void setMuteSolo(int muteBand, bool mute, int soloBand, bool solo);
    // [UI thread] Every band audible, every flag cleared, the buttons unlit.
    void resetAll();
    // [UI thread] The buttons from the flags, and the strip marked dirty.
    void syncButtons();
    // [UI thread] The band fields and boxes for n shown bands.
    void layoutBands(int n);
    // audible k = not (M[k] and not S[k]).
    bool isAudible(int band) const;

    const Band& getBand(int index) const { return bands[index]; }
    int getBandCount() const { return bandCount; }
    const bool* getMuteFlags() const { return muteFlags; }
    const bool* getUserMuteFlags() const { return userMuteFlags; }
    const bool* getSoloFlags() const { return soloFlags; }
    void setOwner(CMultibandDisplay* display) { owner = display; }

private:
    // [UI thread] The new flags to the effect (CMBCPlugin::setMuteSoloFlags), or to the strip's own without one.
    void storeFlags(const bool mute[kBandCount], const bool userMute[kBandCount], const bool solo[kBandCount]);
    // The hand-over's client.
    void applyHandedOver(Norix::CProperty* property) override;
    void applyAllHandedOver() override;
    void handOverMarked() noexcept override { markDirty(); }

    Band bands[kBandCount];
    // The effect's flags (or the strip's own without an effect), written through storeFlags.
    const bool* muteFlags;
    const bool* userMuteFlags;
    const bool* soloFlags;
    int32_t bandCount = kBandCount;
    CMBCPlugin* effect;
    CMultibandDisplay* owner;
    bool ownFlags[3][kBandCount] = {}; // without an effect
    Norix::CProperty* bandCountProperty = nullptr; // registered with (not in a copy)
    Vesto::CUiHandOver handOver{*this};
};
