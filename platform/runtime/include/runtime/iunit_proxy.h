#pragma once

#include <core/connection/connection_entry.h>
#include <unit/ireply_listener.h>

#include <cstdint>
#include <memory>

namespace JOX {

class IMessage;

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
/// Room is left for the plug-ins' unit-link operations (pairing, parameter
/// listeners, parameter writes, channel texts), which later join this class.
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
    [[nodiscard]] virtual bool send(IMessage& message) = 0;

    /// Sends a numbered message and waits up to `timeoutMs` for the reply
    /// carrying its sequence number. Empty when none came in time, when the
    /// message is not numbered (sequence 0) or could not be sent. Blocks the
    /// caller; must not be called on the runtime's thread.
    [[nodiscard]] virtual std::shared_ptr<IReplyMessage> sendAndWait(IMessage& message, std::uint32_t timeoutMs) = 0;

    /// Asks the unit (`elementId`, normally this proxy's) to start its
    /// application: a unit in its bootloader leaves it, a running unit
    /// restarts. The unit is gone for a moment and comes back.
    virtual void startApplication(std::uint32_t elementId) = 0;

    /// A copy of the unit's entry; empty when the unit is not connected.
    virtual std::shared_ptr<ConnectionEntry> getConnectionEntry() const = 0;

    /// Registers `listener` for the one reply carrying `sequence` (1-255) from
    /// this unit: `onReply` is called once, then the registration ends. False
    /// for sequence 0 or a null listener. Register before sending the frame
    /// of that number with `send`. The runtime numbers its own requests with
    /// a counter of its own: it avoids numbers registered here, and a reply to
    /// one of its own requests, or to a `sendAndWait`, never reaches a
    /// listener registered here.
    [[nodiscard]] virtual bool addReplyListener(IReplyListener* listener, std::uint8_t sequence) = 0;

    /// Registers `listener` for every reply of message type `type` from the
    /// unit `elementId` (`noElementId`: from any unit reached through this
    /// runtime), until removed.
    [[nodiscard]] virtual bool addTypeListener(IReplyListener* listener, std::uint32_t elementId, std::uint8_t type) = 0;

    /// Removes every registration of `listener` made through this proxy. Waits
    /// for a callback of that listener that is already running on the
    /// runtime's thread (unless called from that callback); after it returns
    /// no callback reaches the listener.
    virtual void removeReplyListener(IReplyListener* listener) = 0;
};

} // namespace JOX
