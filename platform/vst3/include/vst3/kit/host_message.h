#pragma once
// A message object with its own attribute list, for hosts and for plug-ins
// whose host offers none.

#include <vst3/imessage.h>
#include <vst3/kit/host_attribute_list.h>

#include <string>

namespace Steinberg::Vst {

class HostMessage : public FObject, public IMessage {
public:
    HostMessage();
    ~HostMessage() override;

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    /// Null until an id is set.
    FIDString PLUGIN_API getMessageID() override;
    void PLUGIN_API setMessageID(FIDString id) override;
    IAttributeList* PLUGIN_API getAttributes() override;

private:
    std::string id_;
    bool hasId_ = false;
    HostAttributeList* attributes_;
};

} // namespace Steinberg::Vst
