/*
 * Fills a simulated unit's spec from the model row of its hardware type, and names the unit itself
 * as its parent.
 */
#include <sim_units/sim_unit_spec.h>

#include <sim_units/unit_model.h>

#include <algorithm>

namespace JOX::sim {

SimUnitSpec SimUnitSpec::forModel(std::uint16_t hwType, std::uint32_t elementId)
{
    const UnitModel model = unitModelFor(hwType);
    SimUnitSpec spec;
    spec.elementId = elementId;
    spec.hwType = hwType;
    spec.nodeType = model.nodeType;
    spec.parentId = elementId;
    spec.slot = 252;
    spec.virtualChannels = model.virtualChannels;
    // A model without virtual channels still gets one entry.
    spec.channelParamCounts.assign(std::max<std::size_t>(model.virtualChannels, 1), model.paramsPerChannel);
    spec.wide = model.wide;
    return spec;
}

} // namespace JOX::sim
