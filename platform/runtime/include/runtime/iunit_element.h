#pragma once

#include <core/connection/connection_entry.h>
#include <runtime/iunit_executor.h>
#include <runtime/iunit_proxy.h>
#include <unit/reply_messages.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace JOX {

class ConfigExtSetRequest;
class HWConfigReply;
class IMessage;

/// One unit's element: the operations on the unit as a whole.
///
/// One name per operation; others that callers use:
/// - `sendConfigExt`  also: the element's sendAndWait(reply, message, ms)
/// - `readHWConfig`   also: getHWConfig
/// - `enterBootloader` also: startUpgrade
/// - `setElementId`   also: attachElementId
/// - `setUnitSwitch`  also: setFlag
/// - `startApplication` on the sender also: the element's restart
///
/// Blocking operations wait at most their time-out; they must not be called
/// on the runtime's thread. Any other thread may call any operation.
/// One item of a chassis' switch list.
struct SwitchState {
    std::uint8_t type = 0; ///< 0 stereo link, 1 slot
    std::uint8_t index = 0;
    bool state = false;
};

class IUnitElement {
public:
    virtual ~IUnitElement() = default;

    /// The element ID this element addresses.
    virtual std::uint32_t getElementId() const = 0;
    /// A copy of the unit's entry; empty when it is not connected.
    virtual std::shared_ptr<ConnectionEntry> getConnectionEntry() const = 0;
    /// The unit's message sender (its proxy); empty when not reachable.
    virtual std::shared_ptr<IUnitProxy> getSender() = 0;
    /// Reader of the unit's stored values.
    virtual std::shared_ptr<IUnitExecutor> getExecutor() = 0;

    /// Sends a tunnelled bootloader request (type 19 or a part request 20)
    /// and waits up to `timeoutMs` for the part it asks for. Empty when none
    /// came in time.
    [[nodiscard]] virtual std::shared_ptr<TunnelReply> request(IMessage& message, std::uint32_t timeoutMs) = 0;

    /// Sends an extended configuration set (the element takes it) and waits
    /// up to `timeoutMs` for the per-entry result; empty on time-out.
    [[nodiscard]] virtual std::shared_ptr<ConfigExtSetReply> sendConfigExt(std::unique_ptr<ConfigExtSetRequest> request,
                                                             std::uint32_t timeoutMs) = 0;

    /// Queries the hardware configuration of `channel` (48, or 61 when
    /// `wide`) and waits for it; empty when the unit did not answer in time.
    [[nodiscard]] virtual std::shared_ptr<HWConfigReply> readHWConfig(std::uint8_t channel, bool wide) = 0;

    /// Restarts the unit into its application (as the sender's
    /// `startApplication`).
    virtual void restart() = 0;

    /// Asks the unit to enter its upgrade interface (bootloader). True when
    /// it did; otherwise `cause` receives the unit's reason (10: version
    /// unsupported) or 5 when it did not answer.
    [[nodiscard]] virtual bool enterBootloader(std::uint16_t& cause) = 0;

    /// Re-targets this element at another element ID (a unit that came back
    /// under a new ID).
    virtual void setElementId(std::uint32_t elementId) = 0;

    /// Marks the unit as the one shown by a program (the unit may signal it).
    virtual void setSelected(bool selected) = 0;
    /// Grants or withdraws administrative access on the unit.
    virtual void setAdminAccess(bool value) = 0;
    /// Sets a unit switch by key.
    virtual void setUnitSwitch(std::uint16_t key, std::uint8_t state) = 0;
    /// Switch source: type 0 stereo link, 1 slot; `index` selects the item.
    virtual void setSwitch(std::uint8_t type, std::uint8_t index, bool state) = 0;
    /// The unit's switch items (what `setSwitch` set, or the unit itself) and
    /// their states; empty when the unit did not answer in time. Blocks up
    /// to the reply time-out.
    virtual std::vector<SwitchState> getSwitchList() { return {}; }
};

} // namespace JOX
