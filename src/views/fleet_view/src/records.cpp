/*
 * Converts the three list records to JSON objects and back, field by field under the struct's own
 * field names. Writer and reader of a record must use the same keys, or a value written by one is
 * not found by the other.
 */
#include <views_fleet_view/records.h>

namespace JOX::views {

// Adding a field to the record means adding it here and in fromJson too. The comparison needs no
// change, since the defaulted operator== covers new members by itself, so a field missing here
// would make a copy read back from JSON compare unequal whenever it differs from its default.
slint::Json toJson(const DeviceEntry& row)
{
    return slint::Json::object({{"id", row.id},
                                {"channel", row.channel},
                                {"name", row.name.str()},
                                {"hw_type", row.hw_type},
                                {"slot", row.slot},
                                {"connected", row.connected},
                                {"bootloader", row.bootloader},
                                {"firmware_mismatch", row.firmware_mismatch},
                                {"offline", row.offline},
                                {"chassis", row.chassis},
                                {"module", row.module},
                                {"has_plugin", row.has_plugin},
                                {"name_underscored", row.name_underscored},
                                {"paired", row.paired},
                                {"stereo_capable", row.stereo_capable},
                                {"stereo_linked", row.stereo_linked},
                                {"partner_id", row.partner_id}});
}

// Fills the caller's row in place, one key at a time. The channel is a signed int on both sides,
// so the -1 of a whole unit is carried as -1 and not as the application's 255.
void fromJson(const slint::Json& json, DeviceEntry& row)
{
    slint::readField(json, "id", row.id);
    slint::readField(json, "channel", row.channel);
    slint::readField(json, "name", row.name);
    slint::readField(json, "hw_type", row.hw_type);
    slint::readField(json, "slot", row.slot);
    slint::readField(json, "connected", row.connected);
    slint::readField(json, "bootloader", row.bootloader);
    slint::readField(json, "firmware_mismatch", row.firmware_mismatch);
    slint::readField(json, "offline", row.offline);
    slint::readField(json, "chassis", row.chassis);
    slint::readField(json, "module", row.module);
    slint::readField(json, "has_plugin", row.has_plugin);
    slint::readField(json, "name_underscored", row.name_underscored);
    slint::readField(json, "paired", row.paired);
    slint::readField(json, "stereo_capable", row.stereo_capable);
    slint::readField(json, "stereo_linked", row.stereo_linked);
    slint::readField(json, "partner_id", row.partner_id);
}

// id_text travels as a field of its own although it repeats the id: unit 7 is written with both 7
// and "ID: 7".
slint::Json toJson(const AvailableDevice& row)
{
    return slint::Json::object({{"id", row.id},
                                {"name", row.name.str()},
                                {"id_text", row.id_text.str()},
                                {"is_chassis", row.is_chassis},
                                {"is_module", row.is_module},
                                {"slot", row.slot}});
}

// The text is read as it was written and not built again from the id, so whoever changes an id in
// the JSON has to change id_text with it.
void fromJson(const slint::Json& json, AvailableDevice& row)
{
    slint::readField(json, "id", row.id);
    slint::readField(json, "name", row.name);
    slint::readField(json, "id_text", row.id_text);
    slint::readField(json, "is_chassis", row.is_chassis);
    slint::readField(json, "is_module", row.is_module);
    slint::readField(json, "slot", row.slot);
}

// The string is passed through str() because the record holds the toolkit's shared string, as in
// the other two writers.
slint::Json toJson(const LinkCandidate& row)
{
    return slint::Json::object({{"id", row.id}, {"name", row.name.str()}});
}

// The overloads differ only in the record type, so the type of the row passed in decides which
// keys are read.
void fromJson(const slint::Json& json, LinkCandidate& row)
{
    slint::readField(json, "id", row.id);
    slint::readField(json, "name", row.name);
}

} // namespace JOX::views
