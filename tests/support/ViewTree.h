// Finding views in a toolkit view tree and placing their points in the window, for tests that drive an editor by
// its pixels.
#pragma once

#include "toolkit/views/CViewContainer.h"

#include <functional>

namespace ViewTree {

// The first visible view of the tree, depth first, for which match holds.
inline Vesto::CView* findView(Vesto::CViewContainer* container, const std::function<bool(Vesto::CView*)>& match)
{
    for (int32_t i = 0; i < container->getNbViews(); ++i) {
        Vesto::CView* view = container->getView(i);
        if (view == nullptr || !view->isVisible())
            continue;
        if (match(view))
            return view;
        if (view->isTypeOf("CViewContainer"))
            if (Vesto::CView* found = findView(static_cast<Vesto::CViewContainer*>(view), match))
                return found;
    }
    return nullptr;
}

// A point of a view's own coordinates (its parent's) in window pixels.
inline CViewPoint inWindow(Vesto::CView* view, CViewPoint at)
{
    if (Vesto::CView* parent = view->getParentView())
        parent->localToFrame(at);
    return at;
}

} // namespace ViewTree
