/*
 * Passes automation requests on to AAX_VAutomationDelegate and returns its result unchanged, with
 * a trace of set, touch and release requests beforehand. A current value goes to the hook first,
 * when one is set.
 */
#include <plugin_aax/automation_delegate.h>

#include <plugin_aax/contracts.h>

#include <core/logger/log.h>

namespace JOX {

AAX::Result AAXJOXAutomationDelegate::PostSetValueRequest(AAX::CParamID id, double normalized) const
{
    // A null id is logged as an empty text, since streaming a null char pointer is undefined.
    JOX_LOG(LogLevel::Trace, "PostSetValueRequest: " << (id != nullptr ? id : "") << ", value: " << normalized);
    return AAX_VAutomationDelegate::PostSetValueRequest(id, normalized);
}

AAX::Result AAXJOXAutomationDelegate::PostCurrentValue(AAX::CParamID id, double normalized) const
{
    if (hook_ != nullptr)
        (void)hook_->onCurrentValuePosted(id, normalized);
    return AAX_VAutomationDelegate::PostCurrentValue(id, normalized);
}

AAX::Result AAXJOXAutomationDelegate::PostTouchRequest(AAX::CParamID id)
{
    JOX_LOG(LogLevel::Trace, "PostTouchRequest: " << (id != nullptr ? id : ""));
    return AAX_VAutomationDelegate::PostTouchRequest(id);
}

AAX::Result AAXJOXAutomationDelegate::PostReleaseRequest(AAX::CParamID id)
{
    JOX_LOG(LogLevel::Trace, "PostReleaseRequest: " << (id != nullptr ? id : ""));
    return AAX_VAutomationDelegate::PostReleaseRequest(id);
}

} // namespace JOX
