#pragma once
// Set-up and tear-down of a plug-in object (component or controller).

#include <vst3/funknown.h>

namespace Steinberg {

class IPluginBase : public FUnknown {
public:
    /// First call after creation, on the host's UI thread. `context` is the
    /// host's application object (IHostApplication and friends).
    virtual tresult PLUGIN_API initialize(FUnknown* context) = 0;
    /// Last call before the final release.
    virtual tresult PLUGIN_API terminate() = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
};

} // namespace Steinberg
