/*
 * Base behaviour for a GUI object: it keeps the controller and view container it is given and
 * calls the create and delete hooks as they come and go. The remaining calls succeed without doing
 * anything until a subclass overrides them.
 */
#include "platform/aax/AAX_CEffectGUI.h"

AAX_CEffectGUI::AAX_CEffectGUI() = default;
AAX_CEffectGUI::~AAX_CEffectGUI() = default;

AAX_Result AAX_CEffectGUI::Initialize(AAX_IController* controller)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // Kept before the hook runs, so CreateViewContents can already reach the effect parameters.
    controller_ = controller;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    // Done while controller_ is still set, so DeleteViewContainer can use it.
    if (container_ != nullptr)
        SetViewContainer(nullptr);
    controller_ = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (container == nullptr) {
        // The hook runs first and still finds the old container through GetViewContainer().
        DeleteViewContainer();
        container_ = nullptr;
    } else {
        container_ = container;
        CreateViewContainer();
    }
    return AAX_SUCCESS;
}

AAX_CEffectParameters* AAX_CEffectGUI::GetEffectParameters() const
{
    return controller_ != nullptr ? controller_->GetEffectParameters() : nullptr;
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point*) const
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Draw(AAX_Rect*)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::TimerWakeup()
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::ParameterUpdated(AAX_CParamID)
{
    return AAX_SUCCESS;
}

void AAX_CEffectGUI::CreateViewContents() {}
void AAX_CEffectGUI::CreateViewContainer() {}
void AAX_CEffectGUI::DeleteViewContainer() {}
