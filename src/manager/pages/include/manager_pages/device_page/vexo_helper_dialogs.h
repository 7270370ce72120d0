#pragma once
// The unit helpers that ask the user: the check of a new element ID and the
// port change of all units. UI thread only (modal dialogs).

#include <manager_core/reconnection_wait.h>

#include <cstdint>

class wxWindow;

namespace JOX {

class IConnectionManager;

namespace VexoHelper {

/// False, after the warning "Can't change ID, because other unit is
/// connected with same ID!", when a connected unit carries `newId`.
bool canChangeElementId(std::uint32_t newId, IConnectionManager* manager);

/// Moves every networked unit to UDP `port` (the settings page calls it
/// when "network/port" changes): asks first ("Port change has to be
/// mediated on each Vexo device..."), then gives each unit that does not
/// use the port yet the new one, restarts it and waits for it in a
/// "Reconnecting" dialog over `parent`. True when every unit uses the port
/// afterwards (also when none needed a change, and without units); false
/// when the user said No or a unit refused. After a refusal the units moved
/// before it are moved back, and a box lists which unit refused and the
/// port each unit is on.
bool changeCommunicationPort(wxWindow* parent, IConnectionManager* manager, std::uint16_t port,
                             int waitSeconds = 30, const ReconnectionTiming& timing = {});

} // namespace VexoHelper
} // namespace JOX
