/*
 * Runs simulated units inside the calling process and offers them through the Backend interface.
 * The factory function at the end picks the scenario and builds the backend, whose constructor
 * connects the two sinks and starts the unit host. After that, queries and frames are passed on to
 * that one host, while work on a single unit looks the unit up first and answers false or an empty
 * list when it is unknown. Stopping goes to the host too, and destruction does the same.
 */
#include "backend_p.h"
#include "link_state_p.h"

#include <core/logger/log.h>
#include <runtime/iconnection_manager.h>
#include <sim_units/scenario.h>
#include <sim_units/sim_unit_host.h>

namespace JOX::detail {
namespace {

/// Units simulated in this process.
class DirectBackend final : public Backend {
public:
    DirectBackend(const sim::Scenario& scenario, FrameSink frames, ChangeSink changes) : host_(scenario)
    {
        // Both sinks are in place before the host starts, so nothing it reports once running can
        // miss them.
        host_.setFrameSink(std::move(frames));
        host_.setChangeSink(std::move(changes));
        host_.start();
    }
    ~DirectBackend() override { stop(); }

    int connectionType() const override { return ConnectionType::Direct; }
    Units entries() override { return host_.snapshot(); }
    bool hasUnit(std::uint32_t elementId) override { return host_.isPresent(elementId); }
    bool entry(std::uint32_t elementId, ConnectionEntry& entry) override
    {
        const auto unit = host_.unit(elementId);
        // The host may know a unit that is not present now, so both are checked; on false the
        // caller's entry stays untouched.
        if (!unit || !host_.isPresent(elementId))
            return false;
        entry = unit->entry();
        return true;
    }
    bool send(std::uint32_t elementId, std::span<const std::uint8_t> frame) override
    {
        return host_.submit(elementId, frame);
    }
    std::vector<std::vector<std::uint8_t>> journal(std::uint32_t elementId) override
    {
        const auto unit = host_.unit(elementId);
        return unit ? unit->journal() : std::vector<std::vector<std::uint8_t>>{};
    }
    bool announce(std::uint32_t elementId, std::uint8_t type, const std::vector<std::uint8_t>& payload) override
    {
        return host_.announce(elementId, type, payload);
    }
    bool injectFault(const SimulatedFault& fault) override
    {
        const auto unit = host_.unit(fault.elementId);
        if (!unit)
            return false;
        // "none" is a command rather than a kind of fault, so it is handled before the text is
        // parsed as one.
        if (fault.kind == "none") {
            unit->clearFaults();
            return true;
        }
        const auto kind = sim::SimFault::kindFromText(fault.kind);
        if (!kind)
            return false;
        sim::SimFault simFault{*kind, fault.messageType, fault.delayMs, fault.count};
        simFault.cause = fault.cause;
        unit->addFault(simFault);
        return true;
    }
    bool linkState(std::uint32_t elementId, SimulatedLinkState& state) override
    {
        const auto unit = host_.unit(elementId);
        if (!unit)
            return false;
        state = toSimulatedLinkState(unit->linkState());
        return true;
    }
    void stop() override { host_.stop(); }

private:
    sim::SimUnitHost host_;
};

} // namespace

std::unique_ptr<Backend> makeDirectBackend(const std::string& scenarioPath, const std::string& scenarioText,
                                           Backend::FrameSink frames, Backend::ChangeSink changes, std::string& error)
{
    sim::Scenario scenario = sim::Scenario::defaultScenario();
    std::string source = "the built-in scenario";
    // Text wins over a path: when both are given, the file is not read.
    if (!scenarioText.empty()) {
        source = "the program's scenario";
        if (!sim::Scenario::parse(scenarioText, scenario, error)) {
            error = source + ": " + error;
            return nullptr;
        }
    } else if (!scenarioPath.empty()) {
        source = "scenario " + scenarioPath;
        if (!sim::Scenario::load(scenarioPath, scenario, error)) {
            // The path is put in front only when the loader's message lacks it, so it does not
            // appear twice.
            if (error.find(scenarioPath) == std::string::npos)
                error = source + ": " + error;
            return nullptr;
        }
    }
    JOX_LOG(LogLevel::Info, "Runtime simulates " << scenario.units.size() << " units in this process (" << source
                                                  << ").");
    return std::make_unique<DirectBackend>(scenario, std::move(frames), std::move(changes));
}

} // namespace JOX::detail
