#pragma once
// The unit-side services of the settings page: the change of the units'
// communication port (the device configuration page's dialogs) and the
// re-application of the connection settings.

#include <manager_pages/device_page/vexo_helper_dialogs.h>

#include <manager_core/vexo_helper.h>

#include <cstdint>
#include <functional>

class wxWindow;

namespace JOX {

class IConnectionManager;

/// The services the settings page calls, replaceable by the frame's owner
/// (tests install recording doubles).
struct SettingsServices {
    std::function<bool(wxWindow* parent, IConnectionManager* manager, std::uint16_t port)> changeCommunicationPort =
        [](wxWindow* parent, IConnectionManager* manager, std::uint16_t port) {
            return VexoHelper::changeCommunicationPort(parent, manager, port);
        };
    std::function<bool()> applyConnectionSettings = VexoHelper::applyConnectionSettings;
};

} // namespace JOX
