#pragma once
// The link between the component and the edit controller. Hosts usually
// place a proxy of their own between the two.

#include <vst3/imessage.h>

namespace Steinberg::Vst {

class IConnectionPoint : public FUnknown {
public:
    virtual tresult PLUGIN_API connect(IConnectionPoint* other) = 0;
    virtual tresult PLUGIN_API disconnect(IConnectionPoint* other) = 0;
    virtual tresult PLUGIN_API notify(IMessage* message) = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1);
};

} // namespace Steinberg::Vst
