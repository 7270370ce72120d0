/*
 * Connects the plug-in's controller core to a VST3 host: it publishes the core's parameters,
 * carries values both ways, restores state and exchanges messages with the processor. Host values
 * enter through setParamNormalized and the core's changes through applyParamFromCore; both can end
 * in keepParamValue, which updates the host-side parameter or sends the value to the processor.
 * initialize puts the timers on the host's run loop before the core starts, and terminate stops
 * the core before it drops that loop. While restoringState_ is set, setDirty ignores its calls, so
 * a restore does not mark the project as changed.
 */
#include "vst3_controller_p.h"

#include "attribute_reader_p.h"
#include "run_loop_timer_backend_p.h"
#include "vst3_param_p.h"

#include <plugin_vst3/host_param_plan.h>
#include <plugin_vst3/istate_stream.h>
#include <plugin_vst3/param_message.h>
#include <plugin_vst3/vst3_classes.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_controller/controller_update.h>
#include <plugin_controller/main_thread.h>
#include <plugin_controller/plugin_controller_iid.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/plugin_helper.h>
#include <plugin_model/app_context.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <timer/jox_timer.h>

#include <vst3/ibstream.h>
#include <vst3/icomponent_handler.h>
#include <vst3/imessage.h>
#include <vst3/irun_loop.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

namespace JOX::Vst {

using namespace Steinberg;
using Steinberg::Vst::ParamID;
using Steinberg::Vst::ParamValue;

namespace {

constexpr std::uint32_t StartUpOngoing = 116;
// setComponentState stores the id of the first connection under this parameter and, for a stereo
// pair, the id of the second under the next one.
constexpr std::uint32_t PluginIdParam = 100;
constexpr std::uint32_t PluginIdStereoParam = 107;
// performEditHost answers false for these two commands without passing them to the host.
constexpr std::uint32_t UndoCommand = 1000;
constexpr std::uint32_t RedoCommand = 1001;

/// The host's state stream as the preset bridge reads and writes it: every
/// transfer must move exactly the bytes asked for.
class HostStateStream : public IStateStream {
public:
    explicit HostStateStream(IBStream& stream) : stream_(stream) {}
    bool read(std::uint8_t* buffer, std::size_t count) override
    {
        // The stream counts in int32, so a larger transfer goes in parts: 3,000,000,000 bytes are
        // read as 2,147,483,647 and then 852,516,353. A count of zero succeeds without touching
        // the stream.
        while (count > 0) {
            const auto part = static_cast<int32>(std::min<std::size_t>(count, std::numeric_limits<int32>::max()));
            int32 done = 0;
            if (stream_.read(buffer, part, &done) != kResultOk || done != part)
                return false;
            buffer += part;
            count -= static_cast<std::size_t>(part);
        }
        return true;
    }
    bool write(const std::uint8_t* buffer, std::size_t count) override
    {
        // Split like the read. Parts already written stay in the host's stream when a later one
        // fails, since nothing here rewinds it.
        while (count > 0) {
            const auto part = static_cast<int32>(std::min<std::size_t>(count, std::numeric_limits<int32>::max()));
            int32 done = 0;
            // The interface takes a non-const buffer but only reads it.
            if (stream_.write(const_cast<std::uint8_t*>(buffer), part, &done) != kResultOk || done != part)
                return false;
            buffer += part;
            count -= static_cast<std::size_t>(part);
        }
        return true;
    }

private:
    // Borrowed without taking a reference, so this object must not outlive the host's call;
    // getState and setState make it on the stack for that reason.
    IBStream& stream_;
};

} // namespace

VST3ControllerCon::VST3ControllerCon(int pluginType)
    : pluginType_(pluginType)
{
}

VST3ControllerCon::~VST3ControllerCon()
{
    // Covers an object destroyed without terminate; after terminate there is no backend left and
    // the call does nothing.
    dropHostRunLoop();
}

// Asks the host context for a run loop and, if it has one, installs it as the message loop of the
// timer service. A null context and a refused query both end in the warning, and initialization
// goes on without the loop.
void VST3ControllerCon::takeHostRunLoop(FUnknown* context)
{
    Linux::IRunLoop* loop = nullptr;
    if (context != nullptr &&
        context->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&loop)) == kResultOk && loop != nullptr) {
        runLoopTimers_ = std::make_unique<RunLoopTimerBackend>(*loop);
        loop->release(); // the backend keeps its own reference
        JOXTimer::installMessageLoopBackend(*runLoopTimers_);
        JOX_LOG(LogLevel::Info, "The host's run loop carries the plug-in's timers.");
        return;
    }
    // Without it the core's updater ticks on the timer service's thread and
    // reaches the host from there until an editor brings the frame's loop.
    static std::atomic<bool> told{false};
    // exchange returns the previous value, so of all the controllers that share this flag just the
    // first one without a loop logs the warning, even when two arrive at once.
    if (!told.exchange(true))
        JOX_LOG(LogLevel::Warning, "The host offers no run loop with its context: the plug-in's timers tick on "
                                   "their own thread while no editor is open.");
}

void VST3ControllerCon::dropHostRunLoop()
{
    if (!runLoopTimers_)
        return;
    // The timer service works with a reference to the backend, so it has to let go before reset
    // destroys it. The backend's destructor then kills the timers still registered and releases
    // the host's loop.
    JOXTimer::uninstallMessageLoopBackend(*runLoopTimers_);
    runLoopTimers_.reset();
}

// Answers kResultFalse when the base refuses the context, the core does not start, the parameter
// container is missing or a step throws. The steps after the try block depend on how far the start
// got.
tresult PLUGIN_API VST3ControllerCon::initialize(FUnknown* context)
{
    JOX_TRACE_SCOPE("JOX::Vst::VST3ControllerCon::initialize", LogLevel::Info);
    if (EditController::initialize(context) != kResultOk)
        return kResultFalse;
    // Before the core starts its updater, so that it ticks on the host's UI
    // thread from the first tick.
    takeHostRunLoop(context);
    // Once the core is up, parameter changes go on to the unit whatever the
    // later steps do; a core that failed keeps its unit link closed.
    bool coreUp = false;
    tresult result = kResultOk;
    // An exception thrown in these steps is turned into kResultFalse here instead of passing
    // through the plug-in interface into the host.
    try {
        if (!initializePlugin(pluginType_))
            return kResultFalse;
        coreUp = true;
        JOX_LOG(LogLevel::Info, "Plugin Main initialization SUCCESS.");
        std::uint8_t forward = 0;
        (void)PluginHelper::getForwardMetersToHost(forward);
        JOX_LOG(LogLevel::Info, "Forward Meters to HOST defined.");
        if (forward != 0) {
            JOX_LOG(LogLevel::Info, "Forward Meters to HOST defined - and ENABLED.");
            setMetersForwardedToHost();
        } else {
            JOX_LOG(LogLevel::Info, "Forward Meters to HOST defined - but disabled.");
        }
        JOX_LOG(LogLevel::Info, "Trying to get constantParamContainer....");
        auto* constants = AppContext::get().findBean<IParamContainer>(BeanKeys::ConstantParamContainer);
        // This container is required, while the constants above are optional: registerParameters
        // accepts a null pointer for them.
        IParamContainer* container = getParamContainer();
        if (container == nullptr) {
            JOX_LOG(LogLevel::Error, "Container is NULL!");
            result = kResultFalse;
        } else {
            JOX_LOG(LogLevel::Info, "Starting to set parameters...");
            registerParameters(*container, constants);
            setKnobMode(Steinberg::Vst::kLinearMode);
        }
    } catch (const std::runtime_error& e) {
        JOX_LOG(LogLevel::Error, "logic_error Exception: " << e.what());
        result = kResultFalse;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
        result = kResultFalse;
    } catch (...) {
        JOX_LOG(LogLevel::Error, "UNKNOWN EXCEPTION! preventing application crash!");
        result = kResultFalse;
    }
    // If registerParameters throws, for example, coreUp is true and result is kResultFalse: the
    // entry still becomes ready, but the configuration parameters are not applied.
    if (coreUp)
        getMasterEntry().setReady(true);
    if (coreUp && result == kResultOk)
        applyConfigParameters();
    return result;
}

void VST3ControllerCon::registerParameters(IParamContainer& container, IParamContainer* constants)
{
    struct Entry {
        std::uint32_t id;
        DefaultParameterConfig description;
        // Whether the main container counts the id as a host parameter. It is asked about the
        // constants' ids too, and planHostParameter takes the answer into account.
        bool valid;
    };
    // Gathered before any parameter is created: the container's own come first and the constants
    // after them, and the host's list keeps that order. An id without a readable configuration is
    // left out.
    std::vector<Entry> entries;
    for (const std::uint32_t id : container.getParameterIds()) {
        DefaultParameterConfig description;
        if (container.getParameterConfig(id, description))
            entries.push_back({id, std::move(description), container.isHostParameter(id)});
    }
    if (constants != nullptr) {
        for (const std::uint32_t id : constants->getParameterIds()) {
            DefaultParameterConfig description;
            if (constants->getParameterConfig(id, description))
                entries.push_back({id, std::move(description), container.isHostParameter(id)});
        }
    }
    for (const auto& entry : entries) {
        const auto& d = entry.description;
        JOX_LOG(LogLevel::Info, "Creating parameter: " << entry.id);
        const HostParamPlan plan = planHostParameter(d, entry.id, entry.valid);
        // `continue` inside the switch moves on to the next entry and so keeps this one out of the
        // host's list; `None` merely leaves the switch and lets the parameter be created.
        switch (plan.skip) {
        case HostParamSkip::NotForHost:
            JOX_LOG(LogLevel::Info, "Param: " << entry.id << ", won't be configured for HOST!");
            continue;
        case HostParamSkip::SolitaryLaterChannel:
            JOX_LOG(LogLevel::Info,
                    "This is solitary parameter: " << entry.id << ", it will be added only for CHANNEL 1.");
            continue;
        case HostParamSkip::NotEditable:
            JOX_LOG(LogLevel::Info, "Param: " << entry.id << ", name: " << d.getName()
                                              << " won't be configured to HOST, as it is not editable.");
            continue;
        case HostParamSkip::None: break;
        }
        // VST3 titles and units are String128 fields, which hold 127 UTF-16 units and a closing
        // zero.
        const std::u16string title = toUtf16(d.getName(), 127);
        Steinberg::Vst::Parameter* parameter = nullptr;
        if (plan.kind == HostParamKind::List) {
            auto* list = new Steinberg::Vst::StringListParameter(title.c_str(), entry.id, nullptr, plan.flags);
            for (const auto& name : d.getValueNames())
                list->appendString(toUtf16(name, 255).c_str());
            // The host's steps span the plain range, named or not.
            list->getInfo().stepCount = plan.stepCount;
            list->getInfo().defaultNormalizedValue = plan.defaultNormalized;
            list->setNormalized(plan.initialNormalized);
            parameter = list;
        } else {
            const std::u16string units = toUtf16(d.getUnits(), 127);
            // Points at either of the two classes made below, so that precision, default and first
            // value are set in one place for both.
            Steinberg::Vst::RangeParameter* range = nullptr;
            if (plan.kind == HostParamKind::MappedRange) {
                auto* mapped = new VST3DefaultParam(title.c_str(), entry.id, units.c_str(), d.getMin(), d.getMax(),
                                                    d.getDefault(), plan.stepCount, plan.flags);
                mapped->setMapper(d.getParamMapper());
                range = mapped;
            } else {
                range = new Steinberg::Vst::RangeParameter(title.c_str(), entry.id, units.c_str(), d.getMin(),
                                                           d.getMax(), d.getDefault(), plan.stepCount, plan.flags);
            }
            range->setPrecision(d.getPrecision());
            // The host's default and the first value are the linear ones,
            // kept inside 0..1.
            range->getInfo().defaultNormalizedValue = plan.defaultNormalized;
            range->setNormalized(plan.initialNormalized);
            parameter = range;
        }
        // The reference made by `new` passes to `parameters` here, which is why this method does
        // not release it.
        parameters.addParameter(parameter);
    }
}

tresult PLUGIN_API VST3ControllerCon::queryInterface(const TUID iid, void** obj)
{
    // Gives other code that holds the VST3 object a way to the core's own interface. The returned
    // pointer carries a reference, as queryInterface requires, and the caller has to release it. A
    // null `obj` is left to the base.
    if (obj != nullptr && iidEqual(iid, JOX::pluginControllerIid)) {
        addRef();
        *obj = static_cast<IPluginController*>(this);
        return kResultOk;
    }
    return EditController::queryInterface(iid, obj);
}

tresult PLUGIN_API VST3ControllerCon::terminate()
{
    JOX_TRACE_SCOPE("JOX::Vst::VST3ControllerCon::terminate", LogLevel::Info);
    // The core stops while its timer backend is still installed; the other order would take the
    // backend away from under a core that may still use its timers.
    terminatePlugin();
    dropHostRunLoop();
    // The base's own termination is not run: the host context stays, so a
    // second initialize on this object is refused; the handlers are released
    // with the object.
    return kResultOk;
}

// Sorts a message from the other side into a parameter value, a connection id or spectrum data.
// Parameter values go into the update queue, and spectrum data may reach the editor directly.
tresult PLUGIN_API VST3ControllerCon::notify(Steinberg::Vst::IMessage* message)
{
    if (message == nullptr)
        return kInvalidArgument;
    const char* id = message->getMessageID();
    // Without an id there is nothing to classify, so the base decides what to answer.
    if (id == nullptr)
        return EditController::notify(message);
    const detail::AttributeReader reader(message->getAttributes());
    ParamMessage param;
    if (decodeParamMessage(id, &reader, param)) {
        JOX_LOG(LogLevel::Info, "VST3 Controller received param: " << param.tag << ", value: " << param.value);
        // Queued whatever thread this runs on: parameter values do not take the direct path that
        // spectrum frames have on the main thread. The base still gets the message afterwards.
        pushUpdate(ControllerUpdate(param.linked ? PROCESSOR_LINKED : VALUE_LOCAL, param.tag,
                                    static_cast<double>(param.value)));
        return EditController::notify(message);
    }
    switch (classifyControllerMessage(id)) {
    case ControllerMessage::ConnectionId: {
        std::int64_t value = 0;
        // A message of this kind without its integer attribute ends here with kResultFalse and
        // does not reach the base. A spectrum message that cannot be decoded is treated more
        // mildly: it is dropped, but still passed on.
        if (!reader.getInt(MessageAttr::Id, value))
            return kResultFalse;
        break;
    }
    case ControllerMessage::EqData: {
        SpectrumFrame frame;
        if (!decodeSpectrumFrame(reader, frame))
            break;
        const auto channel = static_cast<std::uint32_t>(frame.channel);
        // The editor is updated directly just on the main thread; other threads leave the frame in
        // the queue. Both branches move the bins out, so `frame` must not be read after this.
        if (isMainThread())
            updateGUIData(channel, std::move(frame.bins));
        else
            pushUpdate(ControllerUpdate(channel, std::move(frame.bins)));
        break;
    }
    case ControllerMessage::Other: break;
    }
    return EditController::notify(message);
}

void VST3ControllerCon::sendParamMessage(std::uint32_t tag, double value)
{
    // adopt takes over the reference that allocateMessage returns without adding another, so the
    // message is released on each way out. If the host supplies no message, the value is dropped
    // silently.
    IPtr<Steinberg::Vst::IMessage> message = IPtr<Steinberg::Vst::IMessage>::adopt(allocateMessage());
    if (!message)
        return;
    ParamMessageIdBuffer id;
    message->setMessageID(formatParamMessageId(tag, false, id));
    // The value is rounded to float precision before it is sent: 0.1 goes out as roughly
    // 0.1000000015.
    if (auto* attributes = message->getAttributes())
        attributes->setFloat(MessageAttr::Value, static_cast<double>(static_cast<float>(value)));
    sendMessage(message.get());
}

void VST3ControllerCon::sendIdMessage(const char* identifier, std::uint32_t id)
{
    IPtr<Steinberg::Vst::IMessage> message = IPtr<Steinberg::Vst::IMessage>::adopt(allocateMessage());
    if (!message)
        return;
    message->setMessageID(identifier);
    // Widened from unsigned, so a large id such as 4294967295 arrives as that number and not as
    // -1.
    if (auto* attributes = message->getAttributes())
        attributes->setInt(MessageAttr::Id, static_cast<std::int64_t>(id));
    sendMessage(message.get());
}

namespace {

/// Whether a host's stream holds no byte; it is read from where it stands
/// and set back there.
bool holdsNothing(IBStream* stream)
{
    // No stream at all counts as an empty one.
    if (stream == nullptr)
        return true;
    int64 at = 0;
    // If the position is unknown, the probe byte could not be given back, so nothing is read and
    // the stream counts as filled.
    if (stream->tell(&at) != kResultOk)
        return false;
    std::uint8_t byte = 0;
    int32 read = 0;
    // A failed read counts as empty too, not just one that succeeds with zero bytes.
    const bool empty = stream->read(&byte, 1, &read) != kResultOk || read == 0;
    (void)stream->seek(at, IBStream::kIBSeekSet, nullptr);
    return empty;
}

} // namespace

// Publishes the connection ids and, if the stream holds anything, applies the container's
// parameters again. The bytes are merely probed and not decoded: the values applied are those the
// container already has.
tresult PLUGIN_API VST3ControllerCon::setComponentState(IBStream* state)
{
    JOX_TRACE_SCOPE("VST3ControllerCon::setComponentState", LogLevel::Info);
    IParamContainer* container = getParamContainer();
    IConnectPluginMaster* first = getMaster(0);
    IConnectPluginMaster* second = getMaster(1);
    // A missing connection is not an error; its id is published as NoElementId.
    const std::uint32_t firstId = first != nullptr ? first->getId() : NoElementId;
    const std::uint32_t secondId = second != nullptr ? second->getId() : NoElementId;
    // A stereo type that runs multichannel is excluded and handled with the first id alone, like
    // the mono types.
    const bool stereoPair = pluginType_ == PluginType::Stereo && !isMultichannel();
    if (container != nullptr) {
        if (pluginType_ == PluginType::Mono || pluginType_ == PluginType::StereoSingle || isMultichannel()) {
            (void)container->setPlainValue(PluginIdParam, firstId);
        } else if (stereoPair) {
            (void)container->setPlainValue(PluginIdParam, firstId);
            (void)container->setPlainValue(PluginIdStereoParam, secondId);
        }
    }
    // Sent ahead of the check for an empty state, so the processor gets the ids whatever the
    // stream holds.
    sendIdMessage(MessageId::PluginId, firstId);
    if (stereoPair)
        sendIdMessage(MessageId::PluginIdStereo, secondId);
    // The processor keeps no state of its own: an empty state changes no
    // value (what follows from the configuration was set up by `initialize`),
    // and the controller's state that a host restores next applies them all.
    if (holdsNothing(state)) {
        JOX_LOG(LogLevel::Info, "The component state holds nothing: the parameters keep their values.");
        return kResultOk;
    }
    // Applying values can end in setDirty, which must not report a restore to the host as an edit.
    restoringState_.store(true);
    JOX_LOG(LogLevel::Info, "Setting DEFAULT values for all parameters...");
    applyAllParameters();
    JOX_LOG(LogLevel::Info, "Setting DEFAULT values for all parameters...Done");
    restoringState_.store(false);
    return kResultOk;
}

tresult PLUGIN_API VST3ControllerCon::getState(IBStream* state)
{
    JOX_TRACE_SCOPE("VST3ControllerCon::getState", LogLevel::Info);
    // A null stream is handed on as a null writer, and saveState decides whether that is a
    // success.
    if (state == nullptr)
        return presetManager_.saveState(getParamContainer(), nullptr) ? kResultOk : kResultFalse;
    HostStateStream stream(*state);
    return presetManager_.saveState(getParamContainer(), &stream) ? kResultOk : kResultFalse;
}

// Loads the preset first and publishes it afterwards, so a failed load returns before the host,
// the editor or the processor is told anything.
tresult PLUGIN_API VST3ControllerCon::setState(IBStream* state)
{
    JOX_TRACE_SCOPE("VST3ControllerCon::setState", LogLevel::Info);
    restoringState_.store(true);
    IParamContainer* container = getParamContainer();
    bool loaded = false;
    if (state == nullptr) {
        loaded = presetManager_.loadState(container, nullptr);
    } else {
        HostStateStream stream(*state);
        loaded = presetManager_.loadState(container, &stream);
    }
    if (!loaded) {
        // A refused chunk changed nothing: host, editor, processor and unit
        // keep what they have.
        restoringState_.store(false);
        return kResultFalse;
    }
    // Goes through the same entry as a host change. The flag parameter has to stay raised until
    // the values are applied and the editor has its current ones.
    setParamNormalized(StartUpOngoing, 1.0);
    if (!areAllChannelsModified()) {
        JOX_LOG(LogLevel::Info, "Mark PLUGIN as modified.");
        markAllChannelsModified();
    }
    requestPresetState();
    applyAllParameters();
    guiInitCurrentParams();
    // Sent directly, so the processor gets these six even where the host holds the parameter.
    // keepParamValue on its own would stop at the host-side copy for each of them but 101 and 108.
    if (container != nullptr)
        for (const std::uint32_t tag : {101u, 108u, 103u, 110u, 102u, 109u})
            sendParamMessage(tag, container->getParameterValue(tag));
    setParamNormalized(StartUpOngoing, 0.0);
    restoringState_.store(false);
    // Comes last, so that a host that reads the parameters again finds the restored values, and
    // after the restoring mark is cleared.
    requestHostRestart();
    return kResultOk;
}

void VST3ControllerCon::requestHostRestart()
{
    // With no handler there is no host to tell, and the request is not kept for later.
    if (getComponentHandler() == nullptr)
        return;
    // A host may hold its own locks around setState and take them again in
    // restartComponent: the restart goes on the next tick of the controller's
    // timer, once setState has returned. Without a timer nothing else would
    // deliver it.
    if (hasTimer())
        restartPending_.store(true);
    else
        restartComponent(Steinberg::Vst::kParamValuesChanged);
}

// exchange takes the request and clears it in one step, so several restores between two ticks
// cause one restart. The handler is checked again because the host may have removed it since the
// request; in that case the request is dropped.
void VST3ControllerCon::onTimer()
{
    DefaultPluginController::onTimer();
    if (restartPending_.exchange(false) && getComponentHandler() != nullptr)
        restartComponent(Steinberg::Vst::kParamValuesChanged);
}

double VST3ControllerCon::getParamNormalized(std::uint32_t tag)
{
    // Reads the core's container and not the host-side copy in `parameters`. Without a container
    // the answer is 0.0.
    IParamContainer* container = getParamContainer();
    return container != nullptr ? container->getParameterValue(tag) : 0.0;
}

// Looks in two places because the parameters made from the constants container may exist just in
// `parameters`, while others are known to the core but were kept out of the host's list.
bool VST3ControllerCon::isKnownParameter(ParamID id)
{
    ParameterTraits traits;
    const IParamContainer* container = getParamContainer();
    return (container != nullptr && container->getParameterTraits(id, traits)) ||
           parameters.getParameter(id) != nullptr;
}

// Entry for values that come from the host. The core sees the change first through takeHostChange,
// and it can refuse it before the host-side copy is touched.
tresult PLUGIN_API VST3ControllerCon::setParamNormalized(ParamID id, ParamValue value)
{
    // Made only while TRACE is on: a scope trace copies its texts as it is
    // made, which every host change would pay for.
    std::optional<ScopeLogger> trace;
    if (auto* logger = LoggerJOX::getInstance(); logger != nullptr && logger->isEnabled(LogLevel::Trace))
        trace.emplace(__FILE__, __LINE__, "JOX::Vst::VST3ControllerCon::setParamNormalized", LogLevel::Trace);
    // A host value is taken only as a normalized value of a parameter the
    // core has: no number is refused rather than stored, and a value past
    // either end is that end.
    if (!std::isfinite(value) || !isKnownParameter(id)) {
        JOX_LOG(LogLevel::Warning, "Host value refused for parameter " << id << ": " << value);
        return kResultFalse;
    }
    // The finite check has to come before the clamp, which cannot bring a NaN into range; 1.2
    // becomes 1.0 and -0.3 becomes 0.0. What is kept afterwards is copy.value as the core returned
    // it, not the argument.
    HostCopy copy;
    if (!takeHostChange(id, std::clamp(value, 0.0, 1.0), copy))
        return kResultFalse;
    if (copy.held)
        (void)keepParamValue(id, copy.value);
    return kResultOk;
}

bool VST3ControllerCon::setParamNormalizedLinked(std::uint32_t tag, double value)
{
    return setParamNormalizedEntry(tag, value, true, true, false);
}

// An edit gesture goes to the core and not straight to the host. The core's answer is dropped, so
// the caller gets kResultOk in any case; endEdit and performEdit work the same way.
tresult VST3ControllerCon::beginEdit(ParamID id)
{
    (void)beginParamEdit(id);
    return kResultOk;
}

tresult VST3ControllerCon::endEdit(ParamID id)
{
    (void)endParamEdit(id);
    return kResultOk;
}

tresult VST3ControllerCon::performEdit(ParamID id, ParamValue value)
{
    std::optional<ScopeLogger> trace; // only while TRACE is on (see setParamNormalized)
    if (auto* logger = LoggerJOX::getInstance(); logger != nullptr && logger->isEnabled(LogLevel::Trace))
        trace.emplace(__FILE__, __LINE__, "JOX::Vst::VST3ControllerCon::performEdit", LogLevel::Trace);
    (void)performParamEdit(id, value);
    return kResultOk;
}

bool VST3ControllerCon::beginEditHost(std::uint32_t id)
{
    // The qualified name matters: a plain beginEdit would call the override above and enter the
    // core again instead of telling the host. A refusal is normal for a parameter the host was not
    // given, hence the trace level.
    if (EditController::beginEdit(id) != kResultOk) {
        JOX_LOG(LogLevel::Trace,
                "Can't begin Edit for param: " << id << ", probably this parameter isn't part of HOST configuration");
        return false;
    }
    return true;
}

bool VST3ControllerCon::endEditHost(std::uint32_t id)
{
    if (EditController::endEdit(id) != kResultOk) {
        JOX_LOG(LogLevel::Trace,
                "Can't end Edit for param: " << id << ", probably this parameter isn't part of HOST configuration");
        return false;
    }
    return true;
}

bool VST3ControllerCon::performEditHost(std::uint32_t id, double normalized)
{
    JOX_LOG(LogLevel::Trace, "performEdit, tag: " << id << ", value: " << normalized);
    // Undo and redo are commands for the plug-in itself, so the host must not record them as
    // parameter changes.
    if (id == UndoCommand || id == RedoCommand)
        return false;
    if (EditController::performEdit(id, normalized) != kResultOk) {
        JOX_LOG(LogLevel::Trace, "Can't perform Edit for param: "
                                     << id << ", probably this parameter isn't part of HOST configuration");
        return false;
    }
    return true;
}

void VST3ControllerCon::setParamNormalizedHost(std::uint32_t id, double normalized, bool)
{
    (void)applyParamFromCore(id, normalized);
}

// Takes the same way as setParamNormalizedHost, but also tells the core whether the value stayed
// with the host-side parameter.
bool VST3ControllerCon::applyParamNormalizedHost(std::uint32_t id, double normalized)
{
    return applyParamFromCore(id, normalized);
}

bool VST3ControllerCon::applyParamFromCore(std::uint32_t tag, double value)
{
    JOX_LOG(LogLevel::Debug, "Set Param Normalized " << tag << " value: " << value);
    // A change from the core has to be shown in the editor here; setParamNormalized skips this
    // step and calls keepParamValue directly.
    updateGUIValue(tag, value);
    return keepParamValue(tag, value);
}

// Returns true when the host-side parameter took the value and nothing was sent from here. Tag 103
// held by the host is stored and gives true; tag 101 held by the host is stored, is also sent if
// it is a processor tag, and gives false. A tag the host does not hold is at most sent.
bool VST3ControllerCon::keepParamValue(std::uint32_t tag, double value)
{
    Steinberg::Vst::Parameter* parameter = parameters.getParameter(tag);
    if (parameter != nullptr) {
        parameter->setNormalized(value);
        // The connection ids of both channels reach the processor also
        // when the host holds them.
        if (tag != 101 && tag != 108)
            return true;
    }
    if (isProcessorParamTag(tag))
        sendParamMessage(tag, value);
    return false;
}

void VST3ControllerCon::applyConfigParameters()
{
    IParamContainer* container = getParamContainer();
    if (container == nullptr)
        return;
    // What follows from the configuration parameters' values (the linker's
    // options, unit modes, the virtual channel) is set up from the start,
    // so that a host's empty component state need not republish everything.
    std::vector<std::uint32_t> ids = container->getParameterIds();
    // Keeps the extended parameters and drops commands even among those, because applying a
    // command would run it.
    std::erase_if(ids, [&](std::uint32_t id) {
        return !container->isExtendedParameter(id) || container->isCommandParameter(id);
    });
    // Without this mark, setting up a fresh instance could report the project as changed.
    restoringState_.store(true);
    setParams(std::move(ids), true);
    restoringState_.store(false);
}

void VST3ControllerCon::applyAllParameters()
{
    // Does not set restoringState_ itself: setState and setComponentState raise it around this
    // call, and a new caller that restores values has to do the same.
    IParamContainer* container = getParamContainer();
    if (container == nullptr)
        return;
    // Command parameters are triggers, not state: applied, their stored
    // values would run their commands (the menu's item 0 stores the preset
    // clipboard) on every restore.
    std::vector<std::uint32_t> ids = container->getParameterIds();
    std::erase_if(ids, [&](std::uint32_t id) { return container->isCommandParameter(id); });
    setParams(std::move(ids), true);
}

void VST3ControllerCon::setDirty(bool dirty)
{
    // Calls that arrive during a restore are dropped, not saved up for later.
    if (restoringState_.load())
        return;
    // IComponentHandler2 is an optional host interface; without it the host is not told of the
    // change.
    if (getComponentHandler2() != nullptr)
        (void)EditController::setDirty(dirty ? 1 : 0);
}

namespace {

/// The controller of a product build: its editor comes from the product.
template <class Base>
class ProductController : public Base {
public:
    ProductController(int pluginType, EditorFactory makeEditor)
        : Base(pluginType)
        , pluginType_(pluginType)
        , makeEditor_(makeEditor)
    {
    }

protected:
    // Called by createView through the base class. A null factory yields no view, which createView
    // logs and reports to the host as null.
    IPlugView* makeEditorView() override { return makeEditor_ != nullptr ? makeEditor_(pluginType_, this) : nullptr; }

private:
    const int pluginType_;
    const EditorFactory makeEditor_;
};

} // namespace

FUnknown* createController(int pluginType, EditorFactory makeEditor)
{
    // The controller reaches FUnknown through several interfaces, so a direct conversion would be
    // ambiguous; the cast names the one to go through. The caller receives the first reference and
    // has to release it.
    return static_cast<Steinberg::Vst::IEditController*>(
        new ProductController<VST3ControllerCon>(pluginType, makeEditor));
}

IPlugView* PLUGIN_API VST3ControllerCon::createView(FIDString name)
{
    JOX_TRACE_SCOPE("Starting VST GUI VIEW", LogLevel::Info);
    // The null test must come first, because a string_view cannot be built from a null pointer.
    // The view type is compared by its text, so a host may pass its own copy of the name.
    if (name == nullptr || std::string_view(name) != Steinberg::Vst::ViewType::kEditor)
        return nullptr;
    if (IPlugView* view = makeEditorView()) {
        JOX_LOG(LogLevel::Info, "Returning custom plugin view.");
        return view;
    }
    JOX_LOG(LogLevel::Error, "No Slint plugin view for this mode; VSTGUI uidesc fallback is removed.");
    return nullptr;
}

} // namespace JOX::Vst
