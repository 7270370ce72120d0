/*
 * Implements the attribute list and message objects that carry data between the parts of a
 * plug-in. Each list entry is a variant stored under a string key, and a getter succeeds only if
 * the entry holds the type it asks for. A message owns one attribute list for its whole life and
 * lends it out through getAttributes.
 */
#include <vst3/kit/host_message.h>
#include <vst3/kit/string_convert.h>

#include <cstring>

namespace Steinberg::Vst {

// --- HostAttributeList -------------------------------------------------------

template <class T>
const T* HostAttributeList::find(AttrID id) const
{
    // A null id is treated as a missing entry. std::get_if then gives null when the entry holds
    // another type, so getInt on a value stored by setFloat reports kResultFalse rather than
    // converting it.
    const auto it = id != nullptr ? values_.find(std::string_view(id)) : values_.end();
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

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
    // Assigning replaces whatever was stored under this id, including a value of another type.
    values_[id] = value;
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getInt(AttrID id, int64& value)
{
    const auto* found = find<int64>(id);
    if (found == nullptr)
        return kResultFalse;
    value = *found;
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
    const auto* found = find<double>(id);
    if (found == nullptr)
        return kResultFalse;
    value = *found;
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setString(AttrID id, const TChar* string)
{
    if (id == nullptr || string == nullptr)
        return kInvalidArgument;
    // The text is copied into the list, so the caller's buffer may go away afterwards. The view is
    // given a limit of 1,048,576 units.
    values_[id] = std::u16string(StringConvert::view(string, 1u << 20));
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getString(AttrID id, TChar* string, uint32 sizeInBytes)
{
    const auto* found = find<std::u16string>(id);
    if (found == nullptr)
        return kResultFalse;
    // The buffer must have room for at least one character.
    if (string == nullptr || sizeInBytes < sizeof(TChar))
        return kInvalidArgument;
    // The interface counts bytes but copy counts characters: a 10-byte buffer holds 5 units of 2
    // bytes.
    StringConvert::copy(*found, string, sizeInBytes / sizeof(TChar));
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes)
{
    // Null data is accepted with a size of 0 and stores an empty block.
    if (id == nullptr || (data == nullptr && sizeInBytes > 0))
        return kInvalidArgument;
    const auto* bytes = static_cast<const uint8*>(data);
    values_[id] = std::vector<uint8>(bytes, bytes + sizeInBytes);
    return kResultOk;
}

tresult PLUGIN_API HostAttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes)
{
    const auto* found = find<std::vector<uint8>>(id);
    if (found == nullptr)
        return kResultFalse;
    // Hands out a pointer into the stored vector, not a copy. It stays valid only until this entry
    // is overwritten or the list is destroyed.
    data = found->data();
    sizeInBytes = static_cast<uint32>(found->size());
    return kResultOk;
}

// --- HostMessage ---------------------------------------------------------------

HostMessage::HostMessage() : attributes_(new HostAttributeList) {}

HostMessage::~HostMessage()
{
    // Drops only the message's own reference; a list that someone else has referenced lives on.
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
    // The flag keeps an id that was never set, or was set to null, distinct from an empty one.
    return hasId_ ? id_.c_str() : nullptr;
}

void PLUGIN_API HostMessage::setMessageID(FIDString id)
{
    hasId_ = id != nullptr;
    id_ = hasId_ ? id : "";
}

IAttributeList* PLUGIN_API HostMessage::getAttributes()
{
    // No reference is added, so a caller that keeps the list beyond the message's life must call
    // addRef itself.
    return attributes_;
}

} // namespace Steinberg::Vst
