#pragma once
// The base of an effect's direct-data object: keeps the controller and the
// parameters object and hands each wake-up to the product's hook.

#include <aax/acf_object.h>
#include <aax/plugin.h>

class AAX_CEffectDirectData : public AAX_IEffectDirectData, public AAX_CACFObject {
public:
    AAX::Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) override;
    AAX::Result Uninitialize() override;
    AAX::Result TimerWakeup(AAX_IPrivateDataAccess* access) override;

    AAX_IController* Controller() const { return controller_; }
    AAX_IEffectParameters* EffectParameters() const { return parameters_; }

protected:
    /// The product's work of one wake-up.
    virtual AAX::Result OnPrivateDataWakeup(AAX_IPrivateDataAccess* access)
    {
        (void)access;
        return AAX_SUCCESS;
    }

private:
    AAX_IController* controller_ = nullptr;
    AAX_IEffectParameters* parameters_ = nullptr;
};
