#pragma once
// The unit-side services of the settings page: the change of the units'
// communication port and the re-application of the connection settings.

#include <cstdint>
#include <functional>

class wxWindow;

namespace JOX {

class IConnectionManager;

namespace VexoHelper {

/// Moves every connected unit to `port` (asking the user first); true when
/// at least one unit took it or none needed to. Modal, UI thread. Until the
/// device configuration page provides it, a stand-in answers (see
/// placeholders/vexo_helper_port.cpp): true without units, else false.
bool changeCommunicationPort(wxWindow* parent, IConnectionManager* manager, std::uint16_t port);

/// Has the runtime's connection manager apply "core/protocols/usb" and
/// "core/protocols/udp" anew; its answer (false without a manager).
bool applyConnectionSettings();

} // namespace VexoHelper

/// The services the settings page calls, replaceable by the frame's owner
/// (tests install recording doubles).
struct SettingsServices {
    std::function<bool(wxWindow* parent, IConnectionManager* manager, std::uint16_t port)> changeCommunicationPort =
        VexoHelper::changeCommunicationPort;
    std::function<bool()> applyConnectionSettings = VexoHelper::applyConnectionSettings;
};

} // namespace JOX
