// Marking what changed, as the editor's idle pass does it.
//
// On the UI thread a shown view queues its area (or the part of it that changed) with its frame at once: the frame
// then has no mark to look for in the whole tree. A view hidden in the hierarchy queues nothing (showing it redraws
// it whole). On any other thread the view is marked as setDirty(true) marks it there, and the frame's next idle
// pass finds it.
#pragma once

#include "toolkit/views/CFrame.h"
#include "toolkit/views/CView.h"

namespace ViewMarks {

// [any thread] The view's whole visible area is to be redrawn.
inline void markShown(Vesto::CView* view)
{
    if (view == nullptr)
        return;
    if (!Vesto::CView::isUIThread()) {
        view->setDirty(true);
        return;
    }
    if (view->isVisibleInHierarchy())
        view->setDirty(true);
}

// [any thread] The part area (the view's parent coordinates) of the view's visible area is to be redrawn; off the UI
// thread, the whole view.
inline void markShownArea(Vesto::CView* view, const CViewRect& area)
{
    if (view == nullptr)
        return;
    if (!Vesto::CView::isUIThread()) {
        view->setDirty(true);
        return;
    }
    CFrame* frame = view->getFrame();
    if (frame == nullptr || !view->isVisibleInHierarchy())
        return;
    CViewRect r;
    view->getVisibleSize(r);
    r.intersect(area);
    if (r.getWidth() <= 0.0 || r.getHeight() <= 0.0)
        return;
    Vesto::offsetRectToAncestor(frame, view, r);
    frame->addDirtyRect(r);
}

} // namespace ViewMarks
