/*
 * Provides the base for a plug-in's processing half, joining the shared connection and
 * host-context code with the component interface. A derived class adds its buses and names its
 * controller class; the host then reads both through the interface calls. Buses live in four
 * lists, one per pairing of audio or event with input or output, and getBusList picks the list for
 * a type and direction. Terminating empties the lists.
 */
#pragma once
// The component base: buses, the controller's class id, default state.

#include <vst3/icomponent.h>
#include <vst3/kit/bus.h>
#include <vst3/kit/component_base.h>
#include <vst3/kit/fuid.h>

namespace Steinberg::Vst {

class Component : public ComponentBase, public IComponent {
public:
    Component();

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override;
    // ComponentBase and IComponent each bring their own FUnknown base, so these overrides send
    // calls through either one to the single count in FObject.
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }
    // IPluginBase is also inherited twice; this one override serves both copies.
    tresult PLUGIN_API initialize(FUnknown* context) override { return ComponentBase::initialize(context); }
    /// Removes every bus, then ComponentBase::terminate.
    tresult PLUGIN_API terminate() override;

    /// The class id set with setControllerClass; kResultFalse when none.
    tresult PLUGIN_API getControllerClassId(TUID classId) override;
    tresult PLUGIN_API setIoMode(IoMode mode) override;
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection dir) override;
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult PLUGIN_API getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    tresult PLUGIN_API activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult PLUGIN_API setActive(TBool state) override;
    tresult PLUGIN_API setState(IBStream* state) override;
    tresult PLUGIN_API getState(IBStream* state) override;

    void setControllerClass(const FUID& cid) { controllerClass_ = cid; }

    // The bus list owns the bus, so the returned pointer must not be deleted or used after the
    // buses are removed.
    AudioBus* addAudioInput(std::u16string name, SpeakerArrangement arr, BusType busType = kMain,
                            int32 flags = BusInfo::kDefaultActive);
    AudioBus* addAudioOutput(std::u16string name, SpeakerArrangement arr, BusType busType = kMain,
                             int32 flags = BusInfo::kDefaultActive);
    void removeAudioBusses();

    /// The bus list of a type and direction; null for other values.
    BusList* getBusList(MediaType type, BusDirection dir);

protected:
    FUID controllerClass_;
    // Each list's type and direction are fixed here, and BusList has no setter for them.
    BusList audioInputs_{kAudio, kInput};
    BusList audioOutputs_{kAudio, kOutput};
    BusList eventInputs_{kEvent, kInput};
    BusList eventOutputs_{kEvent, kOutput};
};

} // namespace Steinberg::Vst
