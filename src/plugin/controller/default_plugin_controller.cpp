/*
 * Builds and tears down a plug-in instance and routes parameter events to the masters that serve
 * its channels. Initialisation runs as a chain of steps in which each builds on the one before:
 * the container decides the channel layout, the layout decides how many masters are made, and the
 * linker and timer follow. After that, events are resolved through the container to a channel and
 * sent either to one master per channel or to a single multichannel master that addresses channels
 * by number. Release runs the other way round, with a gate that holds back reports of the link
 * while the objects they use are destroyed.
 */
#include <plugin_controller/default_plugin_controller.h>

#include <thread>

#include "controller_ids.h"

#include <plugin_controller/iparam_converter.h>
#include <plugin_controller/main_thread.h>
#include <plugin_controller/param_edit_manager.h>

#include <core/logger/log.h>
#include <core/logger/scope_logger.h>
#include <os/iclock.h>
#include <plugin_link/connect_plugin_master.h>
#include <plugin_link/ipreset_holder.h>
#include <plugin_link/plugin_helper.h>
#include <plugin_model/app_context.h>
#include <plugin_model/default_parameter_config.h>
#include <plugin_model/iparam_container.h>
#include <plugin_model/iparam_linker.h>
#include <plugin_model/param_conversions.h>
#include <plugin_model/param_linker_emb_wrapper.h>
#include <plugin_presets/presets_manager.h>
#include <runtime/vexo_context.h>

#include <algorithm>
#include <exception>
#include <sstream>
#include <stdexcept>

namespace JOX {

using namespace ControllerIds;

namespace {


/// Writes the normalized value of `plain` for `id` into every configuration.
void setInAllConfigurations(IParamContainer& container, std::uint32_t id, double plain)
{
    // An id the container does not describe is skipped without an error, so callers may pass
    // parameters that a product lacks.
    DefaultParameterConfig description;
    if (!container.getParameterConfig(id, description))
        return;
    // The conversion needs the parameter's own description, and its result is the same for every
    // configuration, so it is done once before the loop.
    const double normalized = plainToNormalized(description, plain, true);
    for (std::uint8_t configuration = 0; configuration < container.getConfigCount(); ++configuration)
        container.setConfigValue(configuration, id, normalized);
}

std::string threadIdText(std::thread::id id)
{
    // A thread id has no conversion to a string, only a stream operator, hence the detour through
    // a stream.
    std::ostringstream text;
    text << id;
    return text.str();
}

} // namespace

// The clock given here drives the updater base and is used again in initializeSteps for the edit
// manager, so both run on the same time.
DefaultPluginController::DefaultPluginController(vexo::os::IClock& clock)
    : MainThreadUpdater(clock)
    , _controllerClock(clock)
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::DefaultPluginController", LogLevel::Info);
}

DefaultPluginController::DefaultPluginController()
    : DefaultPluginController(vexo::os::systemClock())
{
}

DefaultPluginController::~DefaultPluginController()
{
    // The masters' workers and the runtime call this controller's listener
    // operations: they go first, before anything they could reach.
    releaseInstance();
}

std::string DefaultPluginController::presetFolderName(int pluginType) const
{
    return pluginType == PluginType::Multichannel ? std::string() : std::string("vtCrestor");
}

// Turns any exception from the steps into a logged false, so none reaches the caller. Whatever was
// built before a failure stays in place until releaseInstance clears it.
bool DefaultPluginController::initializePlugin(int pluginType)
{
    // The gate opens before makeMasters registers the listeners, so reports that arrive during the
    // later steps are let through. It also reopens an instance that was released before.
    _linkReportsOpen.store(true);
    try {
        return initializeSteps(pluginType);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Exception: " << e.what());
    } catch (...) {
        JOX_LOG(LogLevel::Error, "Unexpected exception!");
    }
    return false;
}

// The order matters: chooseChannelLayout reads the container, makeMasters needs the master count
// it sets, and presetUnitModes uses the first master. Only the container, master and linker steps
// can stop the chain with false.
bool DefaultPluginController::initializeSteps(int pluginType)
{
    _pluginType = pluginType;
    JOX_LOG(LogLevel::Warning, "Initialized main thread ID: " << threadIdText(getMainThreadId()));
    _presetsManager = std::make_unique<PresetsManager>(presetFolderName(pluginType));
    _connectionManager = VexoContext::getConnectionManager();
    makePresetHolder();
    if (!makeContainer())
        return false;
    const std::uint32_t unitChannels = chooseChannelLayout(pluginType);
    // Widens the container again after chooseChannelLayout has narrowed it to one channel. This
    // has to come before the edit manager is sized from the container's parameter list.
    _paramContainer->setChannelCount(_numberOfChannels);
    _masterEntry.setPluginType(static_cast<std::uint32_t>(pluginType));
    _masterEntry.setChannelCount(unitChannels);

    JOX_LOG(LogLevel::Info, "Initializing Plugin masters....");
    if (!makeMasters())
        return false;
    if (_multichannel)
        presetUnitModes(pluginType);
    JOX_LOG(LogLevel::Info, "Initializing Plugin masters... DONE");
    JOX_LOG(LogLevel::Info, "Initializing edit manager...");
    // Sized by the parameters of all channels in use, so a later change of the channel count would
    // not be reflected here.
    _editManager = std::make_unique<ParamEditManager>(
        static_cast<std::uint32_t>(_paramContainer->getAllChannelParameterIds().size()), _controllerClock);
    JOX_LOG(LogLevel::Info, "Initializing edit manager... DONE");
    if (!makeParamLinker())
        return false;
    findConverters();

    JOX_LOG(LogLevel::Info, "Initializing timer...");
    // Started only once the masters, edit manager, linker and converters have been set up, so that
    // timed work does not meet a half-built instance.
    startTimer();
    JOX_LOG(LogLevel::Info, "Initializing timer... DONE");

    JOX_LOG(LogLevel::Info, "Getting Meters information...");
    _paramContainer->getMeterRanges(_firstMeterLow, _firstMeterHigh, _secondMeterLow, _secondMeterHigh);
    JOX_LOG(LogLevel::Info, "Getting Meters information....DONE.");
    return true;
}

// A missing factory or holder is logged but does not stop initialisation; _presetHolder then stays
// null.
void DefaultPluginController::makePresetHolder()
{
    auto* holderFactory = AppContext::get().getBean<IFactory<IPresetHolder>>(BeanKeys::PresetHolder);
    if (holderFactory == nullptr) {
        JOX_LOG(LogLevel::Error, "Can't get preset holder factory, PLUGIN won't be working properly!");
        return;
    }
    JOX_LOG(LogLevel::Debug, "Preset holder factory retrieved...");
    _presetHolder = holderFactory->create();
    if (_presetHolder)
        JOX_LOG(LogLevel::Debug, "Container created...");
    else
        JOX_LOG(LogLevel::Warning, "Preset holder not found, copy/paste presets won't work properly");
}

// Unlike the preset holder, the container is required: without it there is no channel layout and
// no id can be resolved, so false ends the initialisation.
bool DefaultPluginController::makeContainer()
{
    auto* containerFactory = AppContext::get().getBean<IFactory<IParamContainer>>(BeanKeys::ParamContainer);
    if (containerFactory == nullptr) {
        JOX_LOG(LogLevel::Error, "Can't get container factory, PLUGIN will be terminated!");
        return false;
    }
    JOX_LOG(LogLevel::Debug, "Container factory retrieved...");
    _paramContainer = containerFactory->create();
    if (!_paramContainer) {
        JOX_LOG(LogLevel::Error, "Can't create container, PLUGIN will be terminated!");
        return false;
    }
    JOX_LOG(LogLevel::Debug, "Container created...");
    return true;
}

// Sets the counts of channels and masters and returns the channel count for _masterEntry. A stereo
// instance has two channels, on one master if the plug-in is multichannel and on two otherwise. A
// multichannel instance has one master and at most 16 channels, so 20 described channels become 16
// while 8 stay 8. Anything else has one of each.
std::uint32_t DefaultPluginController::chooseChannelLayout(int pluginType)
{
    // The product's container arrives with the channels it describes; the
    // instance starts from one channel in use and widens it (by the caller)
    // to the channels it drives, so that a stereo instance reaches its second
    // channel's parameters and a multichannel one keeps all of them.
    const std::uint32_t describedChannels = _paramContainer->getChannelCount();
    // The described count must be read before this call, since the container's count is
    // overwritten here.
    _paramContainer->setChannelCount(1);
    _multichannel = PluginHelper::isMultichannelPlugin();
    _numberOfChannels = 1;
    (void)PluginHelper::getGainModeParamId(_gainModeParamA);   // 255 stays without settings
    (void)PluginHelper::getGainModeParamId2(_gainModeParamB);

    std::uint32_t unitChannels = 1;
    if (pluginType == PluginType::Stereo) {
        _numberOfMasters = _multichannel ? 1 : 2;
        _numberOfChannels = 2;
        unitChannels = 2;
    } else if (pluginType == PluginType::Multichannel) {
        _numberOfMasters = 1;
        _numberOfChannels = static_cast<std::uint8_t>(std::min<std::uint32_t>(describedChannels, 16));
        unitChannels = _numberOfChannels;
    } else {
        _numberOfMasters = 1;
    }
    return unitChannels;
}

bool DefaultPluginController::makeMasters()
{
    // All masters are created before any is connected, so a failure here returns before a new
    // master has received a listener.
    for (std::uint32_t index = 0; index < _numberOfMasters; ++index) {
        auto* masterFactory = AppContext::get().getBean<IFactory<IConnectPluginMaster>>(BeanKeys::PluginMaster);
        if (masterFactory != nullptr)
            _pluginMasters[index] = masterFactory->create();
        if (!_pluginMasters[index]) {
            JOX_LOG(LogLevel::Error, "Plugin MASTER is NULL: " << index);
            return false;
        }
    }
    // The single master learns its channel count before the listeners are attached below.
    if (_multichannel && _numberOfChannels > 1)
        _pluginMasters[0]->setChannelCount(_numberOfChannels);
    for (std::uint32_t index = 0; index < _numberOfMasters; ++index) {
        auto& master = *_pluginMasters[index];
        master.setExternalChangeListener(static_cast<IParameterExternalChangeListener*>(this));
        master.setLocalChangeListener(static_cast<IParameterLocalChangeListener*>(this));
        master.setConfigDelegate(static_cast<IParameterConfigDelegate*>(this));
        // Index 1 exists only for a stereo instance with two masters; that master serves the
        // second channel.
        if (index > 0)
            master.setSecondChannel();
    }
    return true;
}

// Called only for multichannel plug-ins, after makeMasters, because the mono case uses the first
// master directly. A mono instance gets 0 for both modes; the others get 1 for the main mode and
// keep their unit mode. Parameters the container does not describe are left alone.
void DefaultPluginController::presetUnitModes(int pluginType)
{
    DefaultParameterConfig description;
    if (pluginType == PluginType::Mono) {
        _pluginMasters[0]->setPairPriority(40, 1);
        if (_paramContainer->getParameterConfig(UnitModeParam, description)) {
            JOX_LOG(LogLevel::Info, "This is MONO Plugin, let's hardcode UNIT MODE to MONO.");
            setInAllConfigurations(*_paramContainer, UnitModeParam, 0.0);
        }
    }
    if (_paramContainer->getParameterConfig(MainUnitModeParam, description)) {
        const int mainMode = pluginType == PluginType::Mono ? 0 : 1;
        JOX_LOG(LogLevel::Info, "We are setting Main Unit Mode value to: " << mainMode);
        setInAllConfigurations(*_paramContainer, MainUnitModeParam, mainMode);
    }
}

// A lookup that throws counts as a product without linking: the result is true and _paramLinker
// stays null, which isLinkingPossible checks. A null factory or a failed creation is an error
// instead and ends the initialisation.
bool DefaultPluginController::makeParamLinker()
{
    JOX_LOG(LogLevel::Info, "Initializing param linker...");
    JOX_LOG(LogLevel::Info, "Trying to get _paramLinker....");
    IFactory<IParamLinker>* linkerFactory = nullptr;
    try {
        linkerFactory = AppContext::get().getBean<IFactory<IParamLinker>>(BeanKeys::ParamLinker);
    } catch (const std::runtime_error& e) {
        JOX_LOG(LogLevel::Error, "Param linker not FOUND! ex: " << e.what());
        return true;
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Param Linker not FOUND! ex: " << e.what());
        return true;
    }
    if (linkerFactory == nullptr) {
        JOX_LOG(LogLevel::Error, "Can't get paramLinker factory.");
        return false;
    }
    JOX_LOG(LogLevel::Debug, "Param Linker factory retrieved...");
    _paramLinker = linkerFactory->create();
    if (!_paramLinker) {
        JOX_LOG(LogLevel::Error, "Can't create paramLinker.");
        return false;
    }
    // Linking needs a second channel, so the linker is switched off for one.
    if (_numberOfChannels < 2)
        _paramLinker->disable();
    // Only this linker type takes the callback; others are left without it. The callback captures
    // this controller, so the linker must not outlive it. The channel's first id is channel *
    // 2000, for example 2000 for channel 1.
    if (auto* wrapper = dynamic_cast<ParamLinkerEmbWrapper*>(_paramLinker.get()))
        wrapper->setPairChangedCallback(
            [this](std::uint32_t channel) { sendParamEvent(channel * 2000, false, EventChannelUnlinked); });
    JOX_LOG(LogLevel::Info, "Initializing param linker...DONE");
    return true;
}

// Both converters are optional. Each lookup has its own try block, so a failure of the first
// leaves its pointer null and the second is still tried. The objects belong to the application
// context, which is why releaseInstance does not destroy them.
void DefaultPluginController::findConverters()
{
    JOX_LOG(LogLevel::Info, "Initializing binary converter...");
    JOX_LOG(LogLevel::Info, "Trying to get Binary converter....");
    try {
        _binaryConverter = AppContext::get().getBean<IBinaryConfigConverter>(BeanKeys::ParamBinaryConverter);
        if (_binaryConverter != nullptr)
            JOX_LOG(LogLevel::Debug, "Binary converter retrieved...");
        else
            JOX_LOG(LogLevel::Error, "Can't get binary converter.");
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Binary converter not FOUND. ex: " << e.what());
        _binaryConverter = nullptr;
    }
    JOX_LOG(LogLevel::Info, "Initializing binary converter...DONE");

    JOX_LOG(LogLevel::Info, "Initializing param converter...");
    JOX_LOG(LogLevel::Info, "Trying to get Param Conveter....");
    try {
        _paramConverter = AppContext::get().getBean<IParamConverter>(BeanKeys::ParamConverter);
    } catch (const std::exception& e) {
        JOX_LOG(LogLevel::Error, "Param Converter not FOUND! ex: " << e.what());
        _paramConverter = nullptr;
    }
    JOX_LOG(LogLevel::Info, "Initializing param converter...DONE");
}

void DefaultPluginController::terminatePlugin()
{
    ScopeLogger trace(__FILE__, __LINE__, "JOX::DefaultPluginController::terminatePlugin", LogLevel::Info);
    releaseInstance();
}

// Marks a report of the link as running for as long as this object lives.
DefaultPluginController::LinkCall::LinkCall(DefaultPluginController& controller)
    : controller_(controller)
{
    // The count is raised before the gate is read. In the opposite order releaseInstance could
    // close the gate and see a count of 0 between the two steps, and then destroy objects that
    // this report goes on to use.
    controller_._linkReportsInFlight.fetch_add(1);
    open_ = controller_._linkReportsOpen.load();
}

DefaultPluginController::LinkCall::~LinkCall()
{
    controller_._linkReportsInFlight.fetch_sub(1);
}

// Safe to repeat: terminatePlugin and the destructor both end here, and a second run finds no
// masters and only empty pointers. It must not run on a thread that holds a LinkCall, because the
// wait below would then never end.
void DefaultPluginController::releaseInstance()
{
    // Comes first because the unlink events still need the masters, the linker and the container.
    releaseChannelLinks();
    stopTimer();
    // From here on reports of the link find the gate closed; the ones that
    // passed it finish before any master or container goes away.
    _linkReportsOpen.store(false);
    while (_linkReportsInFlight.load() != 0)
        std::this_thread::yield();
    // The masters go before the container and the linker, since their workers call back into this
    // controller.
    for (auto& master : _pluginMasters)
        master.reset();
    // With a count of 0, releaseChannelLinks returns at once on a repeated release.
    _numberOfMasters = 0;
    _presetsManager.reset();
    _editManager.reset();
    _paramLinker.reset();
    _paramContainer.reset();
    _presetHolder.reset();
}

// Sends the unlinked event for every channel in use, and pushes a link update first for those
// selected in the linker.
void DefaultPluginController::releaseChannelLinks()
{
    if (_numberOfMasters == 0 || !_paramContainer)
        return; // nothing was linked (never initialised, or released already)
    for (std::uint8_t channel = 0; channel < _numberOfChannels; ++channel) {
        if (_paramLinker && _paramLinker->getChannelSelection(channel))
            pushUpdate(ControllerUpdate(CHANNEL_LINK, channel, 1.0));
        sendParamEvent(static_cast<std::uint32_t>(channel) * 2000, false, EventChannelUnlinked);
    }
}

void DefaultPluginController::requestCEXTClientMode(bool on)
{
    pushUpdate(ControllerUpdate(CEXT_CLIENT_MODE, 0, on ? 1.0 : 0.0));
}

void DefaultPluginController::sendChannelEvent(std::uint8_t channel)
{
    // 255 in place of a parameter address stands for the channel itself. Without a first master
    // the event is dropped.
    if (auto* master = getMaster(0))
        master->paramEvent(255, 0, channel);
}

// True with two masters, or with one multichannel master that drives more than one channel. A true
// result also guarantees a linker, so sendParamEvent may use it unchecked.
bool DefaultPluginController::isLinkingPossible() const
{
    return _paramLinker != nullptr && (_numberOfMasters > 1 || (_multichannel && _numberOfChannels > 1));
}

std::uint8_t DefaultPluginController::getChannelAddress(std::uint8_t channel) const
{
    if (!_multichannel)
        return UnitAddress;
    // Read once, so that the comparison and the sum below work with the same value.
    const std::uint8_t virtualChannel = _virtualChannel;
    if (virtualChannel == AddressByChannel)
        return channel;
    // The instance's channels follow one another from the virtual channel on: with virtual channel
    // 3, channel 1 gets address 4. Channel 0, and values from 254 up, get the virtual channel
    // itself.
    if (_numberOfChannels > 1 && channel > 0 && channel < 254)
        return static_cast<std::uint8_t>(virtualChannel + channel);
    return virtualChannel;
}

// Returns null for an unknown id or a channel without a master, so callers have to check. Without
// multichannel, the channel number doubles as the master's index.
IConnectPluginMaster* DefaultPluginController::getMasterForParam(std::uint32_t id) const
{
    std::int32_t channel = -1;
    if (!_paramContainer || !_paramContainer->isKnownChannelParam(id, channel))
        return nullptr;
    if (_multichannel)
        return _pluginMasters[0].get();
    if (channel >= 0 && static_cast<std::uint32_t>(channel) < _numberOfMasters)
        return _pluginMasters[static_cast<std::size_t>(channel)].get();
    return nullptr;
}

IConnectPluginMaster* DefaultPluginController::getMaster(std::uint32_t index) const
{
    // One master serves all channels here, so the index is ignored.
    if (_multichannel)
        return _pluginMasters[0].get();
    if (index < _numberOfMasters && index < _pluginMasters.size())
        return _pluginMasters[index].get();
    return nullptr;
}

bool DefaultPluginController::getStereoPartnerParam(std::uint32_t id, std::uint32_t& partner) const
{
    const bool stereoPair = _pluginType == PluginType::Stereo && (_numberOfMasters == 2 || _multichannel);
    if (!stereoPair || !_paramContainer)
        return false;
    // The ids of the two channels differ by the second channel's base. If that base is 2000, id 5
    // gives 2005 and 2005 gives 5 again.
    const std::uint32_t base = _paramContainer->channelBaseId(1);
    partner = id >= base ? id - base : id + base;
    return true;
}

// Resolves the id to a channel and a local address, then chooses the receivers; an unknown id
// sends nothing. With linking in use and separate masters, every master gets the event. If
// skipOwnChannel is set for a parameter of channel 1, only master 0 receives it.
void DefaultPluginController::sendParamEvent(std::uint32_t id, bool skipOwnChannel, std::uint16_t event)
{
    if (!_paramContainer)
        return;
    std::uint32_t local = 0;
    std::int32_t channel = -1;
    if (!_paramContainer->resolveId(id, local, channel))
        return;
    const auto localAddress = static_cast<std::uint8_t>(local);
    if (isLinkingPossible()) {
        // Event 1 takes this path even while the linker is not available.
        if (_paramLinker->isAvailable() || event == 1) {
            if (!_multichannel) {
                for (std::uint32_t index = 0; index < _numberOfMasters; ++index) {
                    if (skipOwnChannel && static_cast<std::int32_t>(index) == channel)
                        continue;
                    if (auto* master = _pluginMasters[index].get())
                        master->paramEvent(localAddress, event, UnitAddress);
                }
            } else if (!skipOwnChannel && _pluginMasters[0]) {
                _pluginMasters[0]->paramEvent(localAddress, event, static_cast<std::uint8_t>(channel));
            }
        } else if (auto* master = getMasterForParam(id)) {
            if (_multichannel)
                master->paramEvent(localAddress, event, static_cast<std::uint8_t>(channel));
            else
                master->paramEvent(static_cast<std::uint8_t>(id & 0xFF), event, UnitAddress);
        }
        return;
    }
    // Without linking there is no other channel to inform, so skipOwnChannel leaves nothing to
    // send.
    if (!skipOwnChannel && _pluginMasters[0])
        _pluginMasters[0]->paramEvent(static_cast<std::uint8_t>(id & 0xFF), event, _virtualChannel);
}

} // namespace JOX
