#pragma once
// The host context handed to initialize: its name and a factory for host
// objects (messages, attribute lists).

#include <vst3/funknown.h>
#include <vst3/vst_types.h>

namespace Steinberg::Vst {

class IHostApplication : public FUnknown {
public:
    virtual tresult PLUGIN_API getName(String128 name) = 0;
    /// Creates a host object of class `cid` (for example IMessage::iid) and
    /// answers its interface `iid` with one reference owned by the caller.
    virtual tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
};

} // namespace Steinberg::Vst
