#pragma once
// The base of an effect's GUI object: keeps the controller, the parameters
// object and the view container, and turns the container's arrival and
// removal into the product's hooks.

#include <aax/acf_object.h>
#include <aax/plugin.h>

class AAX_CEffectGUI : public AAX_IEffectGUI, public AAX_CACFObject {
public:
    ~AAX_CEffectGUI() override;

    /// Keeps both, then `CreateViewContents`.
    AAX::Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) override;
    /// Removes a view still shown.
    AAX::Result Uninitialize() override;
    /// A container: `CreateViewContainer` (a container already set is
    /// removed first); null: `DeleteViewContainer`.
    AAX::Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX::Result GetViewSize(AAX_Point* size) const override;
    AAX::Result TimerWakeup() override { return AAX_SUCCESS; }
    AAX::Result ParameterUpdated(AAX::CParamID) override { return AAX_SUCCESS; }

    AAX_IController* GetController() const { return controller_; }
    AAX_IEffectParameters* GetEffectParameters() const { return parameters_; }
    AAX_IViewContainer* GetViewContainer() const { return container_; }

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}
    virtual AAX::Result UpdateAllParameters() { return AAX_SUCCESS; }

private:
    AAX_IController* controller_ = nullptr;
    AAX_IEffectParameters* parameters_ = nullptr;
    AAX_IViewContainer* container_ = nullptr;
};
