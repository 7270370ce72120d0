/*
 * Translates between the AAX host, which names parameters by string identifier, and the plug-in
 * core, which uses numeric ids. Host values are looked up in the maps filled during initialize,
 * then applied at once on the main thread or queued through pushUpdate from another thread. Core
 * values travel the other way into the effect parameters, and the host answers with an update that
 * arrives here again. The edit manager breaks that loop: while a parameter is being edited, the
 * host's ordinary updates for it are ignored.
 */
#include <plugin_aax/gui_controller.h>

#include "host_loop_timer_backend_p.h"

#include <aax/effect_parameters.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <os/iclock.h>
#include <plugin_controller/controller_update.h>
#include <plugin_controller/main_thread.h>
#include <plugin_controller/param_edit_manager.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_model/app_context.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iplugin_generic_param_config.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_ids.h>
#include <timer/jox_timer.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace JOX {

namespace {

// One second in nanoseconds, the unit steadyNow returns.
constexpr std::int64_t LinkedHoldNs = 1'000'000'000;

// Both ends belong to the range. Ids inside it skip the configuration step when a chunk is
// restored.
bool isRuntimeParam(std::uint32_t id)
{
    return id >= 1000 && id <= 1999;
}

// Uses the steady clock because isHostUpdateAllowed measures elapsed time, which a change of the
// system time must not disturb.
std::int64_t steadyNow()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

/// The generic settings' side-chain and sample-rate parameter ids; 255 each
/// when the product registers none.
std::pair<std::uint8_t, std::uint8_t> genericParamIds()
{
    try {
        const auto* config = AppContext::get().getBean<IPluginGenericParamConfig>(BeanKeys::GenericParams);
        return {config->getProcessingParamA(), config->getProcessingParamB()};
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Warning, "Exception: " << e.what());
        return {IPluginGenericParamConfig::NoParam, IPluginGenericParamConfig::NoParam};
    }
}

} // namespace

// A null clock selects the system clock. The host and parameters pointers are only borrowed.
AAXGUIController::AAXGUIController(AAX_CEffectParameters* parameters, AAX_IController* host, vexo::os::IClock* clock)
    : DefaultPluginController(clock != nullptr ? *clock : vexo::os::systemClock())
    , parameters_(parameters)
    , host_(host)
    , automation_(host)
{
}

// The core is terminated while its timer backend is still installed. The backend must then be
// uninstalled before hostLoop_ is destroyed with the members, or JOXTimer would keep a reference
// to a dead object.
AAXGUIController::~AAXGUIController()
{
    JOX_TRACE_SCOPE("JOX::AAXGUIController::~AAXGUIController", LogLevel::Trace);
    terminatePlugin();
    if (hostLoop_)
        JOXTimer::uninstallMessageLoopBackend(*hostLoop_);
}

void AAXGUIController::takeHostLoop()
{
    AAX_IHostRunLoop* loop = host_ != nullptr ? host_->HostRunLoop() : nullptr;
    if (loop == nullptr) {
        // Static, so the warning appears once per process however many instances are opened; the
        // atomic exchange lets just one thread log it.
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            JOX_LOG(LogLevel::Warning, "The host offers no UI loop: the plug-in's timers tick on their own thread.");
        return;
    }
    hostLoop_ = std::make_unique<AAXHostLoopTimerBackend>(*loop);
    // Installed by reference, so hostLoop_ has to keep the backend alive until the destructor
    // uninstalls it.
    JOXTimer::installMessageLoopBackend(*hostLoop_);
}

bool AAXGUIController::initialize(std::uint32_t layout)
{
    JOX_TRACE_SCOPE("AAXGUIController::initialize", LogLevel::Info);
    // The host initialises its objects on its UI thread: that thread is the
    // plug-in's main thread (the first to ask names it for the process).
    (void)getMainThreadId();
    automation_.setHook(this);
    setMetersForwardedToHost();
    layout_ = layout;
    // Before the core starts its updater, so that it ticks on the host's UI
    // thread from the first tick.
    takeHostLoop();
    // On failure the maps stay empty, so later lookups by identifier or id find nothing.
    if (!initializePlugin(static_cast<int>(layout)))
        return false;
    std::tie(sideChainParamId_, sampleRateParamId_) = genericParamIds();
    fillIdentifierMaps();
    // Set last, once the special parameter ids and the maps are in place.
    getMasterEntry().setReady(true);
    return true;
}

// Builds both lookup directions from the same descriptions. try_emplace keeps the first entry, so
// a duplicate id or identifier does not replace an earlier one.
void AAXGUIController::fillIdentifierMaps()
{
    IParamContainer* container = getParamContainer();
    if (container == nullptr)
        return;
    for (const auto& description : container->getParameterConfigs()) {
        const auto id = static_cast<std::uint32_t>(description.getId());
        const std::string identifier = description.getShortName();
        idToIdentifier_.try_emplace(id, identifier);
        identifierToId_.try_emplace(identifier, id);
        lastLinkedChange_.try_emplace(id, 0);
    }
}

// An empty string means the id is unknown; the methods that call the host test for it before going
// on.
std::string AAXGUIController::identifierOf(std::uint32_t id) const
{
    const auto found = idToIdentifier_.find(id);
    return found != idToIdentifier_.end() ? found->second : std::string();
}

// On failure id is left unchanged. The null check comes first because a std::string key cannot be
// built from a null pointer.
bool AAXGUIController::idOf(const char* identifier, std::uint32_t& id) const
{
    if (identifier == nullptr)
        return false;
    const auto found = identifierToId_.find(identifier);
    if (found == identifierToId_.end())
        return false;
    id = found->second;
    return true;
}

void AAXGUIController::setParam(std::uint32_t id, double normalized)
{
    (void)setParamNormalizedEntry(id, normalized, true, true, false);
}

// Refuses a host update while the parameter is being edited, and for one second after its last
// linked change. With a change stamped at 5.0 s, an update at 5.8 s is refused and one at 6.1 s is
// allowed; exactly one second is still refused.
bool AAXGUIController::isHostUpdateAllowed(std::int32_t id)
{
    ParamEditManager* edits = getEditManager();
    if (edits != nullptr && !edits->isOff(static_cast<std::uint32_t>(id)))
        return false;
    // An id without an entry gets one here with stamp 0.
    auto& last = lastLinkedChange_[static_cast<std::uint32_t>(id)];
    return steadyNow() - last > LinkedHoldNs;
}

// An unknown identifier is logged and returns 0.
std::uint32_t AAXGUIController::getParamId(const char* identifier)
{
    std::uint32_t id = 0;
    if (!idOf(identifier, id))
        JOX_LOG(LogLevel::Error, "Paramter " << (identifier != nullptr ? identifier : "") << " not found in configuration!");
    return id;
}

void AAXGUIController::refreshGUIConfiguration()
{
    refreshNotifyManager();
}

// Entry for host changes that do not come from a chunk. Unknown identifiers are logged and
// dropped.
void AAXGUIController::setAAXExternalParamNormalized(const char* identifier, double normalized)
{
    JOX_TRACE_SCOPE("AAXGUIController::setAAXExternalParamNormalized", LogLevel::Trace);
    std::uint32_t id = 0;
    if (!idOf(identifier, id)) {
        JOX_LOG(LogLevel::Error, "Exception : invalid map<K, T> key " << (identifier != nullptr ? identifier : ""));
        return;
    }
    // The editor (or the unit) edits this parameter, or released it less
    // than 250 ms ago: its own value wins over the host's echo.
    ParamEditManager* edits = getEditManager();
    if (edits != nullptr && !edits->isOff(id))
        return;
    JOX_LOG(LogLevel::Trace, "EXTERNAL update: " << identifier << ", value: " << normalized);
    updateParamNormalized(id, normalized);
}

void AAXGUIController::updateParamNormalized(std::uint32_t id, double normalized)
{
    // The configuration bank and configuration switch whole parameter sets:
    // only ever on the main thread.
    if (id == ParamIds::ConfigBank || id == ParamIds::Config) {
        // Queued even when the caller is already on the main thread, unlike the other parameters
        // below.
        pushUpdate(ControllerUpdate(AUTOMATION_CHANGE, id, normalized));
        return;
    }
    // The core's entry path does the configuration side effects, linking,
    // the container and the unit write; it belongs to the main thread, so a
    // host that automates from another thread has the change queued as
    // automation (never sent back to the host as a new gesture).
    if (!isMainThread()) {
        pushUpdate(ControllerUpdate(AUTOMATION_CHANGE, id, normalized));
        return;
    }
    (void)setParamNormalizedEntry(id, normalized, true, true, true);
    // Only the direct path refreshes the editor here; the queued paths have returned by now.
    updateGUIValue(id, normalized);
    JOX_LOG(LogLevel::Trace,
            "updateParamNormalized: " << id << " value: " << normalized << " (AAX AUTOMATION or EXTERNAL)");
}

// Applies a value restored from a session. Unlike setAAXExternalParamNormalized, it does not ask
// the edit manager, so a restored value also replaces one that is being edited.
void AAXGUIController::setChunkParamNormalized(const char* identifier, double normalized)
{
    JOX_TRACE_SCOPE("AAXGUIController::setChunkParamNormalized", LogLevel::Trace);
    std::uint32_t id = 0;
    if (!idOf(identifier, id)) {
        JOX_LOG(LogLevel::Error, "Exception : invalid map<K, T> key " << (identifier != nullptr ? identifier : ""));
        return;
    }
    // A restored value never links: off the main thread it is handed over
    // whole as a local value.
    if (!isMainThread()) {
        pushUpdate(ControllerUpdate(VALUE_LOCAL, id, normalized));
        return;
    }
    if (!isRuntimeParam(id)) {
        // processConfigParam needs somewhere to put the ids and changes it collects. They are
        // dropped here, in keeping with the rule that a restored value does not link.
        std::vector<std::uint32_t> ids;
        std::map<std::uint32_t, double> changes;
        // A false result ends the restore of this value: neither the unit nor the editor receives
        // it.
        if (!processConfigParam(id, normalized, ids, changes))
            return;
    }
    sendParamToUnit(id, normalized, true);
    updateGUIValue(id, normalized);
    JOX_LOG(LogLevel::Trace, "Set Param Normalized " << identifier << " value: " << normalized << " (CHUNK)");
}

// Sets the rate on the plug-in masters and then stores the code that the first one returns in the
// product's sample-rate parameter, if it has one. The parameter therefore holds the master's code,
// not the rate in hertz.
std::uint16_t AAXGUIController::setSampleRate(float rate)
{
    JOX_LOG(LogLevel::Info, "setSampleRate for PluginMaster = " << rate);
    IConnectPluginMaster* first = getMaster(0);
    if (first == nullptr) {
        // A core that failed to initialise has no master to configure.
        JOX_LOG(LogLevel::Error, "setSampleRate: no plug-in master, the rate is not applied.");
        return 0;
    }
    // Only the first master's code is kept; the second master is optional and its result is
    // ignored.
    const std::uint16_t code = first->setSampleRate(rate);
    if (IConnectPluginMaster* second = getMaster(1))
        (void)second->setSampleRate(rate);
    IParamContainer* container = getParamContainer();
    DefaultParameterConfig description;
    if (sampleRateParamId_ != IPluginGenericParamConfig::NoParam && container != nullptr &&
        container->getParameterConfig(sampleRateParamId_, description)) {
        // The code is a plain value, while the entry path expects a normalized one, so it is
        // converted using the parameter's own description.
        const double normalized = plainToNormalized(description, static_cast<double>(code), true);
        // The wake-up comes on the host's timer thread: the entry path runs
        // on the main thread.
        if (isMainThread())
            (void)setParamNormalizedEntry(sampleRateParamId_, normalized, true, true, false);
        else
            pushUpdate(ControllerUpdate(PROCESSOR_LINKED, sampleRateParamId_, normalized));
    }
    return code;
}

void AAXGUIController::setSideChainState(bool connected)
{
    // A product without a side-chain parameter has nothing to switch.
    if (sideChainParamId_ == IPluginGenericParamConfig::NoParam)
        return;
    JOX_LOG(LogLevel::Info, "setSideChainState: " << (connected ? 1 : 0));
    setParam(sideChainParamId_, connected ? 1.0 : 0.0);
}

IConnectPluginMaster* AAXGUIController::getPluginMaster(std::uint16_t index)
{
    // The index is checked first, so getMaster is asked only for 0 or 1.
    return index < 2 ? getMaster(index) : nullptr;
}

void AAXGUIController::markAsModified()
{
    JOX_LOG(LogLevel::Info, "Plugin Marked as MODIFIED!");
    markAllChannelsModified();
}

void AAXGUIController::setSpectrumData(std::uint32_t channel, const float* values, std::uint64_t count)
{
    // The caller reuses its buffer for the next channel, so a queued update must own its values.
    // The caller also guarantees that count stays within the buffer.
    std::vector<float> copy(values, values + count);
    if (isMainThread())
        updateGUIData(channel, std::move(copy));
    else
        pushUpdate(ControllerUpdate(channel, std::move(copy)));
}

// Sends a core value to the host and returns true only if the host side accepts it. With notify
// set, the editor is refreshed before the lookup, so it shows the value even when the identifier
// turns out to be unknown.
bool AAXGUIController::setOnHost(std::uint32_t id, double normalized, bool notify)
{
    JOX_LOG(LogLevel::Trace, "Set Param Normalized " << id << " value: " << normalized);
    if (notify)
        updateGUIValue(id, normalized);
    const std::string identifier = identifierOf(id);
    if (identifier.empty() || parameters_ == nullptr) {
        JOX_LOG(LogLevel::Error, "Parameter " << id << " not found in configuration!");
        return false;
    }
    // The host answers with an update of the value (touch, set, release).
    return parameters_->SetParameterNormalizedValue(identifier.c_str(), normalized) == AAX_SUCCESS;
}

void AAXGUIController::setParamNormalizedHost(std::uint32_t id, double normalized, bool notify)
{
    (void)setOnHost(id, normalized, notify);
}

// Same as setParamNormalizedHost with the editor notified, but the caller learns whether the host
// took the value.
bool AAXGUIController::applyParamNormalizedHost(std::uint32_t id, double normalized)
{
    return setOnHost(id, normalized, true);
}

bool AAXGUIController::setParamNormalizedLinked(std::uint32_t id, double value)
{
    // Makes the same entry call as setParam and hands back its result. The last argument is false
    // here and true in updateParamNormalized, where the change comes from the host.
    return setParamNormalizedEntry(id, value, true, true, false);
}

// Opens an edit gesture by touching the parameter, and endEditHost closes it. The two belong in
// pairs: a touch without a release leaves the host treating the control as held.
bool AAXGUIController::beginEditHost(std::uint32_t id)
{
    const std::string identifier = identifierOf(id);
    if (identifier.empty() || parameters_ == nullptr) {
        JOX_LOG(LogLevel::Error, "Paramter " << id << " not found in configuration!");
        return false;
    }
    return parameters_->TouchParameter(identifier.c_str()) == AAX_SUCCESS;
}

bool AAXGUIController::endEditHost(std::uint32_t id)
{
    const std::string identifier = identifierOf(id);
    if (identifier.empty() || parameters_ == nullptr) {
        JOX_LOG(LogLevel::Error, "Paramter " << id << " not found in configuration!");
        return false;
    }
    return parameters_->ReleaseParameter(identifier.c_str()) == AAX_SUCCESS;
}

} // namespace JOX
