#include <vst3/kit/host_message.h>
#include <vst3/kit/string_convert.h>

#include <cstring>

namespace Steinberg::Vst {

// --- HostAttributeList -------------------------------------------------------

tresult PLUGIN_API HostAttributeList::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IAttributeList>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult PLUGIN_API HostAttributeList::setInt(AttrID id, int64 value)
{
    if (id == nullptr)
        return kInvalidArgument;
    values_[id] = value;
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getInt(AttrID id, int64& value)
{
    const auto it = id != nullptr ? values_.find(std::string_view(id)) : values_.end();
    if (it == values_.end() || !std::holds_alternative<int64>(it->second))
        return kResultFalse;
    value = std::get<int64>(it->second);
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setFloat(AttrID id, double value)
{
    if (id == nullptr)
        return kInvalidArgument;
    values_[id] = value;
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getFloat(AttrID id, double& value)
{
    const auto it = id != nullptr ? values_.find(std::string_view(id)) : values_.end();
    if (it == values_.end() || !std::holds_alternative<double>(it->second))
        return kResultFalse;
    value = std::get<double>(it->second);
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setString(AttrID id, const TChar* string)
{
    if (id == nullptr || string == nullptr)
        return kInvalidArgument;
    values_[id] = std::u16string(StringConvert::view(string, 1u << 20));
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
    const auto it = id != nullptr ? values_.find(std::string_view(id)) : values_.end();
    if (it == values_.end() || !std::holds_alternative<std::u16string>(it->second))
        return kResultFalse;
    if (string == nullptr || sizeInBytes < sizeof(TChar))
        return kInvalidArgument;
    StringConvert::copy(std::get<std::u16string>(it->second), string, sizeInBytes / sizeof(TChar));
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    if (id == nullptr || (data == nullptr && sizeInBytes > 0))
        return kInvalidArgument;
    const auto* bytes = static_cast<const uint8*>(data);
    values_[id] = std::vector<uint8>(bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    const auto it = id != nullptr ? values_.find(std::string_view(id)) : values_.end();
    if (it == values_.end() || !std::holds_alternative<std::vector<uint8>>(it->second))
        return kResultFalse;
    const auto& bytes = std::get<std::vector<uint8>>(it->second);
    data = bytes.data();
    sizeInBytes = static_cast<uint32>(bytes.size());
    return kResultOk;
}

// --- HostMessage ---------------------------------------------------------------

HostMessage::HostMessage() : attributes_(new HostAttributeList) {}

HostMessage::~HostMessage()
{
    attributes_->release();
}

tresult PLUGIN_API HostMessage::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IMessage>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

FIDString PLUGIN_API HostMessage::getMessageID()
{
    return hasId_ ? id_.c_str() : nullptr;
}

void PLUGIN_API HostMessage::setMessageID(FIDString id)
{
    hasId_ = id != nullptr;
    id_ = hasId_ ? id : "";
}

IAttributeList* PLUGIN_API HostMessage::getAttributes()
{
    return attributes_;
}

} // namespace Steinberg::Vst
