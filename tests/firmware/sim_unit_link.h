#pragma once
// A simulated unit reached in this process without the runtime: the
// connection manager's lookups and the proxy's sends go straight to one
// SimUnit, and its answer frames are decoded into reply objects the way the
// runtime decodes them. For the network minor upgrade, whose tests script
// the unit's read-back answers directly.

#include <runtime/iconnection_manager.h>
#include <sim_units/sim_unit.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vexo::test {

class SimUnitLink : public JOX::IConnectionManager,
                    public JOX::IUnitProxy,
                    public std::enable_shared_from_this<SimUnitLink> {
public:
    explicit SimUnitLink(JOX::sim::SimUnitDescription description);

    JOX::sim::SimUnit& unit() { return unit_; }
    /// The next `count` sends without reply wait (the activation) are
    /// refused.
    void refuseSends(int count) { refusedSends_ = count; }
    /// Every frame the proxy sent, with or without reply wait.
    std::size_t sendAndWaitCalls() const { return sendAndWaitCalls_; }
    std::size_t sendCalls() const { return sendCalls_; }
    /// The frames the unit received of `type` (a type-52 frame also by its
    /// first marker when `marker` is not 0).
    std::vector<std::vector<std::uint8_t>> framesOf(std::uint8_t type, std::uint8_t marker = 0) const;

    // JOX::IConnectionManager
    bool setup(std::uint32_t, std::uint32_t, const char*, std::uint32_t) override { return true; }
    bool start() override { return true; }
    void release() override {}
    int getConnectionType() const override { return JOX::ConnectionType::Direct; }
    void getConnectedUnits(std::shared_ptr<JOX::ConnectionEntry[]>& units, std::uint32_t, std::uint16_t,
                           std::uint16_t, std::uint16_t& count) override;
    void getIncompatibleUnits(std::shared_ptr<JOX::ConnectionEntry[]>& units, std::uint16_t& count,
                              std::uint16_t) override;
    bool getConnectionEntry(std::shared_ptr<JOX::ConnectionEntry>& entry, std::uint32_t elementId) override;
    bool getProxy(std::shared_ptr<JOX::IUnitProxy>& proxy, std::uint32_t elementId) override;
    bool getElement(std::shared_ptr<JOX::IUnitElement>& element, std::uint32_t) override;
    void addUpdateListener(JOX::IUpdateListener*) override {}
    void removeUpdateListener(JOX::IUpdateListener*) override {}
    bool applyConnectionSettings() override { return true; }

    // JOX::IUnitProxy
    std::uint32_t getElementId() const override { return unit_.elementId(); }
    bool isValid() const override { return true; }
    bool send(JOX::IMessage& message) override;
    std::shared_ptr<JOX::IReplyMessage> sendAndWait(JOX::IMessage& message, std::uint32_t timeoutMs) override;
    void startApplication(std::uint32_t) override {}
    std::shared_ptr<JOX::ConnectionEntry> getConnectionEntry() const override;
    bool addReplyListener(JOX::IReplyListener*, std::uint8_t) override { return false; }
    bool addTypeListener(JOX::IReplyListener*, std::uint32_t, std::uint8_t) override { return false; }
    void removeReplyListener(JOX::IReplyListener*) override {}

private:
    JOX::sim::SimUnit unit_;
    int refusedSends_ = 0;
    std::size_t sendAndWaitCalls_ = 0;
    std::size_t sendCalls_ = 0;
};

/// The reply object the runtime would hand out for one unit frame: a
/// minor-upgrade read answer, or a plain reply with the generic answer's
/// value as its result; empty for a frame it cannot read.
std::shared_ptr<JOX::IReplyMessage> decodeUnitReply(const std::vector<std::uint8_t>& frame);

} // namespace vexo::test
