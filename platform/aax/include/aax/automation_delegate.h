#pragma once
// The automation delegate a parameter talks to: requests to the host's
// automation of the instance.

#include <aax/host.h>

class AAX_IAutomationDelegate {
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX::Result RegisterParameter(AAX::CParamID id) = 0;
    virtual AAX::Result UnregisterParameter(AAX::CParamID id) = 0;
    virtual AAX::Result PostSetValueRequest(AAX::CParamID id, double normalized) const = 0;
    virtual AAX::Result PostCurrentValue(AAX::CParamID id, double normalized) const = 0;
    virtual AAX::Result PostTouchRequest(AAX::CParamID id) = 0;
    virtual AAX::Result PostReleaseRequest(AAX::CParamID id) = 0;
    virtual AAX::Result GetTouchState(AAX::CParamID id, bool* touched) = 0;
    virtual AAX::Result ParameterNameChanged(AAX::CParamID id) = 0;
};

/// Forwards every request to the host's automation of the instance; every
/// request answers AAX_ERROR_NULL_OBJECT while the host offers none.
class AAX_VAutomationDelegate : public AAX_IAutomationDelegate {
public:
    /// `controller` may be null (no automation).
    explicit AAX_VAutomationDelegate(AAX_IController* controller);
    ~AAX_VAutomationDelegate() override;

    AAX::Result RegisterParameter(AAX::CParamID id) override;
    AAX::Result UnregisterParameter(AAX::CParamID id) override;
    AAX::Result PostSetValueRequest(AAX::CParamID id, double normalized) const override;
    AAX::Result PostCurrentValue(AAX::CParamID id, double normalized) const override;
    AAX::Result PostTouchRequest(AAX::CParamID id) override;
    AAX::Result PostReleaseRequest(AAX::CParamID id) override;
    AAX::Result GetTouchState(AAX::CParamID id, bool* touched) override;
    AAX::Result ParameterNameChanged(AAX::CParamID id) override;

protected:
    AAX_IAutomationHost* automationHost() const { return automation_; }

private:
    AAX_IAutomationHost* automation_ = nullptr;
};
