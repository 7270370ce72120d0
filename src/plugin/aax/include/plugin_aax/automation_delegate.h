#pragma once
// The automation delegate of a plug-in's AAX parameters: the host's
// automation with a trace line per request and a hook into the controller
// for current-value posts.

#include <aax/automation_delegate.h>

namespace JOX {

class IAAXControllerDelegate;

class AAXJOXAutomationDelegate : public AAX_VAutomationDelegate {
public:
    explicit AAXJOXAutomationDelegate(AAX_IController* controller) : AAX_VAutomationDelegate(controller) {}

    /// Set once by the controller's initialisation, before any request.
    void setHook(IAAXControllerDelegate* hook) { hook_ = hook; }

    AAX::Result PostSetValueRequest(AAX::CParamID id, double normalized) const override;
    AAX::Result PostCurrentValue(AAX::CParamID id, double normalized) const override;
    AAX::Result PostTouchRequest(AAX::CParamID id) override;
    AAX::Result PostReleaseRequest(AAX::CParamID id) override;

private:
    IAAXControllerDelegate* hook_ = nullptr;
};

} // namespace JOX
