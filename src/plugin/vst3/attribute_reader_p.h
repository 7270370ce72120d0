#pragma once
// The message decoders' view of a host attribute list. Adapter .cpp files
// only (it includes the format interface).

#include <plugin_vst3/imessage_attributes.h>

#include <vst3/iattribute_list.h>

namespace JOX::Vst::detail {

class AttributeReader : public IMessageAttributes {
public:
    explicit AttributeReader(Steinberg::Vst::IAttributeList* list) : list_(list) {}
    bool getInt(const char* id, std::int64_t& value) const override
    {
        return list_ != nullptr && list_->getInt(id, value) == Steinberg::kResultOk;
    }
    bool getFloat(const char* id, double& value) const override
    {
        return list_ != nullptr && list_->getFloat(id, value) == Steinberg::kResultOk;
    }
    bool getBinary(const char* id, const void*& data, std::uint32_t& size) const override
    {
        return list_ != nullptr && list_->getBinary(id, data, size) == Steinberg::kResultOk;
    }

private:
    Steinberg::Vst::IAttributeList* list_;
};

} // namespace JOX::Vst::detail
