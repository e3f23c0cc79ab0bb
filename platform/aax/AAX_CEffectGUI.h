// The GUI object of the AAX stand-in: the base class of a plug-in instance's GUI side. The host initialises it
// with the instance's controller, hands it a view container to live in (SetViewContainer) and takes it away again
// (SetViewContainer with null), wakes it periodically (TimerWakeup) and asks for its size. All calls come from the
// host's UI thread.
#pragma once

#include "platform/aax/AAX_HostInterfaces.h"
#include "platform/aax/CACFUnknown.h"

class AAX_CEffectGUI : public CACFUnknown {
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;

    // Keeps the controller (and through it the instance's effect-parameters object), then CreateViewContents.
    // AAX_ERROR_NULL_OBJECT without a controller.
    virtual AAX_Result Initialize(AAX_IController* controller);
    // Takes the view container away (as SetViewContainer(null)) and forgets the controller.
    virtual AAX_Result Uninitialize();
    // A container: kept, then CreateViewContainer. Null: DeleteViewContainer, then forgotten.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container);

    // The size the GUI wants; the default leaves the point alone.
    virtual AAX_Result GetViewSize(AAX_Point* size) const;
    virtual AAX_Result Draw(AAX_Rect* area);
    virtual AAX_Result TimerWakeup();
    virtual AAX_Result ParameterUpdated(AAX_CParamID id);

    AAX_IController* GetController() const { return controller_; }
    AAX_IViewContainer* GetViewContainer() const { return container_; }
    // The instance's effect-parameters object, as the controller gives it; null before Initialize.
    AAX_CEffectParameters* GetEffectParameters() const;

protected:
    virtual void CreateViewContents();
    virtual void CreateViewContainer();
    virtual void DeleteViewContainer();

private:
    AAX_IController* controller_ = nullptr;
    AAX_IViewContainer* container_ = nullptr;
};

// The create procedure an effect registers for its GUI.
using AAX_CreateEffectGUIProc = AAX_CEffectGUI* (*)();
