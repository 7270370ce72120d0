/*
 * Turns a hardware type and an element id into a unit description: the model lookup supplies node
 * type, channel layout and value width, the id doubles as parent id, and fields not assigned here
 * keep their defaults.
 */
#include <sim_units/sim_unit_description.h>

#include <sim_units/unit_model.h>

#include <algorithm>

namespace JOX::sim {

SimUnitDescription SimUnitDescription::forModel(std::uint16_t hwType, std::uint32_t elementId)
{
    const UnitModel model = unitModelFor(hwType);
    SimUnitDescription description;
    description.elementId = elementId;
    description.hwType = hwType;
    description.nodeType = model.nodeType;
    description.parentId = elementId;
    description.slot = 252;
    description.virtualChannels = model.virtualChannels;
    description.channelParamCounts.assign(model.configChannels(), model.paramsPerChannel);
    description.wide = model.wide;
    return description;
}

} // namespace JOX::sim
