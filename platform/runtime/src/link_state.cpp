#include "backend_p.h"
#include "link_state_p.h"

#include <sim_units/sim_unit.h>
#include <sim_units/sim_unit_description.h>

namespace JOX::detail {

SimulatedLinkState toSimulatedLinkState(const sim::SimLinkState& s)
{
    SimulatedLinkState out;
    for (const auto& [vid, setups] : s.states)
        out.states[vid] = {setups.activeSetup, setups.bytes, setups.words};
    out.values = s.values;
    out.current = s.current;
    out.channelNames = s.channelNames;
    out.levels = s.levels;
    out.levelMessages = s.levelMessages;
    out.levelSlot = s.levelSlot;
    out.pairEnds = s.pairEnds;
    out.primaryClients = s.primaryClients;
    out.mirrorClients = s.mirrorClients;
    out.selectedSetups = s.selectedSetups;
    for (const auto& e : s.events)
        out.events.push_back({e.address, e.code, e.vid});
    out.modes = s.modes;
    out.modeStatus = s.modeStatus;
    return out;
}

bool Backend::linkState(std::uint32_t elementId, SimulatedLinkState& state)
{
    // The unit lives in another process: its received frames, replayed into
    // a unit of the same type, rebuild what it decoded.
    // One entry is looked at, never the list copied.
    ConnectionEntry found;
    if (!entry(elementId, found))
        return false;
    sim::SimUnit unit(sim::SimUnitDescription::forModel(found.getHWType(), elementId));
    for (const auto& frame : journal(elementId))
        (void)unit.handleFrame(frame);
    state = toSimulatedLinkState(unit.linkState());
    return true;
}

} // namespace JOX::detail
