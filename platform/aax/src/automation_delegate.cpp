/*
 * Passes a parameter's automation calls on to the host. The constructor asks the controller for
 * its automation host once and keeps that pointer. The post and touch methods forward to it and
 * return its result; without a controller or an automation host they answer AAX_ERROR_NULL_OBJECT.
 */
#include <aax/automation_delegate.h>

AAX_VAutomationDelegate::AAX_VAutomationDelegate(AAX_IController* controller)
    : automation_(controller != nullptr ? controller->AutomationHost() : nullptr)
{
}

AAX_VAutomationDelegate::~AAX_VAutomationDelegate()
{
    automation_ = nullptr;
}

// Sends nothing to the host: the result only tells whether an automation host is there, and the id
// is ignored.
AAX::Result AAX_VAutomationDelegate::RegisterParameter(AAX::CParamID)
{
    return automation_ != nullptr ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX::Result AAX_VAutomationDelegate::UnregisterParameter(AAX::CParamID)
{
    return automation_ != nullptr ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}

AAX::Result AAX_VAutomationDelegate::PostSetValueRequest(AAX::CParamID id, double normalized) const
{
    return automation_ != nullptr ? automation_->PostSetValueRequest(id, normalized) : AAX_ERROR_NULL_OBJECT;
}

AAX::Result AAX_VAutomationDelegate::PostCurrentValue(AAX::CParamID id, double normalized) const
{
    return automation_ != nullptr ? automation_->PostCurrentValue(id, normalized) : AAX_ERROR_NULL_OBJECT;
}

AAX::Result AAX_VAutomationDelegate::PostTouchRequest(AAX::CParamID id)
{
    return automation_ != nullptr ? automation_->PostTouchRequest(id) : AAX_ERROR_NULL_OBJECT;
}

AAX::Result AAX_VAutomationDelegate::PostReleaseRequest(AAX::CParamID id)
{
    return automation_ != nullptr ? automation_->PostReleaseRequest(id) : AAX_ERROR_NULL_OBJECT;
}

AAX::Result AAX_VAutomationDelegate::GetTouchState(AAX::CParamID id, bool* touched)
{
    return automation_ != nullptr ? automation_->GetTouchState(id, touched) : AAX_ERROR_NULL_OBJECT;
}

// The new name is not passed on; as with registering, only the presence of the automation host
// decides the result.
AAX::Result AAX_VAutomationDelegate::ParameterNameChanged(AAX::CParamID)
{
    return automation_ != nullptr ? AAX_SUCCESS : AAX_ERROR_NULL_OBJECT;
}
