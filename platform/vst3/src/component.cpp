/*
 * Gives plug-in classes their default behaviour in layers: the host context and peer connection at
 * the bottom, bus lists above them, audio set-up on top. An interface query starts at the
 * outermost class and falls through to the base until one layer recognises the id. Calls about
 * buses pick a list by media type and direction, then a bus by index. The context and the peer are
 * each held with one counted reference, taken in initialize and connect and given back in
 * terminate, disconnect or the destructor. Processing, state and routing calls answer
 * kNotImplemented here, so a derived class has to override those it supports.
 */
#include <vst3/kit/audio_effect.h>
#include <vst3/kit/component.h>
#include <vst3/kit/component_base.h>
#include <vst3/kit/string_convert.h>

#include <vst3/ihost_application.h>

namespace Steinberg::Vst {

// --- Bus ---------------------------------------------------------------

Bus::Bus(std::u16string name, BusType busType, int32 flags)
    : name_(std::move(name)), busType_(busType), flags_(flags), active_((flags & BusInfo::kDefaultActive) != 0)
{
}

bool Bus::getInfo(BusInfo& info) const
{
    // 128 is the length of a String128 in characters, including the terminating zero; longer names
    // are cut.
    StringConvert::copy(name_, info.name, 128);
    info.busType = busType_;
    info.flags = static_cast<uint32>(flags_);
    return true;
}

AudioBus::AudioBus(std::u16string name, BusType busType, int32 flags, SpeakerArrangement arr)
    : Bus(std::move(name), busType, flags), arrangement_(arr)
{
}

bool AudioBus::getInfo(BusInfo& info) const
{
    // The count is derived from the speaker mask, one channel per set bit: kStereo (bits 0 and 1)
    // gives 2, kMono (bit 19 alone) gives 1. The base class fills the other fields and leaves this
    // one alone.
    info.channelCount = SpeakerArr::getChannelCount(arrangement_);
    return Bus::getInfo(info);
}

Bus* BusList::at(int32 index) const
{
    // The negative test must precede the cast below, which would turn -1 into a huge unsigned
    // index.
    if (index < 0 || index >= size())
        return nullptr;
    return buses_[static_cast<std::size_t>(index)].get();
}

// The list owns the bus. The returned pointer stays good when the vector grows, since only the
// unique_ptr moves, but not once the bus is removed.
Bus* BusList::add(std::unique_ptr<Bus> bus)
{
    buses_.push_back(std::move(bus));
    return buses_.back().get();
}

// --- ComponentBase -------------------------------------------------------

ComponentBase::~ComponentBase()
{
    // Covers an object destroyed while still connected or initialized. Unlike terminate, this only
    // drops the references and does not call the peer's disconnect.
    if (auto* peer = peer_.exchange(nullptr))
        peer->release();
    if (hostContext_ != nullptr)
        hostContext_->release();
}

tresult PLUGIN_API ComponentBase::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // FUnknown is reachable through several bases, so the path through FObject is named; this also
    // gives the same FUnknown pointer for each query answered here.
    if (queryAs<IPluginBase>(this, iid, obj) || queryAs<IConnectionPoint>(this, iid, obj) ||
        queryAs<FUnknown, FObject>(this, iid, obj))
        return kResultOk;
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API ComponentBase::initialize(FUnknown* context)
{
    // A context already held means terminate has not run since; the first one is kept and its
    // reference count stays balanced.
    if (hostContext_ != nullptr)
        return kResultFalse;
    hostContext_ = context;
    if (hostContext_ != nullptr)
        hostContext_->addRef();
    return kResultOk;
}

tresult PLUGIN_API ComponentBase::terminate()
{
    if (hostContext_ != nullptr) {
        hostContext_->release();
        hostContext_ = nullptr;
    }
    // The member is emptied before the peer is called, so if the peer answers by calling
    // disconnect on this object, that call finds nothing and cannot release the reference a second
    // time.
    if (auto* peer = peer_.exchange(nullptr)) {
        peer->disconnect(this);
        peer->release();
    }
    return kResultOk;
}

tresult PLUGIN_API ComponentBase::connect(IConnectionPoint* other)
{
    if (other == nullptr)
        return kInvalidArgument;
    // One peer at a time: a second connect is refused until disconnect or terminate has cleared
    // the first.
    if (peer_.load() != nullptr)
        return kResultFalse;
    other->addRef();
    peer_.store(other, std::memory_order_release);
    return kResultOk;
}

tresult PLUGIN_API ComponentBase::disconnect(IConnectionPoint* other)
{
    // The exchange overwrites its expected value on failure, hence the copy. Only the peer now
    // stored matches, so the release below pairs with the addRef in connect; for another pointer
    // nothing changes.
    IConnectionPoint* expected = other;
    if (other == nullptr || !peer_.compare_exchange_strong(expected, nullptr))
        return kResultFalse;
    other->release();
    return kResultOk;
}

tresult PLUGIN_API ComponentBase::notify(IMessage* message)
{
    return message == nullptr ? kInvalidArgument : kResultFalse;
}

// Asks the host for a message object; null when there is no context, the context is no host
// application, or creation fails. The caller owns the returned reference and must release it.
IMessage* ComponentBase::allocateMessage() const
{
    auto host = IPtr<IHostApplication>::query(hostContext_);
    if (!host)
        return nullptr;
    TUID cid;
    TUID iid;
    // InterfaceId converts only to a const pointer, so the ids are copied into writable arrays for
    // the call.
    std::memcpy(cid, IMessage::iid.bytes, sizeof(TUID));
    std::memcpy(iid, IMessage::iid.bytes, sizeof(TUID));
    void* obj = nullptr;
    if (host->createInstance(cid, iid, &obj) != kResultOk)
        return nullptr;
    return static_cast<IMessage*>(obj);
}

// Passes on the peer's own answer. The message is not released here, so the caller's reference
// remains the caller's to drop.
tresult ComponentBase::sendMessage(IMessage* message) const
{
    IConnectionPoint* peer = getPeer();
    if (peer == nullptr || message == nullptr)
        return kResultFalse;
    return peer->notify(message);
}

// --- Component -----------------------------------------------------------

Component::Component() = default;

tresult PLUGIN_API Component::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IComponent>(this, iid, obj))
        return kResultOk;
    return ComponentBase::queryInterface(iid, obj);
}

tresult PLUGIN_API Component::terminate()
{
    // Buses go before the base class lets go of host and peer. Pointers obtained from
    // addAudioInput or addAudioOutput must not be used afterwards; a later set-up starts from
    // empty lists.
    removeAudioBusses();
    eventInputs_.clear();
    eventOutputs_.clear();
    return ComponentBase::terminate();
}

tresult PLUGIN_API Component::getControllerClassId(TUID classId)
{
    if (!controllerClass_.isValid())
        return kResultFalse;
    controllerClass_.toTUID(classId);
    return kResultTrue;
}

tresult PLUGIN_API Component::setIoMode(IoMode)
{
    return kNotImplemented;
}

// Null for an unknown type or direction; callers turn that into a count of 0 or kInvalidArgument.
BusList* Component::getBusList(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &audioInputs_ : dir == kOutput ? &audioOutputs_ : nullptr;
    if (type == kEvent)
        return dir == kInput ? &eventInputs_ : dir == kOutput ? &eventOutputs_ : nullptr;
    return nullptr;
}

int32 PLUGIN_API Component::getBusCount(MediaType type, BusDirection dir)
{
    const BusList* list = getBusList(type, dir);
    return list != nullptr ? list->size() : 0;
}

tresult PLUGIN_API Component::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    const BusList* list = getBusList(type, dir);
    const Bus* bus = list != nullptr ? list->at(index) : nullptr;
    if (bus == nullptr)
        return kInvalidArgument;
    // Cleared first because a plain Bus does not write channelCount. Type and direction are set
    // here since they follow from the list, not from the bus.
    info = {};
    info.mediaType = type;
    info.direction = dir;
    return bus->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API Component::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

tresult PLUGIN_API Component::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    const BusList* list = getBusList(type, dir);
    Bus* bus = list != nullptr ? list->at(index) : nullptr;
    if (bus == nullptr)
        return kInvalidArgument;
    bus->setActive(state != 0);
    return kResultTrue;
}

tresult PLUGIN_API Component::setActive(TBool)
{
    return kResultOk;
}

tresult PLUGIN_API Component::setState(IBStream*)
{
    return kNotImplemented;
}

tresult PLUGIN_API Component::getState(IBStream*)
{
    return kNotImplemented;
}

AudioBus* Component::addAudioInput(std::u16string name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    // The cast back is valid because the object was created as an AudioBus in this same
    // expression.
    return static_cast<AudioBus*>(
        audioInputs_.add(std::make_unique<AudioBus>(std::move(name), busType, flags, arr)));
}

AudioBus* Component::addAudioOutput(std::u16string name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    return static_cast<AudioBus*>(
        audioOutputs_.add(std::make_unique<AudioBus>(std::move(name), busType, flags, arr)));
}

void Component::removeAudioBusses()
{
    audioInputs_.clear();
    audioOutputs_.clear();
}

// --- AudioEffect -----------------------------------------------------------

AudioEffect::AudioEffect() : processSetup_{kRealtime, kSample32, 1024, 44100.0} {}

tresult PLUGIN_API AudioEffect::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    if (queryAs<IAudioProcessor>(this, iid, obj) || queryAs<IProcessContextRequirements>(this, iid, obj))
        return kResultOk;
    return Component::queryInterface(iid, obj);
}

tresult PLUGIN_API AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                   SpeakerArrangement* outputs, int32 numOuts)
{
    // Both checks run before the first change, so a refused call leaves the arrangements as they
    // were. Fewer entries than buses are accepted: with two inputs and numIns of 1, only bus 0
    // changes.
    if (numIns < 0 || numOuts < 0 || numIns > audioInputs_.size() || numOuts > audioOutputs_.size())
        return kResultFalse;
    if ((numIns > 0 && inputs == nullptr) || (numOuts > 0 && outputs == nullptr))
        return kInvalidArgument;
    // The casts here and in getBusArrangement rely on the audio lists holding nothing but AudioBus
    // objects; a plain Bus must not be added to them.
    for (int32 i = 0; i < numIns; ++i)
        static_cast<AudioBus*>(audioInputs_.at(i))->setArrangement(inputs[i]);
    for (int32 i = 0; i < numOuts; ++i)
        static_cast<AudioBus*>(audioOutputs_.at(i))->setArrangement(outputs[i]);
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    const BusList* list = getBusList(kAudio, dir);
    const auto* bus = list != nullptr ? static_cast<const AudioBus*>(list->at(index)) : nullptr;
    if (bus == nullptr)
        return kInvalidArgument;
    arr = bus->getArrangement();
    return kResultTrue;
}

tresult PLUGIN_API AudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API AudioEffect::setupProcessing(ProcessSetup& setup)
{
    // Goes through the virtual method, so a derived class that accepts another sample size there
    // has it accepted here too. On refusal the previous setup stays in force.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup_ = setup;
    return kResultOk;
}

tresult PLUGIN_API AudioEffect::setProcessing(TBool)
{
    return kNotImplemented;
}

tresult PLUGIN_API AudioEffect::process(ProcessData&)
{
    return kNotImplemented;
}

} // namespace Steinberg::Vst
