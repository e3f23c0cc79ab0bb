/*
 * Lays out, draws and handles a strip of mute and solo buttons, one pair per band, and works out
 * which bands are heard. A click goes from the hit test to setMuteSolo, which edits local copies
 * of three flag sets (effective mute, the user's own mute, solo), stores them, then informs the
 * top bar and the effect and resets the buttons from the stored flags. The flags live in the
 * effect when there is one, otherwise in the view's own arrays, and are read through the same
 * pointers either way. Changes of the band count arrive through the hand-over and cause a new
 * layout.
 */
#include "editor/multiband/CMultibandDisplay_MuteSolo.h"

#include "editor/common/GuiColours.h"
#include "editor/multiband/CMultibandDisplay.h"
#include "editor/multiband/CMultibandDisplay_TopBar.h"
#include "engine/effect/CMBCPlugin.h"
#include "engine/effect/MBCParamTable.h"
#include "framework/CProperty.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CPaintContext.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr CRgba kLabelColour{161, 163, 193, 200};

bool insideInclusive(const CViewRect& r, const CViewPoint& p)
{
    return r.left <= p.x && p.x <= r.right && r.top <= p.y && p.y <= r.bottom;
}

// A box of one-pixel lines on pixel centres.
CViewRect pixelBox(double left, double top, double right, double bottom)
{
    // The far edges move half a pixel inwards so that the outline stays within the given
    // rectangle: left 30 and right 44 become 30.5 and 43.5.
    return CViewRect(std::floor(left) + 0.5, std::floor(top) + 0.5, std::floor(right) - 0.5, std::floor(bottom) - 0.5);
}

} // namespace

CMultibandDisplay_MuteSolo::CMultibandDisplay_MuteSolo(const CViewRect& size, CMBCPlugin* mbcEffect,
                                                       CMultibandDisplay* display)
    : CView(size),
      muteFlags(mbcEffect != nullptr ? mbcEffect->getMuteFlags() : ownFlags[0]),
      userMuteFlags(mbcEffect != nullptr ? mbcEffect->getUserMuteFlags() : ownFlags[1]),
      soloFlags(mbcEffect != nullptr ? mbcEffect->getSoloFlags() : ownFlags[2]),
      effect(mbcEffect),
      owner(display)
{
    layoutBands(kBandCount);
    if (effect != nullptr)
        bandCountProperty = effect->getParameter(MBCParam::kBandCount);
    if (bandCountProperty != nullptr)
        bandCountProperty->addListener(this, true);
    // The flags the effect kept while the editor was closed: the buttons show what is heard.
    syncButtons();
}

// Without an effect the pointers must aim at the copy's own arrays, as those of the other view go
// away with it; the values are copied in the body. The copy is not registered as a listener of the
// band count.
CMultibandDisplay_MuteSolo::CMultibandDisplay_MuteSolo(const CMultibandDisplay_MuteSolo& other)
    : CView(other),
      Norix::ParameterChangeListener(),
      Vesto::CUiHandOver::Client(),
      muteFlags(other.effect != nullptr ? other.muteFlags : ownFlags[0]),
      userMuteFlags(other.effect != nullptr ? other.userMuteFlags : ownFlags[1]),
      soloFlags(other.effect != nullptr ? other.soloFlags : ownFlags[2]),
      bandCount(other.bandCount),
      effect(other.effect),
      owner(other.owner)
{
    for (int i = 0; i < kBandCount; ++i)
        bands[i] = other.bands[i];
    std::copy(&other.ownFlags[0][0], &other.ownFlags[0][0] + 3 * kBandCount, &ownFlags[0][0]);
}

CMultibandDisplay_MuteSolo::~CMultibandDisplay_MuteSolo()
{
    // Without this the property would keep a pointer to a destroyed listener.
    if (bandCountProperty != nullptr)
        bandCountProperty->removeListener(this);
}

Vesto::CView* CMultibandDisplay_MuteSolo::newCopy() const
{
    return new CMultibandDisplay_MuteSolo(*this);
}

bool CMultibandDisplay_MuteSolo::attached(Vesto::CView* parent)
{
    const bool result = CView::attached(parent);
    // Takes over a count change that was handed over but not yet applied, provided the view really
    // was attached and this is the UI thread.
    if (result && handOver.onUiThread())
        handOver.applyPending();
    return result;
}

void CMultibandDisplay_MuteSolo::applyMarkedChanges()
{
    handOver.applyPending();
}

void CMultibandDisplay_MuteSolo::parameterChanged(Norix::CProperty* property) noexcept
{
    handOver.parameterChanged(property);
}

void CMultibandDisplay_MuteSolo::applyAllHandedOver()
{
    if (bandCountProperty != nullptr)
        applyHandedOver(bandCountProperty);
}

void CMultibandDisplay_MuteSolo::applyHandedOver(Norix::CProperty* p)
{
    // The property must not be null here; applyAllHandedOver checks that before calling.
    if (p->getId() != MBCParam::kBandCount)
        return;
    // The layout only: resetting mute and solo on a change of the count is the top bar's.
    layoutBands(p->getIntValue());
    syncButtons();
}

// ---- Layout and drawing ----

void CMultibandDisplay_MuteSolo::layoutBands(int n)
{
    // At least one band remains, so the division below is valid. Entries from bandCount up keep
    // their old rectangles, but drawing and hit testing stop before them.
    bandCount = std::clamp(n, 1, kBandCount);
    // Whole pixels per band, the rest staying uncovered at the right: a width of 400 with 3 bands
    // gives 133 each and leaves one pixel.
    const double w = static_cast<int>((size.right - size.left) / bandCount);
    for (int j = 0; j < bandCount; ++j) {
        Band& b = bands[j];
        const double x = size.left + j * w;
        CViewRect r(x, size.top, x + w, size.top + (size.bottom - size.top - 1));
        if (r.left > r.right)
            std::swap(r.left, r.right);
        // A view of height 0 would put the bottom one above the top, hence the swap.
        if (r.top > r.bottom)
            std::swap(r.top, r.bottom);
        b.bandRect = r;
        b.muteBox = pixelBox(x + 30, size.top + 5, x + 44, size.top + 19);
        b.soloBox = pixelBox(x + 80, size.top + 5, x + 94, size.top + 19);
        b.colour = multibandBandColors[j];
    }
}

void CMultibandDisplay_MuteSolo::draw(CPaintContext* context)
{
    for (int j = 0; j < bandCount; ++j) {
        const Band& b = bands[j];
        context->setLineWidth(0.5);
        context->setFillColor(b.colour);
        context->drawRect(b.bandRect, 1);
        context->setFillColor(kGuiPaleBlue130);
        context->setLineColor(kGuiPaleBlue130);
        context->drawRoundRect(b.muteBox, 2.0f, b.muteLit ? 2 : 0);
        context->drawRoundRect(b.soloBox, 2.0f, b.soloLit ? 2 : 0);
        context->setFont(Vesto::defaultFont, 10.0, 1);
        context->setFontColor(kLabelColour);
        context->drawString("Mute", CViewRect(b.muteBox.right + 3, b.muteBox.top + 1, b.muteBox.right + 53,
                                              b.muteBox.top + 13),
                            true, 0);
        context->drawString("Solo", CViewRect(b.soloBox.right + 3, b.soloBox.top + 1, b.soloBox.right + 53,
                                              b.soloBox.top + 13),
                            true, 0);
    }
    setDirty(false);
}

// ---- Mute and solo ----

int CMultibandDisplay_MuteSolo::onMouseDown(const CViewPoint& where, const int32_t&)
{
    for (int j = 0; j < bandCount; ++j) {
        Band& b = bands[j];
        if (insideInclusive(b.muteBox, where)) {
            // Only provisional: syncButtons, at the end of setMuteSolo, sets the lit state again
            // from the stored flags.
            b.muteLit = !b.muteLit;
            setMuteSolo(j, !muteFlags[j], -1, false);
            setDirty(true);
            return Vesto::kMouseHandled;
        }
        if (insideInclusive(b.soloBox, where)) {
            b.soloLit = !b.soloLit;
            setMuteSolo(-1, false, j, !soloFlags[j]);
            setDirty(true);
            return Vesto::kMouseHandled;
        }
    }
    return Vesto::kMouseNotHandled;
}

bool CMultibandDisplay_MuteSolo::isAudible(int k) const
{
    // A solo overrides a mute, and an index outside the bands counts as audible.
    return k < 0 || k >= kBandCount || !(muteFlags[k] && !soloFlags[k]);
}

// Sets the mute of band m and the solo of band s; a negative index leaves that part alone. All
// kBandCount bands take part, including those not currently laid out.
void CMultibandDisplay_MuteSolo::setMuteSolo(int m, bool mute, int s, bool solo)
{
    bool M[kBandCount];
    bool U[kBandCount];
    bool S[kBandCount];
    std::copy(muteFlags, muteFlags + kBandCount, M);
    std::copy(userMuteFlags, userMuteFlags + kBandCount, U);
    std::copy(soloFlags, soloFlags + kBandCount, S);
    // Counted before the edit, so below a value of 1 can mean that the solo being removed is the
    // last one.
    const int soloed = static_cast<int>(std::count(S, S + kBandCount, true));
    if (m >= kBandCount)
        m = -1;
    if (s >= kBandCount)
        s = -1;
    if (m >= 0) {
        M[m] = mute;
        U[m] = mute;
        if (mute) {
            S[m] = false;
        } else if (soloed > 0) {
            // While others are soloed, unmuting a band means joining them. With band 0 soloed, a
            // click on the lit mute of band 2 solos 2 as well, and bands 1 and 3 stay muted.
            S[m] = true;
            for (int k = 0; k < kBandCount; ++k)
                if (!S[k])
                    M[k] = true;
        }
    }
    if (s >= 0) {
        if (solo) {
            S[s] = true;
            M[s] = false;
            // These mutes go into M but not U, so the user's own choice survives the solo.
            for (int k = 0; k < kBandCount; ++k)
                if (!S[k])
                    M[k] = true;
        } else {
            S[s] = false;
            // Ending the last solo restores the user's mutes: with only band 2 muted by the user,
            // soloing 0 mutes 1, 2 and 3, and ending it leaves just 2 muted. If another solo
            // remains, the band merely falls silent with the rest.
            if (soloed <= 1)
                std::copy(U, U + kBandCount, M);
            else
                M[s] = true;
        }
    }
    // Must come before isAudible and syncButtons, which read the stored flags rather than these
    // local copies.
    storeFlags(M, U, S);
    bool audible[kBandCount];
    bool anySilent = false;
    for (int k = 0; k < kBandCount; ++k) {
        audible[k] = isAudible(k);
        anySilent = anySilent || !audible[k];
    }
    if (owner != nullptr) {
        if (CMultibandDisplay_TopBar* bar = owner->getTopBar())
            bar->setMuteIndicator(anySilent);
        owner->setDirty(true);
    }
    if (effect != nullptr)
        effect->setAudibleBands(audible[0], audible[1], audible[2], audible[3]);
    syncButtons();
}

// Clears the user's mutes too, so no earlier choice returns after a later solo. Unlike
// setMuteSolo, it does not touch the top bar's indicator.
void CMultibandDisplay_MuteSolo::resetAll()
{
    if (effect != nullptr)
        effect->setAudibleBands(true, true, true, true);
    const bool cleared[kBandCount] = {};
    storeFlags(cleared, cleared, cleared);
    syncButtons();
    if (owner != nullptr)
        owner->setDirty(true);
}

void CMultibandDisplay_MuteSolo::storeFlags(const bool mute[kBandCount], const bool userMute[kBandCount],
                                            const bool solo[kBandCount])
{
    if (effect != nullptr) {
        effect->setMuteSoloFlags(mute, userMute, solo);
        return;
    }
    std::copy(mute, mute + kBandCount, ownFlags[0]);
    std::copy(userMute, userMute + kBandCount, ownFlags[1]);
    std::copy(solo, solo + kBandCount, ownFlags[2]);
}

void CMultibandDisplay_MuteSolo::syncButtons()
{
    // Covers hidden bands as well, so their buttons are right once a larger count shows them.
    for (int j = 0; j < kBandCount; ++j) {
        bands[j].muteLit = muteFlags[j];
        bands[j].soloLit = soloFlags[j];
    }
    setDirty(true);
}
