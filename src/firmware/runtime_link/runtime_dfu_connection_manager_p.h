#pragma once

#include "transport/idfu_connection_manager_p.h"

namespace JOX {

class IConnectionManager;

/// The DFU configurator's view of the runtime's connection manager (not
/// owned; outlives this object). Blocks as the manager's lookups do.
class RuntimeDFUConnectionManager : public IDFUConnectionManager {
public:
    explicit RuntimeDFUConnectionManager(IConnectionManager* manager);

    [[nodiscard]] std::shared_ptr<IDFUElement> getElement(std::uint32_t elementId) override;
    [[nodiscard]] std::shared_ptr<IDFUSender> getProxy(std::uint32_t elementId) override;

private:
    IConnectionManager* manager_;
};

} // namespace JOX
