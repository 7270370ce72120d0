/*
 * Creates, finds and removes the hosted plug-ins of connected units, filed in providers_ by
 * element ID and then channel. syncDevices and addDevice describe units from the connection list
 * and hand them to createPluginForDevice, which gets a plug-in from the host, files it and then
 * loads its session record or assigns it to the unit. One provider may fill several slots: each
 * slot owns a reference, while work meant once per plug-in goes through a set. discover has to
 * come before device creation, which relies on the host's entries, and shutdown ends the plug-ins
 * before their modules.
 */
#include <host/vst3_plugin_manager.h>

#include <host/plugin_provider.h>
#include <host/session_manager.h>

#include <core/connection/connection_entry.h>
#include <core/logger/log.h>
#include <plugin_controller/iplugin_controller.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <runtime/iconnection_manager.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <set>

namespace JOX {

using Steinberg::Vst::PluginProvider;

namespace {

/// The connection parameters every hosted plug-in has.
namespace Param {
constexpr std::uint32_t ConnectionId = 101;
constexpr std::uint32_t ConnectionIdStereo = 108;
constexpr std::uint32_t ConnectionOnStartUp = 114;
constexpr std::uint32_t StartUpOngoing = 116;
constexpr std::uint32_t VirtualChannel = 119;
constexpr std::uint32_t ConnectionTip = 120;
} // namespace Param

/// The maker's 500-series chassis: no plug-in stands for it.
bool isChassis(const ConnectionEntry& unit)
{
    return unit.getHWType() == 1 && unit.getVendorId() == 1;
}

void setEntry(IPluginController& own, std::uint32_t id, double value)
{
    own.setParamNormalizedEntry(id, value, false, true, false);
}

} // namespace

// Takes over the caller's reference to the host, which the destructor releases; with null it makes
// a host of its own.
VST3PluginManager::VST3PluginManager(Steinberg::Vst::VST3Host* host)
    : host_(host != nullptr ? host : new Steinberg::Vst::VST3Host)
{
}

VST3PluginManager::~VST3PluginManager()
{
    host_->release();
}

void VST3PluginManager::discover()
{
    // A malformed or oversized number in a configuration key makes std::stoi throw. Entries added
    // before that point stay usable.
    try {
        host_->discoverPlugins();
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Info, "Exception: " << e.what());
    }
}

void VST3PluginManager::shutdown()
{
    // Plug-ins run code from the modules, so they must be gone before the modules are released.
    removeAllDevices();
    host_->releaseModules();
}

void VST3PluginManager::removeAllDevices()
{
    // Every GUI is stopped, once per provider, before the first release. The release loop then
    // runs per slot without the set, because a provider in two slots has two references to give
    // back.
    std::set<Provider*> stopped;
    for (auto& [id, channels] : providers_)
        for (auto& [channel, provider] : channels)
            if (provider != nullptr && stopped.insert(provider).second)
                provider->stopGUI();
    for (auto& [id, channels] : providers_)
        for (auto& [channel, provider] : channels)
            if (provider != nullptr)
                provider->release();
    providers_.clear();
    verdicts_.clear();
    // The editor's provider may just have been destroyed, so the pointer must not outlast the
    // slots.
    currentEditor_ = nullptr;
}

void VST3PluginManager::releaseDevice(std::uint32_t id)
{
    auto found = providers_.find(id);
    if (found == providers_.end())
        return;
    for (auto& [channel, provider] : found->second) {
        if (provider == nullptr)
            continue;
        if (provider == currentEditor_)
            currentEditor_ = nullptr;
        provider->stopGUI();
        provider->release();
    }
    // The ID itself stays as a key with no channels, which findFirstProvider treats as having no
    // provider; destroyProvider also removes the key.
    found->second.clear();
    verdicts_.erase(id);
}

void VST3PluginManager::destroyProvider(std::uint32_t id)
{
    auto found = providers_.find(id);
    if (found == providers_.end())
        return;
    // The editor is closed while its provider is still alive; releaseDevice then stops the GUI and
    // drops the references.
    for (auto& [channel, provider] : found->second)
        if (provider != nullptr && provider == currentEditor_)
            closeEditor();
    releaseDevice(id);
    providers_.erase(id);
    JOX_LOG(LogLevel::Info, "destroyProvider: removed provider(s) for ID " << id);
}

// The slot takes over the caller's reference and releases a different provider it held before.
// Entering one provider in a second slot therefore needs a further reference.
void VST3PluginManager::enter(std::uint32_t id, std::uint8_t channel, Provider* provider)
{
    Provider*& slot = providers_[id][channel];
    if (slot != nullptr && slot != provider)
        slot->release();
    slot = provider;
    verdicts_[id].due = true;
}

VST3PluginManager::Provider* VST3PluginManager::findFirstProvider(std::uint32_t id) const
{
    auto found = providers_.find(id);
    // The inner map can be empty after releaseDevice, and begin() must not be dereferenced then.
    if (found == providers_.end() || found->second.empty())
        return nullptr;
    return found->second.begin()->second;
}

VST3PluginManager::Provider* VST3PluginManager::findProvider(std::uint32_t id, std::uint8_t channel) const
{
    auto found = providers_.find(id);
    if (found == providers_.end())
        return nullptr;
    auto inner = found->second.find(channel);
    return inner == found->second.end() ? nullptr : inner->second;
}

bool VST3PluginManager::takeShownChanges()
{
    bool any = false;
    std::set<Provider*> taken;
    for (const auto& [id, channels] : providers_)
        for (const auto& [channel, provider] : channels)
            if (provider != nullptr && taken.insert(provider).second)
                any = provider->takeShownChange() || any;
    return any;
}

// Counts plug-ins, not slots: three slots of which two hold the same provider give 2.
std::size_t VST3PluginManager::providerCount() const
{
    std::set<Provider*> distinct;
    for (const auto& [id, channels] : providers_)
        for (const auto& [channel, provider] : channels)
            if (provider != nullptr)
                distinct.insert(provider);
    return distinct.size();
}

std::vector<ConnectionEntry> VST3PluginManager::units(IConnectionManager* connections) const
{
    std::vector<ConnectionEntry> out;
    if (connections == nullptr)
        return out;
    std::shared_ptr<ConnectionEntry[]> list;
    std::uint16_t count = 0;
    connections->getConnectedUnits(list, 1, 255, 0xFFFF, count);
    // The list is tested as well as the count, since it may still be null. The entries are copied,
    // so the result doesn't depend on the array.
    for (std::uint16_t i = 0; list && i < count; ++i)
        out.push_back(list[i]);
    return out;
}

// With startUpBracket, StartUpOngoing is raised before the first ID is written and lowered after
// the last write, so the whole assignment happens under it. A stereoId of noUnit leaves the stereo
// parameter as it was.
void VST3PluginManager::assignUnit(IPluginController& own, const Assignment& a)
{
    if (a.startUpBracket) {
        setEntry(own, Param::StartUpOngoing, 1.0);
        setEntry(own, Param::ConnectionOnStartUp, 0.0);
    }
    own.setGUIParamHumanValue(Param::ConnectionId, a.connectionId);
    if (a.stereoId != noUnit)
        own.setGUIParamHumanValue(Param::ConnectionIdStereo, a.stereoId);
    own.setGUIParamHumanValue(Param::VirtualChannel, a.virtualChannel);
    setEntry(own, Param::ConnectionTip, 0.0);
    if (a.startUpBracket)
        setEntry(own, Param::StartUpOngoing, 0.0);
}

void VST3PluginManager::registerEventCallback(std::uint32_t id, Provider* provider)
{
    if (!eventHook_ || provider == nullptr)
        return;
    // The callback holds its own copy of the hook and the ID, so replacing eventHook_ later
    // doesn't affect controllers already registered.
    if (IPluginController* own = provider->getJOXPluginController())
        own->setTagCallback([hook = eventHook_, id](int) { hook(id); });
}

VST3PluginManager::Provider* VST3PluginManager::createPluginForDevice(const DeviceRequest& device, bool defaultMode)
{
    // An existing plug-in is returned as it is, whatever defaultMode says and even without a
    // session. The pointer is borrowed; the slot keeps the reference.
    if (Provider* existing = findFirstProvider(device.id))
        return existing;
    if (session_ == nullptr || !host_->hasEntry(device.hwType, device.hwVersion))
        return nullptr;
    JOX_LOG(LogLevel::Info, "Creating plugin for ID: " << device.id);
    std::int32_t found = 0;
    SessionElement record;
    PluginStream* stream =
        session_->getChunkStream(static_cast<std::int32_t>(device.id), device.channel, device.vendorId, device.slot,
                                 device.hwType, device.hwVersion, &found, nullptr, &record, false);
    Provider* provider = host_->createPlugin(device.hwType, device.hwVersion, Steinberg::Vst::PluginMode::NotChosen);
    if (provider == nullptr)
        return nullptr;
    // adopt takes over the reference from getController, so it is dropped when this function
    // returns.
    Steinberg::IPtr<Steinberg::Vst::IEditController> controller =
        Steinberg::IPtr<Steinberg::Vst::IEditController>::adopt(provider->getController());
    // getState writes the new plug-in's present state into the session stream. That happens for a
    // unit without a record, and in default mode even when a record was found, and it has to
    // precede the load below.
    if (stream != nullptr && controller && (found == 0 || defaultMode))
        controller->getState(stream);
    // The slot now owns the provider. Filing comes before syncDevice because the provider is
    // looked up by ID afterwards.
    enter(device.id, wholeUnit, provider);
    registerEventCallback(device.id, provider);
    IPluginController* own = provider->getJOXPluginController();
    if (mirrorMode_ && own != nullptr)
        own->setMirrorMode(true);
    if (found != 0 || defaultMode) {
        bool switched = false;
        syncDevice(device, Direction::Load, switched);
        // The sync may change what is filed under this ID, so both the provider and its controller
        // are fetched again instead of using the earlier pointers.
        provider = findFirstProvider(device.id);
        if (provider == nullptr)
            return nullptr;
        own = provider->getJOXPluginController();
    } else if (own != nullptr) {
        // A unit with no record gets its own ID, no stereo partner and the whole-unit channel; the
        // start-up bracket is used when connectOnAdd_ is off.
        assignUnit(*own, {device.id, noUnit, wholeUnit, !connectOnAdd_});
    }
    // Default mode switches this off whatever the session says; otherwise any non-zero
    // downloadMode switches it on.
    if (own != nullptr)
        own->setSyncFromHWOnConnect(!defaultMode && session_->downloadMode != 0);
    return provider;
}

// A null pool admits every unit, an empty one none. The result is true if at least one unit has a
// plug-in, including one that existed before.
bool VST3PluginManager::syncDevices(IConnectionManager* connections, bool defaultMode,
                                    const std::set<std::uint32_t>* pool)
{
    bool any = false;
    for (const ConnectionEntry& unit : units(connections)) {
        if (isChassis(unit) || (pool != nullptr && pool->count(unit.getElementId()) == 0))
            continue;
        const DeviceRequest device{unit.getElementId(), unit.getHWType(), wholeUnit,
                                   unit.getVendorId(),  unit.getSlot(),   unit.getHWVersion()};
        if (createPluginForDevice(device, defaultMode) != nullptr)
            any = true;
        else
            JOX_LOG(LogLevel::Warning, "Couldn't find plugin for this ID: " << unit.getElementId());
    }
    return any;
}

// The first unit with this ID decides. False means either that the ID is not on the bus, which is
// logged here, or that no plug-in could be made for it.
bool VST3PluginManager::addDevice(std::uint32_t id, IConnectionManager* connections, bool defaultMode)
{
    for (const ConnectionEntry& unit : units(connections)) {
        if (unit.getElementId() != id)
            continue;
        const DeviceRequest device{id, unit.getHWType(), wholeUnit, unit.getVendorId(), unit.getSlot(),
                                   unit.getHWVersion()};
        return createPluginForDevice(device, defaultMode) != nullptr;
    }
    JOX_LOG(LogLevel::Warning, "addDevice: element ID " << id << " not found on bus");
    return false;
}

} // namespace JOX
