/*
 * Gives plug-in views a neutral base: it counts references and remembers the rectangle, parent
 * window and frame the host passes in, while the other calls answer "not handled" or "not
 * implemented" until a derived view overrides them.
 */
#include "platform/vst3/CPluginView.h"

namespace Steinberg {

CPluginView::CPluginView(const ViewRect* rect)
{
    if (rect != nullptr)
        rect_ = *rect;
}

CPluginView::~CPluginView() = default;

tresult CPluginView::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    NORIX_VST3_QUERY(iid, obj, IPlugView, this);
    NORIX_VST3_QUERY(iid, obj, FUnknown, this);
    *obj = nullptr;
    return kNoInterface;
}

uint32 CPluginView::addRef()
{
    return refCount_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32 CPluginView::release()
{
    // The thread that brings the count to 0 deletes the view; the local copy is what can still be
    // returned afterwards.
    const uint32 left = refCount_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

tresult CPluginView::isPlatformTypeSupported(FIDString)
{
    return kNotImplemented;
}

tresult CPluginView::attached(void* parent, FIDString)
{
    systemWindow_ = parent;
    return kResultOk;
}

tresult CPluginView::removed()
{
    systemWindow_ = nullptr;
    return kResultOk;
}

tresult CPluginView::onWheel(float)
{
    return kResultFalse;
}

tresult CPluginView::onKeyDown(char16, int16, int16)
{
    // kResultFalse tells the host that the view did not use the key.
    return kResultFalse;
}

tresult CPluginView::onKeyUp(char16, int16, int16)
{
    return kResultFalse;
}

tresult CPluginView::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    *size = rect_;
    return kResultOk;
}

tresult CPluginView::onSize(ViewRect* newSize)
{
    // A null rectangle keeps the old size and still reports success.
    if (newSize != nullptr)
        rect_ = *newSize;
    return kResultOk;
}

tresult CPluginView::onFocus(TBool)
{
    return kNotImplemented;
}

tresult CPluginView::setFrame(IPlugFrame* frame)
{
    // No reference is taken, so the pointer is good only while the host keeps the frame alive;
    // passing null forgets it.
    plugFrame_ = frame;
    return kResultOk;
}

tresult CPluginView::canResize()
{
    return kNotImplemented;
}

tresult CPluginView::checkSizeConstraint(ViewRect*)
{
    return kNotImplemented;
}

} // namespace Steinberg
