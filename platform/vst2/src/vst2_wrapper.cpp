/*
 * Runs a VST3 component and its edit controller behind the AEffect record of one VST2 instance.
 * setUp creates and connects the halves and fills the record; the static entries find the wrapper
 * again through that record, and dispatch looks the opcode up in a table of handlers. A host's
 * parameter value takes two ways: a dirty flag that process drains into the block's changes, and a
 * stamped word that handControllerChanges drains into the controller. effClose deletes the
 * wrapper, whose destructor takes everything down and calls the closed hook last.
 */
#include <vst2/kit/vst2_wrapper.h>

#include <vst2/kit/chunk.h>

#include <vst3/iconnection_point.h>
#include <vst3/ihost_application.h>
#include <vst3/iplug_view.h>
#include <vst3/kit/fobject.h>
#include <vst3/kit/host_message.h>
#include <vst3/kit/memory_stream.h>
#include <vst3/kit/parameter_changes.h>
#include <vst3/kit/string_convert.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vst2 {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

/// Copies `text` into a host buffer of `size` bytes, truncated, zero-ended.
void copyOut(const std::string& text, void* ptr, std::size_t size)
{
    // A null buffer is skipped here, so handlers such as effectName can pass on the host's pointer
    // without a test of their own.
    if (ptr == nullptr || size == 0)
        return;
    auto* dest = static_cast<char*>(ptr);
    // One byte is kept for the zero: with a size of 8, "Resonance" leaves as "Resonan".
    const std::size_t count = std::min(text.size(), size - 1);
    std::memcpy(dest, text.data(), count);
    dest[count] = 0;
}

std::string utf8(const TChar* text, std::size_t maxChars)
{
    return StringConvert::convert(StringConvert::view(text, maxChars));
}

/// A queued value for the controller: its stamp (upper half, 0 for none)
/// and the host's value (lower half, the float's bits), in one word so that
/// a value is never taken with another value's stamp.
uint64_t packChange(uint32_t stamp, float value)
{
    // Stamp 3 with value 0.5 (bits 0x3F000000) gives 0x000000033F000000. A queued 0.0 still
    // differs from an empty slot, because its stamp is not 0.
    return (static_cast<uint64_t>(stamp) << 32) | std::bit_cast<uint32_t>(value);
}

uint32_t stampOf(uint64_t change)
{
    return static_cast<uint32_t>(change >> 32);
}

float valueOf(uint64_t change)
{
    return std::bit_cast<float>(static_cast<uint32_t>(change & 0xFFFFFFFFu));
}

/// Stamps count up and wrap: `a` is older than `b` when it lies less than
/// half the range (2^31 writes) behind it, far more than a host writes
/// between two hand-overs.
bool olderStamp(uint32_t a, uint32_t b)
{
    // The unsigned difference wraps and its sign then tells the order. For a = 0xFFFFFFFF and b =
    // 1 it is 0xFFFFFFFE, read as -2, so `a` is older although its number is larger. For a = 5 and
    // b = 3 it is 2, so `a` is newer.
    return static_cast<int32_t>(a - b) < 0;
}

} // namespace

/// The host side the two halves see: the application context (messages)
/// and the component handler, which turns edits into host automation.
class WrapperHost : public FObject, public IHostApplication, public IComponentHandler {
public:
    explicit WrapperHost(Vst2Wrapper& wrapper, AEffect* effect, HostCallback host)
        : effect_(effect), host_(host), wrapper_(wrapper)
    {
    }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (queryAs<IHostApplication>(this, iid, obj) || queryAs<IComponentHandler>(this, iid, obj))
            return kResultOk;
        return FObject::queryInterface(iid, obj);
    }
    // Both interfaces declare addRef and release, so these overrides send either kind of pointer
    // to the one count in FObject.
    uint32 PLUGIN_API addRef() override { return FObject::addRef(); }
    uint32 PLUGIN_API release() override { return FObject::release(); }

    tresult PLUGIN_API getName(String128 name) override
    {
        // One byte longer than the host's limit and zeroed first, so the text is ended even when
        // the host fills all 64 bytes or writes nothing.
        char text[kVstMaxProductStrLen + 1] = {};
        if (host_ != nullptr)
            host_(effect_, audioMasterGetProductString, 0, 0, text, 0.f);
        text[kVstMaxProductStrLen] = 0;
        StringConvert::copy(StringConvert::convert(std::string_view(text)), name, 128);
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID cid, TUID iid, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        *obj = nullptr;
        FObject* made = nullptr;
        if (iidEqual(cid, IMessage::iid))
            made = new HostMessage;
        else if (iidEqual(cid, IAttributeList::iid))
            made = new HostAttributeList;
        else
            return kResultFalse;
        // queryInterface adds the caller's reference and the release below gives up the one from
        // `new`. The caller is then the sole owner, or, when `iid` is not supported, the object
        // goes away at once.
        const tresult result = made->queryInterface(iid, obj);
        made->release();
        return result;
    }

    tresult PLUGIN_API beginEdit(ParamID id) override { return call(audioMasterBeginEdit, id, 0.f); }
    tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override;
    tresult PLUGIN_API endEdit(ParamID id) override { return call(audioMasterEndEdit, id, 0.f); }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        if (host_ == nullptr)
            return kResultFalse;
        // One call may carry several flags, so the two groups are tested apart and both host calls
        // can go out. Flags outside them are accepted without telling the host.
        if ((flags & (kIoChanged | kLatencyChanged)) != 0)
            host_(effect_, audioMasterIOChanged, 0, 0, nullptr, 0.f);
        if ((flags & (kParamValuesChanged | kParamTitlesChanged)) != 0)
            host_(effect_, audioMasterUpdateDisplay, 0, 0, nullptr, 0.f);
        return kResultOk;
    }

    // From parameter id to the index the host knows. Filled in takeParameters and only searched
    // afterwards; emplace keeps the first index when an id is repeated.
    std::unordered_map<ParamID, int32_t> indexOf;

private:
    // The host wants an index where the halves speak of ids. Until takeParameters has run the map
    // is empty, so an edit made while the halves are being set up is refused and not sent under a
    // wrong index.
    tresult call(int32_t opcode, ParamID id, float value)
    {
        const auto it = indexOf.find(id);
        if (host_ == nullptr || it == indexOf.end())
            return kResultFalse;
        host_(effect_, opcode, it->second, 0, nullptr, value);
        return kResultOk;
    }

    // Not owned, and neither is the wrapper: that one made this object and keeps a reference to it
    // in Impl::hostObject.
    AEffect* effect_;
    HostCallback host_;
    Vst2Wrapper& wrapper_;
};

// What one instance holds. The interface pointers are references counted by hand; a pointer stays
// null until its object is there, so the destructor can release just what a set-up that stopped
// half way had gained.
struct Vst2Wrapper::Impl {
    /// A value from the host for the processor, handed over at the next
    /// block without a lock.
    struct Pending {
        // Writers store the value first and raise this flag after it with release order, so
        // process, which reads the flag with acquire order, sees that value or a newer one.
        std::atomic<bool> dirty{false};
        std::atomic<double> value{0.};
    };
    // These words are written on the audio thread too, where an atomic that fell back on a lock
    // could block.
    static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

    IPluginFactory* factory = nullptr;
    HostCallback host = nullptr;
    WrapperHost* hostObject = nullptr;
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    // The destructor terminates a half only when its initialize succeeded.
    bool componentInitialized = false;
    bool controllerInitialized = false;
    // False when component and controller are one object. That object must not be initialized or
    // terminated a second time, is not connected to itself and gives its state once.
    bool separateController = false;
    IConnectionPoint* componentPoint = nullptr;
    IConnectionPoint* controllerPoint = nullptr;
    IPlugView* view = nullptr;
    bool viewAttached = false;
    // The host receives a pointer to this record from editorRect, so it has to outlive the call.
    ERect rect{};
    // Parameter ids by host index. The same index reaches `pending` and `toController`, which have
    // one slot per parameter. All three get their size in takeParameters and keep it, so any
    // thread can index them without a lock.
    std::vector<ParamID> ids;
    std::unique_ptr<Pending[]> pending;
    /// The host's values for the controller, one word per parameter (see
    /// packChange), and the next stamp.
    std::unique_ptr<std::atomic<uint64_t>[]> toController;
    // One count for all parameters, so that stamps also order the writes of different parameters
    // among each other.
    std::atomic<uint32_t> lastStamp{0};
    /// One hand-over to the controller at a time (the host's UI thread and
    /// a product's tick may both ask).
    std::mutex handOver;
    /// The steady clock's time of the host's last idle call; 0 before one.
    std::atomic<std::int64_t> lastIdleNs{0};
    // Index of the first parameter flagged as bypass, -1 when there is none.
    int32_t bypassIndex = -1;
    // Rate and block size hold until the host sends its own. setActive passes them to
    // setupProcessing, so a new figure counts from the next switch-on.
    double sampleRate = 44100.;
    int32_t blockSize = 1024;
    /// Read by a product's tick on another thread.
    std::atomic<bool> active{false};
    std::string name;
    std::string vendor;
    intptr_t vendorVersion = 0;
    bool instrument = false;
    std::vector<uint8_t> chunk;
    ParameterChanges changes;
    Vst2Wrapper::Hooks hooks;
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
};

tresult PLUGIN_API WrapperHost::performEdit(ParamID id, ParamValue value)
{
    const auto it = indexOf.find(id);
    if (it == indexOf.end())
        return kResultFalse;
    // An edit of the controller's own reaches the processor like a host's.
    auto& pending = wrapper_.impl_->pending[static_cast<std::size_t>(it->second)];
    // Only the processor's side is queued. The edit comes from the controller, so a stamped word
    // in toController would merely hand it its own value back. The processor gets the full double,
    // the host a float.
    pending.value.store(value);
    pending.dirty.store(true, std::memory_order_release);
    return call(audioMasterAutomate, id, static_cast<float>(value));
}

Vst2Wrapper::Vst2Wrapper() = default;

Vst2Wrapper* Vst2Wrapper::setUp(std::unique_ptr<Vst2Wrapper> fresh, IPluginFactory* factory,
                                const TUID componentClassId, int32_t uniqueId, HostCallback host, Hooks hooks)
{
    if (!fresh || factory == nullptr || host == nullptr || !fresh->init(factory, componentClassId, uniqueId, host))
        return nullptr;
    // Set only after init succeeded. On a failure `fresh` is deleted on return with this hook
    // still null, and pluginMain undoes its module entry itself; a hook set earlier would undo it
    // twice.
    fresh->impl_->hooks = hooks;
    return fresh.release();
}

IComponent* Vst2Wrapper::component() const
{
    return impl_->component;
}

IEditController* Vst2Wrapper::controller() const
{
    return impl_->controller;
}

Vst2Wrapper* Vst2Wrapper::fromEffect(AEffect* effect)
{
    // The magic is checked before `object` is read as a wrapper. For a null or foreign record the
    // answer is null, which the entries turn into 0 or into doing nothing.
    return effect != nullptr && effect->magic == kEffectMagic ? static_cast<Vst2Wrapper*>(effect->object) : nullptr;
}

// The order counts: connectHalves needs both halves, takeParameters asks the controller after it
// has been offered the component's state, and fillEffect reads the ids, channel counts and version
// that the two steps before it collected. On false the partly filled Impl is left for the
// destructor.
bool Vst2Wrapper::init(IPluginFactory* factory, const TUID componentClassId, int32_t uniqueId, HostCallback host)
{
    impl_ = std::make_unique<Impl>();
    Impl& d = *impl_;
    d.factory = factory;
    // The wrapper's own reference, since pluginMain releases its one as soon as the maker returns.
    factory->addRef();
    d.host = host;
    d.hostObject = new WrapperHost(*this, &effect_, host);
    if (!createHalves(componentClassId))
        return false;
    connectHalves();
    takeParameters();
    takeBusesAndClassInfo(componentClassId);
    fillEffect(uniqueId);
    return true;
}

// Each pointer goes into Impl as soon as it is obtained and before the next step that can fail, so
// an early return leaves nothing that the destructor does not know.
bool Vst2Wrapper::createHalves(const TUID componentClassId)
{
    Impl& d = *impl_;
    void* obj = nullptr;
    if (d.factory->createInstance(componentClassId, IComponent::iid, &obj) != kResultOk || obj == nullptr)
        return false;
    d.component = static_cast<IComponent*>(obj);
    if (d.component->initialize(static_cast<IHostApplication*>(d.hostObject)) != kResultOk)
        return false;
    d.componentInitialized = true;
    obj = nullptr;
    if (d.component->queryInterface(IAudioProcessor::iid, &obj) != kResultOk || obj == nullptr)
        return false;
    d.processor = static_cast<IAudioProcessor*>(obj);

    TUID controllerCid;
    obj = nullptr;
    // A separate controller needs both a class id from the component and a factory that can make
    // it. When either is missing, the component itself is asked for the interface further down.
    if (d.component->getControllerClassId(controllerCid) == kResultOk &&
        d.factory->createInstance(controllerCid, IEditController::iid, &obj) == kResultOk && obj != nullptr) {
        d.controller = static_cast<IEditController*>(obj);
        d.separateController = true;
        if (d.controller->initialize(static_cast<IHostApplication*>(d.hostObject)) != kResultOk)
            return false;
        d.controllerInitialized = true;
        return true;
    }
    // This is the component under another interface and already initialized as such.
    // controllerInitialized therefore stays false, and the destructor just gives back the extra
    // reference.
    if (d.component->queryInterface(IEditController::iid, &obj) == kResultOk) {
        d.controller = static_cast<IEditController*>(obj);
        return true;
    }
    return false;
}

void Vst2Wrapper::connectHalves()
{
    Impl& d = *impl_;
    d.controller->setComponentHandler(d.hostObject);
    // A single object needs the handler set above, but has no partner to connect to and already
    // knows its own state.
    if (!d.separateController)
        return;
    void* obj = nullptr;
    if (d.component->queryInterface(IConnectionPoint::iid, &obj) == kResultOk)
        d.componentPoint = static_cast<IConnectionPoint*>(obj);
    obj = nullptr;
    if (d.controller->queryInterface(IConnectionPoint::iid, &obj) == kResultOk)
        d.controllerPoint = static_cast<IConnectionPoint*>(obj);
    // Connected both ways or not at all; the destructor tests the same pair before it disconnects
    // them.
    if (d.componentPoint != nullptr && d.controllerPoint != nullptr) {
        d.componentPoint->connect(d.controllerPoint);
        d.controllerPoint->connect(d.componentPoint);
    }
    auto state = IPtr<MemoryStream>::adopt(new MemoryStream);
    if (d.component->getState(state.get()) == kResultOk) {
        // Writing left the stream at its end, and the controller has to read from the start.
        state->seek(0, IBStream::kIBSeekSet);
        d.controller->setComponentState(state.get());
    }
}

void Vst2Wrapper::takeParameters()
{
    Impl& d = *impl_;
    // A negative count is taken as none; cast to size_t it would ask for an enormous array.
    const int32 count = std::max<int32>(0, d.controller->getParameterCount());
    d.pending = std::make_unique<Impl::Pending[]>(static_cast<std::size_t>(count));
    // make_unique value-initializes the words, so each slot starts at 0, which means nothing is
    // queued.
    d.toController = std::make_unique<std::atomic<uint64_t>[]>(static_cast<std::size_t>(count));
    for (int32 i = 0; i < count; ++i) {
        ParameterInfo info{};
        d.controller->getParameterInfo(i, info);
        // The host's index is the controller's own order. Handlers rely on that when they pass a
        // host index straight to getParameterInfo.
        d.ids.push_back(info.id);
        d.hostObject->indexOf.emplace(info.id, i);
        if ((info.flags & ParameterInfo::kIsBypass) != 0 && d.bypassIndex < 0)
            d.bypassIndex = i;
    }
}

void Vst2Wrapper::takeBusesAndClassInfo(const TUID componentClassId)
{
    Impl& d = *impl_;
    SpeakerArrangement arr = 0;
    // Only bus 0 of each direction is shown to the host. When the processor has none, the count
    // stays 0 and process passes no bus.
    if (d.processor->getBusArrangement(kInput, 0, arr) == kResultTrue)
        d.inputChannels = SpeakerArr::getChannelCount(arr);
    if (d.processor->getBusArrangement(kOutput, 0, arr) == kResultTrue)
        d.outputChannels = SpeakerArr::getChannelCount(arr);

    PFactoryInfo factoryInfo{};
    // The field has a fixed size and may be full without a closing zero, so the length is bounded
    // by the array.
    if (d.factory->getFactoryInfo(&factoryInfo) == kResultOk)
        d.vendor.assign(factoryInfo.vendor, strnlen(factoryInfo.vendor, sizeof(factoryInfo.vendor)));
    auto factory2 = IPtr<IPluginFactory2>::query(d.factory);
    // A factory without the second interface leaves the name empty, the version 0 and the kind an
    // effect.
    if (!factory2)
        return;
    for (int32 i = 0; i < factory2->countClasses(); ++i) {
        PClassInfo2 info{};
        if (factory2->getClassInfo2(i, &info) != kResultOk || !iidEqual(info.cid, componentClassId))
            continue;
        d.name.assign(info.name, strnlen(info.name, sizeof(info.name)));
        const std::string sub(info.subCategories, strnlen(info.subCategories, sizeof(info.subCategories)));
        d.instrument = sub.find("Instrument") != std::string::npos;
        int parts[3] = {0, 0, 0};
        std::sscanf(info.version, "%d.%d.%d", &parts[0], &parts[1], &parts[2]);
        // Packs the parts into one number: "1.2.3" gives 0x010203, which is 66051. Parts that
        // sscanf did not find stay 0, so "1.2" gives 0x010200.
        d.vendorVersion = (parts[0] << 16) | ((parts[1] & 0xFF) << 8) | (parts[2] & 0xFF);
    }
}

void Vst2Wrapper::fillEffect(int32_t uniqueId)
{
    Impl& d = *impl_;
    effect_.magic = kEffectMagic;
    effect_.dispatcher = &Vst2Wrapper::dispatchEntry;
    effect_.process = &Vst2Wrapper::processEntry;
    effect_.processReplacing = &Vst2Wrapper::processEntry;
    // Double precision is not offered: this stays null, effFlagsCanDoubleReplacing is not set, and
    // processPrecision accepts 32 bits only. The three have to change together.
    effect_.processDoubleReplacing = nullptr;
    effect_.setParameter = &Vst2Wrapper::setParameterEntry;
    effect_.getParameter = &Vst2Wrapper::getParameterEntry;
    effect_.numPrograms = 1;
    effect_.numParams = static_cast<int32_t>(d.ids.size());
    effect_.numInputs = d.inputChannels;
    effect_.numOutputs = d.outputChannels;
    effect_.flags = effFlagsCanReplacing | effFlagsProgramChunks | (d.instrument ? effFlagsIsSynth : 0);
    // Made only to learn whether the controller has an editor, and released at once. The view the
    // host works with is made later by makeView.
    if (IPlugView* probe = d.controller->createView(ViewType::kEditor)) {
        effect_.flags |= effFlagsHasEditor;
        probe->release();
    }
    effect_.initialDelay = static_cast<int32_t>(d.processor->getLatencySamples());
    effect_.ioRatio = 1.f;
    effect_.object = this;
    effect_.uniqueID = uniqueId;
    effect_.version = static_cast<int32_t>(d.vendorVersion);
}

// Goes against the order of set-up: the view before its controller, processing stopped before the
// halves are parted, and the halves before the host object and factory they were given. The null
// tests also serve a set-up that stopped half way. Without an Impl, init never ran and there is
// nothing to undo.
Vst2Wrapper::~Vst2Wrapper()
{
    if (!impl_)
        return;
    Impl& d = *impl_;
    dropView();
    // Returns at once when the instance is not switched on, so a processor that was never created
    // is not touched.
    setActive(false);
    if (d.componentPoint != nullptr && d.controllerPoint != nullptr) {
        d.componentPoint->disconnect(d.controllerPoint);
        d.controllerPoint->disconnect(d.componentPoint);
    }
    if (d.componentPoint != nullptr)
        d.componentPoint->release();
    if (d.controllerPoint != nullptr)
        d.controllerPoint->release();
    if (d.processor != nullptr)
        d.processor->release();
    if (d.controller != nullptr) {
        // Cleared before terminate, so that an edit raised while the controller shuts down finds
        // no handler and does not reach a wrapper in destruction.
        d.controller->setComponentHandler(nullptr);
        if (d.controllerInitialized)
            d.controller->terminate();
        d.controller->release();
    }
    if (d.component != nullptr) {
        if (d.componentInitialized)
            d.component->terminate();
        d.component->release();
    }
    if (d.hostObject != nullptr)
        d.hostObject->release();
    if (d.factory != nullptr)
        d.factory->release();
    // Comes after the releases, because the hook pluginMain passes leaves the module, and the
    // halves and the factory belong to it. The hooks can still be read here, as impl_ is destroyed
    // only after this body.
    if (d.hooks.closed != nullptr)
        d.hooks.closed();
}

intptr_t Vst2Wrapper::dispatchEntry(AEffect* effect, int32_t opcode, int32_t index, intptr_t value, void* ptr,
                                    float opt)
{
    Vst2Wrapper* wrapper = fromEffect(effect);
    if (wrapper == nullptr)
        return 0;
    // Taken out before dispatch, so no member code is running on the wrapper when it is deleted.
    // The AEffect record is part of the wrapper and goes with it: the host must not use it after
    // this call.
    if (opcode == effClose) {
        delete wrapper;
        return 1;
    }
    return wrapper->dispatch(opcode, index, value, ptr, opt);
}

void Vst2Wrapper::processEntry(AEffect* effect, float** inputs, float** outputs, int32_t frames)
{
    if (Vst2Wrapper* wrapper = fromEffect(effect))
        wrapper->process(inputs, outputs, frames);
}

void Vst2Wrapper::setParameterEntry(AEffect* effect, int32_t index, float value)
{
    if (Vst2Wrapper* wrapper = fromEffect(effect))
        wrapper->setParameter(index, value);
}

float Vst2Wrapper::getParameterEntry(AEffect* effect, int32_t index)
{
    Vst2Wrapper* wrapper = fromEffect(effect);
    return wrapper != nullptr ? wrapper->getParameter(index) : 0.f;
}

void Vst2Wrapper::setParameter(int32_t index, float value)
{
    Impl& d = *impl_;
    if (index < 0 || static_cast<std::size_t>(index) >= d.ids.size())
        return;
    // NaN is caught first, because the comparisons in clamp are false for it and would let it
    // through. A value of 1.2 becomes 1 and -0.1 becomes 0.
    const float normalized = std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f);
    const auto i = static_cast<std::size_t>(index);
    // Stamp 0 means "nothing queued": skipped when the count wraps.
    uint32_t stamp = 0;
    do
        stamp = d.lastStamp.fetch_add(1, std::memory_order_relaxed) + 1;
    while (stamp == 0);
    // Release: a drain that sees this stamp also sees every earlier write of
    // this thread, so it can hand them over in order.
    d.toController[i].store(packChange(stamp, normalized), std::memory_order_release);
    // The processor's copy, apart from the stamped word, so each half takes the change in its own
    // time and neither consumes it for the other.
    d.pending[i].value.store(normalized);
    d.pending[i].dirty.store(true, std::memory_order_release);
}

float Vst2Wrapper::getParameter(int32_t index)
{
    Impl& d = *impl_;
    if (index < 0 || static_cast<std::size_t>(index) >= d.ids.size())
        return 0.f;
    const auto i = static_cast<std::size_t>(index);
    // A single load, so the stamp that is tested and the value that is returned come from the same
    // write even when a hand-over empties the slot meanwhile.
    const uint64_t queued = d.toController[i].load(std::memory_order_acquire);
    if (stampOf(queued) != 0)
        return valueOf(queued);
    return static_cast<float>(d.controller->getParamNormalized(d.ids[i]));
}

bool Vst2Wrapper::takeControllerChange(ParamID& id, ParamValue& value)
{
    Impl& d = *impl_;
    const std::size_t count = d.ids.size();
    const auto oldest = [&](std::size_t& at, uint64_t& change) {
        at = count;
        change = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const uint64_t c = d.toController[i].load(std::memory_order_acquire);
            // The first filled slot is taken without a comparison, since `change` is still 0 then
            // and 0 is no place in the order. `at` equal to `count` after the scan means that
            // nothing is queued.
            if (stampOf(c) != 0 && (at == count || olderStamp(stampOf(c), stampOf(change)))) {
                at = i;
                change = c;
            }
        }
    };
    std::size_t at = count;
    uint64_t change = 0;
    oldest(at, change);
    while (at != count) {
        // A scan can pass a slot just before a writer stamps it and then see
        // a later write of the same writer: look again until the oldest
        // stands, then take it unless it was rewritten meanwhile.
        std::size_t again = count;
        uint64_t againChange = 0;
        oldest(again, againChange);
        // Say slot A holds stamp 7 and slot B stamp 5: B is chosen. If the host rewrites B with
        // stamp 9 before the exchange, the word differs and the exchange fails, so the new value
        // stays queued. The next scans then settle on A. A failed exchange overwrites `change`,
        // which is set again from the second scan below.
        if (again == at && againChange == change &&
            d.toController[at].compare_exchange_strong(change, 0, std::memory_order_acq_rel)) {
            id = d.ids[at];
            value = valueOf(change);
            return true;
        }
        at = again;
        change = againChange;
    }
    return false;
}

void Vst2Wrapper::handControllerChanges()
{
    Impl& d = *impl_;
    // Held across setParamNormalized as well; otherwise two callers could give the controller an
    // older value after a newer one. The mutex is not recursive, so setParamNormalized must not
    // lead back here on the same thread.
    std::lock_guard<std::mutex> turn(d.handOver);
    ParamID id = 0;
    ParamValue value = 0;
    // The budget is tested before a change is taken, so none is removed from its slot and then
    // dropped. With 3 parameters at most 3 changes go over, and the rest wait for the next call.
    for (std::size_t budget = d.ids.size(); budget > 0 && takeControllerChange(id, value); --budget)
        d.controller->setParamNormalized(id, value);
}

bool Vst2Wrapper::isActive() const
{
    return impl_->active.load();
}

bool Vst2Wrapper::hostIdledWithin(std::chrono::milliseconds window) const
{
    const std::int64_t last = impl_->lastIdleNs.load(std::memory_order_relaxed);
    const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
    // The stored time and `now` are counts of the steady clock's ticks, so the window is cast to
    // that unit first: with nanosecond ticks, 500 ms becomes 500000000.
    return last != 0 && now - last <= std::chrono::duration_cast<std::chrono::steady_clock::duration>(window).count();
}

void Vst2Wrapper::setActive(bool active)
{
    Impl& d = *impl_;
    // A repeated request does nothing, so setupProcessing runs on a real switch-on and not while
    // the component is active.
    if (active == d.active)
        return;
    if (active) {
        // VST3 wants the set-up while the component is inactive, then the component active, then
        // processing on. Switching off goes the opposite way.
        ProcessSetup setup{kRealtime, kSample32, d.blockSize, d.sampleRate};
        d.processor->setupProcessing(setup);
        d.component->setActive(1);
        d.processor->setProcessing(1);
    } else {
        d.processor->setProcessing(0);
        d.component->setActive(0);
    }
    // Stored last, so a tick on another thread that reads true finds the switch-on steps already
    // done.
    d.active = active;
}

void Vst2Wrapper::process(float** inputs, float** outputs, int32_t frames)
{
    Impl& d = *impl_;
    // The last block's changes go first. A parameter nobody has touched since gets no queue, and
    // the processor keeps the value it has.
    d.changes.clear();
    for (std::size_t i = 0; i < d.ids.size(); ++i) {
        // The flag is cleared before the value is read. A value stored in between raises it again
        // and is at worst sent twice, in this block and the next; read the other way round, it
        // could be lost.
        if (!d.pending[i].dirty.exchange(false, std::memory_order_acquire))
            continue;
        int32 index = 0;
        // The point sits at sample offset 0, because a VST2 host gives no position within the
        // block with setParameter.
        if (IParamValueQueue* queue = d.changes.addParameterData(d.ids[i], index))
            queue->addPoint(0, d.pending[i].value.load(), index);
    }
    AudioBusBuffers in{};
    in.numChannels = d.inputChannels;
    in.channelBuffers32 = inputs;
    AudioBusBuffers out{};
    out.numChannels = d.outputChannels;
    out.channelBuffers32 = outputs;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = frames;
    // A bus is announced only when it has channels and the host gave buffers. An instrument
    // without inputs therefore runs with numInputs 0 and a null `inputs`.
    data.numInputs = d.inputChannels > 0 && inputs != nullptr ? 1 : 0;
    data.numOutputs = d.outputChannels > 0 && outputs != nullptr ? 1 : 0;
    data.inputs = data.numInputs > 0 ? &in : nullptr;
    data.outputs = data.numOutputs > 0 ? &out : nullptr;
    data.inputParameterChanges = &d.changes;
    d.processor->process(data);
}

bool Vst2Wrapper::makeView()
{
    Impl& d = *impl_;
    // The view made for effEditGetRect is used again by effEditOpen, so the size the host was told
    // belongs to the view it opens.
    if (d.view != nullptr)
        return true;
    IPlugView* view = d.controller->createView(ViewType::kEditor);
    if (view == nullptr)
        return false;
    // Tested before the view is kept, so that d.view holds none but views that can go into an X11
    // window.
    if (view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID) != kResultTrue) {
        view->release();
        return false;
    }
    d.view = view;
    return true;
}

void Vst2Wrapper::dropView()
{
    Impl& d = *impl_;
    if (d.view == nullptr)
        return;
    // removed answers a successful attached. A view that was made only to tell its size is just
    // released.
    if (d.viewAttached)
        d.view->removed();
    d.view->release();
    d.view = nullptr;
    d.viewAttached = false;
}

intptr_t Vst2Wrapper::getChunk(void** data)
{
    Impl& d = *impl_;
    if (data == nullptr)
        return 0;
    handControllerChanges();
    auto componentState = IPtr<MemoryStream>::adopt(new MemoryStream);
    auto controllerState = IPtr<MemoryStream>::adopt(new MemoryStream);
    if (d.component->getState(componentState.get()) != kResultOk)
        return 0;
    // When the component is its own controller, its state is already in the first part and the
    // second stays empty.
    if (d.separateController && d.controller->getState(controllerState.get()) != kResultOk)
        return 0;
    const auto c = static_cast<std::size_t>(componentState->getSize());
    const auto k = static_cast<std::size_t>(controllerState->getSize());
    // Held by the wrapper, so the host can read it after the return. States of 100 and 20 bytes
    // make a chunk of 136. A later assign may move the buffer, which ends the earlier pointer.
    d.chunk.assign(kChunkHeaderSize + c + k, 0);
    buildChunk({componentState->getData(), c}, {controllerState->getData(), k}, d.chunk.data());
    *data = d.chunk.data();
    return static_cast<intptr_t>(d.chunk.size());
}

/// One dispatcher call as the host made it.
struct Vst2Wrapper::Call {
    int32_t opcode;
    int32_t index;
    intptr_t value;
    void* ptr;
    float opt;
};

/// The dispatcher's opcodes: one handler each, found through `table`.
struct Vst2Wrapper::Opcodes {
    using Handler = intptr_t (*)(Vst2Wrapper&, const Call&);

    static bool validIndex(const Vst2Wrapper& w, int32_t index)
    {
        return index >= 0 && static_cast<std::size_t>(index) < w.impl_->ids.size();
    }
    // Does not check the index: callers ask validIndex first.
    static ParamID idAt(const Vst2Wrapper& w, int32_t index) { return w.impl_->ids[static_cast<std::size_t>(index)]; }

    // For opcodes where 0 is the whole answer: effOpen, since setUp has done the work, and
    // effGetProgram, since program 0 is the only one.
    static intptr_t none(Vst2Wrapper&, const Call&) { return 0; }
    static intptr_t programName(Vst2Wrapper&, const Call& c)
    {
        // Only the indexed opcode names a program, and index 0 is the single one there is.
        if (c.opcode == effGetProgramNameIndexed && c.index != 0)
            return 0;
        copyOut("Default", c.ptr, kVstMaxProgNameLen);
        return 1;
    }
    static intptr_t paramDisplay(Vst2Wrapper& w, const Call& c)
    {
        if (!validIndex(w, c.index) || c.ptr == nullptr)
            return 0;
        // A host that sets a parameter and asks for its text at once would otherwise get the text
        // of the old value.
        w.handControllerChanges();
        IEditController* controller = w.impl_->controller;
        const ParamID id = idAt(w, c.index);
        String128 text{};
        controller->getParamStringByValue(id, controller->getParamNormalized(id), text);
        copyOut(utf8(text, 128), c.ptr, kVstMaxParamStrLen);
        return 1;
    }
    /// effGetParamName and effGetParamLabel: the title or the units.
    static intptr_t paramInfoText(Vst2Wrapper& w, const Call& c)
    {
        if (!validIndex(w, c.index) || c.ptr == nullptr)
            return 0;
        ParameterInfo info{};
        w.impl_->controller->getParameterInfo(c.index, info);
        copyOut(utf8(c.opcode == effGetParamName ? info.title : info.units, 128), c.ptr, kVstMaxParamStrLen);
        return 1;
    }
    /// effGetParameterProperties: the whole title and the short one, and
    /// for a stepped parameter its steps in the host's 0..1 (an on/off one
    /// as a switch). The integer range is left out: hosts that read it
    /// would hand the plug-in plain values instead of 0..1.
    static intptr_t paramProperties(Vst2Wrapper& w, const Call& c)
    {
        if (!validIndex(w, c.index) || c.ptr == nullptr)
            return 0;
        ParameterInfo info{};
        w.impl_->controller->getParameterInfo(c.index, info);
        // Built zeroed on the stack and copied out in one go, so fields not set here reach the
        // host as 0 and its pointer needs no particular alignment.
        VstParameterProperties properties{};
        copyOut(utf8(info.title, 128), properties.label, kVstMaxLabelLen);
        const std::string shortTitle = utf8(info.shortTitle, 128);
        // Without a short title the full one stands in, cut to seven bytes and the zero.
        copyOut(shortTitle.empty() ? utf8(info.title, 128) : shortTitle, properties.shortLabel,
                kVstMaxShortLabelLen);
        if (info.stepCount == 1)
            properties.flags |= kVstParameterIsSwitch;
        if (info.stepCount > 0) {
            // stepCount counts the steps and not the values: 4 gives a step of 0.25 and the five
            // values 0, 0.25, 0.5, 0.75 and 1. A switch has one step of 1.
            const float step = 1.f / static_cast<float>(info.stepCount);
            properties.flags |= kVstParameterUsesFloatStep;
            properties.stepFloat = step;
            properties.smallStepFloat = step;
            properties.largeStepFloat = step;
        }
        std::memcpy(c.ptr, &properties, sizeof properties);
        return 1;
    }
    static intptr_t sampleRate(Vst2Wrapper& w, const Call& c)
    {
        // Zero, a negative rate and NaN all fail the comparison and leave the last rate in place.
        w.impl_->sampleRate = c.opt > 0 ? c.opt : w.impl_->sampleRate;
        return 0;
    }
    static intptr_t blockSize(Vst2Wrapper& w, const Call& c)
    {
        Impl& d = *w.impl_;
        // The value arrives as a wide intptr_t, so it is bounded before the cast. Zero, a negative
        // size or one above 2147483647 keeps the old size.
        d.blockSize = c.value > 0 && c.value <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(c.value)
                                                                                    : d.blockSize;
        return 0;
    }
    static intptr_t mainsChanged(Vst2Wrapper& w, const Call& c)
    {
        w.setActive(c.value != 0);
        return 0;
    }
    static intptr_t editorRect(Vst2Wrapper& w, const Call& c)
    {
        // Hosts ask for the size before they open the editor: the view is
        // made here then, and attached by effEditOpen.
        Impl& d = *w.impl_;
        if (c.ptr == nullptr || !w.makeView())
            return 0;
        ViewRect size{};
        d.view->getSize(&size);
        // Assigned by name order and not copied, since ERect starts with top and ViewRect with
        // left, and ERect has 16-bit fields.
        d.rect = {static_cast<int16_t>(size.top), static_cast<int16_t>(size.left), static_cast<int16_t>(size.bottom),
                  static_cast<int16_t>(size.right)};
        *static_cast<ERect**>(c.ptr) = &d.rect;
        return 1;
    }
    static intptr_t editorOpen(Vst2Wrapper& w, const Call& c)
    {
        Impl& d = *w.impl_;
        // A second open while the view is attached is refused, which keeps attached and removed in
        // pairs.
        if (d.viewAttached || c.ptr == nullptr || !w.makeView())
            return 0;
        w.handControllerChanges(); // the editor opens with the host's values
        if (d.view->attached(c.ptr, kPlatformTypeX11EmbedWindowID) != kResultOk) {
            // viewAttached is still false here, so the view is released without a call of removed,
            // and the next open starts with a fresh one.
            w.dropView();
            return 0;
        }
        d.viewAttached = true;
        return 1;
    }
    static intptr_t editorClose(Vst2Wrapper& w, const Call&)
    {
        if (w.impl_->view == nullptr)
            return 0;
        // The view is given up and not kept for later; the next effEditGetRect or effEditOpen
        // makes a new one.
        w.dropView();
        return 1;
    }
    static intptr_t getChunk(Vst2Wrapper& w, const Call& c) { return w.getChunk(static_cast<void**>(c.ptr)); }
    static intptr_t setChunk(Vst2Wrapper& w, const Call& c) { return w.setChunk(c.ptr, c.value, c.index != 0); }
    static intptr_t idle(Vst2Wrapper& w, const Call&)
    {
        // Noted before the hand-over, which may have to wait for a product's tick, so
        // hostIdledWithin already counts this call meanwhile.
        w.impl_->lastIdleNs.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                                  std::memory_order_relaxed);
        w.handControllerChanges();
        return 0;
    }
    static intptr_t canBeAutomated(Vst2Wrapper& w, const Call& c)
    {
        if (!validIndex(w, c.index))
            return 0;
        ParameterInfo info{};
        w.impl_->controller->getParameterInfo(c.index, info);
        return (info.flags & ParameterInfo::kCanAutomate) != 0 ? 1 : 0;
    }
    static intptr_t stringToParameter(Vst2Wrapper& w, const Call& c)
    {
        if (!validIndex(w, c.index) || c.ptr == nullptr)
            return 0;
        std::u16string text = StringConvert::convert(std::string_view(static_cast<const char*>(c.ptr)));
        ParamValue normalized = 0;
        if (w.impl_->controller->getParamValueByString(idAt(w, c.index), text.data(), normalized) != kResultTrue)
            return 0;
        // The controller has only converted the text so far. Going through setParameter queues the
        // value for both halves, like any change from the host.
        w.setParameter(c.index, static_cast<float>(normalized));
        return 1;
    }
    static intptr_t category(Vst2Wrapper& w, const Call&)
    {
        return w.impl_->instrument ? kPlugCategSynth : kPlugCategEffect;
    }
    static intptr_t bypass(Vst2Wrapper& w, const Call& c)
    {
        // Bypass is an ordinary parameter set to 1 or 0. Without one the answer is 0, in line with
        // the -1 that canDo gives for "bypass".
        if (w.impl_->bypassIndex < 0)
            return 0;
        w.setParameter(w.impl_->bypassIndex, c.value != 0 ? 1.f : 0.f);
        return 1;
    }
    static intptr_t effectName(Vst2Wrapper& w, const Call& c)
    {
        // Both opcodes answer with the class name and differ in the host's buffer: 32 bytes for
        // the effect name, 64 for the product string.
        copyOut(w.impl_->name, c.ptr, c.opcode == effGetEffectName ? kVstMaxEffectNameLen : kVstMaxProductStrLen);
        return 1;
    }
    static intptr_t vendorName(Vst2Wrapper& w, const Call& c)
    {
        copyOut(w.impl_->vendor, c.ptr, kVstMaxVendorStrLen);
        return 1;
    }
    static intptr_t vendorVersion(Vst2Wrapper& w, const Call&) { return w.impl_->vendorVersion; }
    static intptr_t canDo(Vst2Wrapper& w, const Call& c)
    {
        if (c.ptr == nullptr)
            return 0;
        const std::string what(static_cast<const char*>(c.ptr));
        // The interface reads 1 as yes, -1 as no and 0 as not known, so a question that is not
        // listed here ends in 0. Events and MIDI are declined in both directions.
        if (what == "bypass")
            return w.impl_->bypassIndex >= 0 ? 1 : -1;
        if (what == "plugAsChannelInsert" || what == "plugAsSend")
            return 1;
        if (what == "receiveVstEvents" || what == "receiveVstMidiEvent" || what == "sendVstEvents" ||
            what == "sendVstMidiEvent")
            return -1;
        return 0;
    }
    static intptr_t tailSize(Vst2Wrapper& w, const Call&)
    {
        return static_cast<intptr_t>(w.impl_->processor->getTailSamples());
    }
    static intptr_t vstVersion(Vst2Wrapper&, const Call&) { return kVstVersion; }
    static intptr_t startProcess(Vst2Wrapper& w, const Call&)
    {
        // `active` is left as it is: it follows effMainsChanged, not these two opcodes.
        w.impl_->processor->setProcessing(1);
        return 0;
    }
    static intptr_t stopProcess(Vst2Wrapper& w, const Call&)
    {
        w.impl_->processor->setProcessing(0);
        return 0;
    }
    static intptr_t processPrecision(Vst2Wrapper&, const Call& c) { return c.value == kVstProcessPrecision32 ? 1 : 0; }

    /// The handler of `opcode`; null for one the wrapper does not serve.
    static Handler find(int32_t opcode)
    {
        // A new opcode needs its handler and a line here. Opcodes that share a handler are told
        // apart by c.opcode inside it. effClose is absent because dispatchEntry has dealt with it
        // before.
        static constexpr std::pair<int32_t, Handler> table[] = {
            {effOpen, none},
            {effGetProgram, none},
            {effGetProgramName, programName},
            {effGetProgramNameIndexed, programName},
            {effGetParamLabel, paramInfoText},
            {effGetParamName, paramInfoText},
            {effGetParamDisplay, paramDisplay},
            {effGetParameterProperties, paramProperties},
            {effSetSampleRate, sampleRate},
            {effSetBlockSize, blockSize},
            {effMainsChanged, mainsChanged},
            {effEditGetRect, editorRect},
            {effEditOpen, editorOpen},
            {effEditClose, editorClose},
            {effGetChunk, getChunk},
            {effSetChunk, setChunk},
            {effEditIdle, idle},
            {effIdle, idle},
            {effCanBeAutomated, canBeAutomated},
            {effString2Parameter, stringToParameter},
            {effGetPlugCategory, category},
            {effSetBypass, bypass},
            {effGetEffectName, effectName},
            {effGetProductString, effectName},
            {effGetVendorString, vendorName},
            {effGetVendorVersion, vendorVersion},
            {effCanDo, canDo},
            {effGetTailSize, tailSize},
            {effGetVstVersion, vstVersion},
            {effStartProcess, startProcess},
            {effStopProcess, stopProcess},
            {effSetProcessPrecision, processPrecision},
        };
        for (const auto& [code, handler] : table)
            if (code == opcode)
                return handler;
        return nullptr;
    }
};

intptr_t Vst2Wrapper::dispatch(int32_t opcode, int32_t index, intptr_t value, void* ptr, float opt)
{
    // An opcode without a handler answers 0, which a VST2 host takes as not supported.
    const Opcodes::Handler handler = Opcodes::find(opcode);
    return handler != nullptr ? handler(*this, Call{opcode, index, value, ptr, opt}) : 0;
}

} // namespace vst2
