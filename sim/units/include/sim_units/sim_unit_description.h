#pragma once

#include <core/version_info.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JOX::sim {

/// The description of one simulated unit, as a scenario gives it.
struct SimUnitDescription {
    std::uint32_t elementId = 0;
    std::uint16_t vendorId = 1;
    std::uint16_t hwType = 0;
    std::uint16_t hwVersion = 1;
    std::uint32_t nodeType = 0;
    /// The chassis it sits in; its own element ID when not in a chassis.
    std::uint32_t parentId = 0;
    std::uint8_t slot = 255;
    std::uint8_t interface = 0;
    VersionInfo firmware{19, 0, 5973};
    /// 0: runs its bootloader; otherwise its application.
    std::uint8_t swStatus = 1;
    std::uint8_t virtualChannels = 0;
    /// Factory parameters of each channel (their number is the channel
    /// count of hardware-configuration queries).
    std::vector<std::uint8_t> channelParamCounts;
    bool wide = false;
    /// Factory values that replace the generated ones: {channel, param, value}.
    struct FactoryValue {
        std::uint8_t channel = 0;
        std::uint8_t param = 0;
        std::int16_t value = 0;
    };
    std::vector<FactoryValue> factoryValues;
    /// A chassis' switch items at start: {type, index, state}.
    struct SwitchItem {
        std::uint8_t type = 0;
        std::uint8_t index = 0;
        bool state = false;
    };
    std::vector<SwitchItem> switchItems;
    /// The ADC monitoring value a Plix reports while its switch 2 is on.
    std::uint8_t adcValue = 123;
    /// Hardware-configuration answers list the parameters last to first.
    bool reverseEntries = false;
    std::uint32_t stereoPartnerId = 65530;
    std::string name;

    /// A unit of `hwType` with the model's defaults, on its own (parent =
    /// itself), reached over Ethernet.
    static SimUnitDescription forModel(std::uint16_t hwType, std::uint32_t elementId);
};

} // namespace JOX::sim
