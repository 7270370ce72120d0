// The plug-in manager's session side: states between the plug-ins and the
// open session, the comparison that tells unsaved changes, and the
// connection queries.
#include <host/vst3_plugin_manager.h>

#include <host/plugin_provider.h>
#include <host/plugin_state_values.h>
#include <host/session_manager.h>

#include <core/connection/connection_entry.h>
#include <core/logger/log.h>
#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>

#include <algorithm>
#include <cmath>
#include <set>

namespace JOX {

using Steinberg::IPtr;
using Steinberg::Vst::IEditController;

namespace {

// Takes over the reference that getController() hands out. adopt() adds none of its own, so the
// returned pointer gives that one back when it goes out of scope.
IPtr<IEditController> controllerOf(VST3PluginManager::Provider& provider)
{
    return IPtr<IEditController>::adopt(provider.getController());
}

// The channel is set to wholeUnit and not taken from the entry, so a live unit is looked up under
// the same chunk identity that sessionRequestOf() builds for an absent one.
VST3PluginManager::DeviceRequest requestOf(const ConnectionEntry& unit)
{
    return {unit.getElementId(), unit.getHWType(),   VST3PluginManager::wholeUnit,
            unit.getVendorId(),  unit.getSlot(),     unit.getHWVersion()};
}

} // namespace

// Restores the units that are present, one syncDevice() call per unit. Loading one unit of a
// stereo pair can switch its plug-in to the pair's shared one, and the partner must then not be
// loaded again. With units 10 and 11 saved as a pair, loading 10 switches and notes the provider
// now found for 10; if 11 then leads to that same provider, it is skipped.
void VST3PluginManager::loadSessionStates(IConnectionManager* connections)
{
    // Holds just the providers reached through a switch to stereo in this call, not those loaded
    // without one.
    std::vector<Provider*> handled;
    for (const ConnectionEntry& unit : units(connections)) {
        const std::uint32_t id = unit.getElementId();
        Provider* provider = findFirstProvider(id);
        if (provider == nullptr) {
            JOX_LOG(LogLevel::Info, "Can't find plugin provider for ID: " << id);
            continue;
        }
        if (std::find(handled.begin(), handled.end(), provider) != handled.end()) {
            JOX_LOG(LogLevel::Info, "This Plugin Provider is a duplicate, ID: " << id);
            continue;
        }
        // syncDevice() sets this to true at most and doesn't reset it, so it has to start as false
        // for each unit.
        bool switched = false;
        syncDevice(requestOf(unit), Direction::Load, switched);
        if (!switched)
            continue;
        // Looked up again because the switch may have put another provider in place of the one
        // found above. Remembering the old pointer would let the partner through.
        if (Provider* now = findFirstProvider(id))
            handled.push_back(now);
        else
            JOX_LOG(LogLevel::Error, "Something went wrong! After switching to duplicated provider solution, can't "
                                     "find provider for ID: "
                                         << id);
    }
}

// Writes plug-in states into the session's chunks in memory; the file changes when the session
// itself is saved. A provider that is found under both ids of a pair is stored once per id, so
// both units' chunks hold its state.
void VST3PluginManager::storeSessionStates(IConnectionManager* connections)
{
    // Every plug-in of the workspace, its unit present or not: a unit that
    // went away keeps the state its plug-in holds.
    std::vector<std::uint32_t> ids;
    // The ids are collected first, so no iterator into providers_ is held while the controllers
    // write their states.
    for (const auto& [id, channels] : providers_)
        if (findFirstProvider(id) != nullptr)
            ids.push_back(id);
    for (const std::uint32_t id : ids) {
        DeviceRequest device;
        // Without this request there is no vendor id or slot to find a chunk by, so the plug-in is
        // passed over and the others are still stored.
        if (!sessionRequestOf(id, connections, device)) {
            JOX_LOG(LogLevel::Warning, "No unit and no session chunk for ID: " << id << ", its state is not stored");
            continue;
        }
        bool switched = false;
        syncDevice(device, Direction::Store, switched);
    }
}

// Finds out how to address a device's chunk: from the live unit if there is one, otherwise from
// the session's own record. On false, neither knew the id and `out` is left as it was.
bool VST3PluginManager::sessionRequestOf(std::uint32_t id, IConnectionManager* connections, DeviceRequest& out) const
{
    std::shared_ptr<ConnectionEntry> unit;
    // The lookup's answer and the pointer are both tested, as the entry is dereferenced next.
    if (connections != nullptr && connections->getConnectionEntry(unit, id) && unit) {
        out = requestOf(*unit);
        return true;
    }
    std::uint8_t channel = 0;
    std::uint8_t slot = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t hwType = 0;
    std::uint16_t hwVersion = 0;
    // This lookup goes by id alone, so it works with no vendor or slot known. All five values are
    // filled in on success.
    if (session_ == nullptr ||
        !session_->getDeviceInfo(static_cast<std::int32_t>(id), &channel, &vendorId, &slot, &hwType, &hwVersion))
        return false;
    // The channel that was read is dropped in favour of wholeUnit, to match what requestOf() gives
    // for a live unit.
    out = {id, hwType, wholeUnit, vendorId, slot, hwVersion};
    return true;
}

// Moves one device's state between its plug-in and its chunk. Store empties the chunk and lets the
// controller write into it. Load switches the plug-in's mode if the record asks for it, hands the
// chunk to the controller, then has the controller write its state back. Either way the chunk ends
// up holding the plug-in's own output, which is what later comparisons rely on.
void VST3PluginManager::syncDevice(const DeviceRequest& device, Direction direction, bool& switchedToStereo)
{
    Provider* provider = findFirstProvider(device.id);
    if (provider == nullptr) {
        JOX_LOG(LogLevel::Info, "Can't find plugin provider for ID: " << device.id);
        return;
    }
    if (session_ == nullptr)
        return;
    const auto id = static_cast<std::int32_t>(device.id);
    SessionElement record;
    // Null when no session is open. A missing chunk is created here in both directions, so the
    // setters below find one. `record` is a copy: changing it would not change the chunk.
    PluginStream* stream = session_->getChunkStream(id, device.channel, device.vendorId, device.slot, device.hwType,
                                                    device.hwVersion, nullptr, nullptr, &record,
                                                    direction == Direction::Store);
    IPtr<IEditController> controller = controllerOf(*provider);
    if (stream == nullptr || !controller)
        return;
    if (direction == Direction::Store) {
        // The mode goes into the chunk's record beside the state, because a load needs it before
        // it can choose the plug-in that takes the state.
        session_->setPluginMode(id, device.channel, device.vendorId, static_cast<std::uint32_t>(provider->mode()));
        if (provider->leftId() != noUnit && provider->rightId() != noUnit)
            session_->setStereoPair(id, device.channel, device.vendorId, provider->leftId(), provider->rightId());
        // A change told after this read is compared again.
        (void)provider->takeStateChange();
        controller->getState(stream);
        // The chunk was just written by the plug-in itself, so there is no difference and nothing
        // left to compare.
        verdicts_[device.id] = {false, false};
        return;
    }
    // A recorded mode of 255 doesn't cause a switch. With 1 recorded and a provider in mode 0, the
    // related plug-ins are created anew from the recorded pair ids before the state is restored.
    if (record.pluginMode != 255 && static_cast<int>(record.pluginMode) != provider->mode()) {
        JOX_LOG(LogLevel::Info, "Plugin mode is different during loading. Performing Switch operation.");
        createRelatedPlugins(device.hwType, device.hwVersion, static_cast<int>(record.pluginMode), record.pairFirstId,
                             record.pairSecondId);
        // Reported for mode 1 alone: that is the case where a second unit may share this plug-in
        // and loadSessionStates() has to skip it.
        if (record.pluginMode == 1)
            switchedToStereo = true;
        // The provider and controller fetched before the switch may no longer be the ones in use,
        // so both are fetched again. The state would otherwise go to the wrong plug-in.
        provider = findFirstProvider(device.id);
        if (provider == nullptr) {
            JOX_LOG(LogLevel::Error, "Can't find plugin provider for ID: " << device.id
                                                                           << " SOMETHING WENT WRONG DURING PLUGIN SWITCH!");
            return;
        }
        controller = controllerOf(*provider);
        if (!controller) {
            JOX_LOG(LogLevel::Error, "Can't get VSTController for ID: " << device.id
                                                                        << " SOMETHING WENT WRONG DURING PLUGIN SWITCH!");
            return;
        }
    }
    // A refusal is noted in unrestored_ but doesn't end the load: the unit is still assigned, and
    // the chunk below receives whatever state the plug-in then holds.
    if (controller->setState(stream) != Steinberg::kResultOk) {
        JOX_LOG(LogLevel::Warning, "The session's state for ID: " << device.id
                                                                   << " was refused; the plug-in keeps its defaults");
        unrestored_.push_back(device.id);
    }
    // A stereo plug-in gets both ids of its pair, whichever of the two is being loaded: with left
    // 10 and right 11, loading 11 still assigns 10 and 11. Any other gets the device's own id and
    // noUnit.
    if (IPluginController* own = provider->getJOXPluginController()) {
        const bool pair = record.pluginMode == 1 && provider->leftId() != noUnit && provider->rightId() != noUnit;
        assignUnit(*own, {pair ? provider->leftId() : device.id, pair ? provider->rightId() : noUnit, wholeUnit,
                          !connectOnAdd_});
    }
    // The loaded bytes are replaced by the plug-in's own writing of the same state. A plug-in may
    // write it differently from the file, and the byte comparison would then report a change that
    // the user didn't make. clear() has to come first, so that writing starts at position 0.
    stream->clear();
    (void)provider->takeStateChange();
    controller->getState(stream);
    verdicts_[device.id] = {false, false};
}

// Compares the plug-in's present state with its chunk. session_ must not be null here;
// comparePlugins() checks that before it calls.
bool VST3PluginManager::pluginDiffers(std::uint32_t id, Provider& provider, IConnectionManager* connections)
{
    IPtr<IEditController> controller = controllerOf(provider);
    if (!controller) {
        JOX_LOG(LogLevel::Error, "No controller! This shouldn't happen!");
        return false;
    }
    DeviceRequest device;
    // A plug-in with no chunk has nothing saved, so it counts as changed.
    if (!sessionRequestOf(id, connections, device) ||
        !session_->hasChunk(static_cast<std::int32_t>(id), wholeUnit, device.vendorId)) {
        JOX_LOG(LogLevel::Trace, "No stream in memory, session is modified.");
        return true;
    }
    // Reference counted by hand: the release() after the comparison frees it.
    auto* current = new PluginStream;
    controller->getState(current);
    // The link's slot and status change by themselves as units come and go:
    // only what the plug-in keeps of the user's settings counts.
    const bool differs = session_->compareChunkStateWithout(static_cast<std::int32_t>(id), wholeUnit, device.vendorId,
                                                            device.slot, current, connectionStateIds) != 0;
    current->release();
    if (differs)
        JOX_LOG(LogLevel::Debug, "Chunk is not the same in memory for ID: " << id);
    return differs;
}

// The cheap question: verdicts from earlier comparisons are reused, and a state is fetched again
// just for plug-ins that told of a change or whose verdict is due.
bool VST3PluginManager::differsFromSession(IConnectionManager* connections)
{
    return comparePlugins(connections, false);
}

// The thorough question: each plug-in's state is fetched and compared, even where no change was
// told.
bool VST3PluginManager::compareWithSession(IConnectionManager* connections)
{
    return comparePlugins(connections, true);
}

// Without a session, having any provider entry counts as a difference. Otherwise the answer is
// true as soon as one plug-in's verdict says so.
bool VST3PluginManager::comparePlugins(IConnectionManager* connections, bool everyPlugin)
{
    if (session_ == nullptr)
        return !providers_.empty();
    // A stereo pair's one plug-in is compared once, with its first unit's
    // chunk; every device of the workspace counts, its unit present or not.
    std::set<const Provider*> compared;
    bool differs = false;
    for (const auto& [id, channels] : providers_) {
        // insert() reports false for a provider already seen, which skips the second id of a pair.
        Provider* provider = findFirstProvider(id);
        if (provider == nullptr || !compared.insert(provider).second)
            continue;
        Verdict& verdict = verdicts_[id];
        // takeStateChange() stands first on purpose: the other way round, `||` would skip it when
        // everyPlugin is true, and the old notice would cause one more comparison later.
        if (provider->takeStateChange() || everyPlugin)
            verdict.due = true;
        if (verdict.due) {
            verdict.differs = pluginDiffers(id, *provider, connections);
            verdict.due = false;
        }
        // The loop goes on after a first difference, so the remaining plug-ins' verdicts are
        // brought up to date too.
        differs = differs || verdict.differs;
    }
    return differs;
}

// An id whose channel list is empty counts as absent.
bool VST3PluginManager::hasDevice(std::uint32_t id) const
{
    auto found = providers_.find(id);
    return found != providers_.end() && !found->second.empty();
}

bool VST3PluginManager::isPluginAvailable(std::uint16_t hwType, std::uint16_t hwVersion) const
{
    return host_->hasEntry(hwType, hwVersion);
}

// Answers 255 when the id has no provider, the same value that syncDevice() takes as no mode to
// switch to.
int VST3PluginManager::getDeviceLayout(std::uint32_t id) const
{
    const Provider* provider = findFirstProvider(id);
    return provider != nullptr ? provider->mode() : 255;
}

// Rounds halves away from zero: -1.25 with n = 1 becomes ceil(-12.5 - 0.5) / 10 = -1.3. With n of
// 0 or less it rounds to whole numbers.
double VST3PluginManager::roundToDecimals(double x, int n)
{
    const double factor = n > 0 ? std::pow(10.0, n) : 1.0;
    if (x > 0)
        x = std::floor(factor * x + 0.5) / factor;
    else if (x < 0)
        x = std::ceil(factor * x - 0.5) / factor;
    // Turns a negative zero into a plain one: -0.04 with n = 1 gives ceil(-0.9) / 10, which is
    // -0.0.
    return x == 0 ? 0.0 : x;
}

// Asks the plug-in's controller first. If that gives no answer, the connection is read from
// parameter 103; with no provider, controller, container or configuration the device counts as not
// connected.
bool VST3PluginManager::isDeviceConnected(std::uint32_t id)
{
    Provider* provider = findFirstProvider(id);
    IPluginController* own = provider != nullptr ? provider->getJOXPluginController() : nullptr;
    if (own == nullptr)
        return false;
    bool connected = false;
    if (own->isDeviceConnected(connected))
        return connected;
    IParamContainer* container = own->getParamContainer();
    DefaultParameterConfig config;
    if (container == nullptr || !container->getParameterConfig(103, config))
        return false;
    // Maps the normalized value to the parameter's own range. It is rounded before the cast to
    // int, which would cut 1.9999 down to 1.
    const double plain = roundToDecimals(
        config.getMin() + (config.getMax() - config.getMin()) * container->getParameterValue(103), config.getPrecision());
    // Values 0, 1 and 2 count as connected. With a range of 0 to 5, 0.4 gives 2 and is connected,
    // 0.6 gives 3 and is not. A negative value wraps to a large unsigned one and so isn't
    // connected either.
    return static_cast<std::uint16_t>(static_cast<int>(plain)) < 3;
}

// True means that the request was passed on, not that the connection has changed.
bool VST3PluginManager::toggleDeviceConnection(std::uint32_t id)
{
    Provider* provider = findFirstProvider(id);
    if (provider == nullptr) {
        JOX_LOG(LogLevel::Warning, "toggleDeviceConnection: no provider for ID " << id);
        return false;
    }
    IPluginController* own = provider->getJOXPluginController();
    if (own == nullptr) {
        JOX_LOG(LogLevel::Warning, "toggleDeviceConnection: no controller for ID " << id);
        return false;
    }
    JOX_LOG(LogLevel::Info, "toggleDeviceConnection: toggling connection for ID " << id);
    // The same value is sent for connecting and disconnecting, so a caller who wants one
    // particular outcome has to ask isDeviceConnected() first.
    own->setParamNormalizedEntry(105, 1.0, false, true, false);
    return true;
}

void VST3PluginManager::disconnectAllDevices()
{
    std::vector<std::uint32_t> ids;
    for (const auto& [id, channels] : providers_)
        ids.push_back(id);
    // The check is needed because toggling a device that isn't connected would ask for a
    // connection.
    for (const std::uint32_t id : ids)
        if (isDeviceConnected(id))
            toggleDeviceConnection(id);
}

IParamContainer* VST3PluginManager::getParameterAccess(std::uint32_t id)
{
    Provider* provider = findFirstProvider(id);
    IPluginController* own = provider != nullptr ? provider->getJOXPluginController() : nullptr;
    return own != nullptr ? own->getParamContainer() : nullptr;
}

std::map<std::uint32_t, std::string> VST3PluginManager::getParameterNames(std::uint32_t id)
{
    Provider* provider = findFirstProvider(id);
    return provider != nullptr ? provider->getParameterNames() : std::map<std::uint32_t, std::string>();
}

// Prefers the provider of this very channel and falls back to the device's first one. The answer
// comes from the controller's isDawAware().
bool VST3PluginManager::isChannelPaired(std::uint32_t id, std::uint8_t channel)
{
    Provider* provider = findProvider(id, channel);
    if (provider == nullptr)
        provider = findFirstProvider(id);
    IPluginController* own = provider != nullptr ? provider->getJOXPluginController() : nullptr;
    return own != nullptr && own->isDawAware(channel);
}

// Scales a 7-bit value to the normalized range: 0 gives 0.0, 64 about 0.504 and 127 gives 1.0. A
// larger byte such as 200 is clamped to 1.0.
void VST3PluginManager::setParameterFromMidi(std::uint32_t id, std::uint8_t parameterId, std::uint8_t value)
{
    Provider* provider = findFirstProvider(id);
    IPluginController* own = provider != nullptr ? provider->getJOXPluginController() : nullptr;
    if (own == nullptr)
        return;
    IPtr<IEditController> controller = controllerOf(*provider);
    IParamContainer* container = own->getParamContainer();
    DefaultParameterConfig config;
    // An id that the plug-in has no configuration for is dropped here, before anything is set or
    // noted as a change.
    if (!controller || container == nullptr || !container->getParameterConfig(parameterId, config))
        return;
    controller->setParamNormalized(parameterId, std::clamp(value / 127.0, 0.0, 1.0));
    // The plug-in tells of no value its host sets: the session's own edit.
    provider->noteStateChange();
}

} // namespace JOX
