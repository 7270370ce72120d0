/*
 * Publishes the plug-in's parameters to the AAX host and feeds the algorithm its parameter and
 * meter packets. Initialize creates the controller, and EffectInit then walks the controller's
 * parameter container, adding one host parameter per accepted description and registering packet
 * handlers for those that need them. After that, host updates pass through
 * UpdateParameterNormalizedValue to the controller and on to the base class, while the packet
 * handlers read current values back from the container or the host parameter. The object owns the
 * controller, so pointers handed out by the getters end with it.
 */
#include <plugin_aax/generic_parameters.h>

#include <plugin_aax/gui_controller.h>
#include <plugin_aax/param_delegates.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <plugin_link/plugin_helper.h>
#include <plugin_model/app_context.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/ifactory.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iplugin_generic_param_config.h>
#include <plugin_model/param_ids.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

namespace JOX {

namespace {

/// Ids whose change re-posts the parameter packet (the others in it ride
/// along).
bool triggersParamPacket(std::uint32_t id)
{
    // The sample-rate parameter also triggers the packet, but its id comes from the product
    // settings at run time, so registerPackets tests it separately.
    return id == ParamIds::PluginId || id == ParamIds::ConnectionId || id == ParamIds::ConnectionStatus ||
           id == ParamIds::UnitMode || id == ParamIds::DrawEqPlot;
}

} // namespace

double aaxMeterValue(double x)
{
    const double lower = std::log(1.0);
    const double upper = std::log(10.0);
    const double y = std::clamp(std::log(10.0 * x + 1.0), lower, upper);
    return std::isfinite(y) ? (y - lower) / (upper - lower) : 0.0;
}

// Only stores the clock and the layout. The controller that uses them is created in Initialize,
// once the host has supplied its own controller.
AAXGenericParameters::AAXGenericParameters(std::int32_t layout, vexo::os::IClock* clock)
    : clock_(clock), layout_(layout)
{
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::AAXGenericParameters", LogLevel::Info);
    multichannel_ = PluginHelper::isMultichannelPlugin();
}

AAXGenericParameters::~AAXGenericParameters()
{
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::~AAXGenericParameters", LogLevel::Info);
    sampleRate_ = 0.0f;
    // The parameters go first: the controller's automation delegate is theirs.
    mParameterManager.RemoveAll();
    // delegate_ and controller_ point to the same object, so this one delete releases both.
    delete delegate_;
}

AAX_IEffectParameters* AAXGenericParameters::Create()
{
    // The argument is the layout number: 0 here, and 1, 2, 4 or 5 in the factories below.
    // Initialize passes it to the controller, and EffectInit makes it the prefix of effectKey_.
    return new AAXGenericParameters(0);
}

AAX_IEffectParameters* AAXGenericParameters::CreateStereo()
{
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::CreateStereo", LogLevel::Info);
    return new AAXGenericParameters(1);
}

AAX_IEffectParameters* AAXGenericParameters::CreateStereoSingle()
{
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::CreateStereoSingle", LogLevel::Info);
    return new AAXGenericParameters(2);
}

AAX_IEffectParameters* AAXGenericParameters::CreateQuadChannel()
{
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::CreateQuadChannel", LogLevel::Info);
    return new AAXGenericParameters(4);
}

AAX_IEffectParameters* AAXGenericParameters::CreateMultichannel()
{
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::CreateMultichannel", LogLevel::Info);
    return new AAXGenericParameters(5);
}

IGUIController* AAXGenericParameters::getGUIController()
{
    return controller_;
}

IPluginController* AAXGenericParameters::getPluginController()
{
    return controller_;
}

void AAXGenericParameters::setInstanceId(std::uint32_t id)
{
    // The exchange stores the new id and returns the old one in a single atomic step, so a
    // repeated id is not logged again. updateParamPacket picks the value up when it next builds a
    // packet.
    if (instanceId_.exchange(id) != id)
        JOX_LOG(LogLevel::Info, "Setting INSTANCE ID: " << id);
}

// Creates the controller before handing over to the base class, because EffectInit takes the
// parameter container and the automation delegate from it. A null host controller is refused
// before anything is allocated.
AAX::Result AAXGenericParameters::Initialize(AAX_IController* controller)
{
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::Initialize", LogLevel::Info);
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    auto* created = new AAXGUIController(this, controller, clock_);
    // One object kept under two pointers: controller_ serves the interface getters, delegate_ the
    // calls made from this class.
    controller_ = created;
    delegate_ = created;
    // A failure here is logged and set-up continues; EffectInit builds a scratch container if the
    // controller then has none.
    if (!created->initialize(static_cast<std::uint32_t>(layout_)))
        JOX_LOG(LogLevel::Error, "AAX controller initialisation FAILED for layout " << layout_);
    return AAX_CEffectParameters::Initialize(controller);
}

// Returns null both when there is no controller and when the controller has no delegate.
// EffectInit accepts that and publishes the parameters without one.
AAX_IAutomationDelegate* AAXGenericParameters::automationDelegate()
{
    AAX_IAutomationDelegate* automation = delegate_ != nullptr ? delegate_->getAutomationDelegate() : nullptr;
    if (automation == nullptr)
        JOX_LOG(LogLevel::Error, "Getting automation delegate FAILED!");
    return automation;
}

// Looks up which parameter carries the sample rate. If the lookup throws, the id becomes NoParam
// and registerPackets adds no trigger for it.
void AAXGenericParameters::readProductSettings()
{
    try {
        const auto* config = AppContext::get().getBean<IPluginGenericParamConfig>(BeanKeys::GenericParams);
        sampleRateParamId_ = config->getProcessingParamB();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Warning, "Exception: " << e.what());
        sampleRateParamId_ = IPluginGenericParamConfig::NoParam;
    }
}

// Builds the host's parameter list from the container's descriptions. The order matters: the
// snapshot and the product settings come before the loop, and the automation delegate is attached
// only after a parameter has been added.
AAX::Result AAXGenericParameters::EffectInit()
{
    JOX_TRACE_SCOPE("JOX::AAXGenericParameters::EffectInit", LogLevel::Info);
    AAX_CString effectId;
    if (Controller() != nullptr)
        (void)Controller()->GetEffectID(&effectId);
    // Layout 1 with an effect id of "abc" gives "1_abc". If the id cannot be read, the part after
    // the underscore stays empty.
    effectKey_ = std::to_string(layout_) + "_" + effectId.StdString();

    IParamContainer* container = delegate_ != nullptr ? delegate_->getParamContainer() : nullptr;
    // Owns the fallback container for the length of this call only; container is a plain pointer
    // to it or to the controller's own.
    std::unique_ptr<IParamContainer> fresh;
    if (container == nullptr) {
        JOX_LOG(LogLevel::Error,
                "CONTAINER DOESN'T EXIST! New instance needs to be created, which won't update mappers state!");
        try {
            fresh = newScratchContainer();
        } catch (const std::exception& e) {
            JOX_LOG(LogLevel::Error, "Some of major services are not found! " << e.what());
            return AAX_SUCCESS;
        }
        // The factory may also return nothing. Then, as when the lookup throws, the effect reports
        // success without publishing parameters.
        container = fresh.get();
        if (container == nullptr)
            return AAX_SUCCESS;
    }
    // The snapshot is a clone because a scratch container is destroyed when this method returns.
    defaultSnapshot_ = container->clone();
    // Must precede the loop: registerPackets compares each published id with sampleRateParamId_.
    readProductSettings();
    AAX_IAutomationDelegate* automation = automationDelegate();
    for (const auto& description : container->getParameterConfigs()) {
        publishParameter(description, *container);
        // publishParameter skips some descriptions, so a missing parameter is normal here.
        if (automation != nullptr)
            if (AAX_IParameter* parameter = mParameterManager.GetParameterByID(description.getShortName().c_str()))
                parameter->SetAutomationDelegate(automation);
    }
    float rate = 0.0f;
    // sampleRate_ keeps its earlier value if the host cannot give a rate. updateParamPacket copies
    // this member into the packet.
    if (Controller() != nullptr && Controller()->GetSampleRate(&rate) == AAX_SUCCESS) {
        JOX_LOG(LogLevel::Info, "Setting sample rate : " << rate);
        sampleRate_ = rate;
    }
    return AAX_SUCCESS;
}

// Makes a one-channel container that serves only as a source of descriptions and defaults. It is
// not connected to the controller, and the caller owns it.
std::unique_ptr<IParamContainer> AAXGenericParameters::newScratchContainer()
{
    auto* factory = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
    std::unique_ptr<IParamContainer> container = factory->create();
    if (container)
        container->setChannelCount(1);
    return container;
}

void AAXGenericParameters::publishParameter(const DefaultParameterConfig& description, IParamContainer& container)
{
    const auto id = static_cast<std::uint32_t>(description.getId());
    // Both sides have to agree: the container must accept the id as a host parameter and the
    // description must be marked as one.
    if (!container.isHostParameter(id) || !description.isHostParameter()) {
        JOX_LOG(LogLevel::Info, "Param: " << id << ", won't be configured for HOST!");
        return;
    }
    // Ids from ChannelStride upwards belong to channels after the first. A solitary parameter
    // exists once for the whole plug-in, so id 3 is published while ChannelStride + 3 is skipped.
    if (description.isSolitary() && id >= ParamIds::ChannelStride) {
        JOX_LOG(LogLevel::Info, "This is solitary parameter: " << id << ", it will be added only for CHANNEL 1.");
        return;
    }
    JOX_LOG(LogLevel::Info, "Configure param: " << id << ", automate: " << (description.isAutomatable() ? 1 : 0)
                                                << ", Step: " << description.getStep());
    if (description.isBypass()) {
        JOX_LOG(LogLevel::Info, "Bypass is configured.");
        // Kept so that GetMasterBypassParameter can tell the host which parameter is the bypass.
        bypassIdentifier_ = description.getShortName();
    }
    // A non-zero kind means the values have names and form a list; kind 0 is a plain number.
    if (description.getKind() != 0)
        addNamedValueParameter(description);
    else
        addNumericParameter(description);
    registerPackets(description);
}

void AAXGenericParameters::addNamedValueParameter(const DefaultParameterConfig& description)
{
    const std::string identifier = description.getShortName();
    // An identifier that is already registered keeps its first parameter. Checking before the
    // allocation leaves nothing to free.
    if (mParameterManager.GetParameterByID(identifier.c_str()) != nullptr)
        return;
    const auto names = description.getValueNames();
    const AAX_CStateTaperDelegate<std::int32_t> taper(static_cast<std::int32_t>(description.getMin()),
                                                      static_cast<std::int32_t>(description.getMax()));
    // The 0 is the state shown by the first name, so state 2 displays the third one.
    const AAX_CStateDisplayDelegate<std::int32_t> display(std::vector<std::string>(names.begin(), names.end()), 0);
    auto* parameter = new AAX_CParameter<std::int32_t>(identifier, AAX_CString(description.getName()),
                                                       static_cast<std::int32_t>(description.getDefault()), taper,
                                                       display, description.isAutomatable());
    // One step per name: a list of four names gives four steps.
    parameter->SetNumberOfSteps(static_cast<std::uint32_t>(names.size()));
    parameter->SetType(AAX::ParameterTypeDiscrete);
    (void)mParameterManager.AddParameter(parameter);
}

// Adds an integer parameter when the precision is 0 and a float one otherwise. Both branches
// differ further only in the text: a mapper that has its own text supplies it, otherwise the
// number is printed, with two decimals for floats.
void AAXGenericParameters::addNumericParameter(const DefaultParameterConfig& description)
{
    const auto id = description.getId();
    // The step count includes both ends of the remote range: 0 to 127 gives 127 + 1 = 128 steps. A
    // fraction is dropped first, so 0 to 24.5 gives 24 + 1 = 25.
    const double span = std::trunc(description.getRemoteMax() - description.getRemoteMin());
    const auto steps = static_cast<std::int64_t>(std::fabs(span + 1.0));
    JOX_LOG(LogLevel::Info, "Setting steps: " << steps << ", param: " << id);
    // Reached when the truncated span is exactly -1, which makes the count 0. The parameter is
    // still added, with that count.
    if (steps < 1)
        JOX_LOG(LogLevel::Error, "Number of steps for param" << id << ", is WRONG!");
    const auto mapper = description.getParamMapper();
    const bool mapperText = mapper != nullptr && mapper->hasText();
    const std::string identifier = description.getShortName();
    const AAX_CString name(description.getName());
    AAX_IParameter* parameter = nullptr;
    if (description.getPrecision() == 0) {
        // makeAAXTaper returns a heap object, which this pointer frees at the end of the branch.
        // The integer casts drop fractions from the limits, as the one below does from the
        // default: 2.7 becomes 2.
        const std::unique_ptr<AAX_ITaperDelegate<std::int32_t>> taper(
            makeAAXTaper(description, static_cast<std::int32_t>(description.getMin()),
                         static_cast<std::int32_t>(description.getMax())));
        const auto value = static_cast<std::int32_t>(description.getDefault());
        if (mapperText)
            parameter = new AAX_CParameter<std::int32_t>(
                identifier, name, value, *taper,
                AAX_CUnitDisplayDelegateDecorator<std::int32_t>(AAXDefaultParamDisplay<std::int32_t>(mapper), ""),
                description.isAutomatable());
        else
            parameter = new AAX_CParameter<std::int32_t>(
                identifier, name, value, *taper,
                AAX_CUnitDisplayDelegateDecorator<std::int32_t>(AAX_CNumberDisplayDelegate<std::int32_t, 0>(), ""),
                description.isAutomatable());
    } else {
        const std::unique_ptr<AAX_ITaperDelegate<float>> taper(makeAAXTaper(
            description, static_cast<float>(description.getMin()), static_cast<float>(description.getMax())));
        const auto value = static_cast<float>(description.getDefault());
        if (mapperText)
            parameter = new AAX_CParameter<float>(
                identifier, name, value, *taper,
                AAX_CUnitDisplayDelegateDecorator<float>(AAXDefaultParamDisplay<float>(mapper), ""),
                description.isAutomatable());
        else
            parameter = new AAX_CParameter<float>(
                identifier, name, value, *taper,
                AAX_CUnitDisplayDelegateDecorator<float>(AAX_CNumberDisplayDelegate<float, 2>(), ""),
                description.isAutomatable());
    }
    // The floor of 0 keeps a negative count from wrapping to a huge unsigned one.
    parameter->SetNumberOfSteps(static_cast<std::uint32_t>(std::max<std::int64_t>(steps, 0)));
    (void)mParameterManager.AddParameter(parameter);
}

// Ties a published parameter to the packets that depend on it, so the dispatcher calls the
// matching update method. Descriptions rejected by publishParameter never get here.
void AAXGenericParameters::registerPackets(const DefaultParameterConfig& description)
{
    const std::string identifier = description.getShortName();
    const auto id = static_cast<std::uint32_t>(description.getId());
    // Only the first meter gets the packet. There is one meter field, and updateMeterPacket reads
    // the single identifier stored here.
    if (description.isMeter() && meterIdentifier_.empty()) {
        meterIdentifier_ = identifier;
        (void)mPacketDispatcher.RegisterPacket(identifier.c_str(), AAXFields::MeterPacket,
                                               [this](AAX_CPacket& packet) { return updateMeterPacket(packet); });
    }
    // NoParam is ruled out first, since an ordinary parameter whose id equals that marker would
    // otherwise count as the sample rate.
    const bool sampleRate = sampleRateParamId_ != IPluginGenericParamConfig::NoParam && id == sampleRateParamId_;
    // Several parameters share the one field and handler, and a change to one of them rebuilds the
    // whole packet.
    if (triggersParamPacket(id) || sampleRate)
        (void)mPacketDispatcher.RegisterPacket(identifier.c_str(), AAXFields::ParamPacket,
                                               [this](AAX_CPacket& packet) { return updateParamPacket(packet); });
}

// Fills the whole packet from the container rather than only the value that changed, so the
// algorithm receives one consistent set.
AAX::Result AAXGenericParameters::updateParamPacket(AAX_CPacket& packet)
{
    JOX_LOG(LogLevel::Debug,
            "Set Param UPDATE_PACKET ID: " << packet.GetID() << " isDirty: " << (packet.IsDirty() ? 1 : 0));
    IParamContainer* container = delegate_ != nullptr ? delegate_->getParamContainer() : nullptr;
    auto* out = packet.GetPtr<AAXParamPacket>();
    packet.SetSize(sizeof(AAXParamPacket));
    // Fetched again after SetSize so that the writes below use the storage of the resized packet.
    out = packet.GetPtr<AAXParamPacket>();
    const auto value = [container](std::uint32_t id) {
        // Without a container the values go out as 0 instead of the packet failing.
        return container != nullptr ? container->getParameterValue(id) : 0.0;
    };
    out->connectionId = value(ParamIds::ConnectionId);
    out->pluginId = value(ParamIds::PluginId);
    out->connectionSlot = value(ParamIds::ConnectionSlot);
    out->connectionIdStereo = value(ParamIds::ConnectionIdStereo);
    out->pluginIdStereo = value(ParamIds::PluginIdStereo);
    out->connectionSlotStereo = value(ParamIds::ConnectionSlotStereo);
    out->connectionStatus = value(ParamIds::ConnectionStatus);
    out->connectionStatusStereo = value(ParamIds::ConnectionStatusStereo);
    out->sampleRate = sampleRate_;
    // The id is loaded once, so the value tested is the value written even if the wake-up changes
    // it in between. While it is 0 the packet's field is left alone.
    if (const std::uint32_t id = instanceId_.load(); id != 0)
        out->instanceId = id;
    out->unitMode = static_cast<float>(value(ParamIds::UnitMode));
    out->drawEqPlot = static_cast<float>(value(ParamIds::DrawEqPlot));
    return AAX_SUCCESS;
}

AAX::Result AAXGenericParameters::updateMeterPacket(AAX_CPacket& packet)
{
    packet.SetSize(sizeof(float));
    // Stays 0 if the parameter cannot be read, which aaxMeterValue also maps to 0, so the meter
    // then shows silence.
    double x = 0.0;
    (void)GetParameterNormalizedValue(meterIdentifier_.c_str(), &x);
    const double sent = aaxMeterValue(x);
    JOX_LOG(LogLevel::Trace, "Set METER UPDATE_PACKET ID: " << packet.GetID() << " isDirty: "
                                                           << (packet.IsDirty() ? 1 : 0) << ", VALUE_OUT: " << x
                                                           << ", value out: " << sent);
    *packet.GetPtr<float>() = static_cast<float>(sent);
    return AAX_SUCCESS;
}

// Passes a host change to the controller first and then lets the base class update the host-side
// parameter. Chunk values take their own route because restoring a session must not trigger
// linking.
AAX::Result AAXGenericParameters::UpdateParameterNormalizedValue(AAX::CParamID id, double normalized,
                                                                 AAX::UpdateSource source)
{
    // A null id becomes an empty string for the log and the controller, while the base class still
    // receives the original pointer.
    const char* identifier = id != nullptr ? id : "";
    JOX_LOG(LogLevel::Trace, "Set Param UpdateParameterNormalizedValue value: "
                                 << normalized << " id: " << identifier << ", Source: " << source);
    if (delegate_ != nullptr) {
        if (source == AAX::UpdateSourceChunk) {
            JOX_LOG(LogLevel::Trace, "UpdateParameterNormalizedValue: CHUNK change.");
            delegate_->setChunkParamNormalized(identifier, normalized);
        } else {
            if (source == AAX::UpdateSourceParameter)
                JOX_LOG(LogLevel::Trace, "UpdateParameterNormalizedValue: Parameter change.");
            else if (source == AAX::UpdateSourceUnspecified)
                JOX_LOG(LogLevel::Trace, "UpdateParameterNormalizedValue: Unspecified change.");
            delegate_->setAAXExternalParamNormalized(identifier, normalized);
        }
    }
    return AAX_CEffectParameters::UpdateParameterNormalizedValue(id, normalized, source);
}

AAX::Result AAXGenericParameters::GetMasterBypassParameter(AAX_CString* id) const
{
    // If no bypass parameter was published, the caller's string is left as it was and the call
    // still succeeds.
    if (id != nullptr && !bypassIdentifier_.empty())
        id->Set(bypassIdentifier_.c_str());
    return AAX_SUCCESS;
}

} // namespace JOX
