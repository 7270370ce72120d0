#pragma once

#include <cstdint>
#include <vector>

namespace JOX {

class IPluginController;

/// The editor's value sink, registered with the controller. Called on the
/// main thread only.
class IGUIUpdater {
public:
    virtual ~IGUIUpdater() = default;
    /// A data block of a parameter (spectrum bins); the default drops it.
    virtual void updateData(std::uint32_t tag, std::vector<float> data, IPluginController* controller)
    {
        (void)tag, (void)controller;
        data.clear();
    }
    /// Shows a normalized value.
    virtual void updateValue(std::uint32_t tag, double normalized) = 0;
    /// Re-reads the value from the controller and shows it.
    virtual void refreshValue(std::uint32_t tag) = 0;
    virtual void updateState(std::uint32_t tag, int state) { (void)tag, (void)state; }
    virtual void updateInteger(std::uint32_t tag, std::int64_t value, bool flag) { (void)tag, (void)value, (void)flag; }
    virtual void updateStatus(std::int64_t status) { (void)status; }
};

} // namespace JOX
