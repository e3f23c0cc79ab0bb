/*
 * Shows the effect's editor in a VST 2 host through a child window of its own. open turns the
 * host's window id into a parent token, creates child_ inside it at the editor's size and opens
 * the effect's editor in child_; close undoes these steps in reverse. A non-null child_ marks the
 * editor as open. The host's idle calls keep events and painting going, and keys and wheel moves
 * are passed on to the effect's editor.
 */
#include "adapters/vst2/CNorixVST2_Editor.h"

#include "platform/plat_ui.h"

#include <cstdint>
#include <cstdio>

namespace {

// The fraction is cut towards zero: 480.9 becomes 480.
int16_t to16(double v)
{
    return static_cast<int16_t>(static_cast<int>(v));
}

Norix::EditorKey toEditorKey(const VstKeyCode& key)
{
    Norix::EditorKey out;
    out.character = key.character;
    out.virtualKey = key.virt;
    out.modifiers = key.modifier;
    return out;
}

} // namespace

CNorixVST2_Editor::CNorixVST2_Editor(AudioEffect* wrapper, Norix::IPluginEditor* effectEditor)
    : AEffEditor(wrapper), effectEditor_(effectEditor)
{
    char name[32];
    // The low 32 bits of the object's address tell the names of coexisting editors apart. The text
    // takes 19 characters, well inside the buffer.
    snprintf(name, sizeof(name), "norix RTAS %08X",
             static_cast<unsigned>(reinterpret_cast<uintptr_t>(this) & 0xFFFFFFFFu));
    className_ = name;
}

CNorixVST2_Editor::~CNorixVST2_Editor()
{
    close();
}

bool CNorixVST2_Editor::getRect(ERect** rect)
{
    PlatUiScope ui;
    if (rect == nullptr)
        return false;
    Norix::EditorRect r;
    if (effectEditor_ == nullptr || !effectEditor_->getRect(&r)) {
        *rect = nullptr;
        return false;
    }
    // The host gets a pointer to this member, not a copy, so the rectangle must outlive the call;
    // the next getRect overwrites it.
    size_.top = to16(r.top);
    size_.left = to16(r.left);
    size_.bottom = to16(r.bottom);
    size_.right = to16(r.right);
    *rect = &size_;
    return true;
}

bool CNorixVST2_Editor::open(void* parentWindow)
{
    PlatUiScope ui;
    if (!classRegistered_ || parentWindow == nullptr || effectEditor_ == nullptr)
        return false;
    if (child_ != nullptr)
        close(); // a host that opens twice gets the editor in its new window
    // 100 by 100 remains the size if the editor leaves the rectangle untouched.
    viewRect_ = Norix::EditorRect{0.0, 0.0, 100.0, 100.0};
    effectEditor_->getRect(&viewRect_);
    hostParent_ = plat_x11_parent_create(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parentWindow)));
    child_ = plat_window_create(hostParent_, 0, 0, static_cast<int>(viewRect_.right - viewRect_.left),
                                static_cast<int>(viewRect_.bottom - viewRect_.top), this);
    if (child_ != nullptr)
        child_->setTitle("NORIX_VST2");
    // A null child_ short-circuits the test, so the editor is never opened without a window.
    // Either failure removes the child before its parent token and leaves the object closed, ready
    // for another open.
    if (child_ == nullptr || !effectEditor_->open(child_)) {
        delete child_;
        child_ = nullptr;
        plat_x11_parent_destroy(hostParent_);
        hostParent_ = nullptr;
        return false;
    }
    hostWindow_ = parentWindow;
    parentWindow_ = parentWindow;
    // Shown at once, drawn.
    child_->invalidate(PlatRect{0, 0, child_->getWidth(), child_->getHeight()});
    plat_window_idle();
    return true;
}

void CNorixVST2_Editor::close()
{
    PlatUiScope ui;
    // Makes a second close harmless, as when the destructor follows the host's own close.
    if (child_ == nullptr)
        return;
    // From the inside out: the editor lives in child_, and child_ in the parent token.
    if (effectEditor_ != nullptr)
        effectEditor_->close();
    delete child_;
    child_ = nullptr;
    plat_x11_parent_destroy(hostParent_);
    hostParent_ = nullptr;
    hostWindow_ = nullptr;
    parentWindow_ = nullptr;
}

void CNorixVST2_Editor::idle()
{
    PlatUiScope ui;
    if (effectEditor_ == nullptr)
        return;
    // Events go first, so that what they change is seen by the editor's idle and then by the
    // window layer's idle step, which paints.
    plat_window_dispatch();
    effectEditor_->idle();
    plat_window_idle();
}

bool CNorixVST2_Editor::onKeyDown(VstKeyCode& key)
{
    PlatUiScope ui;
    // Without an effect editor the answer is false, which tells the host that the key was not
    // used.
    return effectEditor_ != nullptr && effectEditor_->onKeyDown(toEditorKey(key));
}

bool CNorixVST2_Editor::onKeyUp(VstKeyCode& key)
{
    PlatUiScope ui;
    return effectEditor_ != nullptr && effectEditor_->onKeyUp(toEditorKey(key));
}

bool CNorixVST2_Editor::onWheel(float distance)
{
    PlatUiScope ui;
    return effectEditor_ != nullptr && effectEditor_->onWheel(distance);
}

void CNorixVST2_Editor::drawRect(const ERect*) {}
