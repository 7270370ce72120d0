#pragma once

#include <runtime/unit_link_records.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace JOX {

/// What a unit reports to a plug-in's unit link. Registered on a unit proxy
/// (`IUnitProxy::addParameterChangeListener`); called on the runtime's own
/// thread, one call at a time; must only queue work and return.
class IParameterChangeListener {
public:
    virtual ~IParameterChangeListener() = default;
    /// One value; `kind` 1 meter values, 2 a direct value, others ordinary.
    virtual void paramChangeFromUnit(std::uint8_t parameter, std::uint16_t value, std::uint8_t vid,
                                     std::int32_t kind) = 0;
    /// A batch; `entries` lives for the call only.
    virtual void paramListFromUnit(const UnitParamValue* entries, std::uint8_t count, std::uint8_t vid,
                                   std::int32_t kind) = 0;
    /// An edit start or stop on the unit's own controls.
    virtual void editEventFromUnit(std::uint8_t parameter, std::uint16_t event, std::uint8_t vid) = 0;
    virtual void configSelectFromUnit(std::uint8_t setup) = 0;
    virtual void unitModeSetFromUnit(std::uint8_t mode, std::uint8_t unit) = 0;
    /// `client` is the element id of the pairing; status 0: the unit ended it.
    virtual void pairStateUpdate(std::uint32_t client, std::uint8_t status, std::uint16_t cause) = 0;
    virtual void copyChannelsFromUnit(std::uint8_t from, std::uint8_t to) = 0;
    /// A new parameter state of a virtual channel.
    virtual void parametersStateFromUnit(std::shared_ptr<const UnitStateReport> state, std::uint8_t vid)
    {
        (void)state;
        (void)vid;
    }
    /// The unit's primary pairing per virtual channel.
    virtual void primaryPairStateFromUnit(const std::map<std::uint8_t, std::uint8_t>& states, const std::string& text)
    {
        (void)states;
        (void)text;
    }
};

} // namespace JOX
