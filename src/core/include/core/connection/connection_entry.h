#pragma once

#include <core/connection/connection_multi_channel.h>
#include <core/version_info.h>

#include <cstdint>
#include <map>
#include <string>

namespace JOX {

/// Slot values with a meaning beyond a chassis slot (0..79).
namespace UnitSlot {
inline constexpr std::uint8_t Ethernet = 252;
inline constexpr std::uint8_t VexoController = 253;
inline constexpr std::uint8_t Usb = 254;
inline constexpr std::uint8_t NotApplicable = 255;
} // namespace UnitSlot

/// The element id that callers take as "no element".
inline constexpr std::uint32_t noElementId = 65530;

/// One unit as the connection manager sees it. A value: copies are deep and
/// independent. No lock: a shared entry is guarded by its owner. Final: its
/// destructor is not virtual, so nothing may derive from it.
class ConnectionEntry final : public ConnectionMultiChannel {
public:
    static constexpr std::uint32_t chassisNodeType = 1;

    ConnectionEntry() = default;
    ConnectionEntry(const ConnectionEntry&) = default;
    ConnectionEntry& operator=(const ConnectionEntry&) = default;
    ~ConnectionEntry() = default;

    virtual std::uint32_t getElementId() const { return elementId_; }
    virtual void setElementId(std::uint32_t id) { elementId_ = id; }
    virtual std::uint32_t getNodeType() const { return nodeType_; }
    virtual void setNodeType(std::uint32_t type) { nodeType_ = type; }
    virtual std::uint16_t getHWType() const { return hwType_; }
    virtual void setHWType(std::uint16_t type) { hwType_ = type; }
    virtual std::uint16_t getExtraWord() const { return extraWord_; }
    virtual std::uint16_t getHWVersion() const { return hwVersion_; }
    virtual void setHWVersion(std::uint16_t version) { hwVersion_ = version; }
    virtual std::uint8_t getInterface() const { return interface_; }
    virtual void setInterface(std::uint8_t value) { interface_ = value; }
    virtual std::uint8_t getSlot() const { return slot_; }
    virtual void setSlot(std::uint8_t slot) { slot_ = slot; }
    virtual std::int32_t getUnitPriority(std::uint8_t vid) const;
    virtual void setUnitPriority(std::int32_t priority, std::uint8_t vid);
    virtual VersionInfo getVersion() const { return version_; }
    /// Sets the firmware version and the software status together
    /// (status 0: the unit runs its bootloader).
    virtual void setVersion(std::uint16_t major, std::uint16_t minor, std::uint16_t build, std::uint8_t swStatus);
    virtual std::uint8_t getSWStatus() const { return swStatus_; }
    /// "VendorId: 1, ID: 1234, HWT: 5, HWV: 2, IF: 0, Slot: 0, Version: 3.1.20, SW status: 0"
    virtual std::string toString() const;
    virtual bool isUnitPaired(std::uint8_t vid) const;
    virtual void setUnitPaired(bool state, std::uint8_t vid);
    virtual std::uint32_t getStereoPartnerId() const { return stereoPartnerId_; }
    virtual void setStereoPartnerId(std::uint32_t id) { stereoPartnerId_ = id; }
    virtual std::uint32_t getParentId() const { return parentId_; }
    virtual void setParentId(std::uint32_t id) { parentId_ = id; }
    virtual std::uint16_t getVendorId() const { return vendorId_; }
    virtual void setVendorId(std::uint16_t id) { vendorId_ = id; }
    /// Not inside a chassis (parent is itself), or a chassis.
    virtual bool isTopLevel() const;
    virtual std::uint8_t getChannelCount() const { return channelCount_; }
    virtual void setChannelCount(std::uint8_t count) { channelCount_ = count; }
    virtual void setByteProperty(std::uint8_t key, std::uint8_t value) { byteProperties_[key] = value; }
    /// The stored value; 1 when absent.
    virtual std::uint8_t getByteProperty(std::uint8_t key) const;
    /// The first `length` characters of `text`, cut at the first NUL.
    virtual void setChannelName(std::uint8_t key, const char* text, std::uint8_t length);
    /// Name length + 1 (room for the terminator); 0 when absent.
    virtual std::uint8_t getChannelNameLength(std::uint8_t key) const;
    /// Copies the name, NUL-terminated and cut to `capacity` (>= 1) bytes.
    /// False (buffer untouched) when the name is absent or there is no room.
    [[nodiscard]] virtual bool getChannelName(std::uint8_t key, char* buffer, std::uint8_t capacity) const;
    virtual bool isUnitPrimaryPaired(std::uint8_t vid) const;
    virtual void setUnitPrimaryPaired(bool state, std::uint8_t vid);

    // Fields the connection manager carries without interpretation.
    const std::string& getName() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    void setExtraWord(std::uint16_t value) { extraWord_ = value; }
    std::map<std::uint8_t, std::string>& stringProperties() { return stringProperties_; }
    const std::map<std::uint8_t, std::string>& stringProperties() const { return stringProperties_; }
    std::map<std::uint8_t, std::uint8_t>& extraBytes() { return extraBytes_; }
    const std::map<std::uint8_t, std::uint8_t>& extraBytes() const { return extraBytes_; }
    /// True when the unit runs its bootloader (software status 0).
    bool isInBootloader() const { return swStatus_ == 0; }

private:
    std::string name_;
    std::map<std::uint8_t, std::string> channelNames_;
    std::map<std::uint8_t, std::string> stringProperties_;
    std::map<std::uint8_t, std::uint8_t> byteProperties_;
    std::uint32_t elementId_ = 0;
    std::uint16_t vendorId_ = 0;
    std::uint32_t nodeType_ = 0;
    std::uint16_t hwType_ = 0;
    std::uint16_t hwVersion_ = 0;
    std::uint8_t interface_ = 0;
    std::uint8_t slot_ = UnitSlot::NotApplicable;
    std::uint16_t extraWord_ = 0;
    std::int32_t unitPriority_ = defaultPriority;
    VersionInfo version_;
    std::uint8_t swStatus_ = 0;
    std::uint32_t parentId_ = 0;
    bool unitPaired_ = false;
    bool unitPrimaryPaired_ = false;
    std::uint32_t stereoPartnerId_ = noElementId;
    std::map<std::uint8_t, std::uint8_t> extraBytes_;
    std::uint8_t channelCount_ = 0;
};

} // namespace JOX
