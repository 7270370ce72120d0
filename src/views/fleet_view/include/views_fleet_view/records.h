#pragma once
// The records the manage window's models hold (ui/records.slint), as the
// view fills them: fields in the markup's order, names as the toolkit's
// generated structs spell them.

#include <views_fleet_view/export.h>

#include <slint/json.h>
#include <slint/shared_string.h>
#include <slint/value_json.h>

namespace JOX::views {

/// One row of the device list: a unit, or one half of a dual-mono unit.
struct DeviceEntry {
    int id = 0;
    int channel = -1; ///< -1 the whole unit, 0 / 1 the halves of a dual-mono unit
    slint::SharedString name;
    int hw_type = 0;
    int slot = 0;
    bool connected = false;
    bool bootloader = false;
    bool firmware_mismatch = false;
    bool offline = false;
    bool chassis = false;
    bool module = false;
    bool has_plugin = false;
    bool name_underscored = false;
    bool paired = false;
    bool stereo_capable = false;
    bool stereo_linked = false;
    int partner_id = 0;
    friend bool operator==(const DeviceEntry&, const DeviceEntry&) = default;
};

/// A unit that can be added to the workspace.
struct AvailableDevice {
    int id = 0;
    slint::SharedString name;
    slint::SharedString id_text; ///< "ID: " and the id
    bool is_chassis = false;
    bool is_module = false;
    int slot = 0;
    friend bool operator==(const AvailableDevice&, const AvailableDevice&) = default;
};

/// A unit the selected one can form a stereo pair with.
struct LinkCandidate {
    int id = 0;
    slint::SharedString name;
    friend bool operator==(const LinkCandidate&, const LinkCandidate&) = default;
};

FLEET_VIEW_EXPORT slint::Json toJson(const DeviceEntry& row);
FLEET_VIEW_EXPORT void fromJson(const slint::Json& json, DeviceEntry& row);
FLEET_VIEW_EXPORT slint::Json toJson(const AvailableDevice& row);
FLEET_VIEW_EXPORT void fromJson(const slint::Json& json, AvailableDevice& row);
FLEET_VIEW_EXPORT slint::Json toJson(const LinkCandidate& row);
FLEET_VIEW_EXPORT void fromJson(const slint::Json& json, LinkCandidate& row);

} // namespace JOX::views
