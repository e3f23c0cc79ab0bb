/*
 * Turns a pair of linear peaks into one decaying glow, and the glow into the opacity of an
 * additively blended image. setLevels replaces the glow, and marks the view only if alphaOf gives
 * a different byte. draw reads the same atomic through the same alphaOf, so what was compared is
 * what gets blended.
 */
#include "editor/meters/Vesto_ClipLED.h"

#include "editor/common/ViewClip.h"
#include "editor/common/ViewMarks.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kAdditiveDrawMode = 4;
constexpr int kNormalDrawMode = 3;

} // namespace

Vesto_ClipLED::Vesto_ClipLED(const CViewRect& size, CPngBitmap* image) : CView(size), bitmap(image) {}

Vesto_ClipLED::Vesto_ClipLED(const Vesto_ClipLED& other)
    : CView(other), bitmap(other.bitmap), glow(other.glow.load(std::memory_order_relaxed))
{
}

void Vesto_ClipLED::setLevels(float left, float right) noexcept
{
    const float old = glow.load(std::memory_order_relaxed);
    // Exactly 1.0 does not count as a clip. The tiny addend makes a long fade settle near 3e-19
    // instead of sinking into denormal floats, which are slow to compute.
    const float g = left > 1.0f || right > 1.0f ? kClipGlow : old * kFade + 1e-19f;
    glow.store(g, std::memory_order_relaxed);
    if (alphaOf(g) != alphaOf(old))
        ViewMarks::markShown(this);
}

unsigned char Vesto_ClipLED::alphaOf(float g)
{
    return static_cast<unsigned char>(std::clamp(g, 0.0f, 1.0f) * 255.0f);
}

void Vesto_ClipLED::draw(CPaintContext* context)
{
    const unsigned char alpha = alphaOf(glow.load(std::memory_order_relaxed));
    if (alpha != 0 && bitmap) {
        context->setDrawMode(kAdditiveDrawMode);
        blendSliceInside(context, bitmap.get(), size, CViewPoint(), alpha, size);
        context->setDrawMode(kNormalDrawMode);
    }
    setDirty(false);
}

bool Vesto_ClipLED::isTypeOf(const char* name) const
{
    return name != nullptr && (strcmp(name, "Vesto_ClipLED") == 0 || CView::isTypeOf(name));
}

Vesto::CView* Vesto_ClipLED::newCopy() const
{
    return new Vesto_ClipLED(*this);
}
