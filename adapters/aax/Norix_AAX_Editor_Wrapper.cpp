/*
 * Places the effect's own editor in a window supplied by the AAX host. Initialize looks up the
 * effect, CreateViewContainer passes the native window to openEditor, and TimerWakeup then drives
 * the window layer until DeleteViewContainer closes the editor. Between calls editor_ and
 * hostParent_ are either both set or both null, so a non-null editor_ means an editor open in the
 * host's window.
 */
#include "adapters/aax/Norix_AAX_Editor_Wrapper.h"

#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/IPluginEditor.h"
#include "framework/NorixOS.h"
#include "platform/plat_ui.h"
#include "platform/plat_window.h"

#include <cstdint>

#include <new>

Norix_AAX_Editor_Wrapper::Norix_AAX_Editor_Wrapper() = default;

Norix_AAX_Editor_Wrapper::~Norix_AAX_Editor_Wrapper()
{
    // closeEditor enters no UI scope of its own, so whoever calls it must already hold one.
    PlatUiScope ui;
    closeEditor();
}

AAX_Result Norix_AAX_Editor_Wrapper::Initialize(AAX_IController* controller)
{
    const AAX_Result result = AAX_CEffectGUI::Initialize(controller);
    // The cast gives null for a missing or foreign parameters object; plugin_ then stays null and
    // openEditor opens nothing.
    if (auto* wrapper = dynamic_cast<Norix_AAX_Wrapper*>(GetEffectParameters()))
        plugin_ = wrapper->getPlugin();
    return result;
}

AAX_Result Norix_AAX_Editor_Wrapper::GetViewSize(AAX_Point* size) const
{
    PlatUiScope ui;
    Norix::EditorRect rect;
    if (size != nullptr && editor_ != nullptr && editor_->getRect(&rect)) {
        size->horz = static_cast<float>(rect.right - rect.left);
        size->vert = static_cast<float>(rect.bottom - rect.top);
    }
    return AAX_SUCCESS;
}

AAX_Result Norix_AAX_Editor_Wrapper::Draw(AAX_Rect*)
{
    return AAX_SUCCESS;
}

AAX_Result Norix_AAX_Editor_Wrapper::TimerWakeup()
{
    PlatUiScope ui;
    // The request is used up only once a container exists; until then the flag stays set for a
    // later tick.
    if (needsResize_ && GetViewContainer() != nullptr) {
        needsResize_ = false;
        AAX_Point size;
        GetViewSize(&size);
        GetViewContainer()->SetViewSize(size);
    }
    if (editor_ != nullptr)
        plat_window_idle();
    return AAX_SUCCESS;
}

void Norix_AAX_Editor_Wrapper::CreateViewContents() {}

void Norix_AAX_Editor_Wrapper::CreateViewContainer()
{
    PlatUiScope ui;
    needsResize_ = true;
    AAX_IViewContainer* container = GetViewContainer();
    if (container != nullptr && container->GetType() == AAX_eViewContainer_Type_HWND)
        openEditor(container->GetPtr());
}

void Norix_AAX_Editor_Wrapper::DeleteViewContainer()
{
    PlatUiScope ui;
    closeEditor();
    needsResize_ = true;
}

void Norix_AAX_Editor_Wrapper::openEditor(void* parentWindow)
{
    PlatUiScope ui;
    closeEditor(); // a new container while open: the editor moves there
    Norix::IPluginEditor* editor = plugin_ != nullptr ? plugin_->getEditor() : nullptr;
    if (editor == nullptr)
        return;
    // The host's window as the window layer takes it (null for a null window).
    hostParent_ = plat_x11_parent_create(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(parentWindow)));
    if (hostParent_ != nullptr && editor->open(hostParent_)) {
        editor_ = editor;
        plat_window_idle(); // shown at once, drawn
        return;
    }
    // Reached when the token or the editor failed; editor_ is still null from closeEditor above.
    plat_x11_parent_destroy(hostParent_);
    hostParent_ = nullptr;
}

void Norix_AAX_Editor_Wrapper::closeEditor()
{
    // The editor closes before the parent token goes, because its window lives inside that parent.
    // With both pointers null a repeated call has nothing left to close.
    if (editor_ != nullptr)
        editor_->close();
    editor_ = nullptr;
    plat_x11_parent_destroy(hostParent_);
    hostParent_ = nullptr;
}

AAX_CEffectGUI* createEffectGUI()
{
    return new (std::nothrow) Norix_AAX_Editor_Wrapper();
}
