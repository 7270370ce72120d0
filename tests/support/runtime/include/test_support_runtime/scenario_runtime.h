#pragma once
// The unit runtime of a test over the units of a scenario, on either road:
// simulated in the test process (the runtime's direct mode) or by the
// simulated service in a process of its own (service mode).

#include <runtime/runtime_options.h>
#include <sim_service/service_process.h>

#include <cstdint>
#include <string>

namespace vexo::test {

/// Where a test's simulated units run.
enum class Road { Direct, Service };

/// "Direct" or "Service": the name of a test case on that road.
std::string roadName(Road road);

/// Fills `options` so that the runtime finds the units of `scenario` on
/// `road`, waiting up to `replyTimeoutMs` for a reply. On the service road
/// `service` is started on the scenario (written to the data folder as
/// scenario.txt), with the data folder's service port; false, with a failure
/// recorded, when it does not start.
[[nodiscard]] bool scenarioRuntimeOptions(Road road, const std::string& scenario, JOX::sim::ServiceProcess& service,
                                          JOX::RuntimeOptions& options, std::uint32_t replyTimeoutMs = 20000);

} // namespace vexo::test
