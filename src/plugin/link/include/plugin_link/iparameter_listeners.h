#pragma once
// The controller's interfaces through which a master reports what the unit
// and the link do. The unit link calls them on its own threads (the runtime's
// and the scheduler's); implementations only queue work and return.
//
// Other names callers know (one name each here):
// - `parameterChanged`       also: the master's forward of paramChangeFromUnit
// - `parameterEvent`         also: editEventChanged
// - `setupChanged`           also: configurationSelected
// - `copyChannelsRequested`  also: channelsCopied
// - `parametersStatePushed`  also: parametersStateChanged
// - `dawAwarenessChanged`    also: primaryPairStateChanged
// - `localParameterChanged`  also: parameterLocalChanged
// - `queueLocalNotification` also: queueNotification
// - `getParamContainer`      also: getParametersManager
// - `requestCEXTClientMode`  also: setClientMode

#include <runtime/unit_link_records.h>

#include <cstdint>
#include <map>
#include <memory>

namespace JOX {

class INotification;
class IParametersState;
class IParamContainer;

/// Values and events coming from the unit. No virtual destructor: never
/// deleted through this interface.
class IParameterExternalChangeListener {
public:
    virtual void parameterChanged(std::uint32_t pluginId, std::uint8_t channel, std::uint8_t unitParam,
                                  std::uint16_t unitValue, int kind) = 0;
    virtual void parametersChanged(std::uint32_t pluginId, std::uint8_t channel, const UnitParamValue* items,
                                   std::uint8_t count, int kind) = 0;
    virtual void parameterEvent(std::uint32_t pluginId, std::uint8_t channel, const std::uint8_t* unitParam,
                                const std::uint16_t* event) = 0;
    virtual void setupChanged(std::uint8_t setup) = 0;
    virtual void unitModeChanged(std::uint32_t elementId, std::uint8_t vid, std::uint8_t unitMode,
                                 std::uint8_t subMode) = 0;
    /// A further event of the unit; the controller ignores it.
    virtual void otherUnitEvent(std::uint32_t elementId, std::uint8_t vid) = 0;
    virtual void copyChannelsRequested(std::uint32_t elementId, std::uint8_t vid, std::uint8_t from,
                                       std::uint8_t to) = 0;
    virtual void parametersStatePushed(std::uint32_t elementId, std::uint8_t vid,
                                       std::shared_ptr<IParametersState> state)
    {
        (void)elementId, (void)vid;
        state.reset();
    }
    virtual void dawAwarenessChanged(std::uint32_t elementId, const std::map<std::uint8_t, std::uint8_t>& states,
                                     const char* source)
    {
        (void)elementId, (void)states, (void)source;
    }

protected:
    ~IParameterExternalChangeListener() = default;
};

/// Changes made inside the plug-in by the unit link (connection state, slot,
/// notifications).
class IParameterLocalChangeListener {
public:
    /// The first two arguments (connection id, vid) are not used.
    virtual void localParameterChanged(std::uint32_t connectionId, std::uint8_t vid, std::uint32_t id,
                                       std::uint16_t unitValue) = 0;
    virtual void queueLocalNotification(std::shared_ptr<INotification> notification) = 0;

protected:
    ~IParameterLocalChangeListener() = default;
};

class IParameterConfigDelegate {
public:
    virtual ~IParameterConfigDelegate() = default;
    /// Non-null while a parameters manager (the container) is active.
    virtual IParamContainer* getParamContainer() = 0;
    /// Queues the change of the controller's client mode.
    virtual void requestCEXTClientMode(bool on) = 0;
};

} // namespace JOX
