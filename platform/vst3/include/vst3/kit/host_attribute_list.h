#pragma once
// An attribute list object, for hosts and for plug-ins whose host offers
// none. One thread at a time.

#include <vst3/iattribute_list.h>
#include <vst3/kit/fobject.h>

#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Steinberg::Vst {

class HostAttributeList : public FObject, public IAttributeList {
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// Setters replace a value of another type under the same id; getters
    /// answer kResultFalse for a missing id or a value of another type.
    tresult PLUGIN_API setInt(AttrID id, int64 value) override;
    tresult PLUGIN_API getInt(AttrID id, int64& value) override;
    tresult PLUGIN_API setFloat(AttrID id, double value) override;
    tresult PLUGIN_API getFloat(AttrID id, double& value) override;
    tresult PLUGIN_API setString(AttrID id, const TChar* string) override;
    /// Truncates to the room given; kInvalidArgument without room for the
    /// terminating zero.
    tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 sizeInBytes) override;
    tresult PLUGIN_API setBinary(AttrID id, const void* data, uint32 sizeInBytes) override;
    tresult PLUGIN_API getBinary(AttrID id, const void*& data, uint32& sizeInBytes) override;

private:
    /// The value of `id` when it has type T; null otherwise.
    template <class T>
    const T* find(AttrID id) const;

    using Value = std::variant<int64, double, std::u16string, std::vector<uint8>>;
    std::map<std::string, Value, std::less<>> values_;
};

} // namespace Steinberg::Vst
