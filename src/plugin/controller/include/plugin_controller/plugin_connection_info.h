#pragma once

#include <cstdint>
#include <string>
#include <utility>

namespace JOX {

/// One unit (or one channel of a unit) the plug-in could connect to, as the
/// connection choice of the editor lists it.
class PluginConnectionInfo {
public:
    PluginConnectionInfo() = default;
    PluginConnectionInfo(std::string nameIn, std::uint32_t elementIdIn, std::uint8_t vidIn, std::uint8_t slotIn,
                         bool availableIn)
        : elementId(elementIdIn)
        , vid(vidIn)
        , slot(slotIn)
        , name(std::move(nameIn))
        , available(availableIn)
    {
    }
    PluginConnectionInfo(const PluginConnectionInfo&) = default;
    PluginConnectionInfo& operator=(const PluginConnectionInfo&) = default;
    virtual ~PluginConnectionInfo() = default;

    std::uint32_t elementId = 0;
    std::uint8_t vid = 255;
    std::uint8_t slot = 255;
    std::string name;
    bool available = false;
};

} // namespace JOX
