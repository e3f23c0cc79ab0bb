#include "adapters/aax/Norix_AAX_Editor_Wrapper.h"

#include "adapters/aax/Norix_AAX_Wrapper.h"
#include "framework/IPluginEditor.h"
#include "framework/NorixOS.h"

#include <new>

Norix_AAX_Editor_Wrapper::Norix_AAX_Editor_Wrapper() = default;

Norix_AAX_Editor_Wrapper::~Norix_AAX_Editor_Wrapper()
{
    closeEditor();
}

AAX_Result Norix_AAX_Editor_Wrapper::Initialize(AAX_IController* controller)
{
    const AAX_Result result = AAX_CEffectGUI::Initialize(controller);
    if (auto* wrapper = dynamic_cast<Norix_AAX_Wrapper*>(GetEffectParameters()))
        plugin_ = wrapper->getPlugin();
    return result;
}

AAX_Result Norix_AAX_Editor_Wrapper::GetViewSize(AAX_Point* size) const
{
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
    if (needsResize_ && GetViewContainer() != nullptr) {
        needsResize_ = false;
        AAX_Point size;
        GetViewSize(&size);
        GetViewContainer()->SetViewSize(size);
    }
    return AAX_SUCCESS;
}

void Norix_AAX_Editor_Wrapper::CreateViewContents() {}

void Norix_AAX_Editor_Wrapper::CreateViewContainer()
{
    needsResize_ = true;
    AAX_IViewContainer* container = GetViewContainer();
    if (container != nullptr && container->GetType() == AAX_eViewContainer_Type_HWND)
        openEditor(container->GetPtr());
}

void Norix_AAX_Editor_Wrapper::DeleteViewContainer()
{
    closeEditor();
    needsResize_ = true;
}

void Norix_AAX_Editor_Wrapper::openEditor(void* parentWindow)
{
    closeEditor(); // a new container while open: the editor moves there
    if (plugin_ == nullptr)
        return;
    Norix::IPluginEditor* editor = plugin_->getEditor();
    if (editor != nullptr && editor->open(parentWindow))
        editor_ = editor;
}

void Norix_AAX_Editor_Wrapper::closeEditor()
{
    if (editor_ == nullptr)
        return;
    editor_->close();
    editor_ = nullptr;
}

AAX_CEffectGUI* createEffectGUI()
{
    return new (std::nothrow) Norix_AAX_Editor_Wrapper();
}
