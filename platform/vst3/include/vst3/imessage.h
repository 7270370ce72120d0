#pragma once
// A message between the two halves of a plug-in: an identifier and an
// attribute list.

#include <vst3/iattribute_list.h>

namespace Steinberg::Vst {

class IMessage : public FUnknown {
public:
    virtual FIDString PLUGIN_API getMessageID() = 0;
    virtual void PLUGIN_API setMessageID(FIDString id) = 0;
    virtual IAttributeList* PLUGIN_API getAttributes() = 0;

    static constexpr InterfaceId iid = makeInterfaceId(0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613);
};

} // namespace Steinberg::Vst
