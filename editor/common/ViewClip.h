// Keeping a view's drawing inside its own rectangle.
//
// ScopedViewClip: while alive, the context's clip is the view's size cut to the clip that was in force; the old
// clip comes back when it goes. Views whose shapes can reach past their edges (a handle box at the top of the
// range, a line's round cap) draw under one.
//
// blendSliceInside: the LED meters lay slices of a lit-LED bitmap over the background in register; a slice is cut
// to the view's rectangle (its source moving with its cut edges) before it is blended, so no slice reaches past
// the meter whatever the areas and levels.
#pragma once

#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/drawing/CPngBitmap.h"

class ScopedViewClip {
public:
    // [UI thread] rect in the context's caller coordinates (a view's size).
    ScopedViewClip(CPaintContext* context, const CViewRect& rect) : context_(context)
    {
        context_->getClipRect(saved_);
        CViewRect clip = rect;
        clip.intersect(saved_);
        context_->setClipRect(clip);
    }
    ~ScopedViewClip() { context_->setClipRect(saved_); }
    ScopedViewClip(const ScopedViewClip&) = delete;
    ScopedViewClip& operator=(const ScopedViewClip&) = delete;

private:
    CPaintContext* context_;
    CViewRect saved_;
};

// [UI thread] Blends the slice of bitmap that starts at source into dest at alpha, after cutting dest to bounds (all in
// the context's caller coordinates). Nothing for an empty slice, a null bitmap or alpha 0.
inline void blendSliceInside(CPaintContext* context, CPngBitmap* bitmap, CViewRect dest, CViewPoint source,
                             unsigned char alpha, const CViewRect& bounds)
{
    if (bitmap == nullptr || alpha == 0)
        return;
    if (dest.left < bounds.left) {
        source.x += bounds.left - dest.left;
        dest.left = bounds.left;
    }
    if (dest.top < bounds.top) {
        source.y += bounds.top - dest.top;
        dest.top = bounds.top;
    }
    dest.right = dest.right < bounds.right ? dest.right : bounds.right;
    dest.bottom = dest.bottom < bounds.bottom ? dest.bottom : bounds.bottom;
    if (dest.right - dest.left < 1.0 || dest.bottom - dest.top < 1.0)
        return;
    bitmap->drawAlphaBlend(context, dest, source, alpha);
}
