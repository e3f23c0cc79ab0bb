#include "toolkit/views/CVestopiaEditor.h"

#include "core/CoreMessageBox.h"
#include "framework/IdleList.h"
#include "framework/NorixOS.h"
#include "platform/plat_timer.h"
#include "toolkit/drawing/CPaintContext.h"
#include "toolkit/views/CFrame.h"
#include "toolkit/views/IFrame.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Vesto {

CVestopiaEditor::CVestopiaEditor(Norix::NorixOS* owner) : effect(owner)
{
    editorLock.create();
    memset(&message, 0, sizeof(message));
}

CVestopiaEditor::~CVestopiaEditor()
{
    // An editor still open is closed here: its frame and views go before the editor does.
    if (frame != nullptr || isOpen())
        close();
    editorLock.enter();
    Norix::getIdleList().remove(this);
    editorLock.leave();
    editorLock.destroy();
}

bool CVestopiaEditor::getRect(CViewRect** out)
{
    hostRect = editorRect;
    toWindowRect(hostRect);
    if (out != nullptr)
        *out = &hostRect;
    return true;
}

bool CVestopiaEditor::getRect(Norix::EditorRect* rect)
{
    CViewRect* r = nullptr;
    if (rect == nullptr || !getRect(&r))
        return false;
    rect->left = r->left;
    rect->top = r->top;
    rect->right = r->right;
    rect->bottom = r->bottom;
    return true;
}

bool CVestopiaEditor::open(void* window)
{
    // A host that opens an open editor again gets a fresh one, not a second frame beside the first.
    if (frame != nullptr)
        close();
    if (window == nullptr)
        return false;
    frame = newFrame(editorRect, window, this);
    // A frame whose window could not be made (no display, or the host's window is gone) is dropped at once: the
    // host hears that nothing opened.
    IFrame* platform = frame != nullptr ? frame->getPlatformFrame() : nullptr;
    if (platform == nullptr || platform->getSystemWindow() == nullptr) {
        if (frame != nullptr)
            frame->forget();
        frame = nullptr;
        return false;
    }
    buildGUI(frame);
    openTick = static_cast<uint64_t>(plat_timer_now());
    idle();
    systemWindow.store(window, std::memory_order_release);
    Norix::getIdleList().add(this);
    return true;
}

void CVestopiaEditor::close()
{
    editorLock.enter();
    Norix::getIdleList().remove(this);
    CFrame* old = frame;
    systemWindow.store(nullptr, std::memory_order_release);
    frame = nullptr;
    if (old != nullptr) {
        // A gesture under way (a drag the window closes on) ends for the host before its views go.
        old->endOpenEdits();
        old->removeAll(true);
        old->forget();
    }
    editorLock.leave();
}

void CVestopiaEditor::idle()
{
    if (!editorLock.tryEnter())
        return;
    if (frame != nullptr)
        frame->idle();
    const uint64_t now = static_cast<uint64_t>(plat_timer_now());
    if (message.pending != 0 && now - openTick > kMessageDelayMs) {
        message.pending = 0;
        IFrame* platform = frame != nullptr ? frame->getPlatformFrame() : nullptr;
        // The text is shown as it is: it is never read as a format.
        Core::showFrameMessageBox(platform != nullptr ? platform->getSystemWindow() : nullptr,
                                  Core::kMessageBoxError, message.caption, "%s", message.text);
        memset(&message, 0, sizeof(message));
    }
    afterIdle();
    editorLock.leave();
}

void CVestopiaEditor::queueMessage(const char* caption, const char* text)
{
    snprintf(message.caption, sizeof(message.caption), "%s", caption != nullptr ? caption : "");
    snprintf(message.text, sizeof(message.text), "%s", text != nullptr ? text : "");
    message.pending = 1;
}

void CVestopiaEditor::draw(const CViewRect* rect)
{
    if (frame == nullptr)
        return;
    CViewRect area = frame->getViewSize();
    if (rect != nullptr)
        area = CViewRect(std::min(rect->left, rect->right), std::min(rect->top, rect->bottom),
                         std::max(rect->left, rect->right), std::max(rect->top, rect->bottom));
    CPaintContext* context = frame->createDrawContext();
    frame->drawRect(context, area);
    context->copyToScreen(nullptr);
    context->forget();
    // The context has no screen of its own: the window shows what was drawn when it next paints.
    frame->invalidDrawnArea(area);
}

bool CVestopiaEditor::onKeyDown(CKeyCode& key)
{
    if (frame == nullptr)
        return false;
    CKeyCode record = key; // the frame gets a record of its own
    return frame->onKeyDown(record) > 0;
}

bool CVestopiaEditor::onKeyUp(CKeyCode& key)
{
    if (frame == nullptr)
        return false;
    CKeyCode record = key;
    return frame->onKeyUp(record) > 0;
}

namespace {

// The host's key as the frame's key record: the three fields copied (the key code and modifiers are bytes).
CKeyCode toKeyRecord(const Norix::EditorKey& key)
{
    CKeyCode record;
    record.character = key.character;
    record.virt = static_cast<uint8_t>(key.virtualKey);
    record.modifier = static_cast<uint8_t>(key.modifiers);
    return record;
}

} // namespace

bool CVestopiaEditor::onKeyDown(const Norix::EditorKey& key)
{
    CKeyCode record = toKeyRecord(key);
    return onKeyDown(record);
}

bool CVestopiaEditor::onKeyUp(const Norix::EditorKey& key)
{
    CKeyCode record = toKeyRecord(key);
    return onKeyUp(record);
}

bool CVestopiaEditor::onWheel(float distance)
{
    if (frame == nullptr)
        return false;
    CViewPoint point;
    frame->getCurrentMouseLocation(point);
    point.x /= zoomFactor;
    point.y /= zoomFactor;
    const int32_t buttons = frame->getCurrentMouseButtons();
    return frame->onWheel(point, distance, buttons);
}

void CVestopiaEditor::updateMeters(int, float) noexcept {}

void CVestopiaEditor::beginEdit(Norix::CProperty* property)
{
    if (effect != nullptr)
        effect->beginParameterEdit(property);
}

void CVestopiaEditor::endEdit(Norix::CProperty* property)
{
    if (effect != nullptr)
        effect->endParameterEdit(property);
}

void CVestopiaEditor::performEdit(Norix::CProperty* property)
{
    if (effect != nullptr)
        effect->automateParameter(property);
}

int CVestopiaEditor::setEditorSize(int width, int height)
{
    editorRect = CViewRect(0.0, 0.0, width, height);
    if (frame != nullptr)
        return frame->setSize(width, height) ? 1 : 0;
    return 0;
}

void CVestopiaEditor::buildGUI(CFrame*) {}

void CVestopiaEditor::setBackground(CPngBitmap* bitmap)
{
    if (frame != nullptr)
        frame->setBackground(bitmap);
}

CFrame* CVestopiaEditor::newFrame(const CViewRect& size, void* window, CVestopiaEditor* editor)
{
    return new CFrame(size, window, editor);
}

float CVestopiaEditor::getTempo()
{
    return effect != nullptr ? effect->getTempo() : 0.0f;
}

CViewPoint& CVestopiaEditor::toViewPoint(CViewPoint& point) const
{
    point.x /= zoomFactor;
    point.y /= zoomFactor;
    return point;
}

CViewPoint& CVestopiaEditor::toWindowPoint(CViewPoint& point) const
{
    point.x *= zoomFactor;
    point.y *= zoomFactor;
    return point;
}

CViewRect& CVestopiaEditor::toViewRect(CViewRect& rect) const
{
    rect.left /= zoomFactor;
    rect.top /= zoomFactor;
    rect.right /= zoomFactor;
    rect.bottom /= zoomFactor;
    return rect;
}

CViewRect& CVestopiaEditor::toWindowRect(CViewRect& rect) const
{
    rect.left *= zoomFactor;
    rect.top *= zoomFactor;
    rect.right *= zoomFactor;
    rect.bottom *= zoomFactor;
    return rect;
}

} // namespace Vesto
