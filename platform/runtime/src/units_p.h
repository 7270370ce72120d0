/*
 * Declares the two objects through which callers reach a unit by its element id, and the builder
 * for raw frames. Both objects keep a reference to the runtime and an id, and leave connections to
 * the runtime. The proxy sends messages and also carries the unit link, whose client id decides
 * which way its sends go. The element offers configuration, restart and switch requests, and its
 * id can be changed while it is in use.
 */
#pragma once

#include <runtime/iunit_element.h>
#include <runtime/iunit_proxy.h>

#include <atomic>
#include <map>
#include <cstdint>
#include <vector>

namespace JOX::detail {

class Runtime;

/// The frame of a unit message of `type` with `payload` to `elementId`,
/// numbered `sequence` (0: not numbered, or numbered by the runtime's own
/// send).
std::vector<std::uint8_t> buildFrame(std::uint32_t elementId, std::uint8_t type, std::uint8_t sequence,
                                     const std::vector<std::uint8_t>& payload);

// Construction only stores the runtime and the id, so a proxy can exist for an element that has no
// connection. `isValid` looks the connection up anew on each call, and its answer can be out of
// date by the next send.
class UnitProxy final : public IUnitProxy {
public:
    UnitProxy(Runtime& runtime, std::uint32_t elementId) : runtime_(runtime), elementId_(elementId) {}

    std::uint32_t getElementId() const override { return elementId_; }
    bool isValid() const override;
    bool send(IMessage& message) override;
    std::shared_ptr<IReplyMessage> sendAndWait(IMessage& message, std::uint32_t timeoutMs) override;
    void startApplication(std::uint32_t elementId) override;
    std::shared_ptr<ConnectionEntry> getConnectionEntry() const override;
    bool addReplyListener(IReplyListener* listener, std::uint8_t sequence) override;
    bool addTypeListener(IReplyListener* listener, std::uint32_t elementId, std::uint8_t type) override;
    void removeReplyListener(IReplyListener* listener) override;

    // The unit link (unit_link.cpp).
    void setClientId(std::uint32_t clientId) override;
    std::int32_t pair(std::uint32_t priority, bool memorySync, std::uint32_t reserved, std::uint8_t vid,
                      std::uint8_t pairMode) override;
    void unpair() override;
    bool isVirtualIdValid(std::uint8_t vid) const override;
    std::uint8_t getProxyVirtualId() const override;
    bool getUnitState(UnitStateReport& state, std::uint8_t vid) override;
    bool getUnitModes(UnitModeReport& modes, std::uint8_t vid) override;
    std::shared_ptr<IMultiChannelManager> getMultiChannelManager() override;
    bool getPrimaryPairStates(std::map<std::uint8_t, std::uint8_t>& states) override;
    void addParameterChangeListener(IParameterChangeListener* listener) override;
    void removeParameterChangeListener(IParameterChangeListener* listener) override;
    bool sendParam(std::uint8_t address, std::uint8_t value, std::uint8_t vid, std::uint8_t type) override;
    void sendParamList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid, std::uint8_t type) override;
    bool sendHighParam(std::uint8_t address, std::uint16_t value, std::uint8_t vid) override;
    void sendHighParamList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid) override;
    bool sendParamEvent(std::uint8_t address, std::uint16_t event, std::uint8_t vid) override;
    bool selectSetup(std::uint8_t setup, std::uint8_t vid) override;
    bool sendTexts(std::uint32_t elementId, std::uint8_t channel, const char* text, std::uint32_t size,
                   const char* secondText, std::uint32_t secondSize) override;

    /// Status of a pair request that got no answer in time.
    static constexpr std::int32_t noReplyStatus = 5;

private:
    bool sendList(const std::uint8_t* entries, std::uint8_t count, std::uint8_t vid, std::uint8_t type, bool wide);
    /// True once a plug-in's unit link uses this proxy: its sends then go
    /// through the sender queue and never wait.
    bool isLinkProxy() const { return clientId_.load() != noElementId; }

    // Held by reference and not owned: the runtime must outlive the proxy.
    Runtime& runtime_;
    // Has no setter and is read without synchronization. Making it changeable would call for an
    // atomic, as `UnitElement` has.
    std::uint32_t elementId_;
    // Starts as `noElementId`, which `isLinkProxy` reads as no link. Each send loads it again, so
    // setting another value moves later sends to the queue without a new proxy. It is atomic
    // because a send may run while another thread sets it.
    std::atomic<std::uint32_t> clientId_{noElementId};
    // Atomic for the same reason as `clientId_`: it can be read on one thread while another
    // changes it.
    std::atomic<std::uint8_t> vid_{250};
};

// One object serves as both the element and its executor. Because of `enable_shared_from_this`, it
// must be owned by a `shared_ptr` before `shared_from_this` is called on it; on a plain stack
// object that call throws `std::bad_weak_ptr`.
class UnitElement final : public IUnitElement, public IUnitExecutor, public std::enable_shared_from_this<UnitElement> {
public:
    UnitElement(Runtime& runtime, std::uint32_t elementId) : runtime_(runtime), elementId_(elementId) {}

    std::uint32_t getElementId() const override { return elementId_.load(); }
    std::shared_ptr<ConnectionEntry> getConnectionEntry() const override;
    std::shared_ptr<IUnitProxy> getSender() override;
    std::shared_ptr<IUnitExecutor> getExecutor() override;
    std::shared_ptr<TunnelReply> request(IMessage& message, std::uint32_t timeoutMs) override;
    std::shared_ptr<ConfigExtSetReply> sendConfigExt(std::unique_ptr<ConfigExtSetRequest> request,
                                                     std::uint32_t timeoutMs) override;
    std::shared_ptr<HWConfigReply> readHWConfig(std::uint8_t channel, bool wide) override;
    void restart() override;
    bool enterBootloader(std::uint16_t& cause) override;
    // Changes the id for later reads only. A `UnitProxy` built with the earlier id keeps its own
    // copy and goes on addressing the old element.
    void setElementId(std::uint32_t elementId) override { elementId_.store(elementId); }
    void setSelected(bool selected) override;
    void setAdminAccess(bool value) override;
    void setUnitSwitch(std::uint16_t key, std::uint8_t state) override;
    void setSwitch(std::uint8_t type, std::uint8_t index, bool state) override;
    std::vector<SwitchState> getSwitchList() override;

    bool getConfigExt(std::uint8_t index, void* buffer, std::uint16_t length) override;

private:
    std::shared_ptr<IReplyMessage> ask(std::uint8_t type, const std::vector<std::uint8_t>& payload);
    // Returns nothing, so a caller can't tell from it whether the message went out; `ask` is the
    // one that hands back a reply.
    void tell(std::uint8_t type, const std::vector<std::uint8_t>& payload);

    Runtime& runtime_;
    // Atomic because `setElementId` can run while other threads read the id. A method that needs
    // the same id in several steps should load it once, as two loads may give different values.
    std::atomic<std::uint32_t> elementId_;
};

} // namespace JOX::detail
