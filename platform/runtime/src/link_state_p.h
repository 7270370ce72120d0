#pragma once
// The simulated units' record of the unit link, as SimulationControl shows it.

#include <runtime/simulation_control.h>
#include <sim_units/sim_link_state.h>

namespace JOX::detail {

SimulatedLinkState toSimulatedLinkState(const sim::SimLinkState& state);

} // namespace JOX::detail
