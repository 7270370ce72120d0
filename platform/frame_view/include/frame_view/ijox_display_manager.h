#pragma once

#include <cstdint>
#include <vector>

namespace JOX {

class IJOXGUIParamDisplayDecorator;

/// The EQ display of the window: the response curve of a channel, as
/// points 0..1 from the lowest to the highest frequency. UI thread.
class IJOXDisplayManager {
public:
    virtual ~IJOXDisplayManager() = default;
    virtual void setCurve(std::uint32_t channel, std::vector<float> points) = 0;
    /// The plug-in's value texts for what the display shows (not owned; null
    /// unregisters). Displays that show no values ignore it.
    virtual void registerDisplayDecorator(IJOXGUIParamDisplayDecorator* decorator) { (void)decorator; }
};

} // namespace JOX
