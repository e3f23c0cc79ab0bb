// The draw context's side that reads its frame: the frame's canvas, offscreen, size and place on the screen. It
// lives with the frame, so that the drawing pieces below the views know nothing of frames.
#include "toolkit/drawing/CPaintContext.h"

#include "canvas/VectorCanvas.h"
#include "toolkit/drawing/CFontDesc.h"
#include "toolkit/drawing/CWin32Bitmap.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/IFrame.h"

using namespace Vesto;

CPaintContext::CPaintContext(CFrame* owner, PlatSurface* system, void* windowHandle)
    : systemContext(system), window(windowHandle), frame(owner)
{
    clipRect = frameSize();
    if (frame != nullptr) {
        CViewRect bounds;
        if (IFrame* platform = frame->getPlatformFrame(); platform != nullptr && platform->getSize(bounds))
            screenOffset = bounds.getTopLeft();
        canvas = frame->getCanvas();
        offscreen = frame->getOffscreen();
    }
    if (canvas == nullptr) {
        offscreen = new CWin32Bitmap();
        offscreen->create(static_cast<int>(clipRect.getWidth()), static_cast<int>(clipRect.getHeight()));
        canvas = new VectorCanvas();
        offscreen->attachCanvas(*canvas);
        ownsCanvas = true;
    }
    lineColor = whiteColor;
    canvas->setLineColorRGBA(255, 255, 255, 255);
    lineWidth = 1.0;
    canvas->setLineWidth(1.0);
    fillColor = blackColor;
    canvas->setFillColorRGBA(0, 0, 0, 255);
    fontColor = whiteColor;
    font = defaultFont;
    font->setStyle(0);
    fontSize = font->getSize();
    selectCanvasFont();
    drawMode = 0;
    canvas->setBlendMode(kBlendAlpha);
}

CViewRect CPaintContext::frameSize() const
{
    return frame != nullptr ? frame->getViewSize() : CViewRect(0.0, 0.0, 1000.0, 1000.0);
}
