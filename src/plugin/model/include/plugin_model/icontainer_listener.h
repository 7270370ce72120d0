#pragma once

#include <string>

namespace JOX {

class IParamContainer;

/// Told when a preset or a state was loaded into a container.
class IContainerListener {
public:
    virtual ~IContainerListener() = default;
    /// Called on the loading thread, outside the container's lock.
    virtual void containerLoaded(IParamContainer& container, const std::string& text) = 0;
};

} // namespace JOX
