#pragma once
// Named values carried by a message.

#include <vst3/funknown.h>
#include <vst3/vst_types.h>

namespace Steinberg::Vst {

class IAttributeList : public FUnknown {
public:
    virtual tresult PLUGIN_API setInt(AttrID id, int64 value) = 0;
    virtual tresult PLUGIN_API getInt(AttrID id, int64& value) = 0;
    virtual tresult PLUGIN_API setFloat(AttrID id, double value) = 0;
    virtual tresult PLUGIN_API getFloat(AttrID id, double& value) = 0;
    /// Stores a zero-terminated 16-bit text.
    virtual tresult PLUGIN_API setString(AttrID id, const TChar* string) = 0;
    /// Copies the text into `string` (`sizeInBytes` bytes), zero-terminated.
    virtual tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
    virtual tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
    /// `data` points into the list; valid while the list and the value live.
    virtual tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
};

} // namespace Steinberg::Vst
