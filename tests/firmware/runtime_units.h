#pragma once
// The unit runtime for the firmware tests: simulated units of a scenario in
// this process (direct mode) or in the simulated service started as a real
// process (service mode); firmware files for them; and a connection manager
// in front of the runtime that can fail or throw on demand.

#include <runtime/iconnection_manager_ext.h>
#include <sim_service/service_process.h>

#include <test_support_runtime/scenario_runtime.h>

#include <core/version_info.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vexo::test {

/// Starts and stops the runtime with the units of a scenario. The test
/// holds one user of the runtime, so that a component's own release does
/// not disconnect it.
class RuntimeUnits {
public:
    ~RuntimeUnits();

    /// Starts the runtime and waits until `units` units are listed. Returns
    /// false (with a failure recorded) when it cannot.
    [[nodiscard]] bool start(Road road, const std::string& scenario, std::size_t units,
                             std::uint32_t replyTimeoutMs = 2000);
    void stop();

    JOX::IConnectionManagerExt* manager() const { return manager_; }
    std::shared_ptr<JOX::ConnectionEntry> entryOf(std::uint32_t id) const;
    /// Waits until the unit runs its application with `version`.
    [[nodiscard]] bool waitForVersion(std::uint32_t id, const std::string& version) const;

private:
    JOX::sim::ServiceProcess service_;
    JOX::IConnectionManagerExt* manager_ = nullptr;
};

/// Writes a firmware image as Intel HEX at the start of the application
/// region of `mcuType`: `size` pattern bytes, stamped with `version` when
/// given (the simulated unit then comes back with it). Returns the bytes.
std::vector<std::uint8_t> writeFirmwareFile(const std::string& path, int mcuType,
                                            const std::optional<JOX::VersionInfo>& version, std::size_t size,
                                            std::uint32_t seed);

/// The image the network minor upgrade sent to a unit, from the data
/// messages it received (0xFF where no chunk came).
std::vector<std::uint8_t> minorImageFromFrames(const std::vector<std::vector<std::uint8_t>>& frames);

/// The runtime's connection manager, passed through, with faults on demand.
class FaultyManager : public JOX::IConnectionManagerExt {
public:
    explicit FaultyManager(JOX::IConnectionManagerExt* inner) : inner_(inner) {}

    /// The next `count` proxy lookups find nothing.
    std::atomic<int> missingProxies{0};
    /// Queries of the connected units of a kind throw std::runtime_error.
    std::atomic<bool> throwOnUnitQueries{false};
    /// Proxy lookups throw std::runtime_error.
    std::atomic<bool> throwOnProxyLookups{false};
    std::atomic<int> setups{0};
    std::atomic<int> releases{0};

    bool setup(std::uint32_t a, std::uint32_t b, const char* name, std::uint32_t c) override;
    bool start() override { return inner_->start(); }
    void release() override;
    int getConnectionType() const override { return inner_->getConnectionType(); }
    void getConnectedUnits(std::shared_ptr<JOX::ConnectionEntry[]>& units, std::uint32_t vendorId,
                           std::uint16_t hwType, std::uint16_t hwVersion, std::uint16_t& count) override;
    void getIncompatibleUnits(std::shared_ptr<JOX::ConnectionEntry[]>& units, std::uint16_t& count,
                              std::uint16_t vendorId) override;
    bool getConnectionEntry(std::shared_ptr<JOX::ConnectionEntry>& entry, std::uint32_t elementId) override
    {
        return inner_->getConnectionEntry(entry, elementId);
    }
    bool getProxy(std::shared_ptr<JOX::IUnitProxy>& proxy, std::uint32_t elementId) override;
    bool getElement(std::shared_ptr<JOX::IUnitElement>& element, std::uint32_t elementId) override
    {
        return inner_->getElement(element, elementId);
    }
    void addUpdateListener(JOX::IUpdateListener* listener) override { inner_->addUpdateListener(listener); }
    void removeUpdateListener(JOX::IUpdateListener* listener) override { inner_->removeUpdateListener(listener); }
    bool applyConnectionSettings() override { return inner_->applyConnectionSettings(); }
    void refresh() override { inner_->refresh(); }

private:
    JOX::IConnectionManagerExt* inner_;
};

} // namespace vexo::test
