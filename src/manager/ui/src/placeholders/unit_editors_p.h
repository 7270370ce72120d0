#pragma once
// Stand-ins for the unit configuration engine, which a later part builds:
// the editors the unit properties panel embeds (factory-parameter editors,
// per-model default-settings panels, LED/meter editors). The panel keeps
// lists of these editors, empty until the engine exists, and runs its
// operations over them.

#include <cstdint>

namespace JOX {

class IConnectionManager;

/// A default-settings or LED/meter editor of one unit model.
class AbstractHWConfig {
public:
    virtual ~AbstractHWConfig() = default;
    virtual void reset() = 0;
    virtual void attach(IConnectionManager* manager, std::uint32_t elementId) = 0;
    virtual bool isAttached() const = 0;
    /// Stores the edited values and sends them to the unit.
    virtual void apply() = 0;
};

/// The common part of a factory-parameter editor of one unit model.
class HWConfigCommon {
public:
    virtual ~HWConfigCommon() = default;
    virtual void reset() = 0;
    virtual void setAdminFlag(bool admin) = 0;
    virtual bool isModified() const = 0;
    virtual void readFromUnit(IConnectionManager* manager, std::uint32_t elementId) = 0;
    virtual void sendChangedParameters(IConnectionManager* manager, std::uint32_t elementId) = 0;
    virtual void updateReceivedValueLabel() = 0;
};
} // namespace JOX
