/*
 * Keeps the host's objects from Initialize to Uninitialize and hands each timer wake-up with a
 * non-null access to OnPrivateDataWakeup.
 */
#include <aax/effect_direct_data.h>

AAX::Result AAX_CEffectDirectData::Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    controller_ = controller;
    // May be null, as only the controller is checked.
    parameters_ = parameters;
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectDirectData::Uninitialize()
{
    controller_ = nullptr;
    parameters_ = nullptr;
    return AAX_SUCCESS;
}

AAX::Result AAX_CEffectDirectData::TimerWakeup(AAX_IPrivateDataAccess* access)
{
    if (access == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return OnPrivateDataWakeup(access);
}
