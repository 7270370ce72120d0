// A unit's reported parameter state and channel names, built from the input,
// read into a product container: never a crash or a hang (a full 8-bit
// address range must end), and every value stored stays normalized.
#include "link_doubles.h"

#include <plugin_link/connect_plugin_master_entry.h>
#include <plugin_model/parameters_state.h>
#include <plugin_model/unit_mode_setup.h>

#include <cmath>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: setups (0..3) and the reported active setup; byte 1: flags and
    // channel count; byte 2: number of 4-byte records that follow.
    const std::uint8_t setups = data[0] % 4;
    const std::uint8_t flags = data[1];
    const bool keep = flags & 1;
    const bool unitMode = flags & 2;
    const std::uint32_t channels = 1 + ((flags >> 2) & 3);
    const bool multichannel = flags & 0x10;
    const bool fullRange = flags & 0x20;

    static auto container = vexo::test::productContainer(4, 40);
    static auto raw = [] {
        // One parameter read back as a remote-normalized value.
        JOX::DefaultParameterConfig d(0, "Raw", "", true, 41, 0, 1, 0, 1, 0, 0, 1, 0, 1, true);
        d.rawValue = true;
        (void)container->setParameterConfig(41, d);
        return true;
    }();
    (void)raw;

    auto state = std::make_shared<JOX::ParametersState>();
    state->setActiveSetup(static_cast<std::uint8_t>(data[0] >> 2));
    std::size_t at = 3;
    for (std::uint32_t r = 0; r < data[2] && at + 4 <= size; ++r, at += 4) {
        if (setups == 0)
            break;
        const auto setup = static_cast<std::uint8_t>(data[at] % setups);
        const std::uint16_t value = static_cast<std::uint16_t>(data[at + 2] | (data[at + 3] << 8));
        if (data[at] & 0x80)
            state->setWordParam(setup, data[at + 1], value);
        else
            state->setByteParam(setup, data[at + 1], static_cast<std::uint8_t>(value));
    }
    if (fullRange && setups != 0)
        for (int address = 0; address < 256; ++address)
            state->setByteParam(0, static_cast<std::uint8_t>(address), static_cast<std::uint8_t>(address));

    vexo::test::OneUnitManager manager;
    // The rest: channel names separated by zero bytes.
    std::uint8_t channel = 0;
    std::string name;
    for (; at < size; ++at) {
        if (data[at] == 0) {
            manager.entry->setChannelName(channel++, name.c_str(), static_cast<std::uint8_t>(name.size()));
            name.clear();
        } else if (name.size() < 255) {
            name.push_back(static_cast<char>(data[at]));
        }
    }

    vexo::test::RecordingMaster master;
    master.connectionId = manager.unitId;
    master.parametersState = state;
    auto modes = std::make_shared<JOX::UnitModeSetup>();
    modes->addMode(data[0], data[1]);
    master.modeSetup = modes;
    vexo::test::RecordingNotify notify;
    JOX::ConnectPluginMasterEntry entry(&manager, multichannel, false);
    entry.setChannelCount(channels);
    const double active = vexo::test::normalizedOf(*container, 103, 0);
    const auto changed =
        entry.processSyncFrom(103, active, container.get(), &master, &notify, flags >> 6, 0, keep, unitMode);
    for (const std::uint32_t id : changed) {
        const double v = container->getParameterValue(id);
        if (!(v >= 0.0 && v <= 1.0))
            std::abort();
    }
    return 0;
}
