/*
 * Sets up runtime options for a scenario either by handing over its text directly or by writing it
 * to a file and starting a service on it.
 */
#include <test_support_runtime/scenario_runtime.h>

#include <test_support/temp_data_folder.h>

#include <gtest/gtest.h>

namespace vexo::test {

std::string roadName(Road road)
{
    return road == Road::Direct ? "Direct" : "Service";
}

bool scenarioRuntimeOptions(Road road, const std::string& scenario, JOX::sim::ServiceProcess& service,
                            JOX::RuntimeOptions& options, std::uint32_t replyTimeoutMs)
{
    options.replyTimeoutMs = replyTimeoutMs;
    if (road == Road::Direct) {
        options.mode = JOX::RuntimeOptions::Mode::Direct;
        options.scenarioText = scenario;
        return true;
    }
    // The file has to be written before the start, because the service receives its path as an
    // argument.
    writeDataFile("scenario.txt", scenario);
    if (!service.start(JOX::sim::ServiceProcess::defaultProgram(), {"--scenario", dataFolder() + "scenario.txt"})) {
        ADD_FAILURE() << "the simulated service did not start";
        return false;
    }
    // Set only after a successful start; on failure just the reply timeout has changed.
    options.mode = JOX::RuntimeOptions::Mode::Service;
    return true;
}

} // namespace vexo::test
