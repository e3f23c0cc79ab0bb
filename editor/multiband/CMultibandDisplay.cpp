/*
 * Assembles the multiband panel and passes calls from outside on to the child concerned: sample
 * blocks and band readings to the main display, mute and solo resets to the strip. The constructor
 * creates the children in a fixed order, and the copy constructor relies on that order to find its
 * own copies by index. The forwarding methods check their child pointer first, so they do nothing
 * on a copy whose children were not recognised.
 */
#include "editor/multiband/CMultibandDisplay.h"

#include "editor/common/EditorLayout.h"
#include "editor/multiband/CMultibandDisplay_MainDisplay.h"
#include "editor/multiband/CMultibandDisplay_MuteSolo.h"
#include "editor/multiband/CMultibandDisplay_TopBar.h"
#include "framework/CStereoBuffer.h"

#include <algorithm>
#include <cstring>

namespace {

CViewRect toRect(const EditorLayout::Rect& r)
{
    return CViewRect(r.left, r.top, r.right, r.bottom);
}

} // namespace

CMultibandDisplay::CMultibandDisplay(const CViewRect& size, CFrame* frame, CMBCPlugin* mbcEffect)
    : CViewContainer(size, frame, nullptr), effect(mbcEffect)
{
    setTransparency(true);
    createChildren(frame);
}

void CMultibandDisplay::createChildren(CFrame* frame)
{
    // The order of the addView calls is a contract with the copy constructor, which expects top
    // bar, strip and main display at indices 0, 1 and 2.
    topBar = new CMultibandDisplay_TopBar(toRect(EditorLayout::kTopBar), frame, effect, this);
    addView(topBar);

    strip = new CMultibandDisplay_MuteSolo(toRect(EditorLayout::kMuteSoloStrip), effect, this);
    addView(strip);
    // The indicator shows whether a band was left silent when the editor was last closed.
    bool anySilent = false;
    for (int k = 0; k < CMultibandDisplay_MuteSolo::kBandCount; ++k)
        anySilent = anySilent || !strip->isAudible(k);
    topBar->setMuteIndicator(anySilent);

    const double height = size.bottom - size.top;
    // Leaves 24 rows above and 23 below: a panel 243 high gives rows 24 to 220, ending where the
    // strip begins.
    mainDisplay = new CMultibandDisplay_MainDisplay(CViewRect(0, 24, size.right - size.left, 24 + height - 47),
                                                    effect, this);
    addView(mainDisplay);
}

CMultibandDisplay::CMultibandDisplay(const CMultibandDisplay& other) : CViewContainer(other), effect(other.effect)
{
    // The container's copy holds copies of the children, in the same order: point at those, never at the other
    // display's children.
    if (children.size() != 3 || !children[2]->isTypeOf("CMultibandDisplay_MainDisplay"))
        return;
    topBar = static_cast<CMultibandDisplay_TopBar*>(children[0]);
    strip = static_cast<CMultibandDisplay_MuteSolo*>(children[1]);
    mainDisplay = static_cast<CMultibandDisplay_MainDisplay*>(children[2]);
    // A copied child can still name the original display as its owner, as the main display's copy
    // does, so each one is redirected here.
    topBar->setOwner(this);
    strip->setOwner(this);
    mainDisplay->setOwner(this);
}

bool CMultibandDisplay::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "CMultibandDisplay") == 0 || CViewContainer::isTypeOf(name));
}

Vesto::CView* CMultibandDisplay::newCopy() const
{
    return new CMultibandDisplay(*this);
}

void CMultibandDisplay::feedSpectra(const Norix::CStereoBuffer& input, const Norix::CStereoBuffer& output,
                                    int frames) noexcept
{
    if (mainDisplay == nullptr)
        return;
    // Never more than a block holds.
    if (mainDisplay->isInputSpectrumShown())
        mainDisplay->getInputAnalyser().pushSamples(input.left(), input.right(), std::min(frames, input.frames()), 0,
                                                    nullptr);
    // The output analyser is fed whether or not the input spectrum is shown.
    mainDisplay->getOutputAnalyser().pushSamples(output.left(), output.right(), std::min(frames, output.frames()), 0,
                                                 nullptr);
}

void CMultibandDisplay::setBandLevels(const float levels[4]) noexcept
{
    if (mainDisplay == nullptr || levels == nullptr)
        return;
    // The array must hold four readings. All four are stored even when fewer bands are in use, and
    // the bars are only recalculated at the next layout update. A stored 1.0 followed by readings
    // of 0 becomes 0.9, then 0.81.
    for (int k = 0; k < 4; ++k)
        mainDisplay->takeLevel(k, levels[k]);
}

void CMultibandDisplay::setBandPeaks(const float peaks[4]) noexcept
{
    if (mainDisplay == nullptr || peaks == nullptr)
        return;
    // Peaks follow the same rise and fall as levels but are stored separately, so either feed can
    // run without the other.
    for (int k = 0; k < 4; ++k)
        mainDisplay->takePeak(k, peaks[k]);
}

void CMultibandDisplay::resetMuteSolo()
{
    if (strip != nullptr)
        strip->resetAll();
}
