// The editor's central panel: a transparent container that builds and owns three children, the top bar (crossover
// preset, splitter type and band count menus, the input-spectrum switch and the mute indicator), the main display
// (bands, crossover and gain handles, spectra, level bars) and the Mute/Solo strip (a Mute and a Solo button per
// band). It is also the entry point of the audio-thread feeds for the panel: sample blocks for the two spectrum
// analysers and per-band level readings for the main display.
//
// Mute and solo live in the effect (CMBCPlugin::soloFlags, muteFlags, userMuteFlags), so they outlive the editor;
// the strip combines them into one audible flag per band for CMBCPlugin::setAudibleBands. Nothing of it is stored
// in presets or host state.
//
// Children, in the container's coordinates (the editor places the container on (117, 54, 721, 297)):
//   top bar (0, 0, 604, 23), Mute/Solo strip (0, 220, 604, 244), main display (0, 24, 604, height - 23).
//
// Threads. Building, drawing, mouse, menus and listeners run on the UI thread; parameter notifications from
// other threads are applied there at the next idle pass, so CMBCPlugin::setAudibleBands is only ever called on the
// UI thread. feedSpectra, setBandLevels and setBandPeaks are called by the editor's idle pass with what its feeds
// left in the display frame. The analysers belong to the UI thread (feedSpectra is called there only);
// setBandLevels and setBandPeaks only write atomics, so another thread may call them too.
#pragma once

#include "toolkit/base/CRgba.h"
#include "toolkit/views/CViewContainer.h"

class CMBCPlugin;
class CMultibandDisplay_MainDisplay;
class CMultibandDisplay_MuteSolo;
class CMultibandDisplay_TopBar;

namespace Norix {
class CStereoBuffer;
}

// The band colours of the main display and the Mute/Solo strip, a muted band's colour and the colour of level bars
// above 0 dB (red, green, blue, alpha).
inline constexpr CRgba multibandBandColors[4] = {
    {10, 20, 90, 80}, {60, 40, 100, 80}, {120, 60, 110, 80}, {180, 90, 120, 80}};
inline constexpr CRgba multibandMutedColor{128, 128, 128, 120};
inline constexpr CRgba multibandOverColor{200, 80, 50, 128};

class CMultibandDisplay : public Vesto::CViewContainer {
public:
    // [UI thread] The container on size for effect (may be null), transparent, without background, with its three
    // children. frame is the frame it will live in (the top bar's menu pops up there).
    CMultibandDisplay(const CViewRect& size, CFrame* frame, CMBCPlugin* effect);
    // A container copy (every child copied) whose child pointers lead to its own copies.
    CMultibandDisplay(const CMultibandDisplay& other);

    bool isTypeOf(const char* name) const override;
    Vesto::CView* newCopy() const override;
    const char* getClassName() const override { return "CMultibandDisplay"; }

    // [UI thread] Every processed block: the input block into the input analyser while the input-spectrum switch is
    // on, then the output block into the output analyser. Nothing while the main display does not exist.
    void feedSpectra(const Norix::CStereoBuffer& input, const Norix::CStereoBuffer& output, int frames) noexcept;
    // [UI thread] Every 25 ms of audio: one linear reading per band; each band's stored value rises at once and
    // falls by a tenth of the gap per call. The caller marks the container dirty afterwards.
    void setBandLevels(const float levels[4]) noexcept;
    void setBandPeaks(const float peaks[4]) noexcept;

    // [UI thread] Every band audible, every mute and solo flag cleared, the buttons unlit.
    void resetMuteSolo();

    CMBCPlugin* getEffect() const { return effect; }
    CMultibandDisplay_TopBar* getTopBar() const { return topBar; }
    CMultibandDisplay_MuteSolo* getStrip() const { return strip; }
    CMultibandDisplay_MainDisplay* getMainDisplay() const { return mainDisplay; }

private:
    void createChildren(CFrame* frame);

    CMBCPlugin* effect = nullptr;
    CMultibandDisplay_MuteSolo* strip = nullptr;
    CMultibandDisplay_TopBar* topBar = nullptr;
    CMultibandDisplay_MainDisplay* mainDisplay = nullptr;
};
