#pragma once
// The root interface of every VST3 interface: reference counting and the
// query for other interfaces of the same object.

#include <vst3/types.h>

namespace Steinberg {

/// Interfaces declare no destructor: a virtual destructor would add entries
/// to the table of methods that hosts and plug-ins share. Objects are freed
/// through release() only.
class FUnknown {
public:
    /// Looks for the interface `iid` on this object. On success `*obj` holds
    /// it with one reference added and the answer is kResultOk; otherwise
    /// `*obj` is null and the answer kNoInterface.
    virtual tresult PLUGIN_API queryInterface(const TUID iid, void** obj) = 0;
    /// Adds a reference; answers the new count (informative only).
    virtual uint32 PLUGIN_API addRef() = 0;
    /// Drops a reference; the object deletes itself at 0. Answers the new
    /// count (informative only).
    virtual uint32 PLUGIN_API release() = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
};

} // namespace Steinberg
