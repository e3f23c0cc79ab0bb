// A plug-in view: reference counting, the view rectangle, the host's window and plug frame. A derived view opens
// its editor in attached and closes it in removed.
#pragma once

#include "platform/vst3/vst3_controller.h"

#include <atomic>

namespace Steinberg {

class CPluginView : public IPlugView {
public:
    // rect may be null (an empty rectangle).
    explicit CPluginView(const ViewRect* rect = nullptr);
    virtual ~CPluginView();
    CPluginView(const CPluginView&) = delete;
    CPluginView& operator=(const CPluginView&) = delete;

    // [any thread]
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // [UI thread]
    tresult isPlatformTypeSupported(FIDString type) override;
    tresult attached(void* parent, FIDString type) override; // stores parent as the system window
    tresult removed() override;                              // forgets it
    tresult onWheel(float distance) override;
    tresult onKeyDown(char16 key, int16 keyCode, int16 modifiers) override;
    tresult onKeyUp(char16 key, int16 keyCode, int16 modifiers) override;
    tresult getSize(ViewRect* size) override;
    tresult onSize(ViewRect* newSize) override; // stores the rectangle
    tresult onFocus(TBool state) override;
    tresult setFrame(IPlugFrame* frame) override;
    tresult canResize() override;
    tresult checkSizeConstraint(ViewRect* rect) override;

    const ViewRect& getRect() const { return rect_; }
    void setRect(const ViewRect& rect) { rect_ = rect; }
    void* getSystemWindow() const { return systemWindow_; }
    IPlugFrame* getFrame() const { return plugFrame_; }

private:
    std::atomic<uint32> refCount_{1};
    ViewRect rect_{0, 0, 0, 0};
    void* systemWindow_ = nullptr;
    IPlugFrame* plugFrame_ = nullptr; // not owned
};

} // namespace Steinberg
