// Scenario text and the service's unit list against arbitrary bytes: both
// must refuse or accept without crashing, within their limits.
#include <sim_units/scenario.h>
#include <sim_units/service_protocol.h>

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    JOX::sim::Scenario scenario;
    std::string error;
    if (JOX::sim::Scenario::parse(std::string(reinterpret_cast<const char*>(data), size), scenario, error) &&
        scenario.units.size() > JOX::sim::Scenario::maxUnits)
        std::abort();
    std::vector<JOX::ConnectionEntry> units;
    if (JOX::sim::decodeUnitList(std::span<const std::uint8_t>(data, size), units) &&
        units.size() > JOX::sim::MaxListedUnits)
        std::abort();
    return 0;
}
