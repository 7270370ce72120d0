#pragma once

#include <core/connection/connection_entry.h>
#include <runtime/unit_link_records.h>
#include <unit/ireply_listener.h>

#include <cstdint>
#include <map>
#include <memory>

namespace JOX {

class IMessage;
class IMultiChannelManager;
class IParameterChangeListener;

/// The way one unit is addressed: sends its messages and routes its replies.
/// The same object is the unit's "sender" (`IUnitElement::getSender`).
///
/// Callers know some operations by other names; this header uses one name
/// each:
/// - `sendAndWait`      also: requestReply (proxy), sendAndWait (sender)
/// - `startApplication` also: restart (proxy)
/// - `getConnectionEntry` also: getDescription (proxy)
/// - `addTypeListener`  also: addReplyListener(listener, element ID, type),
///                       addReplyListener(listener, type), the element's
///                       reply sender "register"
/// - `removeReplyListener` also: removeReplyListener(listener, element ID),
///                       the reply sender's "unregister"
///
/// The plug-ins' unit link (pairing, parameter listeners, parameter writes,
/// channel texts) follows; its other names:
/// - `getUnitState`     also: getParametersState (the proxy's)
/// - `getUnitModes`     also: getUnitModeSetup (the proxy's)
/// - the proxy itself   also: getSender
/// A proxy without a unit link (a test double) refuses those operations.
///
/// Any thread may call any operation. Listener callbacks arrive on the
/// runtime's own thread; a listener must not be destroyed while registered.
/// A proxy stays usable after its unit went away: sends then fail.
class IUnitProxy {
public:
    virtual ~IUnitProxy() = default;

    /// The element ID of the unit this proxy addresses.
    virtual std::uint32_t getElementId() const = 0;

    /// True while the unit is connected.
    virtual bool isValid() const = 0;

    /// Serializes the message while the call runs (it may be destroyed right
    /// after) and hands the frame bytes, unchanged, to the unit. Does not wait
    /// for a reply. False when the frame is empty or the unit is not
    /// reachable.
    virtual bool send(IMessage& message) = 0;

    /// Sends a numbered message and waits up to `timeoutMs` for the reply
    /// carrying its sequence number. Empty when none came in time, when the
    /// message is not numbered (sequence 0) or could not be sent. Blocks the
    /// caller; must not be called on the runtime's thread.
    virtual std::shared_ptr<IReplyMessage> sendAndWait(IMessage& message, std::uint32_t timeoutMs) = 0;

    /// Asks the unit (`elementId`, normally this proxy's) to start its
    /// application: a unit in its bootloader leaves it, a running unit
    /// restarts. The unit is gone for a moment and comes back.
    virtual void startApplication(std::uint32_t elementId) = 0;

    /// A copy of the unit's entry; empty when the unit is not connected.
    virtual std::shared_ptr<ConnectionEntry> getConnectionEntry() const = 0;

    /// Registers `listener` for the one reply carrying `sequence` (1-255) from
    /// this unit: `onReply` is called once, then the registration ends. False
    /// for sequence 0 or a null listener.
    virtual bool addReplyListener(IReplyListener* listener, std::uint8_t sequence) = 0;

    /// Registers `listener` for every reply of message type `type` from the
    /// unit `elementId` (`noElementId`: from any unit reached through this
    /// runtime), until removed.
    virtual bool addTypeListener(IReplyListener* listener, std::uint32_t elementId, std::uint8_t type) = 0;

    /// Removes every registration of `listener` made through this proxy. Waits
    /// for a callback of that listener that is already running on the
    /// runtime's thread (unless called from that callback); after it returns
    /// no callback reaches the listener.
    virtual void removeReplyListener(IReplyListener* listener) = 0;

    // Unit link of a plug-in -------------------------------------------------

    /// The element id of the plug-in instance that uses this proxy.
    virtual void setClientId(std::uint32_t clientId) { (void)clientId; }
    /// Pairs the client with the unit on `vid` (250 the unit, 249 all
    /// channels); `pairMode` 2 pairs alongside a primary client (mirror).
    /// 0 paired, 5 no reply, otherwise the unit's cause (2: the channel has
    /// its primary client). Blocks up to the reply time-out.
    virtual std::int32_t pair(std::uint32_t priority, bool memorySync, std::uint32_t reserved, std::uint8_t vid,
                              std::uint8_t pairMode)
    {
        (void)priority, (void)memorySync, (void)reserved, (void)vid, (void)pairMode;
        return 5;
    }
    virtual void unpair() {}
    /// True while the unit has the virtual channel (250 and 249: always).
    virtual bool isVirtualIdValid(std::uint8_t vid) const
    {
        (void)vid;
        return false;
    }
    /// The vid of the last successful `pair` (250 until then).
    virtual std::uint8_t getProxyVirtualId() const { return 250; }
    /// Asks the unit for its parameter values of `vid`; false when it did not
    /// answer in time.
    virtual bool getUnitState(UnitStateReport& state, std::uint8_t vid)
    {
        (void)state, (void)vid;
        return false;
    }
    virtual bool getUnitModes(UnitModeReport& modes, std::uint8_t vid)
    {
        (void)modes, (void)vid;
        return false;
    }
    virtual std::shared_ptr<IMultiChannelManager> getMultiChannelManager() { return nullptr; }
    /// The primary pairing per channel (one entry, key 0, for a unit without
    /// channels) from the unit's entry; false when it is not connected.
    virtual bool getPrimaryPairStates(std::map<std::uint8_t, std::uint8_t>& states)
    {
        (void)states;
        return false;
    }
    /// Listener of what the unit reports, until removed. Removal waits for a
    /// callback already running (unless made from it).
    virtual void addParameterChangeListener(IParameterChangeListener* listener) { (void)listener; }
    virtual void removeParameterChangeListener(IParameterChangeListener* listener) { (void)listener; }

    // Parameter writes. None of them waits for the unit: they may be called on
    // an audio thread. False: refused (not reachable).
    virtual bool sendParam(std::uint8_t address, std::uint8_t value, std::uint8_t vid, std::uint8_t type)
    {
        (void)address, (void)value, (void)vid, (void)type;
        return false;
    }
    /// `entries`: `count` 2-byte entries {address, value}.
    virtual void sendParamList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid, std::uint8_t type)
    {
        (void)entries, (void)count, (void)vid, (void)type;
    }
    virtual bool sendHighParam(std::uint8_t address, std::uint16_t value, std::uint8_t vid)
    {
        (void)address, (void)value, (void)vid;
        return false;
    }
    /// `entries`: `count` 4-byte entries {address, reserved, value u16 LE}.
    virtual void sendHighParamList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid)
    {
        (void)entries, (void)count, (void)vid;
    }
    virtual bool sendParamEvent(std::uint8_t address, std::uint16_t event, std::uint8_t vid)
    {
        (void)address, (void)event, (void)vid;
        return false;
    }
    virtual bool selectSetup(std::uint8_t setup, std::uint8_t vid)
    {
        (void)setup, (void)vid;
        return false;
    }
    /// Two texts for a channel; sizes count the closing zero (at most 255).
    virtual bool sendTexts(std::uint32_t elementId, std::uint8_t channel, const char* text, std::uint32_t size,
                           const char* secondText, std::uint32_t secondSize)
    {
        (void)elementId, (void)channel, (void)text, (void)size, (void)secondText, (void)secondSize;
        return false;
    }
};

} // namespace JOX
