// The platform frame over a child window (platform/plat_window.h): it turns the window's raw input into the
// frame's mouse, wheel, key and drag events (frame coordinates, the toolkit's button word and key codes), copies
// the frame's offscreen onto the window's surface when the window paints, sets cursors, and serves as the drop
// target. All on the UI thread.
#pragma once

#include "platform/plat_window.h"
#include "toolkit/views/IFrame.h"

namespace Vesto {

class CDragContainer;

// The toolkit key code of a platform key (the key table); 0 for a key the toolkit does not know.
uint8_t translateVirtualKey(int platformKey);

class CFrameWin32 : public IFrame, private PlatWindowOwner {
public:
    CFrameWin32(CFrame* frame, const CViewRect& size, void* parent);
    // Destroys the window.
    ~CFrameWin32() override;
    CFrameWin32(const CFrameWin32&) = delete;
    CFrameWin32& operator=(const CFrameWin32&) = delete;

    bool getPosition(CViewPoint& out) override;
    bool setSize(const CViewRect& rect) override;
    bool getSize(CViewRect& out) override;
    bool getCurrentMousePosition(CViewPoint& out) override;
    bool getCurrentMouseButtons(int32_t& out) override;
    bool setCursor(int32_t type) override;
    bool invalidRect(const CViewRect& rect) override;
    IOSTextEdit* createTextEdit(CFrame* frame, ITextEditCallback* owner) override;
    IOSOptionMenu* createOptionMenu(CFrame* frame) override;
    void* getSystemWindow() override { return window; }
    void paint() override;

    PlatWindow* getWindow() const { return window; }
    // The drag in progress, process-wide (null between drags).
    static CDragContainer* getCurrentDrag();

private:
    bool onWindowInput(PlatWindow& window, PlatInputEvent& event) override;
    void onWindowPaint(PlatWindow& window, PlatSurface& surface) override;
    bool onDrag(PlatInputEvent& event);
    CViewPoint toViewPoint(const PlatPoint& p);
    int32_t buttonWord(const PlatInputEvent& event) const;

    CFrame* frame;
    void* parentWindow;
    PlatWindow* window = nullptr;
    bool leaveTracking = false;
    CViewRect windowRect; // destination of the paint copy: the editor's rectangle (zoomed) or the frame's
    CViewRect frameRect;  // the frame's size at creation: source of the paint copy
};

} // namespace Vesto
